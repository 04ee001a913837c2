// The main window's menus and commands under the offscreen platform: every
// item, in English and in French, opens its window or acts visibly, or is
// disabled with its reason; the pauses of supervision end on every path;
// the synoptic and live table start the supervision timers; the manual; the
// alarm state where the desktop has no tray; pictures of the menus.
#include "config_editor/Frm_UpLoad.h"
#include "core/Global_Connected_Devices.h"
#include "program_state/program_devices.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "data_files/File_Dispatch.h"
#include "main_window/file_commands.h"
#include "platform/clock.h"
#include "views/Frm_Graph.h"
#include "views/Frm_Graph_curve.h"
#include "views/Frm_Num_Data.h"
#include "views/Frm_Outils.h"
#include "program_state/global_data.h"
#include "live/Monitoring.h"
#include "main_window/Frm_Principal.h"
#include "main_window/menu_tree.h"
#include "recorder_tools/Frm_Upload_Talvo.h"
#include "supervision_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPainter>
#include <QStatusBar>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <qcustomplot.h>

using namespace tessaly;
using platform::prompt_answer;

namespace {

class url_catcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

void presentSlot(device_table& links, int k, ModelType type, const QString& name)
{
    DeviceRecord& d = links(k);
    d.IdSlave = static_cast<std::uint8_t>(k);
    d.Model = ModelCode(type);
    d.IfType = kIfSerial;
    d.ComPort = 1;
    d.HeaderLine1 = name;
    d.Connected = true;
}

// A recorder found since the start (the communication window's search).
void presentSlot(int k, ModelType type, const QString& name)
{
    presentSlot(ConnectedDevices(), k, type, name);
}

// What the start-up search finds: the recorders named, nothing else.
device_table foundAtStart(std::initializer_list<std::tuple<int, ModelType, const char*>> found)
{
    device_table links;
    for (const auto& [k, type, name] : found)
        presentSlot(links, k, type, QString::fromUtf8(name));
    return links;
}

// The start-up search as the program's own runs on the recorder thread: what
// it finds is also what the recorder requests go by.
template <typename Found>
std::function<device_table()> search(Found found)
{
    return [found] {
        device_table links = found();
        session_links() = links;
        return links;
    };
}

// A download that fails at once: the flow reports it.
download_operations failingRecorder()
{
    download_operations o;
    o.readConfig = [](LoggerRecord&, pelion_tables&) { return 3; };
    o.readMeasures = [](LoggerRecord&, data_set&, double, double) { return 3; };
    o.readEvents = [](LoggerRecord&, data_set&, double, double) { return 3; };
    o.readUsageLog = [](LoggerRecord&, data_set&) { return 3; };
    return o;
}

QSet<QWidget*> shownWindows()
{
    QSet<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu*>(w))
            shown.insert(w);
    return shown;
}

class MainWindowMenus : public tessaly::testing::SupervisionTest {
protected:
    void SetUp() override
    {
        SupervisionTest::SetUp();
        clock.set_real_grace_ms(30000);
        ClearAllDevices();
        for (int k = 1; k <= kMaxLoggers; ++k)
            gd().LoggerList(k) = LoggerRecord {};
        gd().CurrentLogger = LoggerRecord {};
        Init_Monitoring();
        // The wizard reads the scheduled job: never from the user's crontab.
        qputenv("TESSALY_CRONTAB", dir.filePath("no-crontab-here").toUtf8());
    }
    void TearDown() override
    {
        qunsetenv("TESSALY_CRONTAB");
        ClearAllDevices();
        ResetTextLanguage();
        SupervisionTest::TearDown();
    }
    qsizetype logSize() const { return todaysLog().size(); }
    static QString shotDir()
    {
        const QString d = QStringLiteral(TESSALY_BINARY_DIR "/screenshots");
        QDir().mkpath(d);
        return d;
    }
    // The pictures of every menu side by side, submenus of interest included.
    void menuPicture(Frm_Principal& w, const QString& file)
    {
        QList<QPixmap> parts;
        for (const char* name : {"Mnu_Fichier", "Mnu_OpenData", "Mnu_Sauvegarder", "Mnu_Config", "Mnu_Programmation",
                 "Mnu_Download", "Mnu_Logger02", "ssMenu_Data02", "Mnu_Visu", "Mnu_Mesures", "Mnu_Aide",
                 "mnu_UpdateFirmware", "mPopupSys"}) {
            QMenu* m = w.findChild<QMenu*>(QLatin1String(name));
            if (!m)
                continue;
            m->popup(QPoint(0, 0));
            QTest::qWait(20);
            parts << m->grab();
            m->hide();
        }
        const QPixmap bar = w.menuBar()->grab();
        int width = 0, height = 0;
        for (const QPixmap& p : parts) {
            width += p.width() + 8;
            height = std::max(height, p.height());
        }
        QImage sheet(std::max(width, bar.width()), bar.height() + 8 + height, QImage::Format_RGB32);
        sheet.fill(Qt::lightGray);
        QPainter painter(&sheet);
        painter.drawPixmap(0, 0, bar);
        int x = 0;
        for (const QPixmap& p : parts) {
            painter.drawPixmap(x, bar.height() + 8, p);
            x += p.width() + 8;
        }
        painter.end();
        EXPECT_TRUE(sheet.save(shotDir() + "/" + file));
    }
};

} // namespace

