// The main frame (menus, toolbar, language box, profile version) and the language,
// preferences and time-format dialogs; pictures of the windows on request.
#include "window_fixture.h"

#include "engine/engine_texts.h"
#include "shell/CDlgLanguage.h"
#include "shell/CDlgMultiFile.h"
#include "shell/CDlgPropertyPage.h"
#include "shell/CDlgTimeFormat.h"
#include "shell/CMainFrame.h"
#include "shell/CTabulonDoc.h"
#include "shell/command_prompts.h"
#include "shell/dialog_commands.h"
#include "shell/key_locks.h"
#include "shell/profile.h"
#include "shell/progress_workers.h"
#include "shell/window_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>

using namespace tabulon;
using namespace tabulon::test;

namespace {

class FrameTest : public ::testing::Test {
protected:
    // The frame's texts are checked in English, whatever the user's language.
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        profile.Clear();
        state.storePath = dir.path() + QStringLiteral("/registry");
        state.profile = &profile;
        state.ui = &ui;
    }
    void TearDown() override { QLocale::setDefault(m_saved); }
    QLocale m_saved;
    QTemporaryDir dir;
    ThreadCheckingUi ui;
    Profile profile;
    ShellState state;
};

QStringList menuTexts(CMainFrame& frame)
{
    QStringList texts;
    for (QAction* menu : frame.menuBar()->actions())
        for (QAction* a : menu->menu()->actions())
            texts << a->text();
    return texts;
}

} // namespace

TEST_F(FrameTest, ProfileOfAnOlderVersionIsClearedOnce)
{
    struct Case {
        const char* version;  // nullptr: absent
        bool cleared;
    };
    const Case cases[] = {{"65535", true}, {"0", true}, {"65536", false}, {"70000", false}, {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "absent");
        profile.Clear();
        profile.WriteProfileString(QStringLiteral("EXPORT CSV"), QStringLiteral("FILE TYPE"), QStringLiteral("2"));
        profile.AddRecentFile(QStringLiteral("/logs/b.evt"));
        profile.AddRecentFile(QStringLiteral("/logs/a.dtl"));
        if (c.version)
            profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("Version"), QString::fromLatin1(c.version));
        CMainFrame frame(&state);
        EXPECT_EQ(profile.GetProfileInt(QStringLiteral("EXPORT CSV"), QStringLiteral("FILE TYPE"), -1), c.cleared ? -1 : 2);
        // The recent-file list stays in the running program, cleared or not.
        const QStringList recent{QStringLiteral("&1 /logs/a.dtl"), QStringLiteral("&2 /logs/b.evt")};
        EXPECT_EQ(frame.RecentFileEntries(), recent);
        frame.close();
        EXPECT_EQ(profile.GetProfileInt(QStringLiteral("Settings"), QStringLiteral("Version"), -1), 65536);
        EXPECT_EQ(profile.RecentFiles(), (QStringList{QStringLiteral("/logs/a.dtl"), QStringLiteral("/logs/b.evt")}));
    }
}

