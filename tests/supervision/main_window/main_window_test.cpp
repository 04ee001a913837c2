#include "comm_window/Dlg_Add_Edit_Device.h"
#include "comm_window/Frm_Choix_Comm.h"
#include "config_editor/Frm_UpLoad.h"
#include "core/Global_Log.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "core/Hand_Over.h"
#include "data_files/File_Dispatch.h"
#include "file_size_limit.h"
#include "held_reply.h"
#include "live/Monitoring.h"
#include "machine_zone.h"
#include "main_window/Copy_Data.h"
#include "main_window/Frm_Choix_Date.h"
#include "main_window/Frm_Download.h"
#include "recorder_access/IDevices_search.h"
#include "main_window/Frm_Patientez.h"
#include "main_window/Frm_Principal.h"
#include "main_window/Frm_Velka.h"
#include "main_window/Start_Up.h"
#include "pelion_map.h"
#include "platform/clock.h"
#include "platform/dialog_prompt.h"
#include "platform/single_instance.h"
#include "probe_fixture.h"
#include "program_state/Global_Conf_Ini.h"
#include "program_state/global_data.h"
#include "recorder_access/REQ_PELION.h"
#include "sim_link.h"
#include "supervision_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <mutex>
#include <thread>
#include <gtest/gtest.h>

using namespace tessaly;

namespace {

std::optional<qint32> sendFromThread(quint32 kind, const QByteArray& data)
{
    const QString name = platform::handOverAddress(QStringLiteral("Tessaly")).path;
    std::optional<qint32> reply;
    std::atomic<bool> done{false};
    // A standard thread: its join orders the reply (and the sender's reads of
    // data) for a thread checker, QThread's own wait does not.
    std::thread t([&] {
        reply = platform::sendHandOver(name, kind, data);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000));
    t.join();
    return reply;
}

class MainWindow : public tessaly::testing::SupervisionTest {
protected:
    QString log() const { return QString::fromLatin1(todaysLog()); }
    // Loads the window and waits for the start-up search to end.
    static void load(Frm_Principal& w, const QString& line = QString())
    {
        ASSERT_TRUE(w.Load(line));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    }
    // Events queued on the window so far have run once this returns true.
    static bool sentinel(Frm_Principal& w)
    {
        bool reached = false;
        QTimer::singleShot(0, &w, [&reached] { reached = true; });
        return QTest::qWaitFor([&] { return reached; }, 30000);
    }
};

} // namespace

TEST_F(MainWindow, TitledWithTheProgramTitleAndScreenshot)
{
    Frm_Principal w;
    load(w);
    EXPECT_EQ(w.windowTitle(), "Tessaly");
    // Once the start-up search has run: no recorder was found.
    EXPECT_EQ(w.StatusPanel1->text(), ResText(101));
    // A menu's status tip passes over it and leaves it.
    QStatusTipEvent tip(QString{});
    QApplication::sendEvent(&w, &tip);
    EXPECT_EQ(w.StatusPanel1->text(), ResText(101));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(50);  // let the layout settle before the picture
    const QImage shot = w.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    QDir().mkpath(TESSALY_BINARY_DIR "/screenshots");
    EXPECT_TRUE(shot.save(TESSALY_BINARY_DIR "/screenshots/Frm_Principal.png"));
}

