/*
 * Maps each model family's raw codes to display texts and classifications: event codes to text
 * numbers, input-type codes to names, unit and relay codes to labels, and readings to texts with
 * their special marks. The family is decided by FamilyOf and the IsPelionFamily, IsSorvexFamily,
 * IsQv8Family and IsPanelModel predicates, tested in the order each function sets. Texts come from
 * ResText by number, except the input-type names. Those are fixed strings that the name list, the
 * name-to-code lookup and the code-to-name lookup must spell alike. Nothing is stored between
 * calls.
 */
#include "core/Global_Channel_Texts.h"

#include "core/Global_Channel_Table.h"
#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"

#include <array>

namespace tessaly {

namespace {

bool isTalvo(ModelType m) { return FamilyOf(m) == model_family::Talvo; }

// These are the Pelion contact codes: 2 and 3 wired, 6 and 7 radio, 10 and 11 regulator, going by
// the names pelionTypeName gives them.
bool isPelionContact(int code)
{
    return code == 2 || code == 3 || code == 6 || code == 7 || code == 10 || code == 11;
}

// A contact (all-or-nothing) input type of the model.
bool isContactInput(ModelType m, int code)
{
    if (IsPelionFamily(m))
        return isPelionContact(code);
    // Sorvex and panel models have only codes 2 and 3 as contacts.
    return (IsSorvexFamily(m) || IsPanelModel(m)) && (code == 2 || code == 3);
}

// Event code -> text number for codes 1..13, per model group.
constexpr std::array<int, 13> kPelionEvents{132, 133, 134, 160, 135, 136, 140, 141, 137, 138, 139, 140, 131};
// The index is code - 1, so Sorvex code 6 gives 143. Pelion codes 7 and 12 share 140.
constexpr std::array<int, 13> kSorvexEvents{132, 133, 134, 160, 135, 143, 144, 145, 146, 147, 150, 149, 148};
// QV8 codes 7..13 give 131, the same as a code outside 1..13.
constexpr std::array<int, 13> kQv8Events{151, 152, 153, 154, 156, 155, 131, 131, 131, 131, 131, 131, 131};

int eventTextNumber(ModelType model, int code)
{
    const std::array<int, 13>* table = nullptr;
    if (IsPelionFamily(model))
        table = &kPelionEvents;
    else if (IsSorvexFamily(model))
        table = &kSorvexEvents;
    else if (IsQv8Family(model))
        table = &kQv8Events;
    // For the table families, a code outside 1..13 gives 131 and never 0, so EventCodeText always
    // has a text for them.
    if (table)
        return (code >= 1 && code <= 13) ? (*table)[static_cast<std::size_t>(code - 1)] : 131;
    // Panel models use sparse codes: 17..19 are their alarm codes and 33..35 their fault codes, as
    // IsAlarmStateCode and IsFaultStateCode list them. Any unlisted code gives 0, which
    // EventCodeText turns into an empty text.
    if (IsPanelModel(model)) {
        switch (code) {
        case 0: return 131;
        case 17: return 152;
        case 18: return 154;
        case 19: return 160;
        case 33: return 151;
        case 34: return 153;
        case 35: return 179;
        case 49: case 50: case 51: return 134;
        case 10: return 181;
        default: return 0;
        }
    }
    return 0;
}

QString contactText(float value)
{
    // Any non-zero reading takes ResText(126); zero takes 127.
    return ResText(value != 0 ? 126 : 127);
}

QString numberText(float value, int alarmFlag)
{
    // The value has one decimal, with "#" appended when the alarm flag is set: 21.34 with flag 1
    // gives "21.3#".
    QString s = QString::number(static_cast<double>(value), 'f', 1);
    if (alarmFlag != 0)
        s += QLatin1Char('#');
    return s;
}

// Input-type names by code for the Pelion family (the radio and regulator
// inputs are the Pelion's own).
QString pelionTypeName(ModelType model, int code)
{
    switch (code) {
    case 0: return QStringLiteral("PT1000");
    // Codes 0..3 serve the whole family. PelionDunmarkN shows "-" for code 1.
    case 1: return model == ModelType::PelionDunmarkN ? QStringLiteral("-") : QStringLiteral("4/20mA");
    case 2: return QStringLiteral("ETOR NO");
    case 3: return QStringLiteral("ETOR NF");
    default: break;
    }
    // Codes 5..11 have names only on the Pelion model itself, and code 4 has no name for any
    // model.
    if (model != ModelType::Pelion)
        return QString();
    switch (code) {
    case 5: return QStringLiteral("RF_NTC");
    case 6: return QStringLiteral("RF_ETOR_NO");
    case 7: return QStringLiteral("RF_ETOR_NF");
    case 8: return QStringLiteral("RF_HR");
    case 9: return QStringLiteral("SONDE REGULATEUR");
    case 10: return QStringLiteral("ETOR NO REGULATEUR");
    case 11: return QStringLiteral("ETOR NF REGULATEUR");
    default: return QString();
    }
}

QString sorvexTypeName(int code)
{
    switch (code) {
    case 0: return QStringLiteral("PT1000");
    case 1: return QStringLiteral("4/20mA");
    // Here normally closed is code 2 and normally open is code 3, the reverse of the Pelion codes
    // 2 and 3.
    case 2: return QStringLiteral("ETOR NF");
    case 3: return QStringLiteral("ETOR NO");
    default: return QString();
    }
}

} // namespace

bool IsPelionFamily(ModelType model)
{
    return FamilyOf(model) == model_family::Pelion;
}

bool IsSorvexFamily(ModelType model)
{
    return FamilyOf(model) == model_family::Sorvex;
}

QString EventCodeText(const LoggerRecord& record, int code)
{
    const int n = eventTextNumber(record.Type, code);
    // Text number 0 means there is no text for this model and code.
    return n ? ResText(n) : QString();
}

QString AlarmStateText(const LoggerRecord& record, int code)
{
    if (code == 5 && (IsPelionFamily(record.Type) || IsSorvexFamily(record.Type)))
        return ResText(142);
    return EventCodeText(record, code);
}

QString UnitText(const LoggerRecord& record, int unitCode)
{
    // QV8 ignores the unit code and always uses ResText(107).
    if (IsQv8Family(record.Type))
        return ResText(107);
    switch (unitCode) {
    case 1: return ResText(108);
    case 2: return ResText(109);
    case 3: return ResText(110);
    case 4: return ResText(111);
    default: return ResText(107);
    }
}

QString RelayText(const LoggerRecord& record, int relayCode)
{
    if (IsPanelModel(record.Type)) {
        switch (relayCode) {
        // Panel codes 2 and 3 are relays 1 and 2. Code 4 gives ResText(2050), the text other
        // models give for code 2.
        case 2: case 3: return ResText(2078) + QString::number(relayCode - 1);
        case 4: return ResText(2050);
        default: return ResText(2049);
        }
    }
    if (relayCode == 2)
        return ResText(2050);
    // Codes 3..18 are numbered 1..16: code 3 gives ResText(2078) followed by "1".
    if (relayCode >= 3 && relayCode <= 18)
        return ResText(2078) + QString::number(relayCode - 2);
    return ResText(2049);
}

QString RadioModuleTypeName(int code)
{
    switch (code) {
    case 1: return ResText(3200);
    case 2: return ResText(3201);
    case 3: return ResText(3202);
    case 10: return ResText(3203);
    case 16: return ResText(3204);
    case 18: return ResText(3205);
    case 19: return ResText(3206);
    case 108: return ResText(3207);
    default: return ResText(3208);
    }
}

QString FormatChannelValue(ModelType model, std::uint8_t inputType, float value, int alarmFlag)
{
    // Marks are compared on ten times the reading: a reading of -999.3 is compared as -9993.
    const float t = value * 10.0f;
    if (model == ModelType::Pelion) {
        // The Pelion model itself recognises more marks than the rest of its family, and one
        // number can mean different things by family: -9993 gives 129 here and on Sorvex, while
        // -9995 gives 129 for the other Pelion models.
        if (t == -9993.0f) return ResText(129);
        if (t == 20481.0f || t == -9991.0f) return ResText(128);
        if (t == -9995.0f || t == -9994.0f) return ResText(159);
        if (t == 20480.0f || t == -9990.0f) return ResText(130);
        // Marks are tested before the contact check, so a mark takes precedence over a contact
        // state.
        if (isPelionContact(inputType)) return contactText(value);
        return numberText(value, alarmFlag);
    }
    if (IsPelionFamily(model)) {
        if (t == -9995.0f) return ResText(129);
        if (t == -9991.0f) return ResText(128);
        if (t == -9994.0f) return ResText(159);
        if (t == -9990.0f) return ResText(130);
        if (isPelionContact(inputType)) return contactText(value);
        return numberText(value, alarmFlag);
    }
    if (IsSorvexFamily(model)) {
        if (t == -9993.0f) return ResText(129);
        if (t == -9994.0f) return ResText(128);
        if (t == -9995.0f) return ResText(159);
        if (t == -9992.0f) return ResText(130);
        if (t == -9990.0f) return ResText(137);
        if (t == -9991.0f) return ResText(138);
        if (inputType == 2 || inputType == 3) return contactText(value);
        return numberText(value, alarmFlag);
    }
    if (IsQv8Family(model)) {
        if (t == 4096.0f) return ResText(137);
        if (t == 4097.0f) return ResText(138);
        // 409.8 is compared on the raw reading, not on ten times it, and shows as an empty text.
        if (value == 409.8f) return QString();
        return numberText(value, alarmFlag);
    }
    if (isTalvo(model))
        return numberText(value, 0);
    if (IsPanelModel(model)) {
        if (t == -32767.0f) return ResText(128);
        if (t == -32768.0f) return ResText(159);
        if (inputType == 2 || inputType == 3) return contactText(value);
        return numberText(value, alarmFlag);
    }
    return QString();
}

QString ChannelValueText(const LoggerRecord& record, int channel)
{
    if (!record.Voies.valid(channel))
        return QString();
    const ChannelRecord& ch = record.Voies(channel);
    const ModelType m = record.Type;
    // Contact channels use ResText 2142 and 2143 here rather than contactText's 126 and 127.
    if (isContactInput(m, ch.NatureCapteur))
        return ResText(ch.ValeurCourante != 0 ? 2142 : 2143);
    const QString value = FormatChannelValue(m, ch.NatureCapteur, ch.ValeurCourante, 0);
    if (isTalvo(m)) {
        // Talvo units go by channel number: channel 1 gets ResText(107), channel 2 gets 108, and
        // other channels get none.
        if (channel == 1)
            return value + QLatin1Char(' ') + ResText(107);
        if (channel == 2)
            return value + QLatin1Char(' ') + ResText(108);
        return value;
    }
    // Any other known family gets its unit code's text; a model with no family shows the bare
    // value.
    if (FamilyOf(m) != model_family::None)
        return value + QLatin1Char(' ') + UnitText(record, ch.CodeUnite);
    return value;
}

bool IsSensorFault(ModelType model, float value)
{
    const float t = value * 10.0f;
    // These are the marks FormatChannelValue shows as ResText 137 and 138 for the same families.
    if (IsSorvexFamily(model))
        return t == -9990.0f || t == -9991.0f;
    if (IsQv8Family(model))
        return t == 4096.0f || t == 4097.0f;
    return false;
}

QStringList SensorTypeList(const LoggerRecord& record)
{
    switch (record.Type) {
    case ModelType::Pelion: {
        // The Pelion list starts with an empty entry. The radio names follow when OptPasserelle is
        // set, and the regulator names when OptModbusMaitre is set.
        QStringList l{QString()};
        if (record.OptPasserelle)
            l << QStringLiteral("RF_NTC") << QStringLiteral("RF_ETOR_NO") << QStringLiteral("RF_ETOR_NF")
              << QStringLiteral("RF_HR");
        if (record.OptModbusMaitre)
            l << QStringLiteral("SONDE REGULATEUR") << QStringLiteral("ETOR NF REGULATEUR")
              << QStringLiteral("ETOR NO REGULATEUR");
        return l;
    }
    case ModelType::Sorvex:
    case ModelType::SorvexN:
    case ModelType::Quenby:
    case ModelType::PelionSorvexN:
        // The names are in the order of sorvexTypeName's codes 0..3.
        return {QStringLiteral("PT1000"), QStringLiteral("4/20mA"), QStringLiteral("ETOR NF"), QStringLiteral("ETOR NO")};
    case ModelType::PelionDunmarkN:
        // Firmware later than 6.4 offers the contact inputs.
        if (record.Version > 1540)
            return {QStringLiteral("PT1000"), QStringLiteral("-"), QStringLiteral("ETOR NF"), QStringLiteral("ETOR NO")};
        return {QStringLiteral("PT1000")};
    case ModelType::QV8:
        return {QStringLiteral("AD590 / PT1000")};
    case ModelType::DunmarkN:
        return {QStringLiteral("PT1000")};
    default:
        return {};
    }
}

std::uint8_t SensorTypeCode(ModelType model, const QString& name)
{
    // Codes 0..11 are tried and the first one whose name matches is returned, so Pelion "RF_HR"
    // gives 8 and Sorvex "ETOR NO" gives 3. Empty names are skipped, so an empty entry falls
    // through to 0. A model outside these families returns 0 on the first pass.
    for (int code = 0; code <= 11; ++code) {
        QString known;
        if (IsPelionFamily(model))
            known = pelionTypeName(model, code);
        else if (IsSorvexFamily(model) || IsPanelModel(model))
            known = sorvexTypeName(code);
        else
            return 0;
        if (!known.isEmpty() && known == name)
            return static_cast<std::uint8_t>(code);
    }
    return 0;
}

QString SensorTypeName(const LoggerRecord& record, int channel)
{
    const ModelType m = record.Type;
    // QV8 has a single fixed name, whatever the channel.
    if (m == ModelType::QV8)
        return QStringLiteral("AD590 / PT1000");
    if (!record.Voies.valid(channel))
        return QStringLiteral("PT1000");
    const int code = record.Voies(channel).NatureCapteur;
    QString name;
    if (IsPelionFamily(m))
        name = pelionTypeName(m, code);
    else if (IsSorvexFamily(m) || IsPanelModel(m))
        name = sorvexTypeName(code);
    return name.isEmpty() ? QStringLiteral("PT1000") : name;
}

bool IsAnalogInput(const LoggerRecord& record, int code)
{
    const ModelType m = record.Type;
    // The Pelion analog codes 0, 1, 5, 8 and 9 are PT1000, 4/20mA, RF_NTC, RF_HR and the regulator
    // sensor.
    if (IsPelionFamily(m))
        return code == 0 || code == 1 || code == 5 || code == 8 || code == 9;
    if (IsSorvexFamily(m) || IsPanelModel(m))
        return code == 0 || code == 1;
    // Every code is analog on QV8 and Talvo; other models have no analog code.
    return IsQv8Family(m) || isTalvo(m);
}

bool IsNormallyClosedInput(const LoggerRecord& record, int code)
{
    const ModelType m = record.Type;
    // The Pelion normally closed codes are those named with NF: 3, 7 and 11.
    if (IsPelionFamily(m))
        return code == 3 || code == 7 || code == 11;
    if (IsSorvexFamily(m) || IsPanelModel(m))
        return code == 2;
    return false;
}

bool IsNormallyOpenInput(const LoggerRecord& record, int code)
{
    // These are Pelion codes 2, 6 and 10, or code 3 for Sorvex and panel models.
    return isContactInput(record.Type, code) && !IsNormallyClosedInput(record, code);
}

bool IsAlarmStateCode(const LoggerRecord& record, int code)
{
    const ModelType m = record.Type;
    // These sets differ from ChannelCodeFlag's: code 3 is a state code here but is not coloured
    // red there, and Pelion codes 7, 8, 11 and 12 are red only there.
    if (IsPelionFamily(m))
        return code == 1 || code == 2 || code == 3 || code == 4 || code == 6;
    if (IsSorvexFamily(m))
        return code >= 1 && code <= 4;
    if (IsQv8Family(m))
        return code == 2 || code == 4 || code == 6;
    if (IsPanelModel(m))
        return code == 17 || code == 18 || code == 19;
    return false;
}

bool IsFaultStateCode(const LoggerRecord& record, int code)
{
    const ModelType m = record.Type;
    if (IsPelionFamily(m) || IsSorvexFamily(m))
        return code == 5;
    if (IsQv8Family(m))
        return code == 1 || code == 3 || code == 5;
    if (IsPanelModel(m))
        return code == 33 || code == 34 || code == 35;
    return false;
}

// The record is unused; the signature matches the other code predicates.
bool IsCodeZero(const LoggerRecord&, int code)
{
    return code == 0;
}

std::int32_t ChannelCodeFlag(const LoggerRecord& record, const EventRecord& event)
{
    const ModelType m = record.Type;
    const int c = event.Code;
    bool alarm = false;
    if (IsPelionFamily(m))
        alarm = c == 1 || c == 2 || c == 4 || c == 6 || c == 7 || c == 8 || c == 11 || c == 12;
    else if (IsSorvexFamily(m))
        alarm = c == 1 || c == 2 || c == 4;
    else if (IsQv8Family(m))
        alarm = c == 2 || c == 4 || c == 6;
    else if (IsPanelModel(m))
        alarm = c == 17 || c == 18 || c == 19;
    return alarm ? 255 : 0;
}

} // namespace tessaly

namespace tessaly {

// Returns exactly AlarmLogLineText's line, so any change to that layout changes this text as well.
QString ChannelModuleText(const LoggerRecord& record, const EventRecord& event)
{
    // The alarm log's own line: the synoptic, the numeric table and the
    // export read an event's channel number the same way (the Pelion family
    // counts it from 0).
    return AlarmLogLineText(record, event);
}

} // namespace tessaly