// One language a test case: each walks a fresh program.
class MainWindowMenuWalk : public MainWindowMenus, public ::testing::WithParamInterface<text_language> {};

INSTANTIATE_TEST_SUITE_P(Languages, MainWindowMenuWalk,
                         ::testing::Values(text_language::English, text_language::French),
                         [](const auto& info) { return info.param == text_language::French ? "French" : "English"; });

TEST_P(MainWindowMenuWalk, EveryItemActsOrSaysWhyNot)
{
    {
        const text_language language = GetParam();
        SetTextLanguage(language);
        SCOPED_TRACE(language == text_language::French ? "French" : "English");
        ClearAllDevices();
        Frm_Principal w;
        w.set_device_probe(search(
            [] { return foundAtStart({{2, ModelType::Pelion, "Cold room"}, {5, ModelType::Sorvex, "Freezer & co"}}); }));
        ASSERT_TRUE(w.Load(QString()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
        // Every item is triggered with nothing scripted: each question and
        // file dialog takes its default (a cancel or No).
        answers.set_unscripted([](const platform::scripted_prompt::asked_entry&) {});
        // Expert mode: every item is shown.
        ApplyLogSwitch(QStringLiteral("-log"));
        w.ApplyFeatures();
        ASSERT_TRUE(w.download_items(2).usageLog->isVisible());
        w.set_download_operations(failingRecorder());
        w.set_date_chooser([] { return std::optional<std::pair<double, double>>(); });
        // The printer choice is a modal dialog: here it is asked and cancelled.
        int printerAsked = 0;
        w.set_printer_chooser([&](QWidget*) {
            ++printerAsked;
            return std::optional<platform::print_target>();
        });
        menuPicture(w, QStringLiteral("menus-%1.png").arg(language == text_language::French ? "fr" : "en"));

        // Keys: every shown menu and item has one, none twice in a menu.
        QList<QAction*> actions = w.menus().all_actions();
        QHash<QObject*, QStringList> captionsOf;
        for (QAction* a : actions) {
            if (!a->isVisible())
                continue;
            EXPECT_TRUE(MnemonicKey(a->text()).has_value())
                << a->objectName().toStdString() << " " << a->text().toStdString();
            for (QObject* owner : a->associatedObjects())
                captionsOf[owner] << a->text();
        }
        for (auto it = captionsOf.cbegin(); it != captionsOf.cend(); ++it)
            EXPECT_TRUE(MnemonicClashes(*it).isEmpty()) << it->join(" | ").toStdString();

        // The way out last.
        std::stable_partition(actions.begin(), actions.end(),
            [](QAction* a) { return a->objectName() != "Mnu_Quitter" && a->objectName() != "mPopExit"; });
        int acted = 0;
        for (QAction* a : actions) {
            if (a->menu() || !a->isVisible())
                continue;
            const std::string name = a->objectName().toStdString();
            if (!a->isEnabled()) {
                EXPECT_FALSE(a->statusTip().isEmpty()) << name << " is disabled without a reason";
                continue;
            }
            const QSet<QWidget*> before = shownWindows();
            const qsizetype logBefore = logSize();
            const int printerBefore = printerAsked;
            answers.clear();
            a->trigger();
            // A window, a message or a log line, whenever it comes; then the
            // end of what the command started.
            const bool acts = QTest::qWaitFor(
                [&] {
                    return !(shownWindows() - before).isEmpty() || !answers.asked().empty() || logSize() > logBefore
                        || printerAsked > printerBefore;
                },
                30000);
            EXPECT_TRUE(acts) << name << " did nothing";
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000)) << name;
            const QSet<QWidget*> opened = shownWindows() - before;
            acted += acts;
            for (QWidget* o : opened)
                if (o != &w && !o->inherits("tessaly::Frm_Closing_App"))
                    o->close();
            QApplication::processEvents();
        }
        EXPECT_GE(acted, 15);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
    }
}

