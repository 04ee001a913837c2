#include "core/Global_Channel_Table.h"
#include "core/Global_Texts.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace tessaly;

namespace {

class ChannelTable : public ::testing::Test {
protected:
    void SetUp() override { SetTextLanguage(TextLanguage::English); }
    void TearDown() override { ResetTextLanguage(); }

    static ChannelRecord channel(const QString& name, std::uint8_t input, bool alarms = true)
    {
        ChannelRecord c;
        c.Valide = true;
        c.Nom = name;
        c.NatureCapteur = input;
        c.AlarmeValide = alarms;
        c.TempoAlarme = 30;
        c.SeuilBas = -10;
        c.SeuilHaut = 25.5f;
        return c;
    }
    static LoggerRecord recorder(std::uint8_t type)
    {
        LoggerRecord r;
        r.Type = type;
        for (int k = 1; k <= 16; ++k)
            r.Voies(k).Nom = QStringLiteral("CH  %1").arg(k);
        return r;
    }
    static EventRecord event(std::uint8_t voie, std::uint8_t code, QTime time = QTime(14, 5))
    {
        EventRecord e;
        e.DateEvt = platform::toOleDate(QDateTime(QDate(2025, 3, 2), time));
        e.Voie = voie;
        e.Code = code;
        return e;
    }
    static QString blanks(int n) { return QString(n, QLatin1Char(' ')); }
};

} // namespace

TEST_F(ChannelTable, HeaderColumnsPerModel)
{
    const QString base = "Number |     Name     |  Low alarm | High alarm ";
    EXPECT_EQ(ChannelTableHeader(1), base + "|    Alarm Delay     ");
    EXPECT_EQ(ChannelTableHeader(3), base);
    EXPECT_EQ(ChannelTableHeader(8), base + "|    Alarm Delay     |  Recording Period  ");
    SetTextLanguage(TextLanguage::French);
    EXPECT_EQ(ChannelTableHeader(3).count('|'), 3);
    EXPECT_EQ(ChannelTableHeader(8).count('|'), 5);
    EXPECT_TRUE(ChannelTableHeader(8).contains("Période d'enregistrement"));
}