TEST_F(MainWindow, LoadRunsTheStartUpOrder)
{
    Frm_Principal w;
    load(w);
    const QString text = log();
    const QStringList expected = {"Start Tessaly v ", " - Build ", "Arguments : \r\n", "Path_File2Open = \r\n",
                                  "Start_Monitoring"};
    qsizetype at = 0;
    for (const QString& e : expected) {
        const qsizetype found = text.indexOf(e, at);
        EXPECT_GE(found, at) << e.toStdString() << "\n" << text.toStdString();
        at = found < 0 ? at : found;
    }
    EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);
    EXPECT_EQ(gd().CurrentLogger.Type, ModelType::Pelion);
    EXPECT_EQ(gd().CurrentLogger.NbVoies, 16);
    // No Conf.ini: every connection slot is free and keeps its content.
    EXPECT_EQ(gd().LoggerList(1).Type, ModelType::FreeSlot);
    EXPECT_FALSE(ExpertMode());
    EXPECT_FALSE(w.Mnu_Sniffer_Reseau->isVisible());
    EXPECT_FALSE(gd().SavedDecimalSeparator.isEmpty());
    ASSERT_NE(w.hand_over(), nullptr);
    EXPECT_TRUE(w.hand_over()->isListening());
}

// A start opens what is left of its line once the switches are taken out:
// switches alone search the recorders and start supervision as an empty line
// does, a switch with a file opens the file.
TEST_F(MainWindow, SwitchesAloneSuperviseAndASwitchWithAFileOpensIt)
{
    const QString file = dir.filePath("cold room.pnd");
    ASSERT_TRUE(QFile::copy(TESSALY_SOURCE_DIR "/tests/data/data_files/english.pnd", file));
    const struct {
        QString line;
        bool expert;
        bool edit;
        QString opened;
    } starts[] = {
        {"-log", true, false, {}},
        {"-editsyno", false, true, {}},
        {" -EDITSYNO -log", true, true, {}},
        {"-log '" + file + "'", true, false, "'" + file + "'"},
        {file + " -editsyno", false, true, file},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(s.line.toStdString());
        const qsizetype from = log().size();
        std::atomic<int> probes {0};
        Frm_Principal w;
        w.set_device_probe([&probes] {
            ++probes;
            return tessaly::testing::OneRecorderInSlotOne();
        });
        load(w, s.line);
        const QString text = log().mid(from);
        EXPECT_EQ(ExpertMode(), s.expert);
        EXPECT_EQ(w.Mnu_Sniffer_Reseau->isVisible(), s.expert);
        EXPECT_EQ(gd().SynoEditMode, s.edit);
        EXPECT_TRUE(text.contains("Arguments : " + s.line + "\r\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("Path_File2Open = " + s.opened + "\r\n")) << text.toStdString();
        if (s.opened.isEmpty()) {
            EXPECT_EQ(probes.load(), 1);
            EXPECT_FALSE(text.contains("Pause_Monitoring")) << text.toStdString();
            EXPECT_TRUE(text.contains("Start_Monitoring")) << text.toStdString();
            EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);
            EXPECT_EQ(MonitoringPauseCount(), 0);
            EXPECT_TRUE(w.Tmr_Launch_Monitor.isActive());
            EXPECT_EQ(gd().LoggerList(1).Etat, kEtatPresent);
            // The recorder found is not there to answer.
            w.Tmr_Launch_Monitor.stop();
        } else {
            EXPECT_EQ(probes.load(), 0);
            EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_PAUSED);
            EXPECT_FALSE(w.Tmr_Launch_Monitor.isActive());
            EXPECT_TRUE(text.contains("OpenDataFile " + file + "\r\n")) << text.toStdString();
            EXPECT_EQ(gd().CurrentLogger.NumSerie.trimmed(), "PN-0042");
        }
    }
}

TEST_F(MainWindow, BackupStartEndsAtOnce)
{
    Frm_Principal w;
    EXPECT_FALSE(w.Load(QStringLiteral("-backup /p '/tmp/save' /tb all")));
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(log().contains(QStringLiteral(" , Demande d'exécution d'un backup\r\n")));
    EXPECT_EQ(w.hand_over(), nullptr);
    // An unattended start that downloads nothing allocates no data arrays.
    EXPECT_EQ(gd().DataSet.allocatedBytes(), 0u);
}

