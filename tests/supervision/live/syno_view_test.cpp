// What the synoptic window shows, without widgets.
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "core/Global_Channel_Texts.h"
#include "live/syno_view.h"
#include "syno_fixture.h"

#include <gtest/gtest.h>

using namespace tessaly;
using namespace tessaly::testing;

// FitSynoPicture scales a picture into an 800x600 box and keeps its proportions. 1600x1200 halves
// to 800x600. 1000x250 (four to one) is bound by width, giving 800x200, and 300x900 is bound by
// height, giving 200x600. 640x641, just taller than wide, gives 599x600. An empty or zero-width
// picture takes the whole box.
TEST(SynoViewTest, PictureFitsTheBoxAndIsCentred)
{
    struct fit_case {
        QSize picture, box;
    };
    for (const fit_case& c : {fit_case{{}, {800, 600}}, fit_case{{1600, 1200}, {800, 600}},
                              fit_case{{1000, 250}, {800, 200}}, fit_case{{300, 900}, {200, 600}},
                              fit_case{{0, 50}, {800, 600}}, fit_case{{640, 641}, {599, 600}}})
        EXPECT_EQ(FitSynoPicture(c.picture), c.box) << c.picture.width() << "x" << c.picture.height();
    // CentreSynoPicture puts the fitted box in the middle of 800x600: a 200x600 box starts at
    // (800-200)/2 = 300 across, and an 800x200 one at (600-200)/2 = 200 down.
    EXPECT_EQ(CentreSynoPicture({800, 600}), QPoint(0, 0));
    EXPECT_EQ(CentreSynoPicture({200, 600}), QPoint(300, 0));
    EXPECT_EQ(CentreSynoPicture({800, 200}), QPoint(0, 200));
}

TEST(SynoViewTest, NavigationRunsOverThePagesInUse)
{
    syno_table pages;
    InitSynoPages(pages);
    syno_navigation nav = SynoNavigation(pages, 1);
    EXPECT_FALSE(nav.buttonsVisible);
    EXPECT_EQ(nav.caption, QStringLiteral("1 / 1"));

    // Pages 1 and 3 in use: the next page from 1 is 3, never the free page 2.
    pages(3).visible = true;
    nav = SynoNavigation(pages, 1);
    EXPECT_TRUE(nav.buttonsVisible);
    EXPECT_FALSE(nav.previousEnabled);
    EXPECT_EQ(nav.next, 3);
    // The caption is the current page's rank among the pages in use, over their count: page 1 is
    // the first of pages 1 and 3.
    EXPECT_EQ(nav.caption, QStringLiteral("1 / 2"));
    nav = SynoNavigation(pages, 3);
    EXPECT_EQ(nav.previous, 1);
    EXPECT_FALSE(nav.nextEnabled);
    EXPECT_EQ(nav.caption, QStringLiteral("2 / 2"));

    // Page 1 cleared while page 3 stays: page 1 is still shown and page 3 reachable.
    pages(1).visible = false;
    // The current page still counts in the caption once it is no longer in use, so it reads 1 / 2.
    nav = SynoNavigation(pages, 1);
    EXPECT_EQ(nav.next, 3);
    EXPECT_EQ(nav.caption, QStringLiteral("1 / 2"));
}

TEST(SynoViewTest, PanelsAreWhiteAtRestRedOnFaultsAndBlinkOnAlarms)
{
    LoggerRecord r = SynoRecorder(1, QStringLiteral("Cold room"));
    r.Voies(1).EtatCourant = 0;
    r.Voies(2).EtatCourant = 5; // sensor fault
    r.Voies(3).EtatCourant = 1; // alarm
    r.Voies(4).AlarmeValide = false;

    // The third argument is the panel's present red state, the blink phase; a channel at rest
    // stays white whichever phase it is given.
    syno_panel_look rest = SynoPanelLook(r, 1, true);
    EXPECT_FALSE(rest.red);
    EXPECT_EQ(rest.caption, ChannelValueText(r, 1));
    EXPECT_TRUE(rest.tooltip.startsWith(QStringLiteral("Cold room 1 - ")));
    // A sensor fault (state 5) is red in either phase.
    EXPECT_TRUE(SynoPanelLook(r, 2, true).red);
    EXPECT_TRUE(SynoPanelLook(r, 2, false).red);
    // An alarm (state 1) turns the phase over on each call: fed its own answer back, the panel
    // goes red, white, red, white over four ticks.
    bool red = false;
    for (int tick = 0; tick < 4; ++tick) {
        const bool next = SynoPanelLook(r, 3, red).red;
        EXPECT_NE(next, red) << tick;
        red = next;
    }
    // With the channel's alarm not valid, the tooltip is only the name and channel number, with no
    // " - " part.
    EXPECT_EQ(SynoPanelLook(r, 4, false).tooltip, QStringLiteral("Cold room 4"));
    // A channel number outside the record shows nothing.
    EXPECT_TRUE(SynoPanelLook(r, 17, false).caption.isEmpty());
}

