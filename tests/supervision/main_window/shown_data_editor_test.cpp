// The data shown and the configuration window, end to end with two simulated
// recorders on loopback: a download stays what is shown and what is saved
// (its header, serial number, rows and alarm events) whatever configuration
// window opens meanwhile, of another recorder or of the same one after a
// configuration pass; one configuration window per recorder, named after it.
#include "config_editor/Frm_UpLoad.h"
#include "core/Global_Connected_Devices.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "live/Monitoring.h"
#include "main_window/Frm_Principal.h"
#include "main_window/main_menus.h"
#include "pelion_map.h"
#include "program_state/Global_Conf_Ini.h"
#include "program_state/global_data.h"
#include "program_state/program_devices.h"
#include "sim_link.h"
#include "start_file.h"
#include "supervision_fixture.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

using namespace tessaly;
using platform::prompt_answer;

namespace {

// A serial number as the recorder's text field holds it: up to its first NUL.
QString serial(const QString& field)
{
    return field.section(QChar(0), 0, 0).trimmed();
}

constexpr int kBoilerRows = 30;
constexpr int kBoilerEvents = 7;

// A data file's sections as written: each section's lines, in order.
std::map<QString, QStringList> fileSections(const QString& path)
{
    std::map<QString, QStringList> sections;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return sections;
    const QString text = QStringDecoder("windows-1252")(f.readAll());
    QString current;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line;
            sections[current];
        } else if (!current.isEmpty() && !line.isEmpty()) {
            sections[current].append(line);
        }
    }
    return sections;
}

class ShownDataAndEditor : public tessaly::testing::EnglishSupervisionTest {
protected:
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        clock.set_real_grace_ms(30000);
        ClearAllDevices();
        for (int k = 1; k <= kMaxLoggers; ++k)
            gd().LoggerList(k) = LoggerRecord {};
        gd().CurrentLogger = LoggerRecord {};
        gd().DataSet.release();

        peers::PelionSetup boiler;
        boiler.header1 = "Boiler";
        boiler.serial = "SN-BOIL01";
        boiler.channels = 4;
        m_boiler = std::make_shared<peers::PelionRecorder>(boiler);
        for (int i = 0; i < kBoilerRows; ++i)
            m_boiler->addMeasure(peers::PelionMeasureRecord(
                2025, 3, 1 + i / 24, i % 24, 0, 0, std::vector<std::int16_t>(4, std::int16_t(10 * i)), 4));
        for (int i = 0; i < kBoilerEvents; ++i)
            m_boiler->addEvent(peers::PelionEventRecord(2025, 3, 1, 1 + i, 0, 1, i % 2));

        peers::PelionSetup cold;
        cold.header1 = "Cold room 3";
        cold.serial = "SN-COLD03";
        cold.channels = 2;
        m_cold = std::make_shared<peers::PelionRecorder>(cold);
        for (int i = 0; i < 9; ++i)
            m_cold->addEvent(peers::PelionEventRecord(2025, 4, 2, 1 + i, 0, 2, 1));