TEST_F(MainWindowMenus, PausesEndWhenTheWindowClosesOrTheCommandIsCancelled)
{
    SetTextLanguage(text_language::English);
    Frm_Principal w;
    w.set_device_probe(search([] { return foundAtStart({{2, ModelType::Pelion, "Cold room"}}); }));
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    ASSERT_EQ(MonitoringPauseCount(), 0);
    auto resumed = [] { return MonitoringPauseCount() == 0 && MonitoringStatusNow().PauseRequest != MONSTATE_PAUSED; };

    // Comm closed with its close box, nothing chosen.
    w.Mnu_Comm->trigger();
    EXPECT_EQ(MonitoringPauseCount(), 1);
    QWidget* comm = QApplication::activeWindow();
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->inherits("tessaly::Frm_Choix_Comm") && t->isVisible())
            comm = t;
    ASSERT_NE(comm, nullptr);
    w.Mnu_Comm->trigger(); // again while shown: still one pause
    EXPECT_EQ(MonitoringPauseCount(), 1);
    comm->close(); // the window goes, and its pause with it
    EXPECT_TRUE(QTest::qWaitFor(resumed, 30000));

    // A configuration whose model choice is cancelled; then one that opens.
    // The choice answers later, as its dialog does.
    int chosen = 0;
    std::function<void(std::optional<Frm_Principal::model_choice>)> answer;
    w.set_model_chooser([&](auto done) {
        ++chosen;
        answer = std::move(done);
    });
    QWidget* editor = nullptr;
    w.commands().set_handler(command_id::config_editor, [&](int index) -> QObject* {
        EXPECT_EQ(index, 21);
        editor = new QWidget(&w, Qt::Window);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->show();
        return editor;
    });
    QAction* newConfig = w.menus().cfg_item(1);
    EXPECT_FALSE(newConfig->isVisible()); // slot 1 is absent: the placeholder creates it
    QAction* placeholder = w.menus().cfg_placeholder();
    EXPECT_FALSE(placeholder->isVisible());
    const LoggerRecord shown = gd().CurrentLogger;
    w.menus().cfg_item(2)->trigger(); // a present slot: a copy of its record, the editor
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(w.editor_record().Entete1, "Cold room");
    EXPECT_EQ(w.editor_slot(), 2);
    EXPECT_EQ(gd().CurrentLogger, shown); // the record shown stays as it was
    EXPECT_EQ(MonitoringPauseCount(), 1);
    editor->close();
    EXPECT_TRUE(resumed());

    ClearAllDevices();
    w.ApplyFeatures();
    ASSERT_TRUE(placeholder->isVisible());
    ASSERT_TRUE(placeholder->isEnabled());
    editor = nullptr;
    placeholder->trigger();
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(MonitoringPauseCount(), 1); // held while the choice is open
    answer(std::nullopt); // cancelled
    EXPECT_EQ(editor, nullptr);
    EXPECT_TRUE(resumed());
    placeholder->trigger();
    answer(Frm_Principal::model_choice {ModelType::TalvoTH, 2}); // the small model's own dialog
    QWidget* talvo = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->inherits("tessaly::Frm_Upload_Talvo") && t->isVisible())
            talvo = t;
    ASSERT_NE(talvo, nullptr);
    EXPECT_EQ(w.editor_record().Type, ModelType::TalvoTH);
    EXPECT_EQ(gd().CurrentLogger, shown);
    EXPECT_GE(MonitoringPauseCount(), 1);
    talvo->close();
    EXPECT_TRUE(QTest::qWaitFor(resumed, 30000));
    placeholder->trigger();
    answer(Frm_Principal::model_choice {ModelType::QV8, 8});
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(w.editor_record().Type, ModelType::QV8);
    EXPECT_EQ(w.editor_record().NbVoies, 8);
    EXPECT_EQ(gd().CurrentLogger, shown);
    EXPECT_EQ(MonitoringPauseCount(), 1);
    delete editor; // the window destroyed: the pause ends too
    EXPECT_TRUE(resumed());

    // The firmware window: paused while shown, resumed when it closes.
    presentSlot(2, ModelType::Pelion, "Cold room");
    w.ApplyFeatures();
    QAction* firmware = w.menus().firmware_item(2);
    ASSERT_TRUE(firmware->isVisible());
    ASSERT_TRUE(firmware->isEnabled());
    // A stand-in for the firmware window: the pause lasts while it is shown.
    QWidget* update = nullptr;
    w.commands().set_handler(command_id::firmware, [&](int index) -> QObject* {
        EXPECT_EQ(index, 2);
        update = new QWidget(&w, Qt::Window);
        update->show();
        return update;
    });
    firmware->trigger();
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(w.CurrentLoggerIndex(), 2);
    EXPECT_EQ(MonitoringPauseCount(), 1);
    update->hide();
    EXPECT_TRUE(resumed());
    delete update;
}

