// The live table's rows, colours, refresh order and printout.
#include "core/Global_Channel_Texts.h"
#include "core/Global_Texts.h"
#include "live/live_table.h"
#include "supervision_fixture.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Fills all 16 channel records, whatever `channels` is, so only NbVoies and NbModulesRf tell the
// functions under test how many rows there are; the radio gateway option is on only when there are
// modules.
LoggerRecord Recorder(int channels, int modules)
{
    LoggerRecord r;
    r.Type = ModelType::Pelion;
    r.NbVoies = static_cast<std::uint8_t>(channels);
    r.NbModulesRf = static_cast<std::uint8_t>(modules);
    r.OptPasserelle = modules > 0;
    // A period of 15 comes back in the printout as ResText(1110) + "15" + ResText(175).
    r.Periode = 15;
    r.Entete1 = QStringLiteral("Chambre froide");
    for (int c = 1; c <= 16; ++c) {
        ChannelRecord& ch = r.Voies(c);
        ch.Valide = true;
        ch.AlarmeValide = true;
        ch.Nom = QStringLiteral("T%1").arg(c);
        // These thresholds come back as "-5.5" and "8" in a row, and as "(-5.5/8)" after the name
        // in the printout.
        ch.SeuilBas = -5.5f;
        ch.SeuilHaut = 8;
        ch.ValeurCourante = 4.2f;
    }
    return r;
}

} // namespace

// The printout is checked against the English texts.
using LiveTable = tessaly::testing::EnglishSupervisionTest;

