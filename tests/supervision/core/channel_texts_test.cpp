#include "core/Global_Channel_Texts.h"
#include "core/Global_Texts.h"

#include <gtest/gtest.h>

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace tessaly;

namespace {

LoggerRecord model(std::uint8_t type)
{
    LoggerRecord r;
    r.Type = type;
    return r;
}

class ChannelTexts : public ::testing::Test {
protected:
    void TearDown() override { ResetTextLanguage(); }
};

struct ValueCase {
    std::uint8_t model;
    std::uint8_t input;
    float value;
    int alarm;
    const char* english;
    const char* french;
};

} // namespace

TEST_F(ChannelTexts, SpecialReadingsContactsAndNumbersInBothLanguages)
{
    const ValueCase cases[] = {
        {1, 0, -999.3f, 0, "INHIB", "NEUT"},
        {9, 0, -999.3f, 0, "-999.3", "-999.3"}, // model 9 marks inhibition with -999.5
        {9, 0, -999.5f, 0, "INHIB", "NEUT"},
        {10, 0, -999.1f, 0, "OUT", "HS"},
        {1, 0, 2048.1f, 0, "OUT", "HS"},
        {1, 0, -999.1f, 0, "OUT", "HS"},
        {1, 0, -999.4f, 0, "COM-", "COM-"},
        {1, 0, 2048.0f, 0, "OFF", "OFF"},
        {2, 0, -999.0f, 0, "Power failure start", "Début de coupure secteur"},
        {4, 0, -999.1f, 0, "Power failure end", "Fin de coupure secteur"},
        {2, 0, -999.2f, 0, "OFF", "OFF"},
        {3, 0, 409.8f, 0, "", ""},
        {3, 0, 409.6f, 0, "Power failure start", "Début de coupure secteur"},
        {5, 0, 409.7f, 0, "Power failure end", "Fin de coupure secteur"},
        {1, 3, 1.0f, 0, "-C-", "-F-"},
        {1, 3, 0.0f, 0, "-O-", "-O-"},
        {1, 11, 1.0f, 1, "-C-", "-F-"},
        {2, 2, 1.0f, 0, "-C-", "-F-"},
        {2, 6, 1.0f, 0, "1.0", "1.0"}, // no contact code on Sorvex
        {1, 0, 21.2f, 1, "21.2#", "21.2#"},
        {6, 0, 21.2f, 1, "21.2", "21.2"},
        {8, 0, -3276.7f, 0, "OUT", "HS"},
        {8, 0, -3276.8f, 0, "COM-", "COM-"},
        {8, 3, 0.0f, 0, "-O-", "-O-"},
        {11, 0, 5.0f, 0, "", ""},
    };
    for (const auto language : {TextLanguage::English, TextLanguage::French}) {
        SetTextLanguage(language);
        for (const ValueCase& c : cases) {
            const QString expected = QString::fromUtf8(language == TextLanguage::English ? c.english : c.french);
            EXPECT_EQ(FormatChannelValue(c.model, c.input, c.value, c.alarm), expected)
                << "model " << int(c.model) << " input " << int(c.input) << " value " << c.value;
        }
    }
}

TEST_F(ChannelTexts, PowerFailureMarksAreSensorFaultsOfTheirModelsOnly)
{
    EXPECT_TRUE(IsSensorFault(2, -999.0f));
    EXPECT_TRUE(IsSensorFault(4, -999.1f));
    EXPECT_TRUE(IsSensorFault(3, 409.6f));
    EXPECT_TRUE(IsSensorFault(5, 409.7f));
    EXPECT_FALSE(IsSensorFault(1, -999.0f));
    EXPECT_FALSE(IsSensorFault(2, -999.3f));
    EXPECT_FALSE(IsSensorFault(8, -999.0f));
}