TEST_F(MainWindow, HandOverOfLogSwitchesExpertModeOn)
{
    Frm_Principal w;
    w.set_device_probe([] { return tessaly::testing::OneRecorderInSlotOne(); });
    load(w);
    // The recorder found is not there to answer.
    w.Tmr_Launch_Monitor.stop();
    QAction* usageLog = w.download_items(1).usageLog;
    ASSERT_NE(usageLog, nullptr);
    EXPECT_FALSE(usageLog->isVisible());
    const auto reply = sendFromThread(kHandOverKindCommandLine, *EncodeHandOverLine("-log"));
    EXPECT_EQ(reply, std::optional<qint32>(1));
    EXPECT_TRUE(ExpertMode());
    EXPECT_TRUE(w.Mnu_Sniffer_Reseau->isVisible());
    EXPECT_TRUE(w.Mnu_Sniffer_Reseau->isEnabled()); // it opens the analysis
    // The recorder's usage-log download is offered at once.
    EXPECT_TRUE(usageLog->isVisible());
    EXPECT_TRUE(log().contains(QStringLiteral(" , Réception Message, data : -log\r\n")));
    // The line names no file: nothing opens, supervision goes on.
    ASSERT_TRUE(sentinel(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    QString text = log();
    EXPECT_FALSE(text.mid(text.indexOf("Réception Message")).contains("Pause_Monitoring")) << text.toStdString();
    EXPECT_FALSE(text.contains("OpenDataFile"));
    EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_IDLE);

    // A switch with a file: the file opens, supervision paused while it
    // opens and resumed after it.
    const QString file = dir.filePath("cold room.pnd");
    ASSERT_TRUE(QFile::copy(TESSALY_SOURCE_DIR "/tests/data/data_files/english.pnd", file));
    EXPECT_EQ(sendFromThread(kHandOverKindCommandLine, *EncodeHandOverLine(file + " -log")), std::optional<qint32>(1));
    EXPECT_TRUE(QTest::qWaitFor([this] { return log().contains(" , Reprise de la supervision dans 25 secondes\r\n"); }, 30000));
    text = log();
    EXPECT_TRUE(text.contains("OpenDataFile " + file + "\r\n")) << text.toStdString();
    EXPECT_LT(text.lastIndexOf("Réception Message"), text.lastIndexOf("Pause_Monitoring"));
    EXPECT_EQ(MonitoringPauseCount(), 0);
    EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_IDLE);
    EXPECT_TRUE(ExpertMode());

    // An empty line: switches off, the usage-log item hidden again, supervision not paused.
    Init_Monitoring();
    EXPECT_EQ(sendFromThread(kHandOverKindCommandLine, *EncodeHandOverLine("")), std::optional<qint32>(1));
    EXPECT_FALSE(ExpertMode());
    EXPECT_FALSE(usageLog->isVisible());
    ASSERT_TRUE(sentinel(w));
    EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_IDLE);
}

TEST_F(MainWindow, AHandedOverLineCannotForgeALogLine)
{
    Frm_Principal w;
    ASSERT_TRUE(w.Load(QString()));
    const QString forged = QStringLiteral("a.pnd\r\n05/03/2024 08:00:00 , Backup : Fin Backup");
    EXPECT_EQ(sendFromThread(kHandOverKindCommandLine, *EncodeHandOverLine(forged)), std::optional<qint32>(1));
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral(" , Réception Message, data : a.pnd\\x0D\\x0A05/03/2024 08:00:00 , Backup : Fin Backup\r\n")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("\n05/03/2024 08:00:00 , Backup")));
}

TEST_F(MainWindow, OversizedOrForeignHandOverIsNotApplied)
{
    Frm_Principal w;
    load(w);
    QByteArray big = QByteArray("-log ") + QByteArray(295, 'x');
    ASSERT_EQ(big.size(), 300);
    EXPECT_EQ(sendFromThread(kHandOverKindCommandLine, big), std::optional<qint32>(0));
    EXPECT_EQ(sendFromThread(2, *EncodeHandOverLine("-log")), std::optional<qint32>(0));
    EXPECT_FALSE(ExpertMode());
    const QString text = log();
    EXPECT_FALSE(text.contains("ception Message, data"));
    EXPECT_TRUE(text.contains(QStringLiteral("refusée, taille : 300 octets")));
    EXPECT_TRUE(w.hand_over()->isListening());
}