TEST_F(MainWindowMenus, ClosingAnEditorOpenedFromTheMenuRestartsFromTheConfigurationPass)
{
    SetTextLanguage(text_language::English);
    Frm_Principal w;
    w.set_device_probe(search([] {
        device_table links = foundAtStart({{2, ModelType::Pelion, "Cold room"}});
        // Nothing listens there: reads of the recorder fail at once.
        links(2).IfType = kIfModbusTcp;
        links(2).IpAddress = QStringLiteral("127.0.0.1");
        return links;
    }));
    ASSERT_TRUE(w.Load(QString()));
    w.recorder().settings().modbusTcpPort = 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    ASSERT_EQ(MonitoringPauseCount(), 0);

    // The editor holds the command's pause, and only it; its close restarts
    // supervision at once from the configuration pass, and nothing resumes
    // it later.
    auto closeRestarts = [&](QPointer<QWidget> editor) {
        ASSERT_TRUE(editor);
        EXPECT_EQ(MonitoringPauseCount(), 1);
        const qsizetype logBefore = logSize();
        editor->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 30000));
        QTest::qWait(50);
        EXPECT_EQ(MonitoringPauseCount(), 0);
        EXPECT_NE(MonitoringStatusNow().PauseRequest, MONSTATE_PAUSED);
        const QByteArray after = todaysLog().mid(logBefore);
        EXPECT_TRUE(after.contains("Start_Monitoring")) << after.toStdString();
        EXPECT_FALSE(after.contains("dans 25 secondes")) << after.toStdString();
    };

    // A present recorder's own record: the editor reads it (the read fails).
    answers.push_answer(prompt_answer::Ok);
    w.menus().cfg_item(2)->trigger();
    QPointer<Frm_UpLoad> editor = w.findChild<Frm_UpLoad*>();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->model().busy(); }, 30000));
    closeRestarts(editor.data());

    // A new configuration chosen, for both editors.
    std::function<void(std::optional<Frm_Principal::model_choice>)> answer;
    w.set_model_chooser([&](auto done) { answer = std::move(done); });
    ClearAllDevices();
    w.ApplyFeatures();
    QAction* placeholder = w.menus().cfg_placeholder();
    ASSERT_TRUE(placeholder->isVisible());
    placeholder->trigger();
    answer(Frm_Principal::model_choice {ModelType::QV8, 5});
    editor = w.findChild<Frm_UpLoad*>();
    closeRestarts(editor.data());
    placeholder->trigger();
    answer(Frm_Principal::model_choice {ModelType::TalvoT, 1});
    closeRestarts(w.findChild<Frm_Upload_Talvo*>());
}