        m_boilerSim = std::make_unique<peers::SimulatedRecorder>(peers::PelionRecorderMap(m_boiler));
        m_coldSim = std::make_unique<peers::SimulatedRecorder>(peers::PelionRecorderMap(m_cold));
        m_firmware = boiler.firmware;
    }
    void TearDown() override
    {
        ClearAllDevices();
        gd().DataSet.release();
        EnglishSupervisionTest::TearDown();
    }

    // The Boiler in slot 1, Cold room 3 in slot 2, each behind a converter
    // of its own loopback address; the start's search finds both.
    void load(Frm_Principal& w)
    {
        links(w);
        ASSERT_TRUE(w.Load(QString()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
        ASSERT_EQ(gd().LoggerList(1).Etat, kEtatPresent);
        ASSERT_EQ(gd().LoggerList(2).Etat, kEtatPresent);
    }
    void links(Frm_Principal& w)
    {
        DeviceRecord& one = peers::ConnectSlotOne(*m_boilerSim, peers::Link::RtuOverTcp, w.recorder());
        one.Model = ModelCode(ModelType::Pelion);
        one.VersionNumber = m_firmware;
        one.HeaderLine1 = QStringLiteral("Boiler");
        ConnectedDevices()(1) = one;
        DeviceRecord two = one;
        two.IdSlave = 2;
        two.IpAddress = QStringLiteral("127.0.0.2");
        two.HeaderLine1 = QStringLiteral("Cold room 3");
        m_coldSim->startRtuOverTcp(w.recorder().settings().converterPort, 0x7F000002);
        w.recorder().links()(2) = two;
        ConnectedDevices()(2) = two;
        ASSERT_TRUE(WriteConfIni());
    }

    // Download > Boiler > All, "No" to the save question.
    void downloadBoiler(Frm_Principal& w)
    {
        answers.clear();
        answers.push_answer(prompt_answer::No);
        w.download_items(1).all->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
        ASSERT_EQ(gd().CurrentLogger.Entete1.trimmed(), "Boiler");
        ASSERT_EQ(gd().CurrentLogger.NbAlarmes, kBoilerEvents);
        ASSERT_EQ(gd().CurrentLogger.NbMesures, float(kBoilerRows));
    }

    // Configuration > Configuration > the slot's recorder: its window, once
    // it has read the recorder.
    static QPointer<Frm_UpLoad> openEditor(Frm_Principal& w, int slot)
    {
        w.menus().cfg_item(slot)->trigger();
        QPointer<Frm_UpLoad> editor;
        for (Frm_UpLoad* e : w.findChildren<Frm_UpLoad*>())
            if (e->isVisible())
                editor = e;
        if (editor)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !editor || !editor->model().busy(); }, 30000));
        return editor;
    }

    static void closeEditor(QPointer<Frm_UpLoad> editor)
    {
        ASSERT_TRUE(editor);
        editor->Mnu_Quit->trigger(); // Ctrl+F
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 30000));
    }

    // File > Save > All points into path; then the file holds the Boiler's
    // identity, rows and events, and nothing was left out.
    void saveAndReadBack(Frm_Principal& w, const QString& path)
    {
        answers.clear();
        answers.push_choice(path);
        w.Mnu_Save_All();
        ASSERT_TRUE(QFile::exists(path));
        ASSERT_EQ(answers.asked().size(), 1u) << answers.asked().back().text.toStdString();
        EXPECT_EQ(answers.asked()[0].kind, "save");
        auto sections = fileSections(path);
        ASSERT_EQ(sections["[ETL]"].size(), 1);
        EXPECT_EQ(sections["[ETL]"][0].trimmed(), "Boiler");
        ASSERT_EQ(sections["[S/N]"].size(), 1);
        EXPECT_EQ(serial(sections["[S/N]"][0]), "SN-BOIL01");
        EXPECT_EQ(sections["[NBV]"], QStringList {"4"});
        EXPECT_EQ(sections["[DATAS]"].size(), kBoilerRows);
        EXPECT_EQ(sections["[JALM]"].size(), kBoilerEvents);
    }

    std::shared_ptr<peers::PelionRecorder> m_boiler;
    std::shared_ptr<peers::PelionRecorder> m_cold;
    std::unique_ptr<peers::SimulatedRecorder> m_boilerSim;
    std::unique_ptr<peers::SimulatedRecorder> m_coldSim;
    std::int16_t m_firmware = 0;
};

} // namespace

// A download, then the configuration window of another recorder (whose
// record supervision's events pass has counted), closed; the save writes the
// recorder downloaded, whole.
TEST_F(ShownDataAndEditor, AnotherRecordersWindowLeavesTheDownloadAsItIs)
{
    Frm_Principal w;
    load(w);
    downloadBoiler(w);
    // As supervision's events pass leaves the other recorder's count.
    gd().LoggerList(2).NbAlarmes = 9;

    QPointer<Frm_UpLoad> editor = openEditor(w, 2);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->model().record().Entete1.trimmed(), "Cold room 3");
    EXPECT_EQ(serial(editor->model().record().NumSerie), "SN-COLD03");
    closeEditor(editor);

    EXPECT_EQ(w.Lbl_Caption->text(), "Boiler");
    EXPECT_EQ(serial(gd().CurrentLogger.NumSerie), "SN-BOIL01");
    EXPECT_EQ(gd().CurrentLogger.NbAlarmes, kBoilerEvents);
    saveAndReadBack(w, dir.filePath("boiler-a.pnd"));
}

// A download, a configuration pass of supervision (which starts every
// recorder's event count afresh), then the window of the same recorder,
// closed: the events downloaded stay shown and saved.
TEST_F(ShownDataAndEditor, AConfigurationPassLeavesTheEventsShown)
{
    Frm_Principal w;
    load(w);
    downloadBoiler(w);

    w.Tmr_Launch_Monitor_Timer();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (GetMonitoringState() != MONSTATE_READCONFIGLOGGER)
                return true;
            clock.advance_ms(1000);
            w.supervision().step();
            return false;
        },
        60000))
        << "the configuration pass does not end";
    w.supervision().stop();
    ASSERT_EQ(gd().LoggerList(1).NbAlarmes, 0);
    EXPECT_EQ(gd().CurrentLogger.NbAlarmes, kBoilerEvents);

    QPointer<Frm_UpLoad> editor = openEditor(w, 1);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->model().record().Entete1.trimmed(), "Boiler");
    closeEditor(editor);

    EXPECT_EQ(gd().CurrentLogger.NbAlarmes, kBoilerEvents);
    saveAndReadBack(w, dir.filePath("boiler-b.pnd"));
}

