/*
 * Checks how the core turns raw values and codes into displayed text per recorder model: readings
 * with their special marks, contact states and alarm mark, live channel values, event and alarm
 * state texts, units, relays, and input type names, codes and lists. model() builds a record with
 * only its Type set, so every other field keeps its default. The fixture only resets the language
 * after each test, and tests that need a language set it themselves. Several tables run once per
 * language, so each case pins both the English and the French text.
 */
#include "core/Global_Channel_Texts.h"
#include "core/Global_Texts.h"

#include <gtest/gtest.h>

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace tessaly;
using M = ModelType;

namespace {

LoggerRecord model(ModelType type)
{
    LoggerRecord r;
    r.Type = type;
    return r;
}

class ChannelTexts : public ::testing::Test {
protected:
    void TearDown() override { ResetTextLanguage(); }
};

// A non-zero alarm appends '#' to a plain Pelion number but not to a TalvoT one.
struct ValueCase {
    ModelType model;
    std::uint8_t input;
    float value;
    int alarm;
    const char* english;
    const char* french;
};

} // namespace

TEST_F(ChannelTexts, SpecialReadingsContactsAndNumbersInBothLanguages)
{
    // Special marks differ per model. Pelion reads -999.3 as inhibition, 2048.0 as OFF and 2048.1
    // as OUT. QV8 and DunmarkN use 409.6 and 409.7 for power failure and show nothing for 409.8,
    // and Quenby uses -3276.7 and -3276.8. Contact inputs show -C- (French -F-) for 1 and -O- for
    // 0, and an unknown model code shows nothing.
    const ValueCase cases[] = {
        {M::Pelion, 0, -999.3f, 0, "INHIB", "NEUT"},
        {M::PelionSorvexN, 0, -999.3f, 0, "-999.3", "-999.3"}, // served as a Pelion, it marks inhibition with -999.5
        {M::PelionSorvexN, 0, -999.5f, 0, "INHIB", "NEUT"},
        {M::PelionDunmarkN, 0, -999.1f, 0, "OUT", "HS"},
        {M::Pelion, 0, 2048.1f, 0, "OUT", "HS"},
        {M::Pelion, 0, -999.1f, 0, "OUT", "HS"},
        {M::Pelion, 0, -999.4f, 0, "COM-", "COM-"},
        {M::Pelion, 0, 2048.0f, 0, "OFF", "OFF"},
        {M::Sorvex, 0, -999.0f, 0, "Power failure start", "Début de coupure secteur"},
        {M::SorvexN, 0, -999.1f, 0, "Power failure end", "Fin de coupure secteur"},
        {M::Sorvex, 0, -999.2f, 0, "OFF", "OFF"},
        {M::QV8, 0, 409.8f, 0, "", ""},
        {M::QV8, 0, 409.6f, 0, "Power failure start", "Début de coupure secteur"},
        {M::DunmarkN, 0, 409.7f, 0, "Power failure end", "Fin de coupure secteur"},
        {M::Pelion, 3, 1.0f, 0, "-C-", "-F-"},
        {M::Pelion, 3, 0.0f, 0, "-O-", "-O-"},
        {M::Pelion, 11, 1.0f, 1, "-C-", "-F-"},
        {M::Sorvex, 2, 1.0f, 0, "-C-", "-F-"},
        {M::Sorvex, 6, 1.0f, 0, "1.0", "1.0"}, // no contact code on Sorvex
        {M::Pelion, 0, 21.2f, 1, "21.2#", "21.2#"},
        {M::TalvoT, 0, 21.2f, 1, "21.2", "21.2"},
        {M::Quenby, 0, -3276.7f, 0, "OUT", "HS"},
        {M::Quenby, 0, -3276.8f, 0, "COM-", "COM-"},
        {M::Quenby, 3, 0.0f, 0, "-O-", "-O-"},
        {ModelTypeFromCode(11), 0, 5.0f, 0, "", ""},
    };
    for (const auto language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        for (const ValueCase& c : cases) {
            const QString expected = QString::fromUtf8(language == text_language::English ? c.english : c.french);
            EXPECT_EQ(FormatChannelValue(c.model, c.input, c.value, c.alarm), expected)
                << "model " << int(ModelCode(c.model)) << " input " << int(c.input) << " value " << c.value;
        }
    }
}