TEST_F(FrameTest, MenusToolbarLanguageBoxAndStatusLine)
{
    state.settings.nLanguage = 3;
    profile.AddRecentFile(QStringLiteral("/logs/a.dtl"));
    CMainFrame frame(&state);
    EXPECT_EQ(frame.LanguageBox()->count(), 8);
    EXPECT_EQ(frame.LanguageBox()->itemText(0), QStringLiteral("Language 1"));
    EXPECT_EQ(frame.LanguageBox()->currentIndex(), 2);
    // Before a log is shown: Save As and Export disabled; the language box follows the
    // view's flag (on before any load).
    EXPECT_FALSE(frame.Command(57604)->isEnabled());
    EXPECT_FALSE(frame.Command(32774)->isEnabled());
    EXPECT_TRUE(frame.LanguageBox()->isEnabled());

    const QStringList texts = menuTexts(frame);
    for (int id : {57601, 57604, 32773, 32774, 57665, 57634, 32794, 59392, 59393, 57667, 57664})
        EXPECT_TRUE(texts.contains(LoadText(id).section(QLatin1Char('\t'), 0, 0))) << id;
    EXPECT_TRUE(texts.contains(QStringLiteral("&1 /logs/a.dtl")));
    EXPECT_EQ(frame.Command(57601)->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(frame.Command(57604)->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(frame.Command(32773)->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
    EXPECT_EQ(frame.Command(32774)->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));

    // Excel to Log: no menu item, toolbar button or shortcut.
    QAction* excelToLog = frame.Command(32796);
    ASSERT_TRUE(excelToLog);
    EXPECT_FALSE(texts.contains(LoadText(32796).section(QLatin1Char('\t'), 0, 0)));
    EXPECT_FALSE(frame.ToolBar()->actions().contains(excelToLog));
    EXPECT_TRUE(excelToLog->shortcut().isEmpty());
    EXPECT_FALSE(frame.Command(32800)->isEnabled());  // Time Format

}

// Every command shows its status-line text and tooltip from the string table (the
// catalogue's texts for the program's own commands, ours for the others), in English and
// French; "Ready" comes back once the pointer leaves a command.
TEST_F(FrameTest, CommandsShowTheirStatusTextAndTooltip)
{
    profile.AddRecentFile(QStringLiteral("/logs/a.dtl"));
    CMainFrame frame(&state);
    const int ids[] = {57601, 57604, 32773, 32774, 57665, 57634, 32794, 59392, 59393, 57667, 57664};
    for (int id : ids) {
        SCOPED_TRACE(id);
        for (const bool french : {false, true}) {
            const CommandPrompt prompt = CommandPromptOf(id, french);
            EXPECT_FALSE(prompt.status.isEmpty());
            EXPECT_FALSE(prompt.tip.isEmpty());
        }
        EXPECT_EQ(frame.Command(id)->statusTip(), CommandPromptOf(id, false).status);
        EXPECT_EQ(frame.Command(id)->toolTip(), CommandPromptOf(id, false).tip);
    }
    EXPECT_EQ(frame.Command(32773)->statusTip(), QStringLiteral("Multi-file conversion."));
    EXPECT_EQ(frame.Command(32774)->toolTip(), QStringLiteral("Export to Microsoft Excel"));
    EXPECT_EQ(CommandPromptOf(32773, true).status, QStringLiteral("Conversion de plusieurs fichiers."));
    EXPECT_EQ(frame.LanguageBox()->toolTip(), CommandPromptOf(32791, false).tip);
    EXPECT_EQ(CommandPromptOf(57617, false).status, CommandPromptOf(57616, false).status);

    QStatusTipEvent over(frame.Command(57601)->statusTip());
    QCoreApplication::sendEvent(&frame, &over);
    EXPECT_EQ(frame.statusBar()->currentMessage(), CommandPromptOf(57601, false).status);
    QStatusTipEvent left{QString()};
    QCoreApplication::sendEvent(&frame, &left);
    EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("Ready"));
}

// The key-state panes show the lock keys as they are: the text while the key is on,
// blank while it is off or its state cannot be told (no X server).
TEST_F(FrameTest, KeyStatePanesFollowTheKeys)
{
    CMainFrame frame(&state);
    const auto panes = [&] {
        QStringList texts;
        for (int id : {59137, 59138, 59139})
            texts << frame.statusBar()->findChild<QLabel*>(QStringLiteral("pane%1").arg(id))->text();
        return texts;
    };
    EXPECT_EQ(panes(), (QStringList{"", "", ""}));  // offscreen: unknown
    frame.keyLocks = [] { return KeyLocks{true, false, std::nullopt}; };
    frame.RefreshKeyPanes();
    EXPECT_EQ(panes(), (QStringList{"CAP", "", ""}));
    frame.keyLocks = [] { return KeyLocks{false, true, true}; };
    frame.RefreshKeyPanes();
    EXPECT_EQ(panes(), (QStringList{"", "NUM", "SCRL"}));
}

TEST(SettingsDialogs, LanguageQuestion)
{
    CDlgLanguage dlg;
    dlg.m_strCaptionSuffix = QStringLiteral("plant");
    dlg.m_nLanguageIndex = 8;  // a language of 9: no item
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Select language - plant"));
    // Wide enough for its caption, a long file title too.
    dlg.m_strCaptionSuffix = QStringLiteral("plant-line-2-oven-outlet-2024-03");
    dlg.OnInitDialog();
    dlg.adjustSize();
    EXPECT_GT(dlg.width(), dlg.fontMetrics().horizontalAdvance(dlg.windowTitle()));
    EXPECT_EQ(dlg.LanguageList()->currentIndex(), -1);
    emit dlg.LanguageList()->activated(3);
    dlg.DontAskBox()->click();
    EXPECT_EQ(dlg.GetLanguageIndex(), 3);
    EXPECT_EQ(dlg.GetDontAskAgain(), 1);
}

TEST_F(FrameTest, PreferencesKeepTheEncodingInTheProfile)
{
    const QString section = QStringLiteral("EXPORT CSV"), key = QStringLiteral("FILE TYPE");
    {
        CDlgPropertyPage dlg(&profile);
        dlg.m_bOccurrence = 0;
        dlg.m_nShowSqliteGroup = 0;
        dlg.m_nCategory = 0;
        dlg.OnInitDialog();
        EXPECT_TRUE(dlg.EncodingButton(0)->isChecked());
        EXPECT_FALSE(dlg.ColumnBox(4)->isEnabled());
        EXPECT_FALSE(dlg.ColumnBox(5)->isEnabled());
        EXPECT_FALSE(dlg.ColumnBox(1)->isChecked());
        EXPECT_FALSE(dlg.SqliteGroup()->isVisibleTo(&dlg));
        EXPECT_TRUE(dlg.EventGroup()->isVisibleTo(&dlg));
        dlg.EncodingButton(2)->click();
        dlg.ColumnBox(0)->setChecked(false);
        dlg.reject();  // Cancel stores nothing
    }
    EXPECT_EQ(profile.GetProfileInt(section, key, -1), -1);
    CDlgPropertyPage dlg(&profile);
    dlg.OnInitDialog();
    dlg.EncodingButton(2)->click();
    dlg.ExportTimeBox()->setChecked(true);
    dlg.accept();
    EXPECT_EQ(profile.GetProfileInt(section, key, -1), 2);
    EXPECT_EQ(dlg.m_nExportTime, 1);
    CDlgPropertyPage again(&profile);
    again.OnInitDialog();
    EXPECT_TRUE(again.EncodingButton(2)->isChecked());
    EXPECT_EQ(again.EncodingButton(2)->text(), QStringLiteral("UTF-8"));
}

TEST(SettingsDialogs, TimeFormatExamples)
{
    const char* examples[4] = {"HH:MM:SS", "HH:MM:SS,###", "HH:MM:SS.###", "HH:MM:SS(###)"};
    CDlgTimeFormat dlg;
    dlg.m_nTimeFormat = 2;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.ExampleText(), QString::fromLatin1(examples[2]));
    for (int i = 0; i < 4; ++i) {
        dlg.FormatButton(i)->click();
        EXPECT_EQ(dlg.m_nTimeFormat, i);
        EXPECT_EQ(dlg.ExampleText(), QString::fromLatin1(examples[i]));
    }
    // A stored value outside 0 to 3: no button checked, the member and example of 0.
    CDlgTimeFormat odd;
    odd.m_nTimeFormat = 7;
    odd.OnInitDialog();
    EXPECT_EQ(odd.m_nTimeFormat, 0);
    EXPECT_EQ(odd.ExampleText(), QStringLiteral("HH:MM:SS"));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(odd.FormatButton(i)->isChecked());
}