// The configuration of one recorder asked twice: one window, brought
// forward, titled with the recorder's name; the other recorder gets its own.
TEST_F(ShownDataAndEditor, OneWindowPerRecorderNamedAfterIt)
{
    Frm_Principal w;
    load(w);
    QPointer<Frm_UpLoad> first = openEditor(w, 2);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), ResText(2056) + " - Cold room 3");
    const int pauses = MonitoringPauseCount();

    QPointer<Frm_UpLoad> again = openEditor(w, 2);
    EXPECT_EQ(again, first);
    EXPECT_EQ(w.findChildren<Frm_UpLoad*>().size(), 1);
    EXPECT_EQ(MonitoringPauseCount(), pauses);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), first.data());

    w.menus().cfg_item(1)->trigger();
    QList<Frm_UpLoad*> editors = w.findChildren<Frm_UpLoad*>();
    ASSERT_EQ(editors.size(), 2);
    Frm_UpLoad* boiler = editors[0] == first ? editors[1] : editors[0];
    EXPECT_EQ(boiler->windowTitle(), ResText(2056) + " - Boiler");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boiler->model().busy(); }, 30000));
    QPointer<Frm_UpLoad> boilerEditor = boiler;
    closeEditor(boilerEditor);

    // Slot 2 given to another recorder since: that one gets a window of its own.
    gd().LoggerList(2).IdSlave = 3;
    gd().LoggerList(2).Entete1 = QStringLiteral("Dock");
    answers.clear();
    answers.push_answer(prompt_answer::Ok); // no recorder answers there: its read fails
    w.menus().cfg_item(2)->trigger();
    editors = w.findChildren<Frm_UpLoad*>();
    ASSERT_EQ(editors.size(), 2);
    QPointer<Frm_UpLoad> dock = editors[0] == first ? editors[1] : editors[0];
    EXPECT_EQ(dock->windowTitle(), ResText(2056) + " - Dock");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dock->model().busy(); }, 30000));
    closeEditor(dock);
    closeEditor(first);
    EXPECT_TRUE(QTest::qWaitFor([] { return MonitoringPauseCount() == 0; }, 30000));
}