// A recorder found in the slot while the model of its new configuration is
// chosen: the editor holds the new configuration, which names no recorder
// it could check before a write, so it reads and writes none.
TEST_F(MainWindowMenus, ANewConfigurationReachesNoRecorderFoundWhileItsModelWasChosen)
{
    SetTextLanguage(text_language::English);
    Frm_Principal w;
    w.set_device_probe([] { return device_table {}; });
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    std::function<void(std::optional<Frm_Principal::model_choice>)> answer;
    w.set_model_chooser([&](auto done) { answer = std::move(done); });
    QAction* placeholder = w.menus().cfg_placeholder();
    ASSERT_TRUE(placeholder->isVisible());
    placeholder->trigger();
    ASSERT_TRUE(answer);

    presentSlot(1, ModelType::Pelion, "Cold room");
    CopyConnectionsToLoggers();
    ASSERT_EQ(gd().LoggerList(1).Etat, kEtatPresent);
    answer(Frm_Principal::model_choice {ModelType::Pelion, 4});
    QPointer<Frm_UpLoad> editor = w.findChild<Frm_UpLoad*>();
    ASSERT_TRUE(editor);
    // A read would keep it busy until the recorder's answer.
    EXPECT_FALSE(editor->model().busy()) << "the editor reads a recorder";
    EXPECT_FALSE(editor->model().present());
    EXPECT_FALSE(editor->model().commands().configure);
    EXPECT_EQ(editor->model().record().NbVoies, 4);
    editor->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 30000));
    w.supervision().stop();
}

TEST_F(MainWindowMenus, SynopticAndLiveTableStartTheTimersAfterAFileStart)
{
    SetTextLanguage(text_language::English);
    Frm_Principal w;
    w.set_device_probe([] { return device_table {}; });
    ASSERT_TRUE(w.Load(dir.filePath("no such file.pnd")));
    // A recorder found since (the communication window's search).
    presentSlot(3, ModelType::Pelion, "Cold room");
    CopyConnectionsToLoggers();
    w.ApplyFeatures();
    EXPECT_FALSE(w.supervision().started());
    EXPECT_FALSE(w.Tmr_Launch_Monitor.isActive());
    EXPECT_FALSE(w.Tmr_Refresh_Notify_Icon.isActive());

    // The live table of a present slot: supervision resumed, timers running.
    QWidget* table = nullptr;
    w.commands().set_handler(command_id::live_table, [&](int index) -> QObject* {
        EXPECT_EQ(index, 3);
        table = new QWidget(&w, Qt::Window);
        table->show();
        return table;
    });
    QAction* live = w.menus().live_item(3);
    ASSERT_TRUE(live->isVisible());
    live->trigger();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(w.CurrentLoggerIndex(), 3);
    EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_IDLE);
    EXPECT_TRUE(w.Tmr_Refresh_Notify_Icon.isActive());
    EXPECT_TRUE(w.supervision().started());

    // The synoptic with nothing connected: the message and nothing else.
    w.supervision().stop();
    w.Tmr_Refresh_Notify_Icon.stop();
    int synoptics = 0;
    w.commands().set_handler(command_id::synoptic, [&](int) -> QObject* {
        ++synoptics;
        return nullptr;
    });
    ClearAllDevices();
    answers.clear();
    w.commands().run(command_id::synoptic);
    EXPECT_EQ(synoptics, 0);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, ResText(113) + "\n" + ResText(114));
    EXPECT_FALSE(w.supervision().started());
    // In edit mode it opens, and starts the timers again.
    gd().SynoEditMode = true;
    w.commands().run(command_id::synoptic);
    EXPECT_EQ(synoptics, 1);
    EXPECT_TRUE(w.supervision().started());
    EXPECT_TRUE(w.Tmr_Refresh_Notify_Icon.isActive());
}

TEST_F(MainWindowMenus, ManualOpensThroughTheDesktopOrSaysItIsMissing)
{
    SetTextLanguage(text_language::French);
    Frm_Principal w;
    w.set_device_probe([] { return device_table {}; });
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    QAction* doc = w.menus().item("Mnu_Doc");
    EXPECT_EQ(doc->shortcut(), QKeySequence(Qt::Key_F1));
    answers.clear();
    doc->trigger();
    const QString manual = dir.filePath("MANUEL TESSALY.pdf");
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, ResText(1593) + manual);
    EXPECT_TRUE(todaysLog().contains("Affichage du fichier d'aide"));

    QFile f(manual);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
    f.close();
    url_catcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    answers.clear();
    doc->trigger();
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_TRUE(answers.asked().empty());
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(manual)); // the path as one file, blanks and all
}

