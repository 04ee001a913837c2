// The main window's menus, commands and tray without windows: the features
// table, the command table, the keys of the menu tree, the tools window's
// placement and the tray's state.
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "program_state/global_data.h"
#include "live/Monitoring.h"
#include "live/pause_holder.h"
#include "main_window/command_rules.h"
#include "main_window/main_commands.h"
#include "main_window/menu_features.h"
#include "main_window/menu_tree.h"
#include "main_window/tray_state.h"
#include "supervision_fixture.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Fixture for the menu, command and tray tests: every slot is reset to a free slot and monitoring
// is started before each test. The tests then fill chosen slots through slot(), and `current`
// stands for the record of a file opened at start.
class MenuLogic : public tessaly::testing::EnglishSupervisionTest {
protected:
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        // Every slot starts free, so slots a test does not fill give no menu items. In the first
        // test only slots 3, 7, 9 and 12 can show anything.
        for (LoggerRecord& r : loggers)
            InitLoggerDefaults(r, ModelType::FreeSlot);
        // Monitoring is set up for each test, so the pause counts and pause request read later
        // start from this state.
        Init_Monitoring();
    }
    // Fills one-based slot i: the model's defaults first, then the slave id set to the slot
    // number, both header lines and the presence state. It returns the record so a test can change
    // more fields, as the tray test does with NbVoies and IdSlave.
    LoggerRecord& slot(int i, ModelType type, const QString& h1, const QString& h2, std::uint8_t etat)
    {
        LoggerRecord& r = loggers(i);
        // The defaults come first; the fields set below then keep the test's values.
        InitLoggerDefaults(r, type);
        r.IdSlave = static_cast<std::uint8_t>(i);
        r.Entete1 = h1;
        r.Entete2 = h2;
        r.Etat = etat;
        return r;
    }
    // One-based like the program's slots, while the feature arrays are zero-based, so slot n is
    // read at index n - 1.
    one_based<LoggerRecord, kMaxLoggers> loggers;
    LoggerRecord current;
};

} // namespace

// Four filled slots, checked in normal and expert mode. The only expected difference is the usage
// log of the Pelion in slot 7, which shows in expert mode only.
TEST_F(MenuLogic, FeaturesOfSlotsThreeAndSeven)
{
    slot(3, ModelType::Sorvex, "Freezer", "", kEtatPresent);
    slot(7, ModelType::Pelion, "Cold room", "Bay 2", kEtatPresent);
    slot(9, ModelType::Pelion, "", "", kEtatNotPresent); // configured, absent, never reached: firmware only
    slot(12, ModelType::TalvoT, "Small", "Line two", kEtatPresent);

    for (bool expert : {false, true}) {
        // The expert flag is the fourth value. The last value, 3, is the count that panel1 starts
        // with.
        const menu_features f = ComputeMenuFeatures({loggers, current, true, expert, false, false, 3});
        // A count of 3 gives "3" followed by text 1554, where a count of 1 in the next test gives
        // text 1553.
        EXPECT_EQ(f.panel1, "3" + ResText(1554));
        EXPECT_TRUE(f.countShown);
        // Once slots show their own items, all four placeholders are hidden.
        EXPECT_FALSE(f.cfgPlaceholder.visible);
        EXPECT_FALSE(f.downloadPlaceholder.visible);
        EXPECT_FALSE(f.livePlaceholder.visible);
        EXPECT_FALSE(f.firmwarePlaceholder.visible);
        // Slot numbering, no packing.
        struct Row {
            int slot;
            bool cfg;
            QString name;
            bool dates;
            bool alarms;
            bool alarmDates;
            bool usage;
            bool live;
            QString liveName;
            bool firmware;
        };
        const Row rows[] = {
            {3, true, "Freezer", false, true, false, false, true, "Freezer", false},
            {7, true, "Cold room - Bay 2", true, true, true, expert, true, "Cold room - Bay 2", true},
            {9, false, "", false, false, false, false, false, "", true},
            {12, true, "Small", false, false, false, false, false, "", false},
        };
        for (const Row& r : rows) {
            // Slot 3 is read at index 2.
            const auto k = static_cast<std::size_t>(r.slot - 1);
            SCOPED_TRACE(r.slot);
            EXPECT_EQ(f.cfg[k].visible, r.cfg);
            EXPECT_EQ(f.groups[k].visible, r.cfg);
            // Captions and the group's finer flags are checked only for slots whose configuration
            // item is shown; the absent slot 9 has none.
            if (r.cfg) {
                EXPECT_EQ(f.cfg[k].caption, r.name);
                EXPECT_EQ(f.groups[k].caption, r.name);
                EXPECT_EQ(f.groups[k].dataDatesEnabled, r.dates);
                EXPECT_EQ(f.groups[k].alarmsVisible, r.alarms);
                EXPECT_EQ(f.groups[k].alarmsDatesEnabled, r.alarmDates);
                EXPECT_EQ(f.groups[k].usageLogVisible, r.usage);
            }
            EXPECT_EQ(f.live[k].visible, r.live);
            if (r.live) {
                EXPECT_EQ(f.live[k].caption, r.liveName);
            }
            EXPECT_EQ(f.firmware[k].visible, r.firmware);
        }
        // Index 8 is slot 9. With no header lines, its firmware item is named by the model and the
        // slot number on two digits.
        EXPECT_EQ(f.firmware[8].caption, ModelName(ModelType::Pelion) + " 09"); // no header line known
        // Only slots 3, 7 and 12 show a download group, which gives 3.
        int shownGroups = 0;
        for (const download_group_state& g : f.groups)
            shownGroups += g.visible;
        EXPECT_EQ(shownGroups, 3);
    }
}