// A start with a file, the recorders found since, then a download: the
// settings of the record shown are that recorder's, in its one window.
TEST_F(ShownDataAndEditor, TheSettingsOfARecorderDownloadedAfterAFileAreItsOneWindow)
{
    Frm_Principal w;
    links(w);
    answers.push_answer(prompt_answer::Ok); // the file is not there
    ASSERT_TRUE(w.Load(dir.filePath(QStringLiteral("gone.pnd"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    for (int k : {1, 2})
        ConnectedDevices()(k).Connected = true;
    CopyConnectionsToLoggers();
    w.ApplyFeatures();
    downloadBoiler(w);

    // After a file, the configuration items edit the record shown.
    QAction* settings = w.menus().cfg_item(1);
    ASSERT_TRUE(settings->isVisible());
    settings->trigger();
    QPointer<Frm_UpLoad> editor = w.findChild<Frm_UpLoad*>();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->model().busy(); }, 30000));
    EXPECT_EQ(editor->windowTitle(), ResText(2056) + " - Boiler");
    EXPECT_TRUE(editor->model().present());
    settings->trigger();
    EXPECT_EQ(w.findChildren<Frm_UpLoad*>().size(), 1);
    EXPECT_EQ(QApplication::activeWindow(), editor.data());
    closeEditor(editor);
    EXPECT_EQ(gd().CurrentLogger.NbAlarmes, kBoilerEvents);
}

// A start with a third recorder's data file, the two recorders connected:
// while the file is shown, every configuration item edits it, in one window.
// Once a download has replaced it, each recorder's item opens that
// recorder's one window.
TEST_F(ShownDataAndEditor, AfterAStartWithAFileTheItemsFollowWhatIsShown)
{
    const QString path = tessaly::testing::SavedThirdRecorderFile(dir.path());
    Frm_Principal w;
    links(w);
    ASSERT_TRUE(w.Load(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    ASSERT_EQ(w.Lbl_Caption->text(), "Chambre froide");
    // As a probe of the list finds them.
    ConnectedDevices()(1).HeaderLine1 = QStringLiteral("Boiler");
    ConnectedDevices()(1).SerialNumber = QStringLiteral("SN-BOIL01");
    ConnectedDevices()(2).HeaderLine1 = QStringLiteral("Cold room 3");
    ConnectedDevices()(2).SerialNumber = QStringLiteral("SN-COLD03");
    for (int k : {1, 2})
        ConnectedDevices()(k).Connected = true;
    CopyConnectionsToLoggers();
    w.ApplyFeatures();

    // The Boiler's item twice, then the Cold room's: the file's one window.
    QPointer<Frm_UpLoad> shown = openEditor(w, 1);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->windowTitle(), ResText(2056) + " - Chambre froide");
    EXPECT_FALSE(shown->model().present());
    for (int k : {1, 2}) {
        w.menus().cfg_item(k)->trigger();
        EXPECT_EQ(w.findChildren<Frm_UpLoad*>().size(), 1);
        EXPECT_TRUE(shown->isVisible());
    }
    closeEditor(shown);

    downloadBoiler(w);
    // Each recorder's item: its own window, read from it.
    QPointer<Frm_UpLoad> cold = openEditor(w, 2);
    ASSERT_TRUE(cold);
    EXPECT_EQ(cold->windowTitle(), ResText(2056) + " - Cold room 3");
    EXPECT_TRUE(cold->model().present());
    EXPECT_EQ(cold->model().record().Entete1.trimmed(), "Cold room 3");
    EXPECT_EQ(serial(cold->model().record().NumSerie), "SN-COLD03");
    w.menus().cfg_item(1)->trigger();
    QList<Frm_UpLoad*> editors = w.findChildren<Frm_UpLoad*>();
    ASSERT_EQ(editors.size(), 2);
    QPointer<Frm_UpLoad> boiler = editors[0] == cold ? editors[1] : editors[0];
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boiler->model().busy(); }, 30000));
    EXPECT_EQ(boiler->windowTitle(), ResText(2056) + " - Boiler");
    EXPECT_EQ(serial(boiler->model().record().NumSerie), "SN-BOIL01");
    w.menus().cfg_item(2)->trigger();
    EXPECT_EQ(w.findChildren<Frm_UpLoad*>().size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == cold.data(); }, 30000));
    closeEditor(boiler);
    closeEditor(cold);
    EXPECT_EQ(gd().CurrentLogger.NbAlarmes, kBoilerEvents);
}

// A start with a file, then the Boiler downloaded; then neither recorder
// answers. The configuration item, named after the record shown, edits that
// record: a copy that reaches no recorder (it names none the window could
// check before a write), so neither read nor Configure nor Set date.
TEST_F(ShownDataAndEditor, TheRecordShownAfterADownloadIsEditedAsAFile)
{
    Frm_Principal w;
    links(w);
    answers.push_answer(prompt_answer::Ok); // the file is not there
    ASSERT_TRUE(w.Load(dir.filePath(QStringLiteral("gone.pnd"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    for (int k : {1, 2})
        ConnectedDevices()(k).Connected = true;
    CopyConnectionsToLoggers();
    w.ApplyFeatures();
    downloadBoiler(w);
    ASSERT_EQ(gd().CurrentLogger.Etat, kEtatPresent);

    for (int k : {1, 2})
        ConnectedDevices()(k).Connected = false;
    CopyConnectionsToLoggers();
    w.ApplyFeatures();
    QAction* item = w.menus().cfg_placeholder();
    ASSERT_TRUE(item->isVisible());
    ASSERT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->text().contains(QStringLiteral("Boiler"))) << item->text().toStdString();
    item->trigger();
    QPointer<Frm_UpLoad> shown = w.findChild<Frm_UpLoad*>();
    ASSERT_TRUE(shown);
    // A read would keep it busy until the recorder's answer.
    EXPECT_FALSE(shown->model().busy()) << "the window reads a recorder";
    EXPECT_EQ(shown->windowTitle(), ResText(2056) + " - Boiler");
    EXPECT_EQ(shown->model().record().Entete1.trimmed(), "Boiler");
    EXPECT_FALSE(shown->model().present());
    EXPECT_FALSE(shown->model().commands().configure);
    EXPECT_FALSE(shown->model().commands().clock);
    closeEditor(shown);
    EXPECT_EQ(gd().CurrentLogger.NbAlarmes, kBoilerEvents);
}