TEST_F(ChannelTexts, LiveChannelTextCarriesContactStateOrUnit)
{
    SetTextLanguage(TextLanguage::English);
    LoggerRecord r = model(1);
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

    LoggerRecord talvo = model(6);
    talvo.Voies(2).ValeurCourante = 12.34f;
    talvo.Voies(3).ValeurCourante = 1;
    EXPECT_EQ(ChannelValueText(talvo, 2), "12.3 %rH");
    EXPECT_EQ(ChannelValueText(talvo, 3), "1.0");
    SetTextLanguage(TextLanguage::French);
    EXPECT_EQ(ChannelValueText(talvo, 2), "12.3 %Hr");
    EXPECT_EQ(ChannelValueText(r, 1), "OUVERT");
    EXPECT_EQ(ChannelValueText(model(3), 1), "0.0 °C");
}

TEST_F(ChannelTexts, EventAndAlarmStateCodesPerModel)
{
    struct Case {
        std::uint8_t model;
        int code;
        int textNumber; // 0: empty text
    } cases[] = {
        {1, 1, 132}, {1, 5, 135}, {1, 7, 140}, {1, 12, 140}, {1, 13, 131}, {1, 99, 131}, {9, 9, 137},
        {2, 6, 143}, {4, 13, 148}, {3, 1, 151}, {5, 6, 155}, {3, 9, 131},
        {8, 0, 131}, {8, 17, 152}, {8, 35, 179}, {8, 50, 134}, {8, 10, 181}, {8, 1, 0},
        {6, 1, 0}, {0, 1, 0},
    };
    for (const auto language : {TextLanguage::English, TextLanguage::French}) {
        SetTextLanguage(language);
        for (const Case& c : cases)
            EXPECT_EQ(EventCodeText(model(c.model), c.code), c.textNumber ? ResText(c.textNumber) : QString())
                << int(c.model) << "/" << c.code;
    }
    SetTextLanguage(TextLanguage::English);
    EXPECT_EQ(EventCodeText(model(1), 5), " GENERAL ALARM ACKNOWLEDGMENT");
    EXPECT_EQ(AlarmStateText(model(1), 5), " ALARM ACKNOWLEDGED");
    EXPECT_EQ(AlarmStateText(model(2), 5), " ALARM ACKNOWLEDGED");
    EXPECT_EQ(AlarmStateText(model(3), 5), ResText(156));
    EXPECT_EQ(AlarmStateText(model(8), 35), ResText(179));
    SetTextLanguage(TextLanguage::French);
    EXPECT_EQ(AlarmStateText(model(10), 5), " ALARME ACQUITTEE");
}

TEST_F(ChannelTexts, UnitsAndRelays)
{
    SetTextLanguage(TextLanguage::English);
    EXPECT_EQ(UnitText(model(1), 1), "%rH");
    EXPECT_EQ(UnitText(model(8), 4), "min");
    EXPECT_EQ(UnitText(model(3), 1), "°C");
    EXPECT_EQ(UnitText(model(1), 9), "°C");
    EXPECT_EQ(RelayText(model(1), 5), "Relay n°3");
    EXPECT_EQ(RelayText(model(1), 18), "Relay n°16");
    EXPECT_EQ(RelayText(model(1), 19), "None");
    EXPECT_EQ(RelayText(model(2), 2), "All");
    EXPECT_EQ(RelayText(model(8), 3), "Relay n°2");
    EXPECT_EQ(RelayText(model(8), 4), "All");
    EXPECT_EQ(RelayText(model(8), 5), "None");
    SetTextLanguage(TextLanguage::French);
    EXPECT_EQ(UnitText(model(9), 1), "%Hr");
    EXPECT_EQ(RelayText(model(1), 5), "Relais n°3");
    EXPECT_EQ(RelayText(model(8), 1), "Aucun");
    EXPECT_EQ(RadioModuleTypeName(4), "Type inconnu");
    EXPECT_NE(RadioModuleTypeName(108), "Type inconnu");
}