// A recorder whose clock holds no date, or whose channel count was read as
// 16: the panel's tooltip says so in full words (rich text, which a tooltip
// wraps), the information line over it in a few words beside the recorder's
// name; a healthy recorder's say nothing more.
TEST(SynoViewTest, WhatIsOddAboutARecorderIsSaidOverItsPanels)
{
    SetTextLanguage(text_language::English);
    LoggerRecord r = SynoRecorder(1, QStringLiteral("Cold room"));
    const QString plainTip = SynoPanelLook(r, 1, false).tooltip;
    const QString plainHover = SynoHoverText(r, 1);
    const QString name = LoggerDisplayName(r, true);
    ASSERT_TRUE(plainHover.startsWith(name + " - "));
    r.clock_unset = true;
    const QString clock = QStringLiteral("The recorder's clock is not set (it holds no date): \"Set date\" in its "
                                         "configuration window sets it.");
    // With the clock unset the tooltip becomes rich text: the plain tooltip and the clock note,
    // each HTML-escaped, in two paragraphs.
    EXPECT_EQ(SynoPanelLook(r, 1, false).tooltip,
              "<p>" + plainTip.toHtmlEscaped() + "</p><p>" + clock.toHtmlEscaped() + "</p>");
    // The hover line puts a short clock note in brackets between the name and the rest of the
    // plain line.
    EXPECT_EQ(SynoHoverText(r, 1), name + " (clock not set: \"Set date\" sets it)" + plainHover.mid(name.size()));
    r.clock_unset = false;
    r.channel_count_unreadable = true;
    EXPECT_TRUE(SynoPanelLook(r, 1, false).tooltip.contains(ResText(3141).arg("Configure").toHtmlEscaped()));
    // The hover note follows the language set; English is set back at the end so later tests read
    // English texts.
    SetTextLanguage(text_language::French);
    EXPECT_TRUE(SynoHoverText(r, 1).startsWith(
        LoggerDisplayName(r, true) + QString::fromUtf8(" (nombre de voies illisible, lu avec 16 voies) - ")));
    SetTextLanguage(text_language::English);
}

TEST(SynoViewTest, EventLinesFollowTheScrollPosition)
{
    syno_live_feed live;
    live.set_recorder(2, SynoRecorder(7, QStringLiteral("Hall")));
    QList<syno_event> events;
    // Event i sits on channel i % 4 + 1 (2, 3, 4, 1, 2 for i = 1..5), with code 1 except event 2,
    // which has code 0.
    for (int i = 1; i <= 5; ++i)
        events << syno_event{2, EventRecord{45000.0 + i, static_cast<std::uint8_t>(i % 4 + 1),
                                            static_cast<std::uint8_t>(i == 2 ? 0 : 1), QString()}};
    events.insert(1, syno_event{}); // an empty entry is skipped
    EXPECT_EQ(SynoScrollMaximum(5), 3);
    EXPECT_EQ(SynoScrollMaximum(2), 4);
    EXPECT_EQ(SynoScrollMaximum(0), 4);

    // From position 1 the first line is event 1 (channel 2) and the second is event 2 (channel 3);
    // the empty entry between them is passed over.
    const auto top = SynoEventLines(events, 1, live);
    EXPECT_TRUE(top[0].text.contains(QStringLiteral("Hall 2")));
    EXPECT_TRUE(top[0].text.endsWith(QStringLiteral(" - Hall")) || top[0].text.contains(QStringLiteral(" - Hall")));
    EXPECT_TRUE(top[1].text.contains(QStringLiteral("Hall 3")));
    EXPECT_FALSE(top[1].red); // code 0
    // At position 6, the list's last entry, only one line has anything to show.
    const auto last = SynoEventLines(events, 6, live);
    EXPECT_FALSE(last[0].text.isEmpty());
    EXPECT_TRUE(last[1].text.isEmpty());
}

