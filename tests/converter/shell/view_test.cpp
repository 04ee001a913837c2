// The document and view in the main frame: opening every kind of log on the worker,
// the state the view keeps, drops, reloads after a change of language or preferences,
// Save As and Export to Excel read back by Python.
#include "window_fixture.h"

#include "python_csv.h"

#include "engine/engine_texts.h"
#include "shell/CDlgMultiFile.h"
#include "shell/CDlgPropertyPage.h"
#include "shell/CMainFrame.h"
#include "shell/CTabulonDoc.h"
#include "shell/GuiRegistry.h"
#include "shell/dialog_commands.h"
#include "shell/profile.h"
#include "shell/progress_workers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>

using namespace tabulon;
using namespace tabulon::test;

namespace {

// Builds a main frame over a ShellState whose settings store, profile and question interface
// belong to the test. Hooks stand in for the worker start, the language question and the desktop
// opener, so each test can check what the view asked for without a real dialog or program
// appearing.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts from an empty profile, so the recent-file checks see only what this test adds.
        profile.Clear();
        // The settings store lives in the temporary directory, so stored() reads exactly what this
        // frame wrote.
        state.storePath = dir.path() + QStringLiteral("/registry");
        state.profile = &profile;
        state.ui = &ui;
        // Language 3 is the starting value that the open cases compare against. Turning the
        // don't-ask setting on keeps the language question away unless a test sets it back to 0.
        state.settings.nLanguage = 3;
        state.settings.nAskDialog = 1;
        // The frame keeps a pointer to state, so every field above must be set before it is built.
        frame = std::make_unique<CMainFrame>(&state);
        // Called for every conversion worker the view starts. modes therefore lists each
        // conversion in order, and onWorker lets a single test attach more behaviour, such as
        // cancelling.
        view().beforeWorker = [this](ConversionWorker& w) {
            modes.push_back(w.options.mode);
            if (onWorker)
                onWorker(w);
        };
        // Answers the language question in place of a dialog. It notes the title, checks that it
        // runs on the window's thread, and returns languageAnswer as if the user accepted.
        view().askLanguage = [this](const QString& title, int& language, int&) {
            questionTitles << title;
            EXPECT_TRUE(OnGuiThread());
            language = languageAnswer;
            return true;
        };
        // Points at a folder that does not exist, so the first OnHelpTopics call finds no page.
        view().helpFile = dir.path() + QStringLiteral("/missing/Tabulon.html");
        // Records the file instead of launching anything; returning true reports the open as done.
        view().openWithDesktop = [this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        };
    }
    // Every call into the scripted interface, during the whole test, must have come from the
    // user-interface thread.
    void TearDown() override { EXPECT_EQ(ui.offGuiCalls.load(), 0); }

    CTabulonView& view() { return frame->View(); }
    // Opens the store again and reads one integer. It returns -1 when the store cannot be opened
    // or the key was never written, so -1 means "not stored".
    int stored(const char* key)
    {
        int value = -1;
        const auto store = qzn::GuiRegistry::Open(state.storePath);
        return store && store->GetInt(key, value) ? value : -1;
    }

    QTemporaryDir dir;
    LogFiles logs{dir.path()};
    ThreadCheckingUi ui;
    Profile profile;
    ShellState state;
    std::unique_ptr<CMainFrame> frame;
    std::vector<ConvertMode> modes;
    // Empty by default. A test sets it to act on the worker before it runs.
    std::function<void(ConversionWorker&)> onWorker;
    QStringList questionTitles;
    // The answer the language question gives: 2, so the event database opens with its second text
    // column.
    int languageAnswer = 2;
    // Files handed to the desktop opener, in call order.
    QStringList opened;
};

} // namespace