TEST_F(ChannelTable, RowsForEveryInputKind)
{
    struct Case {
        std::uint8_t type;
        ChannelRecord ch;
        QString expected;
    };
    ChannelRecord disabled = channel("X", 0);
    disabled.Valide = false;
    ChannelRecord panel = channel("Cold room", 0);
    panel.PeriodeVoie = 10;
    ChannelRecord panelOther = channel("Cold room", 7);
    panelOther.PeriodeVoie = 10;
    const QString name = "  Cold room   |";
    const QString thresholds = "    -10.0   |    25.5    ";
    const QString delay = "|       30 min       ";
    const Case cases[] = {
        {1, channel("Cold room", 11), name + blanks(10) + "DI NC" + blanks(10) + delay},
        {9, channel("Cold room", 6), name + blanks(10) + "DI NO" + blanks(10) + delay},
        {10, channel("Cold room", 0), name + thresholds + delay},
        {1, channel("Cold room", 4), name},
        {1, channel("Cold room", 9, false), name + blanks(16) + "Disabled alarm" + blanks(16)},
        {4, channel("Cold room", 2), name + "DI NC" + blanks(19) + delay},
        {2, channel("Cold room", 3), name + "DI NO" + blanks(19) + delay},
        {8, panel, name + thresholds + delay + "|       10 min       "},
        {8, panelOther, name + "|       10 min       "},
        {3, channel("Cold room", 2), name + thresholds},
        {3, channel("Cold room", 0, false), name + "      Disabled alarm     "},
        {5, channel("Cold room", 0), name + thresholds + "|    30.0    "},
        {1, channel(QString("A") + QChar(0) + "B" + QChar(0) + QChar(0), 0), "      A B     |" + thresholds + delay},
        {1, disabled, "   Disabled   "},
        {6, channel("Cold room", 0), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChannelTableRow(c.type, c.ch), c.expected) << int(c.type) << " " << c.ch.Nom.toStdString();

    SetTextLanguage(TextLanguage::French);
    EXPECT_EQ(ChannelTableRow(1, channel("Cold room", 11)), name + blanks(9) + "ETOR NF" + blanks(9) + delay);
    EXPECT_EQ(ChannelTableRow(1, disabled), "  Désactivé   ");
}

TEST_F(ChannelTable, LegendsPerModel)
{
    const QString contacts = "#Mean an alarming channel   /   -C- : Closed DI   /   -O- : Opened DI   /   ";
    EXPECT_EQ(ChannelTableLegend(1), contacts);
    EXPECT_EQ(ChannelTableLegend(8), contacts);
    EXPECT_EQ(ChannelTableLegend(4), contacts + "INHIB : Inhibited recording");
    EXPECT_EQ(ChannelTableLegend(5), "# : Means an alarming channel    Temperature in °C");
    EXPECT_EQ(ChannelTableLegend(7), "");
    SetTextLanguage(TextLanguage::French);
    EXPECT_TRUE(ChannelTableLegend(2).startsWith("#Signale une voie en alarme   /   -F- : ETOR fermée"));
    EXPECT_TRUE(ChannelTableLegend(2).endsWith("NEUT : Enregistrement inhibé"));
}

TEST_F(ChannelTable, ToolTips)
{
    LoggerRecord r = recorder(1);
    EXPECT_EQ(ChannelAlarmSummary(r, channel("Cold room", 11)),
              "Cold room - Alarm on opening - Alarm delay : 30 min");
    EXPECT_EQ(ChannelAlarmSummary(r, channel("Cold room", 10)),
              "Cold room - Alarm on closing - Alarm delay : 30 min");
    EXPECT_EQ(ChannelAlarmSummary(r, channel("Cold room", 4)), "Cold room");
    EXPECT_EQ(ChannelAlarmSummary(r, channel("Cold room", 0, false)), "Cold room - Disabled alarm");
    ChannelRecord hum = channel("Hum", 0);
    hum.CodeUnite = 1;
    EXPECT_EQ(ChannelAlarmSummary(r, hum),
              "Hum - Low alarm threshold : -10.0 %rH - High alarm threshold : 25.5 %rH - Alarm delay : 30 min");
    LoggerRecord qv8 = recorder(3);
    qv8.TempoAlarmeGenerale = 45;
    EXPECT_TRUE(ChannelAlarmSummary(qv8, channel("Q", 2)).endsWith("25.5 °C - Alarm delay : 45 min"));
    ChannelRecord off = channel("Q", 0);
    off.Valide = false;
    EXPECT_EQ(ChannelAlarmSummary(r, off), "Disabled channel");
    EXPECT_EQ(ChannelAlarmSummary(recorder(7), hum), "");
    SetTextLanguage(TextLanguage::French);
    EXPECT_EQ(ChannelAlarmSummary(r, channel("Cold room", 11)),
              "Cold room - Alarme à l'ouverture - Délai d'alarme : 30 min");
    EXPECT_EQ(ChannelAlarmSummary(r, off), "Voie désactivée");
}

TEST_F(ChannelTable, AlarmLogLines)
{
    struct Case {
        std::uint8_t type;
        EventRecord ev;
        QString afterDate; // the line from column 23 on
    };
    const QString highAlarm = " HIGH ALARM - NOT ACKNOWLEDGED";
    const Case cases[] = {
        {1, event(17, 3), "Module 1     " + QString(" DEFAULT BACK TO NORMAL")},
        {1, event(0, 1), "CH  1        " + highAlarm},
        {1, event(15, 1), "CH  16       " + highAlarm},
        {1, event(18, 8), "Module 2     Communication lost"},
        {1, event(3, 5), blanks(13) + " GENERAL ALARM ACKNOWLEDGMENT"},
        {2, event(2, 1), "CH  2        " + highAlarm},
        {2, event(2, 5), blanks(13) + " GENERAL ALARM ACKNOWLEDGMENT"},
        // A channel number outside 1..16 names no channel.
        {2, event(0, 1), blanks(13) + highAlarm},
        {4, event(200, 1), blanks(13) + highAlarm},
        {3, event(200, 2), blanks(13) + " HIGH ALARM - NOT ACKNOWLEDGED"},
        {8, event(0, 10), "Power on"},
        {8, event(3, 17), "CH  3        " + highAlarm},
        {8, event(3, 99), "CH  3        " + blanks(7)},
    };
    for (const Case& c : cases) {
        const QString line = AlarmLogLineText(recorder(c.type), c.ev);
        EXPECT_EQ(line.mid(22), c.afterDate) << int(c.type) << "/" << int(c.ev.Voie) << "/" << int(c.ev.Code);
        EXPECT_TRUE(line.left(22).contains("14:05:00"));
    }
    EXPECT_EQ(AlarmLogLineText(recorder(6), event(1, 1)), "");

    // Midnight keeps its time in the list.
    EXPECT_TRUE(AlarmLogLineText(recorder(1), event(0, 1, QTime(0, 0))).left(22).contains("00:00:00"));

    EventRecord imported = event(0, 1);
    imported.Texte = "Door opened";
    const QString line = AlarmLogLineText(recorder(1), imported);
    EXPECT_EQ(line.mid(22), " Door opened");

    SetTextLanguage(TextLanguage::French);
    EXPECT_EQ(AlarmLogLineText(recorder(1), event(17, 3)).mid(22), "Module 1      DEFAUT DISPARU");
}

TEST_F(ChannelTable, ExportEventLines)
{
    struct Case {
        std::uint8_t type;
        EventRecord ev;
        QString afterDate; // after the first ";"
    };
    const QString high = " HIGH ALARM - NOT ACKNOWLEDGED";
    const Case cases[] = {
        {1, event(17, 3), " DEFAULT BACK TO NORMAL on module 1;"},
        {1, event(0, 1), high + " on CH  1;"},
        {1, event(18, 8), "Mod. addr2   Communication lost;"},
        {1, event(18, 7), blanks(13) + "Low battery;"},
        {2, event(4, 2), " LOW ALARM - NOT ACKNOWLEDGED on CH  4;"},
        {2, event(16, 2), ""},
        {2, event(0, 2), " LOW ALARM - NOT ACKNOWLEDGED on ;"},
        {4, event(4, 6), " Setting channel validity;"},
        {5, event(5, 1), " HIGH ALARM - ACKNOWLEDGED on CH  5;"},
        {8, event(0, 10), "Power on"},
        {8, event(2, 17), high + " on CH  2;"},
    };
    for (const Case& c : cases) {
        const QString line = EventSourceText(recorder(c.type), c.ev);
        ASSERT_TRUE(line.contains(';')) << line.toStdString();
        EXPECT_EQ(line.section(';', 1), c.afterDate) << int(c.type) << "/" << int(c.ev.Voie) << "/" << int(c.ev.Code);
    }
    EXPECT_EQ(EventSourceText(recorder(7), event(1, 1)), "");
    // No time at midnight in the export's date.
    EXPECT_FALSE(EventSourceText(recorder(1), event(0, 1, QTime(0, 0))).section(';', 0, 0).contains(':'));

    SetTextLanguage(TextLanguage::French);
    EXPECT_EQ(EventSourceText(recorder(1), event(17, 3)).section(';', 1), " DEFAUT DISPARU sur le module 1;");
}
