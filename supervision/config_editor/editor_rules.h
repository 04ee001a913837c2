#pragma once
#include "core/records.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The input rules of the configuration window: value limits and their
// coupling, the fixed values a channel falls back to, the list entries, and
// the key rule of the text boxes. Pure functions of the record.
namespace tessaly {

struct value_limits {
    float minimum = 0;
    float maximum = 0;
    bool operator==(const value_limits&) const = default;
};

// The limits of the four numeric inputs of a channel as its stored values
// and sensor type allow them: the low threshold never above the high one, the
// low scale never above the high one, each within its sensor's bounds; the
// thresholds of a scaled or contact input stay within its scale.
struct channel_limits {
    value_limits lowThreshold;
    value_limits highThreshold;
    value_limits lowScale;
    value_limits highScale;
    bool operator==(const channel_limits&) const = default;
};

// Recording periods and alarm delays, minutes.
constexpr int kMinMinutes = 1;
constexpr int kMaxMinutes = 240;
// Snooze (recall) delay of a channel, minutes.
constexpr int kMaxRecallMinutes = 1440;

// -500..3000 for the wide-range models (1, 2, 4, 8, 9), -50..220 for the others.
value_limits ModelRange(ModelType type);
// A 4-20 mA input whose scale the user sets (models 1, 2, 4, 8, 9, sensor code 1).
bool IsScaledInput(ModelType type, int sensorCode);
// Contact inputs listed as inhibiting inputs: model 1 codes 2, 3, 6, 7, 10,
// 11; models 2, 4, 8, 9, 10 codes 2 and 3; none on models 3 and 5.
bool IsInhibitingContact(ModelType type, int sensorCode);
// Whether the thresholds of the sensor code follow its scale.
bool ThresholdsFollowScale(ModelType type, int sensorCode);

channel_limits ChannelLimits(const LoggerRecord& record, int channel);

// What a channel falls back to when its alarms are switched off.
struct alarm_defaults {
    std::optional<float> low;
    std::optional<float> high;
    std::optional<std::uint8_t> delay;
};
alarm_defaults AlarmDefaults(ModelType type, int sensorCode);

// The scales (and unit) of a channel that is not a scaled input.
struct fixed_scale {
    bool keepStored = false; // a 4-20 mA input keeps its scales
    float low = -100;
    float high = 250;
    std::uint8_t unit = 0;
};
fixed_scale FixedScale(ModelType type, int sensorCode);

// List entries, from position 0.
QStringList RelayModeTexts();            // Held NO, Held NC, Pulse NO, Pulse NC
QStringList OutputTexts(const LoggerRecord& record);
QStringList UnitTexts();                  // °C, %rH, RU, Bar
// Position 0 "None", then one entry per channel (its name, or "-").
QStringList InhibitAlarmEntries(const LoggerRecord& record);
QStringList InhibitRecordEntries(const LoggerRecord& record);
QStringList ChannelTabCaptions(int count);

// A contact output code and its position in the output list.
int OutputPosition(ModelType type, int code);
std::uint8_t OutputCode(ModelType type, int position);
// A relay list position as it is stored (outside 0..3: 3).
std::uint8_t RelayMode(int position);

// The key rule of the text boxes: an edit is kept when every character it
// inserted is allowed (letters A-Z and a-z, digits, blank; "-" and "+" when
// signs are allowed). Returns the kept text, or nothing when the stored text
// must come back.
std::optional<QString> AcceptTypedText(const QString& stored, const QString& edited, bool signsAllowed);

} // namespace tessaly