TEST_F(ViewTest, OpensEveryKindAndKeepsTheFlagsOfEach)
{
    struct Case {
        const char* name;
        QString path;
        const char* header;  // the CSV header line the view's text begins with
        bool eventDb, eventLog, newLayout;
        int language;        // g_nLanguage afterwards (3 before)
    };
    // Only the event database keeps language 3 and enables the box. Every other kind sets language
    // 1 with the box disabled. The box index is language minus 1, so setting index 2 matches
    // language 3.
    const Case cases[] = {
        {"dtl", logs.dtl("a.dtl", 20), "\"Date\",\"Time\",\"Millisecond\",\"Level\",\"Temp\"\r\n", false, false, false, 1},
        {"evt A", logs.evt("a.evt", evtfixture::kLayoutA, 5), "\"Event\",", false, true, false, 1},
        {"evt B", logs.evt("b.evt", evtfixture::kLayoutB, 5), "\"Event\",", false, true, true, 1},
        {"event db", logs.eventDb("e.db"), "\"Event\",", true, true, false, 3},
        {"data db", logs.dataDb("d.db"), "\"Date\",\"Time\",\"Millisecond\",\"Level\",\"T\"\r\n", false, false, false, 1},
        {"operation log", logs.opLogDb("o.db"), "\"", false, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset on each pass, because the case before may have switched the language to 1.
        state.settings.nLanguage = 3;
        frame->LanguageBox()->setCurrentIndex(2);
        // Cleared so that exactly one open-mode worker per case is checked.
        modes.clear();
        ASSERT_TRUE(view().OpenLogFile(c.path, kModeOpen));
        EXPECT_EQ(modes, std::vector<ConvertMode>{kModeOpen});
        // The view holds "\n" line ends, so the expected header is converted before the
        // comparison; the message shows the first 200 characters on failure.
        EXPECT_TRUE(view().toPlainText().startsWith(QString::fromUtf8(c.header).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))))
            << view().toPlainText().left(200).toStdString();
        EXPECT_EQ(view().EventDbLoaded(), c.eventDb);
        EXPECT_EQ(view().EventLogLoaded(), c.eventLog);
        EXPECT_EQ(view().EvtNewLayout(), c.newLayout);
        EXPECT_EQ(state.settings.nLanguage, c.language);
        EXPECT_EQ(frame->LanguageBox()->currentIndex(), c.language - 1);
        EXPECT_EQ(frame->LanguageBox()->isEnabled(), c.eventDb);
        EXPECT_TRUE(view().SaveAsEnabled());
        // Both command ids must be enabled once any kind of log is shown.
        EXPECT_TRUE(frame->Command(57604)->isEnabled());
        EXPECT_TRUE(frame->Command(32774)->isEnabled());
        EXPECT_EQ(frame->windowTitle(), c.path + QStringLiteral(" - Tabulon"));
        // A successful open puts the path at the front of the recent files.
        EXPECT_EQ(profile.RecentFiles().value(0), c.path);
    }
    // No kind raised a message box.
    EXPECT_TRUE(ui.boxIds.empty());
    // The data-series dialog of both data logs was shown (on the window's thread).
    EXPECT_EQ(ui.dataSeriesShown, 2);
    EXPECT_TRUE(questionTitles.isEmpty());  // "don't ask" was on
}

// A row wider than the view stays one line, scrolled sideways: it is never cut
// inside a field ("19.56" over "0").
TEST_F(ViewTest, WideRowsScrollSidewaysAndAreNeverCutInsideAField)
{
    // The window is 500 pixels wide. The row has 23 characters of date and time plus 40 fields of
    // 7 characters, 303 in all, which the check below confirms is wider than the viewport.
    frame->resize(500, 400);
    frame->show();
    QString row = QStringLiteral("2024/03/05,13:45:30,370");
    for (int c = 0; c < 40; ++c)
        row += QStringLiteral(",19.560");
    // Two equal rows give two blocks, so one wrapped row cannot pass as two lines.
    view().SetWholeText(row + QStringLiteral("\n") + row);
    // Lets layout and scroll-bar ranges settle before they are read.
    QCoreApplication::processEvents();
    ASSERT_GT(view().fontMetrics().horizontalAdvance(row), view().viewport()->width());
    EXPECT_EQ(view().document()->blockCount(), 2);
    // One layout line per block means no row was wrapped.
    for (QTextBlock b = view().document()->firstBlock(); b.isValid(); b = b.next())
        EXPECT_EQ(b.layout()->lineCount(), 1);
    EXPECT_GT(view().horizontalScrollBar()->maximum(), 0);
}

