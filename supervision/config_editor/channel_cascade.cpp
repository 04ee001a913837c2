/*
 * Turns one channel of a logger record into the state of the channel panel, and writes each edit
 * from that panel back into the record along with the resets it brings. PresentChannel only reads.
 * Every setter writes into record.Voies(channel) straight away and holds the value within
 * ChannelLimits or a minute range. A sensor change takes two calls: SensorChangeQuestion picks the
 * warning text, then ApplySensorChoice stores the code, the fixed scales and unit, and clears the
 * source. A sensor-list entry maps to a code either by its position or by name through
 * SensorTypeCode, depending on the model.
 */
#include "config_editor/channel_cascade.h"

#include "config_editor/editor_layout.h"
#include "core/Global_Channel_Texts.h"
#include "core/Global_Helpers.h"
#include "platform/shown_number.h"

#include <QLocale>
#include <algorithm>

namespace tessaly {

namespace {

// Models whose sensor list is read by entry position rather than by name.
bool positionCoded(ModelType t)
{
    return t == ModelType::Sorvex || t == ModelType::SorvexN || t == ModelType::Quenby;
}

// Models whose sensor-change warning depends on the name of the chosen entry; only
// SensorChangeQuestion uses this.
bool namesAsked(ModelType t)
{
    return t == ModelType::Pelion || t == ModelType::PelionSorvexN;
}

// The sensor code an entry of the model's list stands for.
int entryCode(ModelType t, const QStringList& entries, int index)
{
    // An index outside the list yields -1, which every caller treats as "no code" and ignores.
    if (index < 0 || index >= entries.size())
        return -1;
    // Entries 0 to 3 stand for codes 0 to 3, and any later entry falls back to 0 (entry 5 gives
    // code 0).
    if (positionCoded(t))
        return index <= 3 ? index : 0;
    return SensorTypeCode(t, entries.at(index));
}

// Contact inputs of the models whose sensor rule hides the threshold frames.
bool hidesThresholds(ModelType t, int code)
{
    // Codes 2 and 3 are contacts on position-coded models; the Pelion family adds 6, 7, 10 and 11.
    if (positionCoded(t))
        return code == 2 || code == 3;
    if (IsPelionFamily(t))
        return code == 2 || code == 3 || code == 6 || code == 7 || code == 10 || code == 11;
    return false;
}

// The scale inputs switched off: the scales fixed by model and sensor (a
// 4-20 mA input keeps its own) and the unit back to °C.
void applyFixedScale(ChannelRecord& c, ModelType t)
{
    const fixed_scale f = FixedScale(t, c.NatureCapteur);
    // FixedScale may mark the stored scales as kept, but the unit is rewritten in every case.
    if (!f.keepStored) {
        c.EchelleBasse = f.low;
        c.EchelleHaute = f.high;
    }
    c.CodeUnite = f.unit;
}

float clampTo(float v, const value_limits& l)
{
    // The upper bound is never below the lower one, so an inverted pair collapses to the minimum
    // instead of breaking std::clamp (limits {10, 5} with v = 7 gives 10).
    return std::clamp(v, l.minimum, std::max(l.minimum, l.maximum));
}

std::uint8_t minutes(int v)
{
    // The value is clamped before narrowing, so an out-of-range int cannot wrap around in the
    // byte.
    return static_cast<std::uint8_t>(std::clamp(v, kMinMinutes, kMaxMinutes));
}

int inhibitStored(const QStringList& entries, int position)
{
    // A negative position, 0, a position past the list, or an entry "-" stores 0; any other
    // position is stored as it is.
    if (position <= 0 || position >= entries.size() || entries.at(position) == QLatin1String("-"))
        return 0;
    return position;
}

// Thresholds that follow the scale are held inside it.
void holdThresholdsInScale(LoggerRecord& r, int channel)
{
    ChannelRecord& c = r.Voies(channel);
    // Only sensors whose thresholds follow the scale are adjusted; all other thresholds stay
    // untouched.
    if (!ThresholdsFollowScale(r.Type, c.NatureCapteur))
        return;
    const value_limits scale{c.EchelleBasse, c.EchelleHaute};
    c.SeuilBas = clampTo(c.SeuilBas, scale);
    c.SeuilHaut = clampTo(c.SeuilHaut, scale);
}

} // namespace

int SensorListIndex(const LoggerRecord& record, int channel)
{
    const QStringList entries = SensorTypeList(record);
    const int code = record.Voies(channel).NatureCapteur;
    // The first matching entry wins, so on position-coded models code 0 always shows as entry 0,
    // never as a later entry.
    for (int i = 0; i < entries.size(); ++i)
        if (entryCode(record.Type, entries, i) == code)
            return i;
    return -1;
}

channel_view PresentChannel(const LoggerRecord& record, int channel)
{
    const ChannelRecord& c = record.Voies(channel);
    const ModelType t = record.Type;
    const editor_layout layout = EditorLayout(t, record.Version);
    channel_view v;
    v.channel = channel;
    v.valid = c.Valide;
    v.alarmsValid = c.AlarmeValide;
    v.name = c.Nom;
    v.lowThreshold = c.SeuilBas;
    v.highThreshold = c.SeuilHaut;
    v.lowScale = c.EchelleBasse;
    v.highScale = c.EchelleHaute;
    v.alarmDelay = c.TempoAlarme;
    v.recallDelay = c.TempoRappel;
    v.period = c.PeriodeVoie;
    v.outputPosition = OutputPosition(t, c.SortieAlarme);
    v.inhibitAlarmPosition = c.EtorNeutAlarme;
    v.inhibitRecordPosition = c.EtorNeutEnreg;
    v.sensorEntries = SensorTypeList(record);
    v.sensorIndex = SensorListIndex(record, channel);
    // Only codes 0 to 3 have a place in the unit list; a higher code shows no selection but still
    // has its text.
    v.unitPosition = c.CodeUnite <= 3 ? c.CodeUnite : -1;
    v.unitText = UnitText(record, c.CodeUnite);
    v.offsetText = platform::shown_value_text(c.Offset, -1, QLocale()) + QLatin1Char(' ') + v.unitText;
    v.outputEntries = OutputTexts(record);
    v.inhibitAlarmEntries = InhibitAlarmEntries(record);
    v.inhibitRecordEntries = InhibitRecordEntries(record);

    v.channelControls = c.Valide;
    v.sensorChoice = c.Valide && layout.sensorChoice;
    v.alarmControls = c.Valide && c.AlarmeValide;
    v.scaleControls = c.Valide && IsScaledInput(t, c.NatureCapteur);
    const bool contact = hidesThresholds(t, c.NatureCapteur);
    v.thresholdFrames = !contact;
    // Contacts on the Pelion family also lose the offset and scale frames; contacts on
    // position-coded models keep them.
    v.offsetAndScaleFrames = !(contact && IsPelionFamily(t));
    v.recallDelayShown = record.OptRappelAlarme;
    const int code = c.NatureCapteur;
    // Codes 5 to 11 carry a source mapping, the same range that ApplySensorChoice keeps the source
    // for; codes 9 to 11 map to a controller.
    v.mappingShown = layout.mappingFrame && code >= 5 && code <= 11;
    v.controllerMapping = code >= 9 && code <= 11;
    if (v.controllerMapping) {
        v.mappingCaption = 2028;
        v.mappingAddressCaption = 2031;
    } else {
        v.mappingCaption = 2033;
        // The address caption depends on whether the record's module addressing is mode 1.
        v.mappingAddressCaption = record.AdressageModules == 1 ? 2034 : 2070;
    }
    v.moduleOutputShown = record.OptPasserelle || record.OptModbusMaitre;
    v.limits = ChannelLimits(record, channel);
    return v;
}

void SetChannelValid(LoggerRecord& record, int channel, bool valid)
{
    ChannelRecord& c = record.Voies(channel);
    c.Valide = valid;
    // A valid scaled input keeps its scales; switching the channel off or having an unscaled input
    // resets them.
    if (!(valid && IsScaledInput(record.Type, c.NatureCapteur)))
        applyFixedScale(c, record.Type);
    // Switching the channel off also switches its alarms off, which restores the alarm defaults
    // below.
    if (!valid)
        SetAlarmsValid(record, channel, false);
}

void SetAlarmsValid(LoggerRecord& record, int channel, bool valid)
{
    ChannelRecord& c = record.Voies(channel);
    c.AlarmeValide = valid;
    // Switching alarms on changes nothing else; switching them off restores only the defaults
    // AlarmDefaults provides, and leaves any value it omits as stored.
    if (valid)
        return;
    const alarm_defaults d = AlarmDefaults(record.Type, c.NatureCapteur);
    if (d.low)
        c.SeuilBas = *d.low;
    if (d.high)
        c.SeuilHaut = *d.high;
    if (d.delay)
        c.TempoAlarme = *d.delay;
}

std::optional<int> SensorChangeQuestion(const LoggerRecord& record, int channel, int listIndex)
{
    const ModelType t = record.Type;
    const QStringList entries = SensorTypeList(record);
    const int code = entryCode(t, entries, listIndex);
    // An invalid entry or the code already stored asks nothing.
    if (code < 0 || code == record.Voies(channel).NatureCapteur)
        return std::nullopt;
    if (positionCoded(t))
        return 2067;
    if (!namesAsked(t))
        return std::nullopt;
    const QString& name = entries.at(listIndex);
    static const QStringList wired{QStringLiteral("PT1000"), QStringLiteral("4/20mA"), QStringLiteral("ETOR NF"),
                                   QStringLiteral("ETOR NO")};
    static const QStringList wireless{QStringLiteral("RF_NTC"), QStringLiteral("RF_ETOR_NO"),
                                      QStringLiteral("RF_ETOR_NF"), QStringLiteral("RF_HR")};
    // Names are compared exactly: wired names give 2067, wireless names 2068, and any other name
    // 2069.
    if (wired.contains(name))
        return 2067;
    if (wireless.contains(name))
        return 2068;
    return 2069;
}

void ApplySensorChoice(LoggerRecord& record, int channel, int listIndex)
{
    const ModelType t = record.Type;
    // Models whose layout offers no sensor choice ignore the call entirely.
    if (!EditorLayout(t, record.Version).sensorChoice)
        return;
    const int code = entryCode(t, SensorTypeList(record), listIndex);
    if (code < 0)
        return;
    ChannelRecord& c = record.Voies(channel);
    c.NatureCapteur = static_cast<std::uint8_t>(code);
    // A 4-20 mA choice keeps its scales; any other gets the fixed ones, and
    // a humidity probe then reads %rH.
    if (code != 1)
        applyFixedScale(c, t);
    // This runs after applyFixedScale because that call rewrites the unit.
    if (code == 8)
        c.CodeUnite = 1;
    // Any code outside 5 to 11 has no source, so its address and input are cleared.
    if (code < 5 || code > 11) {
        c.AdrSource = 0;
        c.EntreeSource = 0;
    }
}

void SetUnit(LoggerRecord& record, int channel, int position)
{
    ChannelRecord& c = record.Voies(channel);
    // Positions outside 0 to 3, or the unit already stored, are ignored; scales and thresholds are
    // left as they are.
    if (position < 0 || position > 3 || position == c.CodeUnite)
        return;
    c.CodeUnite = static_cast<std::uint8_t>(position);
}

void SetLowThreshold(LoggerRecord& record, int channel, float value)
{
    // Each threshold is held only within its own limits, never against the other threshold.
    record.Voies(channel).SeuilBas = clampTo(value, ChannelLimits(record, channel).lowThreshold);
}

void SetHighThreshold(LoggerRecord& record, int channel, float value)
{
    record.Voies(channel).SeuilHaut = clampTo(value, ChannelLimits(record, channel).highThreshold);
}

void SetLowScale(LoggerRecord& record, int channel, float value)
{
    record.Voies(channel).EchelleBasse = clampTo(value, ChannelLimits(record, channel).lowScale);
    // After the scale moves, thresholds that follow it are pulled inside it: with a scale of 0 to
    // 50, a high threshold of 80 becomes 50.
    holdThresholdsInScale(record, channel);
}

void SetHighScale(LoggerRecord& record, int channel, float value)
{
    record.Voies(channel).EchelleHaute = clampTo(value, ChannelLimits(record, channel).highScale);
    holdThresholdsInScale(record, channel);
}

void SetAlarmDelay(LoggerRecord& record, int channel, int value)
{
    record.Voies(channel).TempoAlarme = minutes(value);
}

void SetRecallDelay(LoggerRecord& record, int channel, int value)
{
    // The recall delay has its own upper bound and is stored as a 16-bit value.
    record.Voies(channel).TempoRappel = static_cast<std::int16_t>(std::clamp(value, kMinMinutes, kMaxRecallMinutes));
}

void SetChannelPeriod(LoggerRecord& record, int channel, int value)
{
    record.Voies(channel).PeriodeVoie = minutes(value);
}

void SetOutputPosition(LoggerRecord& record, int channel, int position)
{
    // OutputCode turns a list position into the stored code; positions outside 0 to 3 are ignored.
    if (position < 0 || position > 3)
        return;
    record.Voies(channel).SortieAlarme = OutputCode(record.Type, position);
}

void SetInhibitAlarmPosition(LoggerRecord& record, int channel, int position)
{
    record.Voies(channel).EtorNeutAlarme = static_cast<std::uint8_t>(inhibitStored(InhibitAlarmEntries(record), position));
}

void SetInhibitRecordPosition(LoggerRecord& record, int channel, int position)
{
    record.Voies(channel).EtorNeutEnreg = static_cast<std::uint8_t>(inhibitStored(InhibitRecordEntries(record), position));
}

QString EditChannelName(LoggerRecord& record, int channel, const QString& edited, int longest)
{
    ChannelRecord& c = record.Voies(channel);
    // The longer of the layout's name length and longest applies: 16 and 20 give 20, and the
    // default longest of 0 leaves the layout length.
    const int limit = std::max<int>(EditorLayout(record.Type, record.Version).nameLength, longest);
    // When AcceptTypedText returns nothing, the stored name stays and is returned, so the box goes
    // back to it.
    if (const std::optional<QString> kept = AcceptTypedText(c.Nom, edited, true))
        c.Nom = kept->left(limit);
    return c.Nom;
}

void FinishChannelName(LoggerRecord& record, int channel)
{
    ChannelRecord& c = record.Voies(channel);
    // Trimming waits until the box is left, so spaces typed during the edit are not removed while
    // the user is still typing.
    c.Nom = c.Nom.trimmed();
}

} // namespace tessaly