TEST_F(MainWindow, AboutWindowShowsVersionAndCustomText)
{
    QDir().mkpath(dir.filePath("custom"));
    QFile splash(dir.filePath("custom/splash.txt"));
    ASSERT_TRUE(splash.open(QIODevice::WriteOnly));
    splash.write("Service : 01 23\r\nSoci\xe9t\xe9\r\n");
    splash.close();
    Frm_Principal w;
    w.ShowAbout();
    ASSERT_NE(w.about_window(), nullptr);
    EXPECT_EQ(w.about_window()->windowTitle(), "Tessaly");
    const QString text = w.about_window()->Txt_Contact->toPlainText();
    EXPECT_TRUE(text.startsWith("Tessaly v ")) << text.toStdString();
    EXPECT_TRUE(text.contains("Service : 01 23"));
    EXPECT_TRUE(text.contains(QStringLiteral("Société")));
    // Sized to its content: no picture, so no room for one; the text box
    // holds its lines whole, and little more.
    Frm_Velka* about = w.about_window();
    about->show();
    EXPECT_FALSE(about->Image1->isVisible());
    const QFontMetrics fm(about->Txt_Contact->font());
    int widest = 0;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\r\n]+"))))
        widest = std::max(widest, fm.horizontalAdvance(line));
    EXPECT_GE(about->Txt_Contact->viewport()->width(), widest);
    EXPECT_LT(about->width(), std::max(widest, 32 * fm.averageCharWidth()) + 20 * fm.averageCharWidth());
    EXPECT_LT(about->height(), 12 * fm.lineSpacing());
    QDir().mkpath(TESSALY_BINARY_DIR "/screenshots");
    about->grab().save(TESSALY_BINARY_DIR "/screenshots/Frm_Velka.png");
    w.UnloadAbout();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.about_window() == nullptr; }, 30000));
}