// After a multi-file conversion the title names the report the view shows, not the
// log shown before it; opening a log names that log again.
TEST_F(ViewTest, TitleFollowsTheMultiFileReport)
{
    // A default-constructed QLocale copies the current default, which is restored at the end.
    // English is set so the report line and the title compare against English text.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString shown = logs.dtl("shown.dtl", 3);
    const QString source = logs.dtl("source.dtl", 3);
    ASSERT_TRUE(view().OpenLogFile(shown, kModeOpen));
    EXPECT_EQ(frame->windowTitle(), shown + QStringLiteral(" - Tabulon"));
    // The multi-file dialog runs modally inside OnMultiFile. A zero-delay timer fires once its
    // loop runs, finds the dialog among the top-level widgets, adds the source and confirms.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dlg = qobject_cast<CDlgMultiFile*>(w)) {
                dlg->findChild<QCheckBox*>(QStringLiteral("1018"))->setChecked(false);
                dlg->AddFiles({source});
                dlg->OnOkClicked();
            }
        }
    });
    // Returns after the dialog has closed and the report is shown.
    OnMultiFile(view());
    // The report line is the source path, two spaces, then "Success!".
    EXPECT_TRUE(view().toPlainText().startsWith(source + QStringLiteral("  Success!")));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Multi-File Management - Tabulon"));
    ASSERT_TRUE(view().OpenLogFile(shown, kModeOpen));
    EXPECT_EQ(frame->windowTitle(), shown + QStringLiteral(" - Tabulon"));
    QLocale::setDefault(saved);
}

// A long log opens at its first line (the header), not scrolled to its end.
TEST_F(ViewTest, ALogOpensAtItsFirstLine)
{
    // The window is shown so the scroll bars get real geometry.
    frame->show();
    ASSERT_TRUE(view().OpenLogFile(logs.dtl("long.dtl", 2000), kModeOpen));
    QCoreApplication::processEvents();
    // A maximum above 0 proves the log is taller than the viewport, so a value of 0 is a real "at
    // the top".
    EXPECT_GT(view().verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(view().verticalScrollBar()->value(), 0);
    EXPECT_EQ(view().textCursor().position(), 0);
}

// The read-only text answers the keys that move through it, as the user presses them.
TEST_F(ViewTest, CtrlEndAndCtrlHomeReachBothEndsOfALongLog)
{
    frame->show();
    ASSERT_TRUE(view().OpenLogFile(logs.dtl("keys.dtl", 2000), kModeOpen));
    QCoreApplication::processEvents();
    QScrollBar* bar = view().verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Sends Ctrl plus the key straight to the view, as a key press would arrive.
    const auto press = [this](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier);
        QCoreApplication::sendEvent(&view(), &event);
    };
    press(Qt::Key_End);
    QCoreApplication::processEvents();
    // The last line is in sight, the first far out of it.
    EXPECT_TRUE(view().viewport()->rect().contains(view().cursorRect()));
    // Past half the range means the view scrolled toward the end, not by one page.
    EXPECT_GT(bar->value(), bar->maximum() / 2);
    // characterCount includes the final paragraph separator, so the last cursor position is the
    // count minus 1.
    EXPECT_EQ(view().textCursor().position(), view().document()->characterCount() - 1);
    press(Qt::Key_Home);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(view().textCursor().position(), 0);
}

