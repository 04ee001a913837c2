/*
 * Holds the editing rules of the configuration window, split by model and sensor code. isWide
 * separates five models that use the -500..3000 range from the others at -50..220. boundsOf and
 * ChannelLimits use it to give each threshold and scale box its limits. The remaining functions
 * build the window's list texts and convert between list positions and stored codes, and
 * AcceptTypedText checks what a keystroke added to a text.
 */
#include "config_editor/editor_rules.h"

#include "core/Global_Channel_Texts.h"
#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"

#include <algorithm>

namespace tessaly {

namespace {

// These five models use the -500..3000 range, and every other model uses -50..220, as ModelRange
// returns.
bool isWide(ModelType t)
{
    switch (t) {
    case ModelType::Pelion:
    case ModelType::Sorvex:
    case ModelType::SorvexN:
    case ModelType::Quenby:
    case ModelType::PelionSorvexN:
        return true;
    default:
        return false;
    }
}

// The wide-range models other than the radio-capable one.
bool isWideOther(ModelType t)
{
    return isWide(t) && t != ModelType::Pelion;
}

struct sensor_bounds {
    float lowThreshold;
    float highThreshold;
    float lowScale;
    float highScale;
};

// All narrow models get -50..220 for every sensor. A wide-range code 0 gets -100..250. Pelion code
// 5 gets thresholds of -50..100 and a scale of -100..200, and Pelion code 8 gets thresholds of
// -500..3000 and a scale of 0..100.
sensor_bounds boundsOf(ModelType t, int code)
{
    if (!isWide(t))
        return {-50, 220, -50, 220};
    if (code == 0)
        return {-100, 250, -100, 250};
    if (t == ModelType::Pelion) {
        if (code == 5)
            return {-50, 100, -100, 200};
        if (code == 8)
            return {-500, 3000, 0, 100};
    }
    return {-500, 3000, -500, 3000};
}

} // namespace

value_limits ModelRange(ModelType type)
{
    return isWide(type) ? value_limits{-500, 3000} : value_limits{-50, 220};
}

bool IsScaledInput(ModelType type, int sensorCode)
{
    return isWide(type) && sensorCode == 1;
}

bool IsInhibitingContact(ModelType type, int sensorCode)
{
    if (type == ModelType::Pelion)
        return sensorCode == 2 || sensorCode == 3 || sensorCode == 6 || sensorCode == 7 || sensorCode == 10
               || sensorCode == 11;
    if (isWideOther(type) || type == ModelType::PelionDunmarkN)
        return sensorCode == 2 || sensorCode == 3;
    return false;
}

bool ThresholdsFollowScale(ModelType type, int sensorCode)
{
    if (type == ModelType::Pelion)
        return sensorCode != 0 && sensorCode != 5 && sensorCode != 8;
    return isWideOther(type) && sensorCode != 0;
}

channel_limits ChannelLimits(const LoggerRecord& record, int channel)
{
    const ChannelRecord& c = record.Voies(channel);
    const sensor_bounds b = boundsOf(record.Type, c.NatureCapteur);
    float thresholdFloor = b.lowThreshold;
    float thresholdCeiling = b.highThreshold;
    if (ThresholdsFollowScale(record.Type, c.NatureCapteur)) {
        thresholdFloor = c.EchelleBasse;
        // The max keeps the ceiling from dropping below the floor when the scale is stored upside
        // down.
        thresholdCeiling = std::max(c.EchelleBasse, c.EchelleHaute);
    }
    channel_limits l;
    // Each bound is also capped by the opposite value, so the low threshold can never pass the
    // high one. For example, with a scale of 0..50 followed, SeuilBas 10 and SeuilHaut 40, the low
    // threshold may range over 0..40 and the high threshold over 10..50.
    l.lowThreshold = {thresholdFloor, std::max(thresholdFloor, c.SeuilHaut)};
    l.highThreshold = {std::min(thresholdCeiling, c.SeuilBas), thresholdCeiling};
    l.lowScale = {b.lowScale, std::max(b.lowScale, c.EchelleHaute)};
    l.highScale = {std::min(b.highScale, c.EchelleBasse), b.highScale};
    return l;
}

alarm_defaults AlarmDefaults(ModelType type, int sensorCode)
{
    if (type == ModelType::Pelion) {
        switch (sensorCode) {
        case 0: return {-100.0f, 250.0f, 30};
        case 5: return {-50.0f, 100.0f, 30};
        case 1: return {-500.0f, 3000.0f, 30};
        case 8: return {0.0f, 100.0f, 30};
        // Other Pelion codes get no threshold defaults, only the 30 delay.
        default: return {std::nullopt, std::nullopt, 30};
        }
    }
    if (isWideOther(type))
        return {-100.0f, 250.0f, 30};
    // The narrow models get thresholds but no delay, and any other model gets an empty result.
    if (type == ModelType::QV8 || type == ModelType::DunmarkN || type == ModelType::PelionDunmarkN)
        return {-50.0f, 220.0f, std::nullopt};
    return {};
}

fixed_scale FixedScale(ModelType type, int sensorCode)
{
    fixed_scale f;
    // A scaled input keeps the scale stored in the record. Only Pelion codes 5 and 8 get fixed
    // bounds.
    if (IsScaledInput(type, sensorCode)) {
        f.keepStored = true;
        return f;
    }
    if (type == ModelType::Pelion && sensorCode == 5) {
        f.low = -100;
        f.high = 200;
    } else if (type == ModelType::Pelion && sensorCode == 8) {
        f.low = 0;
        f.high = 100;
    }
    return f;
}

QStringList RelayModeTexts()
{
    return {ResText(2045), ResText(2046), ResText(2047), ResText(2048)};
}

QStringList OutputTexts(const LoggerRecord& record)
{
    QStringList l;
    for (int code = 1; code <= 4; ++code)
        l << RelayText(record, code);
    return l;
}

QStringList UnitTexts()
{
    return {ResText(107), ResText(108), ResText(109), ResText(110)};
}

QStringList InhibitAlarmEntries(const LoggerRecord& record)
{
    // Entry 0 is the "none" text, followed by one entry per counted channel, so the list index
    // matches the channel number, and "-" marks a channel whose sensor cannot inhibit.
    QStringList l{ResText(2049)};
    const bool none = record.Type == ModelType::QV8 || record.Type == ModelType::DunmarkN;
    if (none)
        return l;
    for (int n = 1; n <= std::min<int>(record.NbVoies, kMaxChannels); ++n) {
        const ChannelRecord& c = record.Voies(n);
        l << (IsInhibitingContact(record.Type, c.NatureCapteur) ? c.Nom : QStringLiteral("-"));
    }
    return l;
}

QStringList InhibitRecordEntries(const LoggerRecord& record)
{
    if (isWideOther(record.Type) || record.Type == ModelType::PelionDunmarkN)
        return InhibitAlarmEntries(record);
    // Models that cannot inhibit recording get only the "none" entry and a "-".
    return {ResText(2049), QStringLiteral("-")};
}

QStringList ChannelTabCaptions(int count)
{
    QStringList l;
    for (int n = 1; n <= std::min(count, kMaxChannels); ++n)
        l << ResText(2013) + QString::number(n);
    return l;
}

int OutputPosition(ModelType type, int code)
{
    // The two functions below are inverses. On Quenby a list position equals the output code,
    // while on the other models code 2 sits at position 1 and OutputCode(type, 1) gives back 2.
    return type == ModelType::Quenby ? code : code - 1;
}

std::uint8_t OutputCode(ModelType type, int position)
{
    return static_cast<std::uint8_t>(type == ModelType::Quenby ? position : position + 1);
}

std::uint8_t RelayMode(int position)
{
    // Positions 0 to 3 are kept as they are, and any other position, such as -1 or 7, becomes mode
    // 3.
    return static_cast<std::uint8_t>(position >= 0 && position <= 3 ? position : 3);
}

std::optional<QString> AcceptTypedText(const QString& stored, const QString& edited, bool signsAllowed)
{
    // The inserted part: what lies between the common start and the common end.
    qsizetype start = 0;
    while (start < stored.size() && start < edited.size() && stored[start] == edited[start])
        ++start;
    qsizetype tail = 0;
    // The tail is capped at size minus start, so the common start and the common end never
    // overlap. For example, with stored "12" and edited "1a2", start is 1, tail is 1 and the
    // inserted part is "a". A deletion inserts nothing and is accepted.
    while (tail < stored.size() - start && tail < edited.size() - start
           && stored[stored.size() - 1 - tail] == edited[edited.size() - 1 - tail])
        ++tail;
    const QString inserted = edited.mid(start, edited.size() - start - tail);
    for (const QChar ch : inserted) {
        // Characters above 0xFF are rejected before the cast to a byte, so the cast never cuts a
        // character down to a different key.
        if (ch.unicode() > 0xFF || !IsAllowedKey(static_cast<std::uint8_t>(ch.unicode()), signsAllowed))
            return std::nullopt;
    }
    return edited;
}

} // namespace tessaly
