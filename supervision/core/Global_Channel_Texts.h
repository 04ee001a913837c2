#pragma once
#include "core/model_type.h"
#include "core/records.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace tessaly {

// Model-dependent vocabulary of channels, readings and alarm codes. Every
// routine reads the model from the record (or takes it) and keeps no state;
// unknown models and codes give neutral results ("", 131, "PT1000", 0, false).

// Text of an alarm-log event code or a channel state code.
QString EventCodeText(const LoggerRecord& record, int code);
// As EventCodeText, except code 5 of the Pelion and Sorvex models reads
// " ALARM ACKNOWLEDGED".
QString AlarmStateText(const LoggerRecord& record, int code);
// Unit of a unit code ("°C", "%rH", "RU", "Bar", "min").
QString UnitText(const LoggerRecord& record, int unitCode);
// Name of a relay choice ("None", "All", "Relay n°" and a number).
QString RelayText(const LoggerRecord& record, int relayCode);
// Designation of a wireless-module type code in the user's language;
// "Unknown type" / "Type inconnu" for others.
QString RadioModuleTypeName(int code);

// Text of a reading as the tables and the graph read-out show it: special
// marks (power failure, inhibition, out of range, lost link, off), contact
// states, else the value with one decimal and "#" when the alarm flag is set.
QString FormatChannelValue(ModelType model, std::uint8_t inputType, float value, int alarmFlag);
// Live text of channel 1..16 of the record, with its unit; "" for a channel
// number outside 1..16.
QString ChannelValueText(const LoggerRecord& record, int channel);
// True for the sensor-fault marks that the Sorvex and QV8 families record as values.
bool IsSensorFault(ModelType model, float value);

// Input-type names offered by the configuration editor, in order.
QStringList SensorTypeList(const LoggerRecord& record);
// Code of an input-type name (exact, case-sensitive); 0 when unknown.
std::uint8_t SensorTypeCode(ModelType model, const QString& name);
// Name of channel 1..16's input type; "PT1000" for an unknown code or channel.
QString SensorTypeName(const LoggerRecord& record, int channel);
bool IsAnalogInput(const LoggerRecord& record, int code);
bool IsNormallyClosedInput(const LoggerRecord& record, int code);
// Normally-open contact input (the contact codes that are not normally closed).
bool IsNormallyOpenInput(const LoggerRecord& record, int code);

bool IsAlarmStateCode(const LoggerRecord& record, int code);
bool IsFaultStateCode(const LoggerRecord& record, int code);
bool IsCodeZero(const LoggerRecord& record, int code);
// Colour of an entry of the synoptic's latest-events list: 255 (red) for an
// alarm code of the model, else 0 (black).
std::int32_t ChannelCodeFlag(const LoggerRecord& record, const EventRecord& event);

// Model families.
bool IsPelionFamily(ModelType model);
bool IsSorvexFamily(ModelType model);

} // namespace tessaly

namespace tessaly {

// One alarm-log event as a line, the same as the numeric table's
// (AlarmLogLineText): its date and time (left in 22), the channel's or radio
// module's name by the model's numbering (left in 13; blanks for an event of
// the recorder as a whole), then the code's text (left in 7). An event with a
// text of its own gives its date and time, a blank and that text.
QString ChannelModuleText(const LoggerRecord& record, const EventRecord& event);

} // namespace tessaly