// The same -999.0 that marks a power failure start on Sorvex is not a sensor fault on Pelion or
// Quenby, and -999.3 is not one on Sorvex.
TEST_F(ChannelTexts, PowerFailureMarksAreSensorFaultsOfTheirModelsOnly)
{
    EXPECT_TRUE(IsSensorFault(M::Sorvex, -999.0f));
    EXPECT_TRUE(IsSensorFault(M::SorvexN, -999.1f));
    EXPECT_TRUE(IsSensorFault(M::QV8, 409.6f));
    EXPECT_TRUE(IsSensorFault(M::DunmarkN, 409.7f));
    EXPECT_FALSE(IsSensorFault(M::Pelion, -999.0f));
    EXPECT_FALSE(IsSensorFault(M::Sorvex, -999.3f));
    EXPECT_FALSE(IsSensorFault(M::Quenby, -999.0f));
}

TEST_F(ChannelTexts, LiveChannelTextCarriesContactStateOrUnit)
{
    SetTextLanguage(text_language::English);
    LoggerRecord r = model(M::Pelion);
    // Input 3 is a contact, so channel 1 reads CLOSED for 1 and OPENED for 0; channel 2 prints one
    // decimal with unit code 2.
    r.Voies(1).NatureCapteur = 3;
    r.Voies(1).ValeurCourante = 1;
    r.Voies(2).NatureCapteur = 0;
    r.Voies(2).ValeurCourante = 5;
    r.Voies(2).CodeUnite = 2;
    EXPECT_EQ(ChannelValueText(r, 1), "CLOSED");
    r.Voies(1).ValeurCourante = 0;
    EXPECT_EQ(ChannelValueText(r, 1), "OPENED");
    EXPECT_EQ(ChannelValueText(r, 2), "5.0 RU");
    // A channel number from outside is checked, not used as an index.
    EXPECT_EQ(ChannelValueText(r, 0), "");
    EXPECT_EQ(ChannelValueText(r, 17), "");

    // On TalvoT, channel 2 carries %rH and channel 3 no unit; 12.34 is rounded to one decimal.
    LoggerRecord talvo = model(M::TalvoT);
    talvo.Voies(2).ValeurCourante = 12.34f;
    talvo.Voies(3).ValeurCourante = 1;
    EXPECT_EQ(ChannelValueText(talvo, 2), "12.3 %rH");
    EXPECT_EQ(ChannelValueText(talvo, 3), "1.0");
    SetTextLanguage(text_language::French);
    EXPECT_EQ(ChannelValueText(talvo, 2), "12.3 %Hr");
    EXPECT_EQ(ChannelValueText(r, 1), "OUVERT");
    EXPECT_EQ(ChannelValueText(model(M::QV8), 1), "0.0 °C");
}

TEST_F(ChannelTexts, EventAndAlarmStateCodesPerModel)
{
    // Each case names the text number expected from ResText, and 0 expects an empty QString, as
    // for Quenby code 1, TalvoT and None. Pelion codes 7 and 12 share one text, while Pelion 13
    // and 99, QV8 9 and Quenby 0 share another.
    struct Case {
        ModelType model;
        int code;
        int textNumber; // 0: empty text
    } cases[] = {
        {M::Pelion, 1, 132}, {M::Pelion, 5, 135}, {M::Pelion, 7, 140}, {M::Pelion, 12, 140}, {M::Pelion, 13, 131}, {M::Pelion, 99, 131}, {M::PelionSorvexN, 9, 137},
        {M::Sorvex, 6, 143}, {M::SorvexN, 13, 148}, {M::QV8, 1, 151}, {M::DunmarkN, 6, 155}, {M::QV8, 9, 131},
        {M::Quenby, 0, 131}, {M::Quenby, 17, 152}, {M::Quenby, 35, 179}, {M::Quenby, 50, 134}, {M::Quenby, 10, 181}, {M::Quenby, 1, 0},
        {M::TalvoT, 1, 0}, {M::None, 1, 0},
    };
    for (const auto language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        for (const Case& c : cases)
            EXPECT_EQ(EventCodeText(model(c.model), c.code), c.textNumber ? ResText(c.textNumber) : QString())
                << int(ModelCode(c.model)) << "/" << c.code;
    }
    SetTextLanguage(text_language::English);
    // For the same Pelion code 5, the event text and the alarm state text differ.
    EXPECT_EQ(EventCodeText(model(M::Pelion), 5), " GENERAL ALARM ACKNOWLEDGMENT");
    EXPECT_EQ(AlarmStateText(model(M::Pelion), 5), " ALARM ACKNOWLEDGED");
    EXPECT_EQ(AlarmStateText(model(M::Sorvex), 5), " ALARM ACKNOWLEDGED");
    EXPECT_EQ(AlarmStateText(model(M::QV8), 5), ResText(156));
    EXPECT_EQ(AlarmStateText(model(M::Quenby), 35), ResText(179));
    SetTextLanguage(text_language::French);
    EXPECT_EQ(AlarmStateText(model(M::PelionDunmarkN), 5), " ALARME ACQUITTEE");
}