// Pictures of the windows for review: written only when TABULON_SCREENSHOT_DIR names a
// folder (the windows speak French when the locale is French; see the README).
TEST_F(FrameTest, WindowPictures)
{
    const QString out = qEnvironmentVariable("TABULON_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "TABULON_SCREENSHOT_DIR not set";
    QDir().mkpath(out);
    QLocale::setDefault(QLocale::system());
    InstallWindowLanguage();
    const QString lang = WindowsInFrench() ? QStringLiteral("fr") : QStringLiteral("en");
    auto save = [&](QWidget& w, const char* name) {
        EXPECT_TRUE(w.grab().save(out + QStringLiteral("/%1-%2.png").arg(QString::fromLatin1(name), lang)));
    };
    LogFiles logs(dir.path());
    const QString log = logs.evt("plant.evt", evtfixture::kLayoutB, 80);  // longer than the view: it opens at the top
    CMainFrame frame(&state);
    frame.show();
    bool progressSaved = false;
    frame.View().beforeWorker = [&](ConversionWorker& w) {
        w.SetStatusObserver([&](int percent, int) {
            if (percent >= 40 && !progressSaved) {
                save(w, "progress");
                progressSaved = true;
            }
        });
    };
    ASSERT_TRUE(frame.View().OpenLogFile(log, kModeOpen));
    EXPECT_TRUE(progressSaved);
    save(frame, "main-frame");
    // On a real X server with a window manager (QT_QPA_PLATFORM=xcb): the whole screen,
    // the frame's title bar with its icon and title, with a data log and after a
    // multi-file conversion.
    auto saveScreen = [&](const char* name) {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        QDeadlineTimer framed(30000);
        while (frame.frameGeometry() == frame.geometry() && !framed.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        for (int i = 0; i < 25; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        const QSize screen = frame.screen()->size();
        EXPECT_TRUE(frame.screen()->grabWindow(0).save(
            out + QStringLiteral("/desktop-%1-%2x%3-%4.png").arg(QString::fromLatin1(name)).arg(screen.width()).arg(screen.height()).arg(lang)));
    };
    ASSERT_TRUE(frame.View().OpenLogFile(logs.dtl("plant.dtl", 40), kModeOpen));
    saveScreen("data-log");
    const QString source = logs.dtl("line2.dtl", 3);
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dlg = qobject_cast<CDlgMultiFile*>(w)) {
                dlg->findChild<QCheckBox*>(QStringLiteral("1018"))->setChecked(false);
                dlg->AddFiles({source});
                dlg->OnOkClicked();
            }
        }
    });
    OnMultiFile(frame.View());
    saveScreen("multi-file");

    CDlgPropertyPage prefs(&profile);
    prefs.OnInitDialog();
    prefs.adjustSize();
    save(prefs, "preferences");
    CDlgLanguage language;
    language.m_strCaptionSuffix = QStringLiteral("plant");
    language.OnInitDialog();
    language.adjustSize();
    save(language, "language");
    CDlgTimeFormat timeFormat;
    timeFormat.OnInitDialog();
    timeFormat.adjustSize();
    save(timeFormat, "time-format");
    InstallWindowLanguage();
    SetTextLookup({});
}

// Qt's own texts (standard buttons, file and colour dialogs) speak the
// windows' language: French buttons under a French locale, English otherwise.
TEST(WindowLanguage, QtStandardButtonsFollowTheUsersLanguage)
{
    const QLocale saved;
    for (const bool french : {false, true}) {
        SCOPED_TRACE(french);
        QLocale::setDefault(french ? QLocale(QLocale::French, QLocale::France)
                                   : QLocale(QLocale::English, QLocale::UnitedStates));
        InstallWindowLanguage();
        EXPECT_EQ(WindowsInFrench(), french);
        QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::Cancel);
        if (french) {
            EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Oui"));
            EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("&Nom de fichier :"));
        } else {
            EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Yes"));
        }
    }
    QLocale::setDefault(saved);
    InstallWindowLanguage();
    SetTextLookup({});
}