TEST_F(MainWindowMenus, WithoutATrayTheAlarmShowsInTheTitleAndStatusLine)
{
    SetTextLanguage(text_language::English);
    ASSERT_FALSE(tray_icon::desktop_has_tray()); // the offscreen platform has none
    Frm_Principal w;
    w.set_device_probe(search([] { return foundAtStart({{1, ModelType::Pelion, "Cold room"}}); }));
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    const int iconsBefore = TrayIconsMade();
    EXPECT_LE(iconsBefore, 3);
    LoggerRecord& r = gd().LoggerList(1);
    r.NbVoies = 2;
    r.Voies(2).Valide = r.Voies(2).AlarmeValide = true;
    r.Voies(2).EtatCourant = 1;
    bool commOk = true;
    w.set_comm_ok_source([&] { return commOk; });
    for (int i = 0; i < 4; ++i)
        w.Tmr_Refresh_Notify_Icon_Timer();
    EXPECT_EQ(w.windowTitle(), "Tessaly - " + ResText(1560));
    EXPECT_TRUE(w.statusBar()->findChildren<QLabel*>().size() >= 2);
    bool shown = false;
    for (QLabel* l : w.statusBar()->findChildren<QLabel*>())
        shown |= l->text() == ResText(1560);
    EXPECT_TRUE(shown);
    r.Voies(2).EtatCourant = 0;
    commOk = false;
    w.Tmr_Refresh_Notify_Icon_Timer();
    EXPECT_EQ(w.windowTitle(), "Tessaly - " + ResText(1558));
    commOk = true;
    w.Tmr_Refresh_Notify_Icon_Timer();
    EXPECT_EQ(w.windowTitle(), "Tessaly");
    // The icons are made once, whatever the number of refreshes.
    EXPECT_EQ(TrayIconsMade(), iconsBefore);
    // Minimise goes to the task bar: nothing hides into a tray that is not there.
    w.mPopMinimize_Click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
    w.RestoreForm();
    EXPECT_FALSE(w.isMinimized());
}

TEST_F(MainWindowMenus, AltAndTheLetterOpenTheMenuNotTheCommentBox)
{
    for (text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        Frm_Principal w;
        w.set_device_probe([] { return device_table {}; });
        ASSERT_TRUE(w.Load(QString()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
        w.activateWindow();
        w.Txt_Commentaire->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.Txt_Commentaire->hasFocus(); }, 30000));
        QTest::keyClick(w.Txt_Commentaire, Qt::Key_F, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.Mnu_Fichier->isVisible(); }, 30000));
        EXPECT_TRUE(w.Txt_Commentaire->text().isEmpty());
        w.Mnu_Fichier->hide();
    }
}

