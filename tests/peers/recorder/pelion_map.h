#pragma once
#include "simulated_recorder.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The register map of a Pelion-family recorder (models 1, 9 and 10): its
// configuration, clock, counts, commands, live values, radio network and
// controller tables as register blocks, its measurement, alarm-log and
// usage-log files for function 20, its firmware file for function 21, and the
// firmware number that decides which registers it has.
//
// The recorder answers a read by the start register of a block (a name,
// a header, an extended PAN ID, a repeater record): several blocks may share
// registers, as on the recorder. A register its firmware lacks, or one it
// does not have at all, gives exception 2. Several records asked in one
// function-20 request come back one after the other behind one header.
namespace tessaly::peers {

struct PelionChannel {
    std::string name = "CH";
    bool active = true;
    std::uint8_t typeCode = 0; // sent plus 1
    std::int16_t scaleHigh = 2500; // tenths
    std::int16_t scaleLow = -1000;
    std::int16_t offset = 0;
    bool alarms = false;
    std::int16_t high = 2500;
    std::int16_t low = -1000;
    std::uint8_t delay = 30;
    std::uint8_t inhibitAlarm = 0;
    std::uint8_t inhibitRecord = 0;
    std::int16_t reminder = 60;
    std::uint8_t unitCode = 0; // sent plus 1
    std::uint8_t alarmOutput = 2;
    std::uint8_t sourceAddress = 0;
    std::uint8_t sourceInput = 0;
    std::int32_t sourceId = 0;
    std::int16_t value = 0; // tenths
    std::uint8_t state = 0;
};

struct PelionGateway {
    std::uint8_t channel = 0; // 0: no gateway
    std::uint16_t panId = 0;
    std::array<std::uint8_t, 8> extPanId{};
    std::uint16_t version = 0;
    std::uint8_t status = 0;
};

struct PelionModule {
    std::int16_t battery = 0;
    std::uint8_t model = 0;
    std::uint8_t address = 0;
    std::uint16_t version = 0;
    bool communicating = false;
    std::uint8_t alarm1 = 0;
    std::uint8_t alarm2 = 0;
    std::uint8_t alarmOutput = 2;
    std::int16_t signal = 0;
    std::uint8_t gateway = 0;
    std::int32_t identifier = 0;
};

struct PelionSlave {
    std::uint8_t address = 0;
    std::int16_t code = 0;
    bool enabled = false;
    std::uint8_t alarmOutput = 2;
};

struct PelionSetup {
    std::int16_t firmware = 0x0700;
    std::string serial = "SN-000000";
    std::uint8_t period = 15;
    std::uint8_t channels = 16;
    std::uint8_t optionCode = 2;
    std::uint8_t relay1 = 0;
    std::uint8_t relay2 = 3;
    bool reminderOption = false;
    bool livePrint = false;
    bool buzzer = true;
    bool wireless = false;
    bool modbusMaster = false;
    std::string header1 = "Velka";
    std::string header2;
    // weekday, day, month, year - 2000, hour, minute, second, 0
    std::array<std::uint8_t, 8> clock{1, 3, 3, 25, 10, 20, 30, 0};
    std::array<PelionChannel, 16> channel{};
    std::array<PelionGateway, 7> gateway{};
    std::uint8_t moduleCount = 0;
    std::array<PelionModule, 16> module{};
    std::array<PelionSlave, 16> slave{};
};

// Registers of a recorder aged in the field: clock blocks (356) that hold no
// date (all zero after a flat clock battery, month 13, 31 April, hour 24, all
// 0xFF) and channel-count registers (374) of no channel (0, 256).
struct PelionOddRegister {
    const char* name;
    std::uint16_t reg;
    Bytes bytes;
};
std::vector<PelionOddRegister> PelionUndatedClocks();
std::vector<PelionOddRegister> PelionCountsOfNoChannel();

// Record bytes as the recorder stores them.
Bytes PelionMeasureRecord(int year, int month, int day, int hour, int minute, std::uint16_t alarmMask,
                          const std::vector<std::int16_t>& tenths, int channels);
Bytes PelionEventRecord(int year, int month, int day, int hour, int minute, std::uint8_t channel, std::uint8_t code);
Bytes PelionUsageRecord(int year, int month, int day, int hour, int minute, const std::string& text);

// The recorder's memory, shared by the map's hooks (on the simulator's
// thread) and the test.
class PelionRecorder {
public:
    explicit PelionRecorder(const PelionSetup& setup = {});

    void setFirmware(std::int16_t firmware);
    std::int16_t firmware() const;
    // The bytes a read from start returns (empty when there is no such block).
    Bytes block(std::uint16_t start) const;
    void setBlock(std::uint16_t start, Bytes bytes);
    void setRepeater(int gateway, int repeater, const std::array<std::uint16_t, 12>& registers);

    void addMeasure(Bytes record);
    void addEvent(Bytes record);
    void addUsageLine(Bytes record);
    // Firmware lines received by function 21, by record number.
    std::map<std::uint16_t, Bytes> firmwareLines() const;
    // Commands received by function 6 on command registers, in order.
    std::vector<std::uint16_t> commands() const;
    // Writes (function 6 or 16) starting at reg answer the exception code
    // from now on (0: accepted again).
    void refuseWrites(std::uint16_t reg, std::uint8_t code);

    // The reply PDU of a request PDU.
    Bytes execute(const Bytes& pdu);

private:
    bool present(std::uint8_t function, std::uint16_t start) const;
    std::optional<Bytes> fileRecord(std::uint16_t file, std::uint16_t record) const;

    mutable std::mutex m_mutex;
    std::int16_t m_firmware = 0;
    std::uint8_t m_channels = 16;
    std::map<std::uint16_t, Bytes> m_blocks;
    std::vector<Bytes> m_measures;
    std::vector<Bytes> m_events;
    std::vector<Bytes> m_usage;
    std::map<std::uint16_t, Bytes> m_firmwareLines;
    std::vector<std::uint16_t> m_commands;
    std::map<std::uint16_t, std::uint8_t> m_refusedWrites;
};

RegisterMap PelionRecorderMap(std::shared_ptr<PelionRecorder> recorder);

// Function code and start register (or file for 20 and 21) of every request
// received, in order; link tells how the frames are framed.
std::vector<std::pair<std::uint8_t, std::uint16_t>> RequestRegisters(const std::vector<ReceivedRequest>& requests);
// How many of them write (function 5, 6, 15, 16 or 21).
int WriteRequestCount(const std::vector<ReceivedRequest>& requests);

} // namespace tessaly::peers