// A pipe in place of the custom text or picture is passed over at once,
// with a log line, as every settings file is: the About window never waits
// for a writer. (Should it wait, a writer that comes after a bound which
// only catches a hang lets the test end and say so.)
TEST_F(MainWindow, AboutWindowPassesOverAPipe)
{
    QDir().mkpath(dir.filePath("custom"));
    for (const char* name : {"custom/splash.txt", "custom/splash.bmp"}) {
        SCOPED_TRACE(name);
        QFile::remove(dir.filePath("custom/splash.txt"));
        QFile::remove(dir.filePath("custom/splash.bmp"));
        if (QLatin1String(name) == QLatin1String("custom/splash.bmp")) {
            QFile splash(dir.filePath("custom/splash.txt"));
            ASSERT_TRUE(splash.open(QIODevice::WriteOnly));
            splash.write("Service : 01 23\r\n");
        }
        const QByteArray pipe = QFile::encodeName(dir.filePath(name));
        ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
        std::atomic<bool> opened{false};
        std::atomic<bool> waited{false};
        std::thread unblock([&] {
            for (int i = 0; i < 600 && !opened; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!opened) {
                waited = true;
                const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
        Frm_Principal w;
        w.ShowAbout();
        opened = true;
        unblock.join();
        EXPECT_FALSE(waited) << "the About window waited on the pipe";
        ASSERT_NE(w.about_window(), nullptr);
        EXPECT_TRUE(w.about_window()->Txt_Contact->toPlainText().startsWith("Tessaly v "));
        EXPECT_TRUE(w.about_window()->Image1->pixmap().isNull());
        EXPECT_TRUE(log().contains(QString::fromLatin1(name).section('/', 1))) << log().toStdString();
        w.UnloadAbout();
    }
}

// Every secondary window belongs to the window it was opened from (the window
// manager keeps it above that one) and opens over it.
TEST_F(MainWindow, EverySecondaryWindowHasItsOwnerAndOpensOverIt)
{
    Frm_Principal w;
    w.setGeometry(300, 200, 900, 650);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const auto ownedAndOver = [](QWidget* window, QWidget* owner) {
        ASSERT_NE(window, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_NE(window->windowHandle(), nullptr);
        EXPECT_EQ(window->windowHandle()->transientParent(), owner->windowHandle()) << window->metaObject()->className();
        EXPECT_TRUE(owner->frameGeometry().contains(window->frameGeometry().center()))
            << window->metaObject()->className() << " at " << window->x() << "," << window->y();
    };
    w.Mnu_Comm_Click();
    Frm_Choix_Comm* comm = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<Frm_Choix_Comm*>(top))
            comm = c;
    ownedAndOver(comm, &w);
    {
        Dlg_Add_Edit_Device connection([](Dlg_Add_Edit_Device::port_callback) {}, comm);
        ownedAndOver(&connection, comm);
    }
    // A message asked while the communication window is in front belongs to it.
    comm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(comm));
    platform::dialog_prompt dialogs(&w);
    QWidget* boxOwner = nullptr;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        boxOwner = box->parentWidget();
        // TESSALY_SCREEN_DIR: the whole screen as it is now (under Xvfb, the
        // windows where the X server put them).
        const QString shots = qEnvironmentVariable("TESSALY_SCREEN_DIR");
        if (!shots.isEmpty() && QTest::qWaitForWindowExposed(box)) {
            QTest::qWait(200);
            QDir().mkpath(shots);
            box->screen()->grabWindow(0).save(shots + QStringLiteral("/owned_windows.png"));
        }
        static_cast<QMessageBox*>(box)->done(QMessageBox::Ok);
    });
    dialogs.message(QStringLiteral("?"), QStringLiteral("Tessaly"), platform::prompt_icon::Information,
                    platform::prompt_buttons::Ok);
    EXPECT_EQ(boxOwner, comm);
    comm->close();
    QTest::qWait(10);

    Frm_Choix_Date dates(&w);
    ownedAndOver(&dates, &w);
    dates.hide();
    ownedAndOver(w.progress_window(), &w);
    w.progress_window()->hide();
    Frm_Patientez wait(&w);
    ownedAndOver(&wait, &w);
    wait.hide();
    w.ShowAbout();
    ownedAndOver(w.about_window(), &w);
    w.UnloadAbout();
}

// The date range of a download is on the recorders' calendar: its default
// midnights where the machine's clock skips midnight (Santiago, 6 September
// 2026), and a time in the hour the machine's clock skips (Paris, 29 March).
TEST_F(MainWindow, DownloadRangeTakesEveryHourOfTheRecordersCalendar)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    {
        tessaly::testing::machine_zone use("America/Santiago");
        clock.set_now(QDateTime(QDate(2026, 9, 7), QTime(10, 0)));
        Frm_Choix_Date dates;
        EXPECT_EQ(dates.start_date, platform::toOleDate(QDate(2026, 9, 6), QTime(0, 0)));
        EXPECT_EQ(dates.end_date, platform::toOleDate(QDate(2026, 9, 8), QTime(0, 0)));
        EXPECT_EQ(dates.Msk_Start_Date->text(), QStringLiteral("06/09/2026 00:00"));
    }
    {
        tessaly::testing::machine_zone use("Europe/Paris");
        Frm_Choix_Date dates;
        dates.Msk_Start_Date->setDateTime(platform::calendar_date_time(QDate(2026, 3, 29), QTime(2, 30)));
        EXPECT_EQ(dates.Msk_Start_Date->text(), QStringLiteral("29/03/2026 02:30"));
        EXPECT_EQ(dates.start_date, platform::toOleDate(QDate(2026, 3, 29), QTime(2, 30)));
    }
    QLocale::setDefault(saved);
}

