/*
 * Checks the fixed-width texts the core builds to list channels and events: the per-model table
 * header, rows and legend, the alarm tooltip, the alarm log line and the export event line, in
 * English and French. The fixture sets English before each test and resets the language after, so
 * a test that switches to French leaves nothing behind. Helpers build a valid channel with
 * thresholds -10 and 25.5 and a 30 min delay, a recorder whose sixteen channels are named "CH  k",
 * and an event on one fixed day at 14:05 unless a time is given. Expected texts are assembled from
 * shared pieces, so column widths show as counts of blanks.
 */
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
using M = ModelType;

namespace {

class ChannelTable : public ::testing::Test {
protected:
    void SetUp() override { SetTextLanguage(text_language::English); }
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
    static LoggerRecord recorder(ModelType type)
    {
        LoggerRecord r;
        r.Type = type;
        // The two spaces before the number reappear in every expected source column.
        for (int k = 1; k <= 16; ++k)
            r.Voies(k).Nom = QStringLiteral("CH  %1").arg(k);
        return r;
    }
    static EventRecord event(std::uint8_t voie, std::uint8_t code, QTime time = QTime(14, 5))
    {
        EventRecord e;
        // The event date is stored as an OLE date converted from a QDateTime.
        e.DateEvt = platform::toOleDate(QDateTime(QDate(2025, 3, 2), time));
        e.Voie = voie;
        e.Code = code;
        return e;
    }
    static QString blanks(int n) { return QString(n, QLatin1Char(' ')); }
};

} // namespace

// The base has four columns; Pelion adds an alarm delay column, Quenby adds both delay and
// recording period, and QV8 keeps the base. French widths differ, so only separators are counted.
TEST_F(ChannelTable, HeaderColumnsPerModel)
{
    const QString base = "Number |     Name     |  Low alarm | High alarm ";
    EXPECT_EQ(ChannelTableHeader(M::Pelion), base + "|    Alarm Delay     ");
    EXPECT_EQ(ChannelTableHeader(M::QV8), base);
    EXPECT_EQ(ChannelTableHeader(M::Quenby), base + "|    Alarm Delay     |  Recording Period  ");
    SetTextLanguage(text_language::French);
    EXPECT_EQ(ChannelTableHeader(M::QV8).count('|'), 3);
    EXPECT_EQ(ChannelTableHeader(M::Quenby).count('|'), 5);
    EXPECT_TRUE(ChannelTableHeader(M::Quenby).contains("Période d'enregistrement"));
}