TEST_F(ChannelTexts, UnitsAndRelays)
{
    SetTextLanguage(text_language::English);
    // Unit code 1 is %rH on Pelion but °C on QV8.
    EXPECT_EQ(UnitText(model(M::Pelion), 1), "%rH");
    EXPECT_EQ(UnitText(model(M::Quenby), 4), "min");
    EXPECT_EQ(UnitText(model(M::QV8), 1), "°C");
    EXPECT_EQ(UnitText(model(M::Pelion), 9), "°C");
    // Pelion relay codes are offset by two, so 5 is relay 3, 18 is relay 16 and 19 means none; on
    // Quenby the offset is one, 4 means all and 5 none.
    EXPECT_EQ(RelayText(model(M::Pelion), 5), "Relay n°3");
    EXPECT_EQ(RelayText(model(M::Pelion), 18), "Relay n°16");
    EXPECT_EQ(RelayText(model(M::Pelion), 19), "None");
    EXPECT_EQ(RelayText(model(M::Sorvex), 2), "All");
    EXPECT_EQ(RelayText(model(M::Quenby), 3), "Relay n°2");
    EXPECT_EQ(RelayText(model(M::Quenby), 4), "All");
    EXPECT_EQ(RelayText(model(M::Quenby), 5), "None");
    SetTextLanguage(text_language::French);
    EXPECT_EQ(UnitText(model(M::PelionSorvexN), 1), "%Hr");
    EXPECT_EQ(RelayText(model(M::Pelion), 5), "Relais n°3");
    EXPECT_EQ(RelayText(model(M::Quenby), 1), "Aucun");
    // The unknown-type text comes back for 4 but not for 108.
    EXPECT_EQ(RadioModuleTypeName(4), "Type inconnu");
    EXPECT_NE(RadioModuleTypeName(108), "Type inconnu");
}