namespace {

// A data file of the model with a day of records, named and commented.
QString savedDataFile(const QString& folder, ModelType type, const QString& name)
{
    LoggerRecord r;
    InitLoggerDefaults(r, type);
    r.Entete1 = name;
    r.Commentaire = name + QStringLiteral(" comment");
    r.NbMesures = 24;
    data_set set;
    const double start = platform::toOleDate(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    for (int c = 1; c <= r.NbVoies; ++c) {
        r.Voies(c).Valide = true;
        r.Voies(c).Nom = QStringLiteral("Probe %1").arg(c);
        r.Voies(c).NbMesuresVoie = r.NbMesures;
        for (int k = 1; k <= 24; ++k) {
            set.MeasureData(k).DateVoie(c) = start + (k - 1) / 24.0;
            set.MeasureData(k).Valeurs(c).Valeur = static_cast<float>(c + k / 10.0);
        }
    }
    QString path = QDir(folder).filePath(name + SaveFormatFor(type).extension);
    EXPECT_TRUE(SaveFileByExtension(path, r, set, {}, -1.0, -1.0));
    return path;
}

// Curves shown with at least one point.
int drawnCurves(Frm_Principal& w)
{
    int n = 0;
    QCustomPlot* plot = w.graph_area()->plot();
    for (int i = 0; i < plot->plottableCount(); ++i) {
        auto* c = qobject_cast<column_curve*>(plot->plottable(i));
        bool found = false;
        if (c && c->visible())
            c->getKeyRange(found);
        n += found ? 1 : 0;
    }
    return n;
}

} // namespace

// A file given at start, then another file of another model, then File >
// Clear, then an opening again: the configuration item names and edits the
// record shown; the clear leaves nothing of the record on screen.
TEST_F(MainWindowMenus, SettingsItemAndClearFollowTheRecordShown)
{
    SetTextLanguage(text_language::English);
    const QString smallFile = savedDataFile(dir.path(), ModelType::TalvoT, QStringLiteral("Fridge A"));
    const QString bigFile = savedDataFile(dir.path(), ModelType::QV8, QStringLiteral("Cold room B"));
    gd().CurrentLogger = LoggerRecord {};

    Frm_Principal w;
    w.set_device_probe([] { return device_table {}; });
    ASSERT_TRUE(w.Load("\"" + smallFile + "\""));
    // Which editor ran, on which model.
    QList<std::pair<command_id, ModelType>> edited;
    for (command_id editor : {command_id::config_editor, command_id::small_model_editor})
        w.commands().set_handler(editor, [&, editor](int) -> QObject* {
            edited.append({editor, w.editor_record().Type});
            (void)w.commands().take_pause(); // the command's pause ends at once
            return nullptr;
        });
    int chosen = 0;
    w.set_model_chooser([&](auto) { ++chosen; });
    QAction* settings = w.menus().cfg_placeholder();
    ASSERT_TRUE(settings->isVisible());
    const QString smallName = LoggerDisplayName(gd().CurrentLogger, false);
    ASSERT_FALSE(smallName.isEmpty());
    EXPECT_EQ(PlainText(settings->text()), smallName);
    settings->trigger();

    w.OpenFileRoutine(bigFile);
    const QString bigName = LoggerDisplayName(gd().CurrentLogger, false);
    EXPECT_EQ(bigName, "Cold room B");
    EXPECT_EQ(w.Lbl_Caption->text(), bigName);
    EXPECT_EQ(PlainText(settings->text()), bigName);
    settings->trigger();
    using edit = std::pair<command_id, ModelType>;
    EXPECT_EQ(edited, (QList<edit> {{command_id::small_model_editor, ModelType::TalvoT},
                                    {command_id::config_editor, ModelType::QV8}}));

    // Clear: name, count, comment, tools window and table gone; the item
    // creates a configuration.
    w.Mnu_Num_Data_Click();
    ASSERT_NE(w.numeric_table_window(), nullptr);
    ASSERT_NE(w.tools().window(), nullptr);
    ASSERT_FALSE(w.Txt_Commentaire->text().isEmpty());
    ASSERT_GT(drawnCurves(w), 0);
    w.Mnu_Clear();
    EXPECT_EQ(drawnCurves(w), 0);
    EXPECT_TRUE(w.Lbl_Caption->text().isEmpty());
    EXPECT_TRUE(w.StatusPanel1->text().isEmpty());
    EXPECT_TRUE(w.Txt_Commentaire->text().isEmpty());
    EXPECT_EQ(w.tools().window(), nullptr);
    EXPECT_EQ(w.numeric_table_window(), nullptr);
    EXPECT_EQ(settings->text(), ResText(1555));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.grab().save(shotDir() + "/Frm_Principal_cleared_en.png"));
    w.ApplyFeatures(); // a later refresh shows nothing of it again
    EXPECT_TRUE(w.Lbl_Caption->text().isEmpty());
    EXPECT_EQ(settings->text(), ResText(1555));
    settings->trigger();
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(edited.size(), 2);

    // An opening shows a record again, and the item follows it.
    w.OpenFileRoutine(smallFile);
    EXPECT_EQ(w.Lbl_Caption->text(), LoggerDisplayName(gd().CurrentLogger, true));
    EXPECT_EQ(PlainText(settings->text()), smallName);
    EXPECT_NE(w.tools().window(), nullptr);
    EXPECT_EQ(drawnCurves(w), 1);
    settings->trigger();
    EXPECT_EQ(edited.last(), edit(command_id::small_model_editor, ModelType::TalvoT));
}

namespace {

QStringList legendCaptions(Frm_Principal& w)
{
    QStringList out;
    for (const legend_label& l : w.graph_area()->legend())
        out << l.caption;
    return out;
}

} // namespace