TEST_F(MenuLogic, FeaturesWithNothingAndWithAFileAtStart)
{
    // Nothing found, no file: the placeholders alone.
    menu_features f = ComputeMenuFeatures({loggers, current, true, false, false, false, 0});
    // With a count of 0, panel1 is text 101 alone.
    EXPECT_EQ(f.panel1, ResText(101));
    // Each placeholder is checked whole, with its caption and the text id it came from. Only the
    // configuration placeholder has the second flag set.
    EXPECT_EQ(f.cfgPlaceholder, (menu_item_state {true, true, ResTextPlain(1555), 1555}));
    EXPECT_EQ(f.downloadPlaceholder, (menu_item_state {true, false, ResTextPlain(1557), 1557}));
    EXPECT_EQ(f.livePlaceholder, (menu_item_state {true, false, ResTextPlain(1557), 1557}));
    EXPECT_EQ(f.firmwarePlaceholder, (menu_item_state {true, false, ResTextPlain(1556), 1556}));
    EXPECT_FALSE(f.synoVisible);

    // A file given at start: the opened record names the configuration
    // placeholder and the download placeholder stays, whatever the records say.
    slot(2, ModelType::QV8, "Line", "", kEtatPresent);
    // The opened file's record. Its caption joins the headers the same way as a slot's: "Opened -
    // file".
    current.Type = ModelType::Pelion;
    current.Entete1 = "Opened";
    current.Entete2 = "file";
    f = ComputeMenuFeatures({loggers, current, false, false, false, true, 0});
    EXPECT_FALSE(f.countShown);
    EXPECT_TRUE(f.synoVisible);
    EXPECT_EQ(f.cfgPlaceholder.caption, "Opened - file");
    // A caption taken from a record carries no text id, so the id is 0.
    EXPECT_EQ(f.cfgPlaceholder.captionId, 0);
    EXPECT_TRUE(f.downloadPlaceholder.visible);
    // Index 1 is slot 2: its group shows beside the download placeholder.
    EXPECT_TRUE(f.groups[1].visible);
    // The same in expert mode: the count is shown as without a file.
    f = ComputeMenuFeatures({loggers, current, false, true, true, false, 1});
    EXPECT_TRUE(f.countShown);
    EXPECT_EQ(f.panel1, "1" + ResText(1553));
    EXPECT_TRUE(f.synoVisible);
    EXPECT_FALSE(f.downloadPlaceholder.visible);
    // Until a search has tried the links (a start with a file tries none),
    // no count is said: never "Recorder not found" of recorders that answer.
    f = ComputeMenuFeatures({loggers, current, false, true, true, false, 0, false});
    EXPECT_FALSE(f.countShown);
    EXPECT_TRUE(f.panel1.isEmpty());
    EXPECT_TRUE(f.groups[1].visible);
}