TEST_F(LiveTable, RefreshShowsOneChannelAndOneModulePerTick)
{
    struct row {
        const char* name;
        int channels, modules;
        bool radio;
        // channel, module, redraw, then the interval to the next tick
        std::vector<std::array<int, 4>> ticks;
    };
    // Trace of the first row: channels 1, 2 and 3 at 10 ms each, then modules 1 and 2 shown beside
    // channel 3. The last module's tick reports a redraw and sets a 10 s interval, and the cycle
    // restarts at channel 1.
    const row rows[] = {
        {"channels, then the modules with the last channel, then a redraw", 3, 2, true,
         {{1, 0, 0, 10}, {2, 0, 0, 10}, {3, 0, 0, 10}, {3, 1, 0, 10}, {3, 2, 0, 10000}, {1, 0, 0, 10}}},
        {"no radio: the module cursor still steps, no module is shown", 2, 1, false,
         {{1, 0, 0, 10}, {2, 0, 0, 10}, {2, 0, 0, 10000}, {1, 0, 0, 10}}},
        {"no channels: straight to the modules", 0, 1, true, {{0, 0, 0, 10}, {0, 1, 0, 10000}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh cursor after reset() waits 1000 ms before its first tick.
        live_refresh refresh;
        refresh.reset();
        EXPECT_EQ(refresh.interval(), 1000);
        for (const auto& want : r.ticks) {
            const live_refresh::tick t = refresh.next(r.channels, r.modules, r.radio);
            // A redraw is expected exactly on the tick that sets the 10000 ms interval. Comparing
            // one array puts all four fields in a failure message.
            const bool redrawNext = want[3] == 10000;
            EXPECT_EQ((std::array<int, 4>{t.channel, t.module, t.redraw ? 1 : 0, refresh.interval()}),
                      (std::array<int, 4>{want[0], want[1], redrawNext ? 1 : 0, want[3]}));
        }
    }
}

TEST_F(LiveTable, RowsAndColours)
{
    LoggerRecord r = Recorder(2, 1);
    // This contact channel has no low threshold, and its unit is ResText(172) instead of the
    // analog unit.
    r.Voies(2).NatureCapteur = 3; // normally closed contact
    const live_channel_row analog = LiveChannelRow(r, 1);
    EXPECT_EQ(analog.low, "-5.5");
    EXPECT_EQ(analog.high, "8");
    EXPECT_EQ(analog.unit, UnitText(r, 0));
    // Recorder leaves TempoAlarme as it is, and the delay tip shows 0.
    EXPECT_EQ(analog.delayTip, ResText(174) + "0" + ResText(175));
    const live_channel_row contact = LiveChannelRow(r, 2);
    EXPECT_TRUE(contact.low.isEmpty());
    EXPECT_EQ(contact.unit, ResText(172));

    RfModule mains;
    // A battery reading of 4095 gives the ResText(1112) tip instead of a percentage, and 3300
    // gives "50 %". The lamp tip holds the signal in dBm only when the third argument is true.
    mains.Batterie = 4095;
    mains.Adresse = 7;
    mains.Alarme2 = 1;
    const live_module_row m = LiveModuleRow(r, mains, false);
    EXPECT_EQ(m.gaugeTip, ResText(1112));
    EXPECT_TRUE(m.alarm.startsWith(" - "));
    EXPECT_EQ(m.name, ResText(1111) + "7");
    EXPECT_TRUE(m.lampTip.isEmpty());
    RfModule quiet;
    quiet.Batterie = 3300;
    quiet.Signal = -71;
    const live_module_row q = LiveModuleRow(r, quiet, true);
    EXPECT_EQ(q.alarm, ResText(1114));
    EXPECT_EQ(q.gaugeTip, "50 %");
    EXPECT_EQ(q.lampTip, ResText(1113) + "-71 dBm");

    // Alarms blink, faults stay red, the rest is green.
    EXPECT_EQ(LiveChannelColour(r, 1, kLiveGreen), kLiveGreen);
    EXPECT_EQ(LiveChannelColour(r, 1, kLiveRed), kLiveRed);
    // r has 2 channels, yet slot 5 comes back red and reads ResText(142). Slot 0 comes back green
    // even when red is passed.
    EXPECT_EQ(LiveChannelColour(r, 5, kLiveGreen), kLiveRed);
    EXPECT_EQ(LiveChannelColour(r, 0, kLiveRed), kLiveGreen);
    EXPECT_EQ(LiveAlarmText(r, 5), ResText(142));
}

TEST_F(LiveTable, PrintoutLines)
{
    LoggerRecord r = Recorder(3, 2);
    // An invalid channel prints ResText(1124) and "..." in its value and event cells.
    r.Voies(2).Valide = false;
    // This 18-character name is over 16 characters, so ResText(1118) follows it with no padding.
    r.Voies(3).Nom = QStringLiteral("Sonde couloir nord");
    r.Voies(3).NatureCapteur = 2; // normally open contact
    pelion_tables t;
    t.RfModules(1).Adresse = 11;
    t.RfModules(1).Batterie = 3600;
    // A module with comm prints "OK", and one without prints ResText(1121). Module 2 has no
    // battery set and prints "0 %".
    t.RfModules(1).EtatComm = true;
    t.RfModules(2).Adresse = 12;
    const QStringList lines = LiveTableLines(r, t, QDateTime(QDate(2024, 3, 5), QTime(9, 30, 0)));
    EXPECT_EQ(lines[0], "Tessaly" + ResText(1115));
    EXPECT_EQ(lines[1], QString(91, '*'));
    EXPECT_EQ(lines[3], "Chambre froide");
    EXPECT_EQ(lines[6], ResText(1110) + "15" + ResText(175));
    const qsizetype header = lines.indexOf(ResText(1116));
    ASSERT_GT(header, 0);
    // A name cell of 16 characters or fewer is followed by a move to the next
    // print zone (14 characters wide); a longer one by the value at once.
    EXPECT_EQ(lines[header + 2], "| 1       | T1          (-5.5/8) | " + ChannelValueText(r, 1) + " | " + EventCodeText(r, 0));
    // Each data line is followed by an empty line whose name cell is 16 blanks.
    EXPECT_EQ(lines[header + 3], "|         | " + QString(16, ' ') + " |  | ");
    EXPECT_EQ(lines[header + 4], "| 2       | " + ResText(1124) + QString(14, ' ') + " | ... | ...");
    EXPECT_EQ(lines[header + 6], "| 3       | Sonde couloir nord" + ResText(1118) + " | " + ChannelValueText(r, 3) + " | "
                                     + EventCodeText(r, 0));
    const qsizetype modules = lines.indexOf("| Modul Nr  | Battery Level" + QString(15, ' ') + " | Comm | Alarm state");
    ASSERT_GT(modules, header) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[modules + 2], "| 11 | 100 %   | OK | " + ResText(1114));
    EXPECT_EQ(lines[modules + 3], "|  |" + QString(11, ' ') + "|  | ");
    EXPECT_EQ(lines[modules + 4], "| 12 | 0 %     | " + ResText(1121) + " | " + ResText(1114));
    // The footer line ends with the time of the date passed in, here "09:30:00".
    EXPECT_TRUE(lines.last().startsWith("Tessaly" + ResText(1122)));
    EXPECT_TRUE(lines.last().endsWith("09:30:00"));
}