TEST_F(ViewTest, SmallFilesAreIgnoredAndOtherFilesRefused)
{
    ASSERT_TRUE(view().OpenLogFile(logs.dtl("a.dtl", 3), kModeOpen));
    const QString shown = view().toPlainText();
    const QString title = frame->windowTitle();

    // 4 bytes or fewer: nothing happens, no message.
    EXPECT_FALSE(view().OpenLogFile(logs.bytes("four.dtl", "_dtl"), kModeOpen));
    EXPECT_TRUE(ui.boxIds.empty());
    // Not a log: 300; a missing file: 61206; a SQLite file that is no database: 61207,
    // and the window goes on.
    EXPECT_FALSE(view().OpenLogFile(logs.bytes("notes.txt", "hello, world\r\n"), kModeOpen));
    EXPECT_FALSE(view().OpenLogFile(dir.path() + QStringLiteral("/gone.dtl"), kModeOpen));
    EXPECT_FALSE(view().OpenLogFile(logs.bytes("bad.db", QByteArray("SQLite format 3\0", 16) + QByteArray(600, 'x')),
                                    kModeOpen));
    // The ids come in the order of the three refused opens.
    EXPECT_EQ(ui.boxIds, (std::vector<int>{text::kNotALog, text::kFailedToOpen, text::kDbOpenFailed}));
    // No refused open changed the text, the title or the reload path.
    EXPECT_EQ(view().toPlainText(), shown);
    EXPECT_EQ(frame->windowTitle(), title);
    EXPECT_TRUE(view().ReloadPath().isEmpty());
    EXPECT_TRUE(view().EventLogLoaded());  // set by the refused text file
    // After the refusals a real log still opens.
    EXPECT_TRUE(view().OpenLogFile(logs.evt("b.evt", evtfixture::kLayoutB, 3), kModeOpen));

    // A recent entry that opens no log is dropped from the list.
    profile.AddRecentFile(logs.file("notes.txt"));
    ASSERT_EQ(profile.RecentFiles().value(0), logs.file("notes.txt"));
    // The entry fails to open as a log, so it is removed; the earlier b.evt entry stays.
    view().OnRecentFile(0);
    EXPECT_FALSE(profile.RecentFiles().contains(logs.file("notes.txt")));
    EXPECT_TRUE(profile.RecentFiles().contains(logs.file("b.evt")));
}

TEST_F(ViewTest, DroppedFilesOpenTheFirstOnlyInsideTheView)
{
    const QString first = logs.evt("first.evt", evtfixture::kLayoutB, 3);
    const QString second = logs.dtl("second.dtl", 3);
    // The drop carries three URLs, the second log listed twice.
    auto drop = [&](QPointF at) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second), QUrl::fromLocalFile(second)});
        // A drop reaches the widget that took the drag when it entered.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view().viewport(), &enter);
        QDropEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view().viewport(), &event);
    };
    frame->show();
    QCoreApplication::processEvents();
    ASSERT_FALSE(view().viewport()->rect().isEmpty());
    // Negative coordinates lie outside the viewport, so no worker starts.
    drop(QPointF(-20, -20));
    EXPECT_TRUE(modes.empty());
    // Inside the viewport a single worker starts although three files were dropped, and the
    // document names the first.
    drop(QPointF(10, 10));
    EXPECT_EQ(modes.size(), 1u);
    EXPECT_EQ(frame->Doc().PathName(), first);
}

TEST_F(ViewTest, LanguageBoxReloadsAnEventDatabaseWithoutQuestions)
{
    // With don't-ask off, opening the event database asks for the date range and the language.
    state.settings.nAskDialog = 0;
    const QString events = logs.eventDb("plant.db");
    ASSERT_TRUE(view().OpenLogFile(events, kModeOpen));
    // Opening asked the date range and the language (answered 2).
    EXPECT_EQ(questionTitles, QStringList{QStringLiteral("plant")});
    EXPECT_EQ(ui.dateDialogsShown, 1);
    EXPECT_EQ(state.settings.nLanguage, 2);
    EXPECT_EQ(stored("Language"), 2);
    // Language n selects the nth text column of the event row. Answer 2 picks "Porte ouverte";
    // later, language 5 picks "Puerta abierta", the fifth.
    EXPECT_TRUE(view().toPlainText().contains(QStringLiteral("Porte ouverte")));
    EXPECT_TRUE(frame->LanguageBox()->isEnabled());

    // Activating index 4 sets language 5 (index plus 1) and reloads in the language mode, with no
    // new question and no new date dialog.
    emit frame->LanguageBox()->activated(4);
    EXPECT_EQ(modes, (std::vector<ConvertMode>{kModeOpen, kModeReloadLanguage}));
    EXPECT_EQ(questionTitles.size(), 1);
    EXPECT_EQ(ui.dateDialogsShown, 1);
    EXPECT_EQ(state.settings.nLanguage, 5);
    EXPECT_EQ(stored("Language"), 5);
    EXPECT_TRUE(view().toPlainText().contains(QStringLiteral("Puerta abierta")));

    // An ".evt" shown: the box is disabled and the language goes back to 1.
    ASSERT_TRUE(view().OpenLogFile(logs.evt("a.evt", evtfixture::kLayoutA, 2), kModeOpen));
    EXPECT_FALSE(frame->LanguageBox()->isEnabled());
    EXPECT_EQ(frame->LanguageBox()->currentIndex(), 0);
}

