#pragma once
#include "config_editor/editor_rules.h"
#include "core/records.h"

#include <QString>
#include <QStringList>
#include <optional>

// One channel of the configuration window: what the window shows for the
// stored values (showing never writes), and the edits with the resets each
// one brings (a channel switched off loses its alarms, an input that is not
// scaled gets fixed scales, and so on). Every edit writes into the record at
// once; the window then shows the channel again.
namespace tessaly {

// What the channel panel shows, derived from the stored channel alone.
struct channel_view {
    int channel = 1;
    bool valid = false;
    bool alarmsValid = false;
    QString name;
    float lowThreshold = 0;
    float highThreshold = 0;
    float lowScale = 0;
    float highScale = 0;
    int alarmDelay = 0;
    int recallDelay = 0;
    int period = 0;
    int outputPosition = 0;
    int inhibitAlarmPosition = 0;
    int inhibitRecordPosition = 0;
    // Entry of the sensor list; -1 when the stored code has none.
    int sensorIndex = -1;
    int unitPosition = 0;
    QString unitText;
    QString offsetText;

    QStringList sensorEntries;
    QStringList outputEntries;
    QStringList inhibitAlarmEntries;
    QStringList inhibitRecordEntries;

    // Enabled and shown states.
    bool channelControls = false; // name, offset, sensor, alarm frame, inhibitions, period
    bool sensorChoice = false;
    bool alarmControls = false;   // thresholds, delays, output, alarm inhibition
    bool scaleControls = false;   // scales and unit (the unit list is shown only then)
    bool thresholdFrames = true;  // contact inputs have no thresholds
    bool offsetAndScaleFrames = true;
    bool recallDelayShown = false;
    bool mappingShown = false;
    int mappingCaption = 0;       // text number of the mapping frame
    int mappingAddressCaption = 0;
    bool controllerMapping = false; // a controller (maker, model, address), else a wireless module
    bool moduleOutputShown = false;

    channel_limits limits;
};

channel_view PresentChannel(const LoggerRecord& record, int channel);

// The entry of the sensor list that shows the stored code, or -1.
int SensorListIndex(const LoggerRecord& record, int channel);

void SetChannelValid(LoggerRecord& record, int channel, bool valid);
void SetAlarmsValid(LoggerRecord& record, int channel, bool valid);

// The warning to ask (OK/Cancel) before a sensor-list choice is applied:
// its text number, or nothing when the choice applies at once.
std::optional<int> SensorChangeQuestion(const LoggerRecord& record, int channel, int listIndex);
// Applies a sensor-list choice (after OK): the code, the scales and unit it
// brings, and the source cleared when it is no wireless or controller input.
void ApplySensorChoice(LoggerRecord& record, int channel, int listIndex);

void SetUnit(LoggerRecord& record, int channel, int position);
// Numeric inputs: the value is held within the channel's limits, then stored.
void SetLowThreshold(LoggerRecord& record, int channel, float value);
void SetHighThreshold(LoggerRecord& record, int channel, float value);
void SetLowScale(LoggerRecord& record, int channel, float value);
void SetHighScale(LoggerRecord& record, int channel, float value);
void SetAlarmDelay(LoggerRecord& record, int channel, int minutes);
void SetRecallDelay(LoggerRecord& record, int channel, int minutes);
void SetChannelPeriod(LoggerRecord& record, int channel, int minutes);
void SetOutputPosition(LoggerRecord& record, int channel, int position);
// An entry "-" (a channel that is no contact input) stores 0 ("None").
void SetInhibitAlarmPosition(LoggerRecord& record, int channel, int position);
void SetInhibitRecordPosition(LoggerRecord& record, int channel, int position);

// The name box: the kept text (also when it is the stored name again, after
// a refused key), at most as long as the recorder keeps, or as longest (a
// longer stored name shown whole stays editable); trimmed when the box is left.
QString EditChannelName(LoggerRecord& record, int channel, const QString& edited, int longest = 0);
void FinishChannelName(LoggerRecord& record, int channel);

} // namespace tessaly