// Every caption in the menu tree needs a key, and no two items under one parent may share a key.
// This is checked in English and in French.
TEST_F(MenuLogic, EveryMenuHasKeysWithoutClashInBothLanguages)
{
    for (text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        QMap<QString, QStringList> captions;
        for (const menu_node& node : MainMenuTree()) {
            // A node with a non-zero text id takes that text; otherwise it takes its built-in
            // UTF-8 text.
            const QString caption = node.textId ? ResText(node.textId) : QString::fromUtf8(node.builtin);
            // mPopupSys alone may go without a key, but its caption still joins its parent's list
            // for the clash check.
            if (QLatin1String(node.name) != QLatin1String("mPopupSys")) {
                EXPECT_TRUE(MnemonicKey(caption).has_value()) << node.name << " " << caption.toStdString();
            }
            // Captions are grouped by parent, since keys only clash within one menu.
            captions[QLatin1String(node.parent)] << caption;
        }
        // The per-recorder menus' fixed texts.
        captions["Mnu_Logger"] << ResText(1514) << ResText(1517) << ResText(1518);
        captions["ssMenu_Data"] << ResText(1515) << ResText(1516);
        // The placeholder texts must carry a key as well.
        for (int id : {1555, 1556, 1557, 1512})
            EXPECT_TRUE(MnemonicKey(ResText(id)).has_value()) << id;
        for (auto it = captions.cbegin(); it != captions.cend(); ++it)
            EXPECT_TRUE(MnemonicClashes(*it).isEmpty())
                << it.key().toStdString() << ": " << it->join(", ").toStdString();
    }
}

TEST(Mnemonics, RecorderNamesGetFreeKeys)
{
    // 'n' is already taken, so a name starting with N gets its key on its next free letter.
    QList<QChar> taken {'n'}; // "&No recorder found"
    // The name's own '&' is escaped to "&&" first, so it does not become a key.
    EXPECT_EQ(WithMnemonic(EscapeMnemonics("Nord & Sud"), taken), "N&ord && Sud");
    EXPECT_EQ(WithMnemonic(EscapeMnemonics("Nord"), taken), "No&rd");
    // A caption that already has a key keeps it.
    EXPECT_EQ(WithMnemonic("&Given", taken), "&Given");
    QList<QChar> all {'a', 'b'};
    EXPECT_EQ(WithMnemonic("ab", all), "&ab"); // every letter taken: the first
    EXPECT_EQ(WithMnemonic("- -", all), "- -");
    EXPECT_EQ(PlainText("N&ord && Sud"), "Nord & Sud");
    // Keys are compared without case: "&One" and "&other" clash on 'o'.
    EXPECT_EQ(MnemonicClashes({"&One", "&other", "T&wo"}), QList<QChar> {'o'});
}

TEST(CommandRules, ConfigurationSourceAndLiveStart)
{
    // A chosen slot with no recorder present gives a new configuration. A present one gives the
    // slot's record. Without a slot (first value false) the opened file is used.
    EXPECT_EQ(ConfigurationSource(true, kEtatNotPresent), configuration_source::new_configuration);
    EXPECT_EQ(ConfigurationSource(true, kEtatPresent), configuration_source::slot_record);
    EXPECT_EQ(ConfigurationSource(false, kEtatNotPresent), configuration_source::opened_file);
    // Only the configuration-reading state starts live at once; every other state listed below
    // resumes.
    EXPECT_EQ(LiveStartRule(MONSTATE_READCONFIGLOGGER), live_start::start_now);
    for (std::uint8_t s : {MONSTATE_IDLE, MONSTATE_PAUSED, MONSTATE_WAIT, MONSTATE_READMEASURES})
        EXPECT_EQ(LiveStartRule(s), live_start::resume);
}

