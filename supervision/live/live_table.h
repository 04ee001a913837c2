#pragma once
#include "core/records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

// What the live measures window shows and prints, computed from the records
// supervision keeps: the rows of one recorder's channels and wireless
// modules, their colours, the refresh schedule and the text printout. The
// window (Frm_Mesures) only puts these on screen.
namespace tessaly {

// Colours as the program stores them (red in the low byte).
constexpr std::int32_t kLiveRed = 255;
constexpr std::int32_t kLiveGreen = 40960;

// A channel row's fixed parts (laid out when the recorder is shown and at
// each full redraw).
struct live_channel_row {
    bool nameEnabled = false;       // valid channel
    bool thresholdsEnabled = false; // valid and alarm-enabled
    QString name;
    QString low, high; // thresholds of an analog input, else empty
    QString unit;      // unit of an analog input; "NC"/"NO" of a contact
    QString delayTip;  // "Alarm delay :" n " min"
};
live_channel_row LiveChannelRow(const LoggerRecord& record, int channel);

// The channel's live value text and alarm text (the general acknowledgement
// read as "alarm acknowledged").
QString LiveValueText(const LoggerRecord& record, int channel);
QString LiveAlarmText(const LoggerRecord& record, int code);

// A module row as the refresh shows it.
struct live_module_row {
    QString name;       // "RF  Module" and the address
    int percent = 0;    // battery gauge
    std::int32_t colour = kLiveGreen;
    QString gaugeTip;   // percent and " %", or "MAIN POWER"
    bool lit = false;   // communication good
    QString lampTip;    // "RSSI = " n " dBm" in expert mode, else empty
    QString alarm;      // "NO ALARM", or the alarm byte texts
};
live_module_row LiveModuleRow(const LoggerRecord& record, const RfModule& module, bool expert);

// The colour of a channel's value and alarm text: alarms take the blink
// phase's colour, sensor faults stay red, other states green.
std::int32_t LiveChannelColour(const LoggerRecord& record, int state, std::int32_t blinkColour);

// Status line: the recorder's name, its recording period (none for the
// operator-panel model) and the program's title.
QStringList LiveStatusTexts(const LoggerRecord& record);

// The refresh schedule: one channel and one module per tick, 10 ms apart;
// a full redraw and 10 s of rest after the last row; the first row 1 s after
// the recorder is shown. Channel and module counts are the clamped ones
// (ChannelCount, ModuleCount), the same that size the rows.
class live_refresh {
public:
    struct tick {
        int channel = 0;     // the channel row to show, 0 for none
        int module = 0;      // the module row to show, 0 for none
        bool redraw = false; // the rows are laid out again after this tick
    };
    void reset();
    // What this tick shows; interval() is then the wait to the next tick.
    tick next(int channels, int modules, bool radio);
    int interval() const { return m_interval; }
    int channel() const { return m_channel; }
    int module() const { return m_module; }

private:
    int m_channel = 1;
    int m_module = 0;
    int m_interval = 1000;
};

// The printout of the live table for a recorder, line by line, in a
// fixed-pitch font; "at" is the date printed at its foot.
QStringList LiveTableLines(const LoggerRecord& record, const pelion_tables& tables, const QDateTime& at);

} // namespace tessaly
