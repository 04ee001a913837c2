#pragma once
#include "simulated_recorder.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Register maps of the recorders reached by plain holding-register access:
// Sorvex (model types 2 and 4) and QV8 (3 and 5). The recorder answers a read
// by the start register of a block (blocks share registers, as on the
// recorder); a register it does not have gives exception 2. Two registers are
// record windows: every read hands out the next record, whether its reply
// arrives or not; reading the count register starts the windows again at the
// oldest record. Command registers (erase, acknowledge) are logged.
namespace tessaly::peers {

struct HoldingLayout {
    std::uint16_t measureCount = 0;
    std::uint16_t eventCount = 0;
    std::uint16_t measureWindow = 0;
    std::uint16_t eventWindow = 0;
    std::uint16_t erase = 0;
    std::set<std::uint16_t> commands;
    // Bits of a register that a write leaves as they are (what the hardware says).
    std::map<std::uint16_t, std::uint16_t> readOnlyBits;
};

class HoldingRecorder {
public:
    explicit HoldingRecorder(HoldingLayout layout);

    Bytes block(std::uint16_t start) const;
    bool has(std::uint16_t start) const;
    void setBlock(std::uint16_t start, Bytes bytes);
    void removeBlock(std::uint16_t start);
    void addMeasure(Bytes record);
    void addEvent(Bytes record);
    // Records handed out by the windows since the last count read.
    int measuresHandedOut() const;
    std::vector<std::uint16_t> commands() const;

    Bytes execute(const Bytes& pdu);

private:
    mutable std::mutex m_mutex;
    HoldingLayout m_layout;
    std::map<std::uint16_t, Bytes> m_blocks;
    std::vector<Bytes> m_measures;
    std::vector<Bytes> m_events;
    std::size_t m_measureCursor = 0;
    std::size_t m_eventCursor = 0;
    std::vector<std::uint16_t> m_commands;
};

RegisterMap HoldingRecorderMap(std::shared_ptr<HoldingRecorder> recorder);

struct HoldingChannel {
    std::string name = "CH";
    bool active = true;
    bool alarms = false;
    std::int16_t high = 2500; // tenths
    std::int16_t low = -1000;
    std::int16_t scaleLow = -1000;
    std::int16_t scaleHigh = 2500;
    std::uint8_t inhibitAlarm = 0;
    std::uint8_t inhibitRecord = 0;
    std::uint8_t delay = 30;
    std::uint8_t type = 0; // 0..3
    std::uint8_t unit = 0; // 0..3
    std::int16_t offset = 0;
    std::uint8_t alarmOutput = 2;
    std::int16_t value = 0;
    std::uint8_t state = 0;
};

struct SorvexSetup {
    std::int16_t version = 0x010A; // 266: single channel registers, options at 91
    std::uint8_t type = 4;         // 2 or 4 (alarm and relay registers)
    std::uint8_t channels = 16;
    std::uint8_t period = 15;
    bool buzzer = true;
    bool printer = false;
    std::uint8_t relay1 = 1;
    std::uint8_t relay2 = 2;
    bool livePrint = false;
    std::string header; // the 32 bytes as stored (shorter: padded with NUL)
    // minute, hour, weekday (Sunday 0), day, month, year - 2000
    std::array<std::uint8_t, 6> clock{20, 10, 1, 3, 3, 25};
    std::array<HoldingChannel, 16> channel{};
};

struct Qv8Setup {
    std::int16_t version = 0x0300; // 768: single channel registers
    std::uint8_t type = 5;         // 3 or 5 (alarm, relay and delay registers)
    std::uint8_t period = 15;
    std::uint8_t generalDelay = 20;
    std::uint8_t relay1 = 1;
    std::uint8_t relay2 = 2;
    std::string header;
    // minute, hour, weekday (Sunday 1), day, month, year - 2000
    std::array<std::uint8_t, 6> clock{20, 10, 2, 3, 3, 25};
    std::array<HoldingChannel, 5> channel{};
};

std::shared_ptr<HoldingRecorder> MakeSorvexRecorder(const SorvexSetup& setup);
std::shared_ptr<HoldingRecorder> MakeQv8Recorder(const Qv8Setup& setup);

// Window records as the recorders store them.
Bytes SorvexMeasure(int year, int month, int day, int hour, int minute, std::uint16_t alarms,
                    const std::vector<std::int16_t>& tenths, int channels);
Bytes Qv8Measure(int year, int month, int day, int hour, int minute, std::uint8_t alarms, const std::vector<std::int16_t>& tenths);
Bytes HoldingEvent(int year, int month, int day, int hour, int minute, std::uint8_t channelAndCode);

} // namespace tessaly::peers