TEST_F(ViewTest, PreferencesStoreTheSettingsAndReloadTheLog)
{
    ASSERT_TRUE(view().OpenLogFile(logs.evt("a.evt", evtfixture::kLayoutB, 4), kModeOpen));
    ASSERT_TRUE(view().toPlainText().startsWith(QStringLiteral("\"Event\",\"Category\"")));
    std::function<void(CDlgPropertyPage&)> edit;
    // Replaces the modal run of the preferences dialog. The current edit is applied, the page is
    // accepted, and its result returned as exec would.
    view().execDialog = [&](QDialog& dlg) {
        auto* page = qobject_cast<CDlgPropertyPage*>(&dlg);
        EXPECT_TRUE(page);
        if (!page)
            return int(QDialog::Rejected);
        edit(*page);
        page->accept();
        return page->result();
    };

    // Only the don't-ask choice changed: it is stored, nothing converted again.
    edit = [](CDlgPropertyPage& p) { p.DontShowBox()->click(); };
    view().OnPreferences();
    EXPECT_EQ(state.settings.nAskDialog, 0);
    EXPECT_EQ(stored("AskDialog"), 0);
    // Category reads -1: it was not written, because only the don't-ask setting changed.
    EXPECT_EQ(stored("Category"), -1);
    EXPECT_EQ(modes.size(), 1u);

    // A column switched off: every setting is stored and the log reloaded in mode 6.
    edit = [](CDlgPropertyPage& p) {
        EXPECT_TRUE(p.EventGroup()->isVisibleTo(&p));
        EXPECT_FALSE(p.SqliteGroup()->isVisibleTo(&p));
        // Column 1 is Category: after the reload the header goes from "Event","Category" to
        // "Event","Date".
        p.ColumnBox(1)->setChecked(false);
    };
    view().OnPreferences();
    EXPECT_EQ(modes, (std::vector<ConvertMode>{kModeOpen, kModeReloadPrefs}));
    EXPECT_EQ(stored("Category"), kSwitchOff);
    // EventNo was also written, showing that the whole set of settings is stored, not only the
    // changed one.
    EXPECT_EQ(stored("EventNo"), kSwitchOn);
    EXPECT_EQ(state.settings.bColCategory, 0);
    EXPECT_TRUE(view().toPlainText().startsWith(QStringLiteral("\"Event\",\"Date\"")));

    // With a ".dtl" shown the settings are stored and nothing is converted again.
    ASSERT_TRUE(view().OpenLogFile(logs.dtl("a.dtl", 3), kModeOpen));
    edit = [](CDlgPropertyPage& p) {
        EXPECT_FALSE(p.EventGroup()->isVisibleTo(&p));
        p.ColumnBox(1)->setChecked(true);
    };
    view().OnPreferences();
    EXPECT_EQ(stored("Category"), kSwitchOn);
    // Three workers so far: the first open, the reload and the ".dtl" open; the preferences change
    // adds none.
    EXPECT_EQ(modes.size(), 3u);
}

TEST_F(ViewTest, CancelledReloadKeepsTheViewAndItsText)
{
    ASSERT_TRUE(view().OpenLogFile(logs.dtl("small.dtl", 3), kModeOpen));
    const QString shown = view().toPlainText();
    // Set after the small log opened, so only the big log's worker is cancelled, once it reports
    // 50% or more.
    onWorker = [](ConversionWorker& w) {
        w.SetStatusObserver([&w](int percent, int) {
            if (percent >= 50)
                w.findChild<QPushButton*>(QStringLiteral("cancel"))->click();
        });
    };
    // 3000 records give the worker time to report progress. The cancelled open returns false.
    EXPECT_FALSE(view().OpenLogFile(logs.dtl("big.dtl", 3000), kModeOpen));
    EXPECT_EQ(view().toPlainText(), shown);
    EXPECT_EQ(frame->Doc().PathName(), logs.file("small.dtl"));
    // A cancel shows no message box.
    EXPECT_TRUE(ui.boxIds.empty());
}