TEST_F(ChannelTexts, InputTypesByModel)
{
    // The same name gives different codes per model; 0 comes back for the lower-case spelling and
    // for RF_HR on PelionSorvexN.
    EXPECT_EQ(SensorTypeCode(M::Pelion, "ETOR NF"), 3);
    EXPECT_EQ(SensorTypeCode(M::Sorvex, "ETOR NF"), 2);
    EXPECT_EQ(SensorTypeCode(M::Quenby, "ETOR NO"), 3);
    EXPECT_EQ(SensorTypeCode(M::Pelion, "RF_HR"), 8);
    EXPECT_EQ(SensorTypeCode(M::PelionSorvexN, "RF_HR"), 0);
    EXPECT_EQ(SensorTypeCode(M::PelionDunmarkN, "-"), 1);
    EXPECT_EQ(SensorTypeCode(M::PelionSorvexN, "4/20mA"), 1);
    EXPECT_EQ(SensorTypeCode(M::Pelion, "etor nf"), 0);
    EXPECT_EQ(SensorTypeCode(M::QV8, "AD590 / PT1000"), 0);

    LoggerRecord r = model(M::Pelion);
    r.Voies(1).NatureCapteur = 11;
    r.Voies(2).NatureCapteur = 4;
    EXPECT_EQ(SensorTypeName(r, 1), "ETOR NF REGULATEUR");
    EXPECT_EQ(SensorTypeName(r, 2), "PT1000");
    // Channel 40 lies beyond the sixteen channels and still yields "PT1000".
    EXPECT_EQ(SensorTypeName(r, 40), "PT1000");
    EXPECT_EQ(SensorTypeName(model(M::QV8), 1), "AD590 / PT1000");
    r.Type = M::PelionSorvexN;
    r.Voies(1).NatureCapteur = 5;
    // PT1000 is code 5 on PelionSorvexN but code 4 on Pelion.
    EXPECT_EQ(SensorTypeName(r, 1), "PT1000");

    r = model(M::Pelion);
    // Without options, Pelion lists one empty entry; the gateway and Modbus master options add the
    // wireless and regulator types after it.
    EXPECT_EQ(SensorTypeList(r), QStringList{QString()});
    r.OptPasserelle = true;
    r.OptModbusMaitre = true;
    EXPECT_EQ(SensorTypeList(r), (QStringList{"", "RF_NTC", "RF_ETOR_NO", "RF_ETOR_NF", "RF_HR", "SONDE REGULATEUR",
                                              "ETOR NF REGULATEUR", "ETOR NO REGULATEUR"}));
    r = model(M::PelionDunmarkN);
    // PelionDunmarkN lists only PT1000 at version 1540, and three more entries at 1541.
    r.Version = 1540;
    EXPECT_EQ(SensorTypeList(r), QStringList{"PT1000"});
    r.Version = 1541;
    EXPECT_EQ(SensorTypeList(r), (QStringList{"PT1000", "-", "ETOR NF", "ETOR NO"}));
    EXPECT_TRUE(SensorTypeList(model(M::TalvoTH)).isEmpty());

    // The classes depend on the model as well as the code: code 3 is normally open on Sorvex and
    // Quenby but not on Pelion.
    EXPECT_TRUE(IsAnalogInput(model(M::Pelion), 9));
    EXPECT_FALSE(IsAnalogInput(model(M::Pelion), 2));
    EXPECT_FALSE(IsAnalogInput(model(M::Quenby), 5));
    EXPECT_TRUE(IsAnalogInput(model(M::TalvoT), 5));
    EXPECT_FALSE(IsAnalogInput(model(M::None), 0));
    EXPECT_TRUE(IsNormallyClosedInput(model(M::PelionSorvexN), 7));
    EXPECT_TRUE(IsNormallyClosedInput(model(M::SorvexN), 2));
    EXPECT_FALSE(IsNormallyClosedInput(model(M::SorvexN), 3));
    EXPECT_TRUE(IsNormallyOpenInput(model(M::PelionDunmarkN), 6));
    EXPECT_FALSE(IsNormallyOpenInput(model(M::Pelion), 3));
    EXPECT_TRUE(IsNormallyOpenInput(model(M::Sorvex), 3));
    EXPECT_TRUE(IsNormallyOpenInput(model(M::Quenby), 3));
    EXPECT_FALSE(IsNormallyOpenInput(model(M::Quenby), 2));
    EXPECT_FALSE(IsNormallyOpenInput(model(M::TalvoT), 2));
}

TEST_F(ChannelTexts, StateCodeClasses)
{
    // Alarm and fault state classes also depend on the model; TalvoT and TalvoTH match neither for
    // the codes tested.
    EXPECT_TRUE(IsAlarmStateCode(model(M::Pelion), 6));
    EXPECT_FALSE(IsAlarmStateCode(model(M::Pelion), 5));
    EXPECT_TRUE(IsAlarmStateCode(model(M::QV8), 4));
    EXPECT_FALSE(IsAlarmStateCode(model(M::QV8), 1));
    EXPECT_TRUE(IsAlarmStateCode(model(M::Quenby), 19));
    EXPECT_FALSE(IsAlarmStateCode(model(M::TalvoT), 1));
    EXPECT_TRUE(IsFaultStateCode(model(M::Sorvex), 5));
    EXPECT_TRUE(IsFaultStateCode(model(M::DunmarkN), 3));
    EXPECT_TRUE(IsFaultStateCode(model(M::Quenby), 34));
    EXPECT_FALSE(IsFaultStateCode(model(M::TalvoTH), 5));
    EXPECT_TRUE(IsCodeZero(model(M::Pelion), 0));

    EventRecord e;
    e.Code = 12;
    // The flag is 255 for Pelion code 12 and Quenby code 18, and 0 for code 3 on Pelion and
    // Sorvex.
    EXPECT_EQ(ChannelCodeFlag(model(M::Pelion), e), 255);
    e.Code = 3;
    EXPECT_EQ(ChannelCodeFlag(model(M::Pelion), e), 0);
    EXPECT_EQ(ChannelCodeFlag(model(M::Sorvex), e), 0);
    e.Code = 18;
    EXPECT_EQ(ChannelCodeFlag(model(M::Quenby), e), 255);
}