// Clear leaves no channel name in the legend; a file that fails to open
// afterwards brings nothing of the cleared record back (its name, its count
// of 1, its comment), and the screen is left as the Clear left it.
TEST_F(MainWindowMenus, ClearDropsTheLegendAndAFailedOpenBringsNothingBack)
{
    const QString file = savedDataFile(dir.path(), ModelType::QV8, QStringLiteral("Cold room B"));
    const QString damaged = dir.filePath("damaged.qvd");
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a data file\r\n");
    }
    for (text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        Frm_Principal w;
        w.set_device_probe([] { return device_table {}; });
        ASSERT_TRUE(w.Load(QString()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
        answers.push_choice(file);
        w.Mnu_Ouvrir();
        ASSERT_TRUE(legendCaptions(w).contains("Probe 1"));
        ASSERT_EQ(w.Txt_Commentaire->text(), "Cold room B comment");

        w.Mnu_Clear();
        EXPECT_EQ(legendCaptions(w), QStringList());
        EXPECT_EQ(drawnCurves(w), 0);

        answers.clear();
        answers.push_choice(damaged);
        w.Mnu_Ouvrir();
        QStringList messages;
        for (const auto& a : answers.asked())
            if (a.kind == "message")
                messages << a.text;
        // The reader's own message (the file and why), and no other.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(ResText(2514) + "\n")) << messages[0].toStdString();
        EXPECT_TRUE(w.Lbl_Caption->text().isEmpty()) << w.Lbl_Caption->text().toStdString();
        EXPECT_TRUE(w.StatusPanel1->text().isEmpty()) << w.StatusPanel1->text().toStdString();
        EXPECT_TRUE(w.Txt_Commentaire->text().isEmpty());
        EXPECT_EQ(legendCaptions(w), QStringList());
        EXPECT_EQ(w.menus().cfg_placeholder()->text(), ResText(1555));
        const char* suffix = language == text_language::French ? "fr" : "en";
        for (const QSize size : {QSize(1024, 768), QSize(1600, 1000)}) {
            w.resize(size - QSize(40, 80));
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            EXPECT_TRUE(w.grab().save(
                shotDir() + QStringLiteral("/Frm_Principal_failed_open_after_clear_%1_%2.png").arg(size.width()).arg(suffix)));
        }

        // A good file opens again.
        answers.clear();
        answers.push_choice(file);
        w.Mnu_Ouvrir();
        EXPECT_EQ(w.Txt_Commentaire->text(), "Cold room B comment");
        EXPECT_TRUE(legendCaptions(w).contains("Probe 1"));
    }
}

// An event list exported as CSV: every event is read, the time axis ends at
// the last one and the table lists them all.
TEST_F(MainWindowMenus, EventCsvShowsTheLastEvent)
{
    SetTextLanguage(text_language::English);
    const QString csv = dir.filePath("events.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Date,Time,Source,Description,x,Severity,Information,By\r\n"
                "2024-03-01,10:00:00,Probe 1,First,,Minor,occured,\r\n"
                "2024-03-01,11:00:00,Probe 1,Second,,Minor,occured,\r\n"
                "2024-03-01,12:00:00,Probe 1,Third,,Minor,normal,\r\n"
                "2024-03-01,13:00:00,Probe 1,Fourth,,Minor,occured,\r\n");
    }
    Frm_Principal w;
    w.set_device_probe([] { return device_table {}; });
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    w.OpenFileRoutine(csv);
    ASSERT_EQ(gd().CurrentLogger.NbAlarmes, 4);
    const double last = platform::toOleDate(QDateTime(QDate(2024, 3, 1), QTime(13, 0)));
    EXPECT_DOUBLE_EQ(w.graph_area()->axisMax(graph_axis::time), last);
    Frm_Num_Data* table = w.numeric_table_window();
    ASSERT_NE(table, nullptr);
    QStringList listed;
    for (std::size_t i = 0; i < table->table().lines.size(); ++i)
        for (const char* name : {"First", "Second", "Third", "Fourth"})
            if (table->table().lines.at(i).contains(QLatin1String(name)))
                listed << name;
    EXPECT_EQ(listed, (QStringList{"First", "Second", "Third", "Fourth"}));
}

#include "main_window_menus_test.moc"