TEST_F(MenuLogic, CommandTableHandlersRulesAndPauses)
{
    main_commands commands;
    int refreshed = 0;
    // The observer counts refreshes; setting a handler calls it once.
    commands.set_observer([&] { ++refreshed; });
    // No handler: disabled, and says why.
    EXPECT_FALSE(commands.enabled(command_id::tools));
    EXPECT_EQ(commands.disabled_reason(command_id::tools), ResText(1592));
    EXPECT_FALSE(commands.run(command_id::tools));

    int opened = 0;
    commands.set_handler(command_id::tools, [&](int) -> QObject* {
        ++opened;
        return nullptr;
    });
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(commands.enabled(command_id::tools));
    EXPECT_TRUE(commands.disabled_reason(command_id::tools).isEmpty());
    EXPECT_TRUE(commands.run(command_id::tools));
    EXPECT_EQ(opened, 1);
    // The tools command runs without pausing supervision.
    EXPECT_EQ(MonitoringPauseCount(), 0); // the tools window pauses nothing

    bool expert = false;
    commands.set_handler(command_id::network_analysis, [](int) -> QObject* { return nullptr; });
    // The rule receives the command's index; while it says no, the reason is text 1596.
    commands.set_enabled_rule(
        command_id::network_analysis, [&](int) { return expert; }, 1596);
    EXPECT_EQ(commands.disabled_reason(command_id::network_analysis), ResText(1596));
    expert = true;
    EXPECT_TRUE(commands.enabled(command_id::network_analysis));

    // A pausing command whose handler ends (no window): the pause ends with it;
    // a first step that says no ends it too.
    int pausedInside = -1;
    // The handler records the pause count seen inside it. It is 1 during a firmware run and back
    // to 0 once the handler returns no window.
    commands.set_handler(command_id::firmware, [&](int) -> QObject* {
        pausedInside = MonitoringPauseCount();
        return nullptr;
    });
    EXPECT_TRUE(commands.run(command_id::firmware, 4));
    EXPECT_EQ(pausedInside, 1);
    EXPECT_EQ(MonitoringPauseCount(), 0);
    EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_IDLE);
    // A prepare step that says no for index 21: run still returns true, but the handler is never
    // called, so pausedInside stays -1 and no pause is left.
    commands.set_prepare(command_id::firmware, [](int index) { return index != 21; });
    pausedInside = -1;
    EXPECT_TRUE(commands.run(command_id::firmware, 21));
    EXPECT_EQ(pausedInside, -1);
    EXPECT_EQ(MonitoringPauseCount(), 0);

    // A window that stays: the pause lasts until it goes.
    auto* window = new QObject;
    commands.set_handler(command_id::firmware, [&](int) -> QObject* { return window; });
    EXPECT_TRUE(commands.run(command_id::firmware, 2));
    EXPECT_EQ(MonitoringPauseCount(), 1);
    delete window;
    EXPECT_EQ(MonitoringPauseCount(), 0);
    EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_IDLE);
}

// The line that names the window supervision waits for says what the pause
// is: for as long as a window is open, or only during a window's own
// exchange (the network analysis and gateway settings stay open unpaused).
TEST_F(MenuLogic, PauseNoticeSaysWhenSupervisionWaits)
{
    main_commands commands;
    // With no held window there is nothing to say.
    EXPECT_EQ(commands.pausing_notice(), QString());
    QObject editor;
    editor.setProperty("visible", true);
    editor.setProperty("windowTitle", QStringLiteral("Configuration"));
    // The editor has no pause property, so it is named as holding the pause for as long as it is
    // open.
    commands.hold_window(&editor);
    QObject analysis;
    analysis.setProperty("visible", true);
    analysis.setProperty("windowTitle", QStringLiteral("Network analysis"));
    // While this property is true, the analysis is named, by its exchange, ahead of the editor
    // held before it.
    analysis.setProperty(kHoldsPauseProperty, true);
    commands.hold_window(&analysis);
    struct expected {
        text_language language;
        const char* duringExchange;
        const char* whileOpen;
    };
    for (const expected& e :
         {expected {text_language::English, "Supervision paused during the exchange of the window \"Network analysis\"",
              "Supervision paused while the window \"Configuration\" is open"},
             expected {text_language::French,
                 "Supervision suspendue pendant l'échange de la fenêtre \"Network analysis\"",
                 "Supervision suspendue tant que la fenêtre \"Configuration\" est ouverte"}}) {
        // The notice is built again in each language.
        SetTextLanguage(e.language);
        EXPECT_EQ(commands.pausing_notice(), QString::fromUtf8(e.duringExchange));
        // Between its exchanges the analysis holds nothing: the editor is named.
        analysis.setProperty(kHoldsPauseProperty, false);
        EXPECT_EQ(commands.pausing_notice(), QString::fromUtf8(e.whileOpen));
        analysis.setProperty(kHoldsPauseProperty, true);
    }
    // English is put back for the tests that follow.
    SetTextLanguage(text_language::English);
}