TEST(SynoViewTest, ClickPlacesThePanelCentredInTwips)
{
    // A click gives the panel's centre: pixels become twips at 15 a pixel, then half the 80x19
    // panel (600 by 142 twips) is taken off. (100, 200) gives 1500-600 = 900 and 3000-142 = 2858;
    // (40, 10) gives 0 and 150-142 = 8.
    EXPECT_EQ(SynoPanelPlace({40, 10}), QPoint(0, 8));
    EXPECT_EQ(SynoPanelPlace({100, 200}), QPoint(900, 2858));
    // Back in pixels the division is rounded: 2858 / 15 = 190.53 gives 191.
    EXPECT_EQ(TwipsToPixels(2858), 191);
    EXPECT_EQ(TwipsToPixels(-15), -1);

    SynoPage page;
    // FirstFreePanel answers a 0-based index while panels(k) counts from 1. With panels 1 to
    // count-1 in use, the free one is index count-1; with none free the answer is -1.
    EXPECT_EQ(FirstFreePanel(page), 0);
    for (int k = 1; k < kSynoPanelCount; ++k)
        page.panels(k).visible = true;
    EXPECT_EQ(CountFreePanels(page), 1);
    EXPECT_EQ(FirstFreePanel(page), kSynoPanelCount - 1);
    page.panels(kSynoPanelCount).visible = true;
    EXPECT_EQ(FirstFreePanel(page), -1);
}

TEST(SynoViewTest, AcknowledgementAsksEveryConfiguredSlotAndListsTheFailures)
{
    syno_live_feed live;
    live.set_recorder(2, SynoRecorder(12, QStringLiteral("Hall")));
    live.set_recorder(5, SynoRecorder(15, QStringLiteral("Dock")));
    // Configured but not answering: asked too.
    LoggerRecord absent = SynoRecorder(16, QStringLiteral("Gone"));
    absent.Etat = kEtatNotPresent;
    live.set_recorder(6, absent);
    // A free slot (and the slots never set, IdSlave 0) are not asked.
    LoggerRecord free = SynoRecorder(255, QStringLiteral("Free"));
    free.Etat = kEtatNotPresent;
    live.set_recorder(7, free);

    // Slots 2, 5 and 6 count as configured; slot 7 holds the free id 255.
    const auto configured = ConfiguredSlots(live);
    ASSERT_EQ(configured.size(), 3u);
    QList<int> asked;
    // An answer of 68 marks a slot as failed and 0 as done; the slots are asked in slot order.
    const syno_ack_result result = AcknowledgeSlots(configured, [&](LoggerRecord& r) {
        asked << r.IdSlave;
        return r.IdSlave == 15 || r.IdSlave == 16 ? 68 : 0;
    });
    EXPECT_EQ(asked, (QList<int>{12, 15, 16}));
    EXPECT_EQ(result.asked, 3);
    // Failures are listed by slot number (5, 6), not by recorder id, and their names follow in the
    // same order.
    EXPECT_EQ(result.failed, (QList<int>{5, 6}));
    ASSERT_EQ(result.failedNames.size(), 2);
    EXPECT_TRUE(result.failedNames[0].contains(QStringLiteral("Dock")));
    EXPECT_TRUE(result.failedNames[1].contains(QStringLiteral("Gone")));
}

TEST(SynoViewTest, ChannelChoiceEntries)
{
    syno_live_feed live;
    // The third argument gives Hall three channels; channel 2, marked not valid, shows as "-".
    LoggerRecord r = SynoRecorder(3, QStringLiteral("Hall"), 3);
    r.Voies(2).Valide = false;
    live.set_recorder(1, r);
    LoggerRecord free;
    free.IdSlave = kFreeSlot;
    for (int s = 2; s <= kMaxLoggers; ++s)
        live.set_recorder(s, free);
    DeviceRecord link;
    link.Model = ModelCode(ModelType::Sorvex);
    link.IfType = 2;
    link.IpAddress = QStringLiteral("127.0.0.1");
    link.ModbusAddress = 4;
    // The lookup hands back the same link for every id; a link with IfType 2 is written as model,
    // IP and Modbus address.
    const QStringList devices = SynoDeviceEntries(live, [&](std::uint8_t) { return link; });
    ASSERT_EQ(devices.size(), kMaxLoggers);
    EXPECT_EQ(devices[0], ModelName(ModelType::Sorvex) + QStringLiteral(" - IP : 127.0.0.1 - ADR 4"));
    EXPECT_EQ(devices[1], QStringLiteral("-"));
    EXPECT_EQ(SynoChannelEntries(live, 1), (QStringList{"Hall 1", "-", "Hall 3"}));
}

TEST(SynoViewTest, PicturePathsOfTheOtherSystemAreReadUnderTheRoot)
{
    // With TESSALY_ROOT set, a Windows path under C:\Tessaly is read under that root with forward
    // slashes, while a POSIX path stays as it is. The variable is unset afterwards so later tests
    // see none.
    qputenv("TESSALY_ROOT", "/tmp/root");
    EXPECT_EQ(SynoPicturePath(QStringLiteral("C:\\Tessaly\\syno\\a.bmp")), QStringLiteral("/tmp/root/syno/a.bmp"));
    EXPECT_EQ(SynoPicturePath(QStringLiteral("/srv/b.bmp")), QStringLiteral("/srv/b.bmp"));
    qunsetenv("TESSALY_ROOT");
}