// Under Arabic the date boxes show day, month and year parted by "/", in
// the language's own digits; a date typed there is taken.
TEST_F(MainWindow, DateBoxesPartTheirFieldsInArabic)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    clock.set_now(QDateTime(QDate(2024, 3, 4), QTime(10, 0)));
    {
        Frm_Choix_Date dates;
        EXPECT_EQ(dates.Msk_Start_Date->text(), QStringLiteral("٠٣/٠٣/٢٠٢٤ ٠٠:٠٠"));
        EXPECT_EQ(dates.Msk_End_Date->text(), QStringLiteral("٠٥/٠٣/٢٠٢٤ ٠٠:٠٠"));
        QDir().mkpath(TESSALY_BINARY_DIR "/screenshots");
        EXPECT_TRUE(dates.grab().save(TESSALY_BINARY_DIR "/screenshots/Frm_Choix_Date_ar.png"));
        QLineEdit* typed = dates.Msk_Start_Date->findChild<QLineEdit*>();
        ASSERT_TRUE(typed);
        typed->setText(QStringLiteral("٠٢/٠٣/٢٠٢٤ ٠٨:١٥"));
        dates.Msk_Start_Date->interpretText();
        EXPECT_EQ(dates.start_date, platform::toOleDate(QDate(2024, 3, 2), QTime(8, 15)));
    }
    QLocale::setDefault(saved);
}

TEST_F(MainWindow, SenderRefusesALineTooLongForTheHandOver)
{
    Frm_Principal w;
    load(w);
    FindShowPrevInstance(platform::handOverAddress("Tessaly").path, QStringLiteral("/data/") + QString(300, 'a'));
    // A line that does go over, as the sentinel: once it has been received,
    // anything the long line had sent would have been received before it.
    EXPECT_EQ(sendFromThread(kHandOverKindCommandLine, *EncodeHandOverLine("")), std::optional<qint32>(1));
    const QString text = log();
    EXPECT_TRUE(text.contains("FindShowPrevInstance - Une autre instance a"));
    EXPECT_TRUE(text.contains("Ligne de commande trop longue"));
    EXPECT_EQ(text.count(QStringLiteral("Réception Message")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Réception Message, data : \r\n")));
}

TEST_F(MainWindow, CloseShowsTheClosingWindowThenEnds)
{
    {
        Frm_Principal w;
        load(w);
        Start_Monitoring();
        w.close();
        // First phase: the request is logged, supervision paused, the window stays.
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(log().contains(" , Demande de fermeture du logiciel Tessaly\r\n"));
        EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_PAUSED);
        EXPECT_EQ(w.hand_over(), nullptr);
        // Second phase, from the end-of-application timer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
        EXPECT_TRUE(log().contains(" , Tessaly Fin\r\n"));
        EXPECT_TRUE(log().contains(" , Fermeture de tous les pop-up\r\n"));
    }
    // The window gone, the close's pause ended: nothing was resumed.
    const QString text = log();
    const QString closing = text.mid(text.indexOf(QStringLiteral("Demande de fermeture du logiciel")));
    EXPECT_FALSE(closing.contains(QStringLiteral("Resume_Monitoring"))) << closing.toStdString();
    EXPECT_FALSE(closing.contains(QStringLiteral("Reprise de la supervision")));
}

TEST_F(MainWindow, OpenedConfigurationIsShownInTheConfigurationWindow)
{
    // A configuration file written by the program, opened from the main window.
    LoggerRecord r;
    InitLoggerDefaults(r, ModelType::Sorvex);
    r.Entete1 = QStringLiteral("Cold room");
    r.Voies(3).Nom = QStringLiteral("Dairy");
    QString path = dir.filePath("cold.soc");
    const data_set none;
    ASSERT_TRUE(SaveFileByExtension(path, r, none, {}, -1.0, -1.0));

    Frm_Principal w;
    w.OpenFileRoutine(path);
    ASSERT_TRUE(w.Tmr_ShowConfig.isActive());
    w.Tmr_ShowConfig_Timer();
    auto* editor = w.findChild<Frm_UpLoad*>();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->model().record().Voies(3).Nom.trimmed(), "Dairy");
    EXPECT_EQ(editor->windowModality(), Qt::NonModal);
    // It holds supervision's pause as an editor opened from the menus does:
    // the window supervision waits for, named on the status line.
    EXPECT_EQ(w.commands().pausing_window(), editor);
    EXPECT_GE(MonitoringPauseCount(), 1);
    const int held = MonitoringPauseCount();
    editor->close();
    EXPECT_EQ(MonitoringPauseCount(), held - 1);
}