TEST_F(ChannelTable, RowsForEveryInputKind)
{
    struct Case {
        ModelType type;
        ChannelRecord ch;
        QString expected;
    };
    ChannelRecord disabled = channel("X", 0);
    disabled.Valide = false;
    ChannelRecord panel = channel("Cold room", 0);
    panel.PeriodeVoie = 10;
    ChannelRecord panelOther = channel("Cold room", 7);
    panelOther.PeriodeVoie = 10;
    // The name is centred in fourteen characters: "Cold room" has nine, so two blanks go before it
    // and three after, then '|'.
    const QString name = "  Cold room   |";
    const QString thresholds = "    -10.0   |    25.5    ";
    const QString delay = "|       30 min       ";
    // A contact input replaces both threshold columns with its text centred in 25 characters, 10 +
    // "DI NC" + 10, matching the 25 of the thresholds; a disabled alarm spans 46, thresholds plus
    // delay. Code 4 on Pelion and code 7 on Quenby show no thresholds at all. An inner NUL in a
    // name prints as a space and trailing NULs are dropped, a disabled channel has no separator,
    // and the TalvoT row is empty.
    const Case cases[] = {
        {M::Pelion, channel("Cold room", 11), name + blanks(10) + "DI NC" + blanks(10) + delay},
        {M::PelionSorvexN, channel("Cold room", 6), name + blanks(10) + "DI NO" + blanks(10) + delay},
        {M::PelionDunmarkN, channel("Cold room", 0), name + thresholds + delay},
        {M::Pelion, channel("Cold room", 4), name},
        {M::Pelion, channel("Cold room", 9, false), name + blanks(16) + "Disabled alarm" + blanks(16)},
        {M::SorvexN, channel("Cold room", 2), name + "DI NC" + blanks(19) + delay},
        {M::Sorvex, channel("Cold room", 3), name + "DI NO" + blanks(19) + delay},
        {M::Quenby, panel, name + thresholds + delay + "|       10 min       "},
        {M::Quenby, panelOther, name + "|       10 min       "},
        {M::QV8, channel("Cold room", 2), name + thresholds},
        {M::QV8, channel("Cold room", 0, false), name + "      Disabled alarm     "},
        {M::DunmarkN, channel("Cold room", 0), name + thresholds + "|    30.0    "},
        {M::Pelion, channel(QString("A") + QChar(0) + "B" + QChar(0) + QChar(0), 0), "      A B     |" + thresholds + delay},
        {M::Pelion, disabled, "   Disabled   "},
        {M::TalvoT, channel("Cold room", 0), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChannelTableRow(c.type, c.ch), c.expected) << int(ModelCode(c.type)) << " " << c.ch.Nom.toStdString();

    SetTextLanguage(text_language::French);
    // "ETOR NF" is seven wide, so nine blanks on each side still fill 25.
    EXPECT_EQ(ChannelTableRow(M::Pelion, channel("Cold room", 11)), name + blanks(9) + "ETOR NF" + blanks(9) + delay);
    EXPECT_EQ(ChannelTableRow(M::Pelion, disabled), "  Désactivé   ");
}

TEST_F(ChannelTable, LegendsPerModel)
{
    // Pelion and Quenby share the contact legend, SorvexN appends the inhibition entry, DunmarkN
    // has its own, and TalvoTH has none.
    const QString contacts = "#Mean an alarming channel   /   -C- : Closed DI   /   -O- : Opened DI   /   ";
    EXPECT_EQ(ChannelTableLegend(M::Pelion), contacts);
    EXPECT_EQ(ChannelTableLegend(M::Quenby), contacts);
    EXPECT_EQ(ChannelTableLegend(M::SorvexN), contacts + "INHIB : Inhibited recording");
    EXPECT_EQ(ChannelTableLegend(M::DunmarkN), "# : Means an alarming channel    Temperature in °C");
    EXPECT_EQ(ChannelTableLegend(M::TalvoTH), "");
    SetTextLanguage(text_language::French);
    EXPECT_TRUE(ChannelTableLegend(M::Sorvex).startsWith("#Signale une voie en alarme   /   -F- : ETOR fermée"));
    EXPECT_TRUE(ChannelTableLegend(M::Sorvex).endsWith("NEUT : Enregistrement inhibé"));
}

TEST_F(ChannelTable, ToolTips)
{
    // Code 11 reads as alarm on opening and 10 as alarm on closing; code 4 gives the name alone,
    // and a disabled alarm or channel says so instead of thresholds.
    LoggerRecord r = recorder(M::Pelion);
    EXPECT_EQ(ChannelAlarmSummary(r, channel("Cold room", 11)),
              "Cold room - Alarm on opening - Alarm delay : 30 min");
    EXPECT_EQ(ChannelAlarmSummary(r, channel("Cold room", 10)),
              "Cold room - Alarm on closing - Alarm delay : 30 min");
    EXPECT_EQ(ChannelAlarmSummary(r, channel("Cold room", 4)), "Cold room");
    EXPECT_EQ(ChannelAlarmSummary(r, channel("Cold room", 0, false)), "Cold room - Disabled alarm");
    ChannelRecord hum = channel("Hum", 0);
    // Unit code 1 puts %rH after both thresholds.
    hum.CodeUnite = 1;
    EXPECT_EQ(ChannelAlarmSummary(r, hum),
              "Hum - Low alarm threshold : -10.0 %rH - High alarm threshold : 25.5 %rH - Alarm delay : 30 min");
    LoggerRecord qv8 = recorder(M::QV8);
    // QV8 reports the recorder's general delay of 45 instead of the channel's 30.
    qv8.TempoAlarmeGenerale = 45;
    EXPECT_TRUE(ChannelAlarmSummary(qv8, channel("Q", 2)).endsWith("25.5 °C - Alarm delay : 45 min"));
    ChannelRecord off = channel("Q", 0);
    off.Valide = false;
    EXPECT_EQ(ChannelAlarmSummary(r, off), "Disabled channel");
    EXPECT_EQ(ChannelAlarmSummary(recorder(M::TalvoTH), hum), "");
    SetTextLanguage(text_language::French);
    EXPECT_EQ(ChannelAlarmSummary(r, channel("Cold room", 11)),
              "Cold room - Alarme à l'ouverture - Délai d'alarme : 30 min");
    EXPECT_EQ(ChannelAlarmSummary(r, off), "Voie désactivée");
}

// The first 22 characters carry the date and time, followed by a 13-wide source column and the
// event text. Pelion numbers channels from 0 (Voie 0 is CH 1, 15 is CH 16) and modules from 17 (17
// is Module 1), while Sorvex and Quenby take Voie 2 as CH 2. A general acknowledgment blanks the
// source, Quenby's power-on drops the column, and an unknown Quenby code leaves seven blanks.
TEST_F(ChannelTable, AlarmLogLines)
{
    struct Case {
        ModelType type;
        EventRecord ev;
        QString afterDate; // the line from column 23 on
    };
    const QString highAlarm = " HIGH ALARM - NOT ACKNOWLEDGED";
    const Case cases[] = {
        {M::Pelion, event(17, 3), "Module 1     " + QString(" DEFAULT BACK TO NORMAL")},
        {M::Pelion, event(0, 1), "CH  1        " + highAlarm},
        {M::Pelion, event(15, 1), "CH  16       " + highAlarm},
        {M::Pelion, event(18, 8), "Module 2     Communication lost"},
        {M::Pelion, event(3, 5), blanks(13) + " GENERAL ALARM ACKNOWLEDGMENT"},
        {M::Sorvex, event(2, 1), "CH  2        " + highAlarm},
        {M::Sorvex, event(2, 5), blanks(13) + " GENERAL ALARM ACKNOWLEDGMENT"},
        // A channel number outside 1..16 names no channel.
        {M::Sorvex, event(0, 1), blanks(13) + highAlarm},
        {M::SorvexN, event(200, 1), blanks(13) + highAlarm},
        {M::QV8, event(200, 2), blanks(13) + " HIGH ALARM - NOT ACKNOWLEDGED"},
        {M::Quenby, event(0, 10), "Power on"},
        {M::Quenby, event(3, 17), "CH  3        " + highAlarm},
        {M::Quenby, event(3, 99), "CH  3        " + blanks(7)},
    };
    for (const Case& c : cases) {
        const QString line = AlarmLogLineText(recorder(c.type), c.ev);
        EXPECT_EQ(line.mid(22), c.afterDate) << int(ModelCode(c.type)) << "/" << int(c.ev.Voie) << "/" << int(c.ev.Code);
        EXPECT_TRUE(line.left(22).contains("14:05:00"));
    }
    // TalvoT gives no log line.
    EXPECT_EQ(AlarmLogLineText(recorder(M::TalvoT), event(1, 1)), "");

    // Midnight keeps its time in the list.
    EXPECT_TRUE(AlarmLogLineText(recorder(M::Pelion), event(0, 1, QTime(0, 0))).left(22).contains("00:00:00"));

    // An event that carries its own text shows it right after the date, with no source column.
    EventRecord imported = event(0, 1);
    imported.Texte = "Door opened";
    const QString line = AlarmLogLineText(recorder(M::Pelion), imported);
    EXPECT_EQ(line.mid(22), " Door opened");

    SetTextLanguage(text_language::French);
    EXPECT_EQ(AlarmLogLineText(recorder(M::Pelion), event(17, 3)).mid(22), "Module 1      DEFAUT DISPARU");
}

// The part before the first ';' is the date; after it, the event text names its source as " on CH
// n" or " on module n" and ends with ';'. Sorvex channel 16 gives nothing after the date, and
// channel 0 gives an empty source. A lost communication keeps the "Mod. addr" column form, low
// battery blanks it, and Quenby power-on has no closing ';'.
TEST_F(ChannelTable, ExportEventLines)
{
    struct Case {
        ModelType type;
        EventRecord ev;
        QString afterDate; // after the first ";"
    };
    const QString high = " HIGH ALARM - NOT ACKNOWLEDGED";
    const Case cases[] = {
        {M::Pelion, event(17, 3), " DEFAULT BACK TO NORMAL on module 1;"},
        {M::Pelion, event(0, 1), high + " on CH  1;"},
        {M::Pelion, event(18, 8), "Mod. addr2   Communication lost;"},
        {M::Pelion, event(18, 7), blanks(13) + "Low battery;"},
        {M::Sorvex, event(4, 2), " LOW ALARM - NOT ACKNOWLEDGED on CH  4;"},
        {M::Sorvex, event(16, 2), ""},
        {M::Sorvex, event(0, 2), " LOW ALARM - NOT ACKNOWLEDGED on ;"},
        {M::SorvexN, event(4, 6), " Setting channel validity;"},
        {M::DunmarkN, event(5, 1), " HIGH ALARM - ACKNOWLEDGED on CH  5;"},
        {M::Quenby, event(0, 10), "Power on"},
        {M::Quenby, event(2, 17), high + " on CH  2;"},
    };
    for (const Case& c : cases) {
        const QString line = EventSourceText(recorder(c.type), c.ev);
        ASSERT_TRUE(line.contains(';')) << line.toStdString();
        EXPECT_EQ(line.section(';', 1), c.afterDate) << int(ModelCode(c.type)) << "/" << int(c.ev.Voie) << "/" << int(c.ev.Code);
    }
    // TalvoTH gives no export text.
    EXPECT_EQ(EventSourceText(recorder(M::TalvoTH), event(1, 1)), "");
    // No time at midnight in the export's date.
    EXPECT_FALSE(EventSourceText(recorder(M::Pelion), event(0, 1, QTime(0, 0))).section(';', 0, 0).contains(':'));

    SetTextLanguage(text_language::French);
    EXPECT_EQ(EventSourceText(recorder(M::Pelion), event(17, 3)).section(';', 1), " DEFAUT DISPARU sur le module 1;");
}