TEST_F(MenuLogic, TrayStateTable)
{
    // Slot 1 counts 4 channels, yet all 16 are made valid with alarms on, to check which channels
    // the tray reads.
    slot(1, ModelType::Pelion, "A", "", kEtatPresent).NbVoies = 4;
    LoggerRecord& r = loggers(1);
    for (int c = 1; c <= 16; ++c) {
        r.Voies(c).Valide = true;
        r.Voies(c).AlarmeValide = true;
    }
    r.Voies(5).EtatCourant = 9; // beyond NbVoies
    r.Voies(2).AlarmeValide = false;
    r.Voies(2).EtatCourant = 4; // alarms off
    // Slot 2 has slave id 255, so its channel 1 in state 7 must not count.
    slot(2, ModelType::Pelion, "B", "", kEtatPresent).IdSlave = 255;
    loggers(2).NbVoies = 16;
    loggers(2).Voies(1) = r.Voies(1);
    loggers(2).Voies(1).EtatCourant = 7; // unconfigured slot
    const QString title = "Tessaly";
    // The quiet tip has three lines: the title, text 1561 and text 1559.
    const QString quiet = title + "\n" + ResText(1561) + "\n" + ResText(1559);

    // The second value says whether the links are fine; the third is the icon shown before. Here
    // there is no alarm, so the total is 0 and the program icon shows.
    tray_view v = TrayState(loggers, true, tray_icon_kind::program, title);
    EXPECT_EQ(v, (tray_view {0, tray_icon_kind::program, tray_icon_kind::program, quiet}));
    EXPECT_TRUE(TrayAlertText(v).isEmpty());

    // One alarm: the icon alternates; a lost link changes only the third line.
    r.Voies(3).EtatCourant = 2;
    // Before its first refresh, the controller's tip is the title alone. Each refresh flips the
    // shown icon, starting with the alarm icon.
    tray_controller tray(title);
    EXPECT_EQ(tray.view().tip, title);
    const tray_icon_kind expected[] = {tray_icon_kind::alarm, tray_icon_kind::program, tray_icon_kind::alarm};
    for (tray_icon_kind shown : expected) {
        v = tray.refresh(loggers, false);
        EXPECT_EQ(v.shown, shown);
        EXPECT_EQ(v.alarmTotal, 2);
        EXPECT_EQ(v.alert, tray_icon_kind::alarm);
        // The second line is text 1560 for the alarm; the third is text 1558 because the links are
        // reported lost.
        EXPECT_EQ(v.tip, title + "\n" + ResText(1560) + "\n" + ResText(1558));
    }
    EXPECT_EQ(TrayAlertText(v), ResText(1560));

    // Lost link without alarms: the warning icon.
    r.Voies(3).EtatCourant = 0;
    // Links lost and no alarm: the icon moves from program to link_lost, and from link_lost back
    // to program.
    v = TrayState(loggers, false, tray_icon_kind::program, title);
    EXPECT_EQ(v.shown, tray_icon_kind::link_lost);
    EXPECT_EQ(TrayState(loggers, false, tray_icon_kind::link_lost, title).shown, tray_icon_kind::program);
    EXPECT_EQ(TrayAlertText(v), ResText(1558));
    // Back to normal: the program icon at once.
    EXPECT_EQ(TrayState(loggers, true, tray_icon_kind::link_lost, title).shown, tray_icon_kind::program);

    // The tip is cut at 63 characters, in both languages.
    SetTextLanguage(text_language::French);
    // 60 characters of title and a newline leave only 2 characters of text 1561 within the 63.
    const QString longTitle(60, QLatin1Char('T'));
    v = TrayState(loggers, false, tray_icon_kind::program, longTitle);
    EXPECT_EQ(v.tip.size(), kTrayTipLength);
    EXPECT_EQ(v.tip, (longTitle + "\n" + ResText(1561)).left(63));
}