TEST_F(ViewTest, SaveAsWritesCsvAndWorkbooksReadBackByPython)
{
    ASSERT_TRUE(view().OpenLogFile(logs.dtl("a.dtl", 25), kModeOpen));
    // Sets the profile's FILE TYPE value under EXPORT CSV before saving.
    profile.WriteProfileInt(QStringLiteral("EXPORT CSV"), QStringLiteral("FILE TYPE"), 2);
    ASSERT_TRUE(view().SaveAsTo(dir.path() + QStringLiteral("/out.csv"), 0));
    // No known extension: the filter decides.
    ASSERT_TRUE(view().SaveAsTo(dir.path() + QStringLiteral("/text"), 1));
    bool ok = false;
    // Python decodes with utf-8-sig, which accepts a byte-order mark at the start.
    const CsvRows rows = ReadCsvWithPython({dir.path() + QStringLiteral("/out.csv")}, QStringLiteral("utf-8-sig"), ok);
    ASSERT_TRUE(ok);
    // 25 records plus the header row make 26.
    ASSERT_EQ(rows.size(), 26u);
    EXPECT_EQ(rows[0], (QStringList{"Date", "Time", "Millisecond", "Level", "Temp"}));
    // Level is record i as an integer, so the last record, i = 24, reads "24".
    EXPECT_EQ(rows[25].value(3), QStringLiteral("24"));
    // The file saved with no extension and filter 1 got a ".csv" ending.
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/text.csv")));

    // Each workbook holds one sheet named after the log ("a") with the same 26 rows as the CSV.
    for (const char* name : {"/out.xlsx", "/out.xls"}) {
        const QString path = dir.path() + QString::fromLatin1(name);
        ASSERT_TRUE(view().SaveAsTo(path, 1)) << name;
        const auto shapes = SheetShapes(path.toStdString());
        ASSERT_EQ(shapes.size(), 1u) << name;
        EXPECT_EQ(shapes[0].first, QStringLiteral("a"));
        EXPECT_EQ(shapes[0].second, 26) << name;
    }

    // A SQLite event log: the workbook is written from the rows kept by the load.
    ASSERT_TRUE(view().OpenLogFile(logs.eventDb("events.db"), kModeOpen));
    const QString events = dir.path() + QStringLiteral("/events.xlsx");
    ASSERT_TRUE(view().SaveAsTo(events, 0));
    const auto shapes = SheetShapes(events.toStdString());
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].second, 3);  // title row and the two moments of the event
}

TEST_F(ViewTest, ExportToExcelWritesBesideTheLogAndOpensIt)
{
    // The operation-log database holds one data row.
    const QString log = logs.opLogDb("ops.db");
    ASSERT_TRUE(view().OpenLogFile(log, kModeOpen));
    // The workbook goes beside the log with its base name and ".xlsx", and is opened through the
    // desktop hook.
    view().OnExportToExcel();
    const QString book = dir.path() + QStringLiteral("/ops.xlsx");
    EXPECT_EQ(opened, QStringList{book});
    const auto shapes = SheetShapes(book.toStdString());
    ASSERT_EQ(shapes.size(), 1u);
    // The header row plus the one operation.
    EXPECT_EQ(shapes[0].second, 2);
}

TEST_F(ViewTest, HelpWithoutItsPageSaysSo)
{
    // The page is missing: one box says so and nothing is opened.
    view().OnHelpTopics();
    EXPECT_EQ(ui.boxIds, std::vector<int>{text::kFileDoesNotExist});
    EXPECT_TRUE(opened.isEmpty());
    // Once the page exists, the same call opens it.
    view().helpFile = logs.bytes("Tabulon.html", "<html></html>");
    view().OnHelpTopics();
    EXPECT_EQ(opened, QStringList{view().helpFile});
}