TEST_F(MainWindow, BackupAndEditSwitchesAreWholeArgumentsAtStartAndInAHandOver)
{
    Frm_Principal w;
    // A file whose name holds the switches is a file: the window starts.
    ASSERT_TRUE(w.Load(QStringLiteral("/data/site-backup.pnd")));
    EXPECT_FALSE(gd().SynoEditMode);
    EXPECT_FALSE(log().contains(QStringLiteral("Demande d'exécution d'un backup")));

    EXPECT_EQ(sendFromThread(kHandOverKindCommandLine, *EncodeHandOverLine("'/data/a -editsyno.pnd'")),
              std::optional<qint32>(1));
    EXPECT_FALSE(gd().SynoEditMode);
    EXPECT_EQ(sendFromThread(kHandOverKindCommandLine, *EncodeHandOverLine("/data/site-backup.pnd -EDITSYNO")),
              std::optional<qint32>(1));
    EXPECT_TRUE(gd().SynoEditMode);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.recorder().pending() == 0; }, 30000));
    EXPECT_FALSE(log().contains(QStringLiteral("Demande d'exécution d'un backup")));
    // A line without the switch ends the edit mode.
    EXPECT_EQ(sendFromThread(kHandOverKindCommandLine, *EncodeHandOverLine("")), std::optional<qint32>(1));
    EXPECT_FALSE(gd().SynoEditMode);
}

// The progress window fits its lines closely: the percentage at the top, the
// bar below it, and no empty half below the bar; showing the remaining-time
// line makes it taller by that line, and it keeps its width.
TEST_F(MainWindow, ProgressWindowFitsItsLines)
{
    for (const text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        Frm_Download d;
        d.Load();
        d.Affiche_Progress_Bar(true);
        d.setCaptionText(ResText(1530));
        QApplication::processEvents();
        const int lineHeight = d.Lbl_Taux_Telechargement->fontMetrics().height();
        const int shortHeight = d.height();
        const int width = d.width();
        // Below the bar, no more room than a margin.
        EXPECT_LE(d.height() - d.ProgressBar->geometry().bottom(), lineHeight);
        EXPECT_LE(d.Lbl_Taux_Telechargement->geometry().top(), lineHeight);
        EXPECT_LT(d.Lbl_Taux_Telechargement->geometry().bottom(), d.ProgressBar->geometry().top());

        d.setRemainingTimeVisible(true);
        float p = 10;
        d.Progress_Bar_Value(p);
        p = 20;
        d.Progress_Bar_Value(p);
        QApplication::processEvents();
        ASSERT_TRUE(d.Lbl_Tps_Restant->isVisible());
        EXPECT_GT(d.height(), shortHeight);
        EXPECT_EQ(d.width(), width);
        EXPECT_LT(d.ProgressBar->geometry().bottom(), d.Lbl_Tps_Restant->geometry().top());
        EXPECT_LE(d.height() - d.Lbl_Tps_Restant->geometry().bottom(), lineHeight);
        d.Unload();

        // Every title whole in a title bar (a bold face, the window's icon
        // and buttons beside it): never cut in its middle.
        QFont bold = d.font();
        bold.setBold(true);
        for (const QString& title : {ResText(1530), ResText(1531), ResText(1532), ResText(1551), ResText(2201),
                 SearchAtIpCaption(QStringLiteral("192.168.100.200"))}) {
            d.setCaptionText(title);
            QApplication::processEvents();
            EXPECT_GE(d.width(), QFontMetrics(bold).horizontalAdvance(title) + 100) << title.toStdString();
            d.Unload();
        }
    }
    ResetTextLanguage();
}