TEST_F(ChannelTexts, InputTypesByModel)
{
    EXPECT_EQ(SensorTypeCode(1, "ETOR NF"), 3);
    EXPECT_EQ(SensorTypeCode(2, "ETOR NF"), 2);
    EXPECT_EQ(SensorTypeCode(8, "ETOR NO"), 3);
    EXPECT_EQ(SensorTypeCode(1, "RF_HR"), 8);
    EXPECT_EQ(SensorTypeCode(9, "RF_HR"), 0);
    EXPECT_EQ(SensorTypeCode(10, "-"), 1);
    EXPECT_EQ(SensorTypeCode(9, "4/20mA"), 1);
    EXPECT_EQ(SensorTypeCode(1, "etor nf"), 0);
    EXPECT_EQ(SensorTypeCode(3, "AD590 / PT1000"), 0);

    LoggerRecord r = model(1);
    r.Voies(1).NatureCapteur = 11;
    r.Voies(2).NatureCapteur = 4;
    EXPECT_EQ(SensorTypeName(r, 1), "ETOR NF REGULATEUR");
    EXPECT_EQ(SensorTypeName(r, 2), "PT1000");
    EXPECT_EQ(SensorTypeName(r, 40), "PT1000");
    EXPECT_EQ(SensorTypeName(model(3), 1), "AD590 / PT1000");
    r.Type = 9;
    r.Voies(1).NatureCapteur = 5;
    EXPECT_EQ(SensorTypeName(r, 1), "PT1000");

    r = model(1);
    EXPECT_EQ(SensorTypeList(r), QStringList{QString()});
    r.OptPasserelle = true;
    r.OptModbusMaitre = true;
    EXPECT_EQ(SensorTypeList(r), (QStringList{"", "RF_NTC", "RF_ETOR_NO", "RF_ETOR_NF", "RF_HR", "SONDE REGULATEUR",
                                              "ETOR NF REGULATEUR", "ETOR NO REGULATEUR"}));
    r = model(10);
    r.Version = 1540;
    EXPECT_EQ(SensorTypeList(r), QStringList{"PT1000"});
    r.Version = 1541;
    EXPECT_EQ(SensorTypeList(r), (QStringList{"PT1000", "-", "ETOR NF", "ETOR NO"}));
    EXPECT_TRUE(SensorTypeList(model(7)).isEmpty());

    EXPECT_TRUE(IsAnalogInput(model(1), 9));
    EXPECT_FALSE(IsAnalogInput(model(1), 2));
    EXPECT_FALSE(IsAnalogInput(model(8), 5));
    EXPECT_TRUE(IsAnalogInput(model(6), 5));
    EXPECT_FALSE(IsAnalogInput(model(0), 0));
    EXPECT_TRUE(IsNormallyClosedInput(model(9), 7));
    EXPECT_TRUE(IsNormallyClosedInput(model(4), 2));
    EXPECT_FALSE(IsNormallyClosedInput(model(4), 3));
    EXPECT_TRUE(IsNormallyOpenInput(model(10), 6));
    EXPECT_FALSE(IsNormallyOpenInput(model(1), 3));
    EXPECT_TRUE(IsNormallyOpenInput(model(2), 3));
    EXPECT_TRUE(IsNormallyOpenInput(model(8), 3));
    EXPECT_FALSE(IsNormallyOpenInput(model(8), 2));
    EXPECT_FALSE(IsNormallyOpenInput(model(6), 2));
}

TEST_F(ChannelTexts, StateCodeClasses)
{
    EXPECT_TRUE(IsAlarmStateCode(model(1), 6));
    EXPECT_FALSE(IsAlarmStateCode(model(1), 5));
    EXPECT_TRUE(IsAlarmStateCode(model(3), 4));
    EXPECT_FALSE(IsAlarmStateCode(model(3), 1));
    EXPECT_TRUE(IsAlarmStateCode(model(8), 19));
    EXPECT_FALSE(IsAlarmStateCode(model(6), 1));
    EXPECT_TRUE(IsFaultStateCode(model(2), 5));
    EXPECT_TRUE(IsFaultStateCode(model(5), 3));
    EXPECT_TRUE(IsFaultStateCode(model(8), 34));
    EXPECT_FALSE(IsFaultStateCode(model(7), 5));
    EXPECT_TRUE(IsCodeZero(model(1), 0));

    EventRecord e;
    e.Code = 12;
    EXPECT_EQ(ChannelCodeFlag(model(1), e), 255);
    e.Code = 3;
    EXPECT_EQ(ChannelCodeFlag(model(1), e), 0);
    EXPECT_EQ(ChannelCodeFlag(model(2), e), 0);
    e.Code = 18;
    EXPECT_EQ(ChannelCodeFlag(model(8), e), 255);
}