// Shown over an owner at the screen's right edge, the progress window given a
// longer title (a run's next phase) grows about its centre and stays whole
// inside the screen.
TEST_F(MainWindow, ProgressWindowGivenALongerTitleStaysOnTheScreen)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.setGeometry(room.right() - 320, room.top() + 100, 300, 200);
    owner.show();
    Frm_Download d(&owner);
    d.setCaptionText(QStringLiteral("Reading"));
    QApplication::processEvents();
    ASSERT_TRUE(d.isVisible());
    const QRect before = d.frameGeometry();
    ASSERT_TRUE(room.contains(before));
    d.setCaptionText(QStringLiteral("Reading the measurements of the recorder in the cold room, then of its events"));
    QApplication::processEvents();
    const QRect after = d.frameGeometry();
    EXPECT_GT(after.width(), before.width());
    EXPECT_TRUE(room.contains(after)) << after.x() << "," << after.y() << " " << after.width() << "x" << after.height();
    // Grown to its left as well as its right, where the screen lets it.
    EXPECT_LT(after.left(), before.left());
    d.Unload();
}

// File > Quit while Conf.ini cannot be written (a full disk): the user is told,
// with the path and the system's reason, before the close begins (from then
// on no box is shown, even when the disk stays full to the end of the close);
// the file already there stays whole. A close asked by a signal or the
// desktop session's end asks and tells nobody.
TEST_F(MainWindow, QuitWithAConfIniThatCannotBeWrittenSaysItBeforeTheWindowGoes)
{
    ASSERT_TRUE(WriteConfIni());
    QFile conf(ConfIniPath());
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    const QByteArray before = conf.readAll();
    conf.close();
    for (const bool fullToTheEnd : {false, true}) {
        for (const bool byTheUser : {true, false}) {
            SCOPED_TRACE(byTheUser ? "File > Quit" : "a signal");
            SCOPED_TRACE(fullToTheEnd ? "the disk full to the end of the close" : "room again once the close began");
            Frm_Principal w;
            load(w);
            answers.clear();
            std::optional<std::size_t> askedAtClosing;
            QObject::connect(&w, &Frm_Principal::closing, [&] { askedAtClosing = answers.asked().size(); });
            {
                tessaly::testing::FileSizeLimit full(16);
                ASSERT_TRUE(full.active());
                if (byTheUser)
                    w.Mnu_Quitter();
                else
                    w.close_without_asking();
                if (fullToTheEnd) {
                    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
                    ASSERT_TRUE(askedAtClosing.has_value());
                    EXPECT_EQ(answers.asked().size(), *askedAtClosing);
                }
            }
            ASSERT_TRUE(askedAtClosing.has_value());
            if (byTheUser) {
                ASSERT_EQ(*askedAtClosing, 1u);
                EXPECT_EQ(answers.asked()[0].text,
                          ResText(1590) + ConfIniPath() + "\n" + QString::fromLocal8Bit(std::strerror(EFBIG)));
            } else {
                EXPECT_EQ(*askedAtClosing, 0u);
            }
            ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
            EXPECT_EQ(conf.readAll(), before);
            conf.close();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
        }
    }
}
