// The configuration window end to end, offscreen: a simulated recorder of
// each family read into the window, a channel changed through its controls,
// Configure, and a fresh read from the simulator; showing channels never
// writes; the dialogs' close boxes cancel; pictures of every model's window.
#include "config_editor/Frm_Nb_Voies.h"
#include "config_editor/Frm_Select_Rem_Drive.h"
#include "config_editor/Frm_UpLoad.h"
#include "config_editor/channel_cascade.h"
#include "core/Global_Channel_Texts.h"
#include "core/Global_Connected_Devices.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "data_files/File_Dispatch.h"
#include "holding_map.h"
#include "live/Monitoring.h"
#include "pelion_map.h"
#include "recorder_access/IDevices.h"
#include "recorder_access/recorder_session.h"
#include "sim_link.h"
#include "supervision_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>
#include <mutex>

using namespace tessaly;
using platform::prompt_answer;

namespace {

// The fields a configuration read fills that change by themselves.
LoggerRecord settled(LoggerRecord r)
{
    r.DateConfig = 0;
    r.JourSemaine = 0;
    r.NbMesures = 0;
    r.NbAlarmes = 0;
    r.NbLogs = 0;
    for (ChannelRecord& c : r.Voies) {
        c.ValeurCourante = 0;
        c.EtatCourant = 0;
        c.NbMesuresVoie = 0;
    }
    return r;
}

// The fields where two records differ, for a readable failure.
std::string differences(const LoggerRecord& a, const LoggerRecord& b)
{
    std::string out;
    auto note = [&](const char* field, bool same, const QString& x, const QString& y) {
        if (!same)
            out += std::string(field) + ": " + x.toStdString() + " / " + y.toStdString() + "\n";
    };
    note("NbVoies", a.NbVoies == b.NbVoies, QString::number(a.NbVoies), QString::number(b.NbVoies));
    note("Entete1", a.Entete1 == b.Entete1, a.Entete1, b.Entete1);
    note("Entete2", a.Entete2 == b.Entete2, a.Entete2, b.Entete2);
    note("Periode", a.Periode == b.Periode, QString::number(a.Periode), QString::number(b.Periode));
    note("VersionText", a.VersionText == b.VersionText, a.VersionText, b.VersionText);
    for (int n = 1; n <= kMaxChannels; ++n) {
        const ChannelRecord& x = a.Voies(n);
        const ChannelRecord& y = b.Voies(n);
        if (x == y)
            continue;
        out += "channel " + std::to_string(n) + ": " + x.Nom.toStdString() + " " + std::to_string(x.SeuilBas) + ".."
               + std::to_string(x.SeuilHaut) + " s" + std::to_string(x.NatureCapteur) + " u"
               + std::to_string(x.CodeUnite) + " sc" + std::to_string(x.EchelleBasse) + ".." + std::to_string(x.EchelleHaute)
               + " a" + std::to_string(x.AlarmeValide) + " v" + std::to_string(x.Valide) + " t" + std::to_string(x.TempoAlarme)
               + " r" + std::to_string(x.TempoRappel) + " o" + std::to_string(x.SortieAlarme) + " / " + y.Nom.toStdString()
               + " " + std::to_string(y.SeuilBas) + ".." + std::to_string(y.SeuilHaut) + " s" + std::to_string(y.NatureCapteur)
               + " u" + std::to_string(y.CodeUnite) + " sc" + std::to_string(y.EchelleBasse) + ".."
               + std::to_string(y.EchelleHaute) + " a" + std::to_string(y.AlarmeValide) + " v" + std::to_string(y.Valide)
               + " t" + std::to_string(y.TempoAlarme) + " r" + std::to_string(y.TempoRappel) + " o"
               + std::to_string(y.SortieAlarme) + "\n";
    }
    return out.empty() ? "other fields" : out;
}

class ConfigWindow : public tessaly::testing::SupervisionTest {
protected:
    void SetUp() override
    {
        SupervisionTest::SetUp();
        SetTextLanguage(text_language::English);
        clock.set_real_grace_ms(30000);
        Init_Monitoring();
        ClearAllDevices();
        for (int i = 1; i <= kMaxRfModules; ++i)
            gd().RfModules(i) = RfModule{};
        for (int i = 1; i <= kMaxMbSlaves; ++i)
            ClearSlave(gd().MbSlaves(i));
    }
    void TearDown() override
    {
        session.stop();
        ClearAllDevices();
        Init_Monitoring();
        ResetTextLanguage();
        SupervisionTest::TearDown();
    }

    // The session of the program: its own thread, prompts asked on the main window's.
    void startSession()
    {
        session.set_prompt_context(&mainWindow);
        session.set_job_observer([this](const QString& name, bool started) {
            std::lock_guard lock(jobsMutex);
            if (started)
                jobs << name;
        });
        session.start();
    }
    LoggerRecord readRecorder(LoggerRecord r)
    {
        int status = -1;
        bool done = false;
        session.submit(
            QStringLiteral("test read"), [r]() mutable { return std::make_pair(IDevices::ReadLoggerConfig(r), r); }, nullptr,
            [&](std::pair<int, LoggerRecord> out) {
                status = out.first;
                r = out.second;
                done = true;
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));
        EXPECT_EQ(status, 0);
        return r;
    }
    Frm_UpLoad* openEditor(const LoggerRecord& r)
    {
        Frm_UpLoad* w = ShowConfigEditor(&mainWindow, session, r);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->model().busy(); }, 60000));
        return w;
    }
    static void typeValue(QDoubleSpinBox* box, double value)
    {
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
        QTest::keyClick(box, Qt::Key_Return);
    }
    static void typeName(QLineEdit* box, const QString& name)
    {
        box->selectAll();
        QTest::keyClicks(box, name);
        QTest::keyClick(box, Qt::Key_Return);
    }
    QStringList jobNames()
    {
        std::lock_guard lock(jobsMutex);
        return jobs;
    }

    // Reads the recorder into the window, changes channel 2 through its
    // controls as edit says, programs it, and checks a fresh read.
    void programThroughTheWindow(LoggerRecord start, const std::function<void(Frm_UpLoad&)>& edit,
                                 const std::function<void(ChannelRecord&)>& expectedChange)
    {
        const LoggerRecord before = settled(readRecorder(start));
        const editor_tables programTables = ProgramTables();
        answers.clear();
        QPointer<Frm_UpLoad> w = openEditor(start);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->parentWidget(), &mainWindow);
        EXPECT_EQ(w->windowModality(), Qt::WindowModal);
        EXPECT_EQ(MonitoringPauseCount(), 1);
        EXPECT_TRUE(jobNames().contains("ReadLoggerConfig"));
        EXPECT_TRUE(settled(w->model().record()) == before) << differences(settled(w->model().record()), before);

        w->TabStrip1->setCurrentIndex(1);
        w->Chk_Avances->trigger();
        edit(*w);
        typeName(w->Txt_Nom_Voie, QStringLiteral("Dairy-2"));
        LoggerRecord expected = before;
        expectedChange(expected.Voies(2));
        expected.Voies(2).Nom = QStringLiteral("Dairy-2");
        EXPECT_TRUE(settled(w->model().record()) == expected) << differences(settled(w->model().record()), expected);

        const QString copy = dir.filePath("Sauvegardes/Configurations/LOG-Configuration_5_3_2024_8h0")
                             + ConfigExtension(start.Type, config_file_use::save);
        answers.push_answer(prompt_answer::No); // the erase of the recorder's data, where asked
        w->Mnu_Programmer->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 60000)) << "the window stays open";
        EXPECT_TRUE(jobNames().contains("WriteLoggerConfig"));
        EXPECT_EQ(MonitoringPauseCount(), 0);
        EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);

        const LoggerRecord after = settled(readRecorder(start));
        EXPECT_TRUE(after == expected) << differences(after, expected);

        // The automatic copy reads back as what was programmed.
        ASSERT_TRUE(QFile::exists(copy)) << copy.toStdString();
        LoggerRecord back = start;
        data_set none;
        ASSERT_TRUE(OpenFileByExtension(copy, back, none));
        for (int n = 1; n <= expected.NbVoies; ++n) {
            EXPECT_EQ(back.Voies(n).Nom.trimmed(), expected.Voies(n).Nom) << n;
            EXPECT_EQ(back.Voies(n).SeuilHaut, expected.Voies(n).SeuilHaut) << n;
            EXPECT_EQ(back.Voies(n).SeuilBas, expected.Voies(n).SeuilBas) << n;
            EXPECT_EQ(back.Voies(n).NatureCapteur, expected.Voies(n).NatureCapteur) << n;
            EXPECT_EQ(back.Voies(n).CodeUnite, expected.Voies(n).CodeUnite) << n;
        }
        Q_UNUSED(programTables);
    }

    QWidget mainWindow;
    recorder_session session;
    std::mutex jobsMutex;
    QStringList jobs;
};

LoggerRecord presentRecord(ModelType type, std::int16_t version, int channels)
{
    LoggerRecord r;
    InitLoggerDefaults(r, type);
    r.IdSlave = 1;
    r.Etat = kEtatPresent;
    r.Version = version;
    r.NbVoies = static_cast<std::uint8_t>(channels);
    return r;
}

} // namespace

TEST_F(ConfigWindow, RadioCapableRecorderProgrammedThroughTheWindow)
{
    peers::PelionSetup setup;
    setup.wireless = true;
    setup.channels = 5;
    auto recorder = std::make_shared<peers::PelionRecorder>(setup);
    peers::SimulatedRecorder sim(peers::PelionRecorderMap(recorder));
    peers::ConnectSlotOne(sim, peers::Link::RtuOverTcp, session.settings());
    ConnectedDevices()(1).VersionNumber = setup.firmware;
    startSession();

    programThroughTheWindow(
        presentRecord(ModelType::Pelion, setup.firmware, setup.channels),
        [this](Frm_UpLoad& w) {
            answers.push_answer(prompt_answer::Ok); // the wireless-sensor warning
            w.Cmb_NatureCapteur->setCurrentIndex(static_cast<int>(SensorTypeList(w.model().record()).indexOf("RF_HR")));
            QTest::mouseClick(w.Opt_Valide_Alrm, Qt::LeftButton);
            typeValue(w.CW_SeuilHaut, 85);
            typeValue(w.CW_SeuilBas, 15);
        },
        [](ChannelRecord& c) {
            c.NatureCapteur = 8;
            c.CodeUnite = 1;
            c.EchelleBasse = 0;
            c.EchelleHaute = 100;
            c.AlarmeValide = true;
            c.SeuilHaut = 85;
            c.SeuilBas = 15;
        });
}

TEST_F(ConfigWindow, SorvexRecorderProgrammedThroughTheWindow)
{
    peers::SorvexSetup setup;
    setup.channels = 8;
    setup.header = "Cold room       North";
    auto recorder = peers::MakeSorvexRecorder(setup);
    peers::SimulatedRecorder sim(peers::HoldingRecorderMap(recorder));
    peers::ConnectSlotOne(sim, peers::Link::ModbusTcp, session.settings());
    startSession();

    programThroughTheWindow(
        presentRecord(ModelType::SorvexN, setup.version, setup.channels),
        [this](Frm_UpLoad& w) {
            answers.push_answer(prompt_answer::Ok); // the jumpers warning
            w.Cmb_NatureCapteur->setCurrentIndex(1); // 4/20mA
            w.Cmb_Unite->setCurrentIndex(3);         // Bar
            typeValue(w.CW_EchelleBasse, 0);
            typeValue(w.CW_EchelleHaute, 16);
            QTest::mouseClick(w.Opt_Valide_Alrm, Qt::LeftButton);
            typeValue(w.CW_SeuilHaut, 12.5);
            typeValue(w.CW_SeuilBas, 1.5);
        },
        [](ChannelRecord& c) {
            c.NatureCapteur = 1;
            c.CodeUnite = 3;
            c.EchelleBasse = 0;
            c.EchelleHaute = 16;
            c.AlarmeValide = true;
            c.SeuilHaut = 12.5f;
            c.SeuilBas = 1.5f;
        });
}

TEST_F(ConfigWindow, Qv8RecorderProgrammedThroughTheWindow)
{
    peers::Qv8Setup setup;
    setup.header = "Freezer         ";
    auto recorder = peers::MakeQv8Recorder(setup);
    peers::SimulatedRecorder sim(peers::HoldingRecorderMap(recorder));
    peers::ConnectSlotOne(sim, peers::Link::Serial, session.settings());
    startSession();

    // One sensor type and unit on this model: the thresholds and the name change.
    programThroughTheWindow(
        presentRecord(ModelType::DunmarkN, setup.version, 5),
        [](Frm_UpLoad& w) {
            EXPECT_FALSE(w.Cmb_NatureCapteur->isEnabled());
            QTest::mouseClick(w.Opt_Valide_Alrm, Qt::LeftButton);
            typeValue(w.CW_SeuilHaut, 42.5);
            typeValue(w.CW_SeuilBas, -12);
        },
        [](ChannelRecord& c) {
            c.AlarmeValide = true;
            c.SeuilHaut = 42.5f;
            c.SeuilBas = -12;
        });
}

TEST_F(ConfigWindow, ShowingChannelsNeverWrites)
{
    startSession();
    // Stored values that the edit rules would reset: alarms off with
    // thresholds of their own, a probe with odd scales, an inhibition naming
    // a channel that is no contact input.
    LoggerRecord r = presentRecord(ModelType::Sorvex, 0x010A, 8);
    r.Etat = kEtatNotPresent;
    r.Voies(1).Valide = false;
    r.Voies(1).AlarmeValide = true;
    r.Voies(1).SeuilBas = 3;
    r.Voies(2).EchelleBasse = 7;
    r.Voies(2).CodeUnite = 2;
    r.Voies(3).EtorNeutAlarme = 2;
    r.Voies(4).NatureCapteur = 2;
    r.Voies(4).AdrSource = 9;
    QPointer<Frm_UpLoad> w = openEditor(r);
    EXPECT_TRUE(jobNames().isEmpty()); // a recorder not present is not read
    EXPECT_FALSE(w->Frame_Date_Time->isVisibleTo(w));
    EXPECT_FALSE(w->Mnu_Programmer->isEnabled());
    for (bool advanced : {false, true}) {
        if (advanced)
            w->Chk_Avances->trigger();
        for (int tab = 0; tab < w->TabStrip1->count(); ++tab)
            w->TabStrip1->setCurrentIndex(tab);
        w->TabStrip1->setCurrentIndex(0);
    }
    EXPECT_EQ(w->model().record(), r);
    // What channel 1 shows is what it stores, the alarm inputs off with the channel.
    EXPECT_TRUE(w->Opt_Non_Valide_Voie->isChecked());
    EXPECT_TRUE(w->Opt_Valide_Alrm->isChecked());
    EXPECT_EQ(w->CW_SeuilBas->value(), 3.0);
    EXPECT_FALSE(w->Frame_Seuil_Bas->isEnabled());

    // Clearing the first header line closes Save and the export at once.
    EXPECT_TRUE(w->Mnu_Save->isEnabled());
    answers.clear();
    w->Txt_Entete_Ligne1->selectAll();
    QTest::keyClick(w->Txt_Entete_Ligne1, Qt::Key_Delete);
    EXPECT_FALSE(w->Mnu_Save->isEnabled());
    EXPECT_FALSE(w->Mnu_Send_USBKey->isEnabled());
    QTest::keyClick(w->Txt_Entete_Ligne1, Qt::Key_Return);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, ResText(2065));
    EXPECT_EQ(answers.asked()[0].caption, ResText(2066));
    // Print waits for its report and says why.
    EXPECT_FALSE(w->Mnu_Print->isEnabled());
    EXPECT_EQ(w->Mnu_Print->toolTip(), ResText(2090));

    w->Mnu_Quit->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
    EXPECT_EQ(MonitoringPauseCount(), 0);
}

TEST_F(ConfigWindow, RecorderThatDoesNotAnswerKeepsTheWindowOpen)
{
    // A present recorder whose link leads nowhere: the error, then the defaults.
    DeviceRecord& d = ConnectedDevices()(1);
    d.IdSlave = 1;
    d.IfType = kIfModbusTcp;
    d.IpAddress = QStringLiteral("127.0.0.1");
    session.settings().modbusTcpPort = 1; // nothing listens there
    startSession();
    answers.clear();
    QPointer<Frm_UpLoad> w = openEditor(presentRecord(ModelType::QV8, 0x0300, 5));
    ASSERT_TRUE(w);
    ASSERT_FALSE(answers.asked().empty());
    EXPECT_EQ(answers.asked().back().text, ResText(112));
    EXPECT_EQ(w->model().record().IdSlave, 1);
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
    EXPECT_EQ(MonitoringPauseCount(), 0);
}

TEST_F(ConfigWindow, CloseBoxesOfTheDialogsCancel)
{
    int called = 0;
    ModelType model = ModelType::Pelion;
    ChooseNewConfiguration(&mainWindow, [&](ModelType m, int) {
        ++called;
        model = m;
    });
    auto* choice = mainWindow.findChild<Frm_Nb_Voies*>();
    ASSERT_TRUE(choice);
    EXPECT_FALSE(choice->Cmd_OK->isEnabled());
    choice->Cmb_Model->setCurrentIndex(static_cast<int>(choice->choice().models().indexOf("QV8+")));
    EXPECT_TRUE(choice->Cmd_OK->isEnabled());
    EXPECT_FALSE(choice->Cmb_Nb_Voies->isEnabled());
    EXPECT_EQ(choice->Cmb_Nb_Voies->currentText(), "5");
    choice->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return called == 1; }, 5000));
    EXPECT_EQ(model, ModelType::None);

    // Several drives: a line chosen, then the close box: nothing is exported.
    int exported = 0;
    ChooseRemovableDrive(&mainWindow, {{"/media/a", "A"}, {"/media/b", "B"}}, [&](const removable_drive&) { ++exported; });
    auto* drives = mainWindow.findChild<Frm_Select_Rem_Drive*>();
    ASSERT_TRUE(drives);
    EXPECT_FALSE(drives->Cmd_OK->isEnabled());
    drives->List_Str_Rem_Drives->setCurrentRow(1);
    EXPECT_TRUE(drives->Cmd_OK->isEnabled());
    EXPECT_EQ(drives->List_Str_Rem_Drives->item(1)->text(), "/media/b - B");
    drives->close();
    QTest::qWait(0);
    EXPECT_EQ(exported, 0);
    // With one drive no dialog: it is taken at once.
    ChooseRemovableDrive(&mainWindow, {{"/media/a", "A"}}, [&](const removable_drive& d) { exported += d.root == "/media/a"; });
    EXPECT_EQ(exported, 1);
}

TEST_F(ConfigWindow, ScreenshotsOfEveryModel)
{
    const QString folder = QStringLiteral(TESSALY_BINARY_DIR) + QStringLiteral("/screenshots/config_editor");
    QDir().mkpath(folder);
    startSession();
    for (text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        for (ModelType type : {ModelType::Pelion, ModelType::Sorvex, ModelType::QV8, ModelType::SorvexN,
                               ModelType::DunmarkN, ModelType::Quenby, ModelType::PelionSorvexN, ModelType::PelionDunmarkN}) {
            LoggerRecord r;
            InitLoggerDefaults(r, type);
            r.Etat = kEtatNotPresent;
            r.Version = 1600;
            r.OptRappelAlarme = type == ModelType::Pelion;
            r.PrinterFitted = true;
            QPointer<Frm_UpLoad> w = openEditor(r);
            for (bool advanced : {false, true}) {
                if (advanced)
                    w->Chk_Avances->trigger();
                w->adjustSize();
                const QString name = QStringLiteral("%1/type%2_%3_%4.png")
                                         .arg(folder)
                                         .arg(ModelCode(type))
                                         .arg(advanced ? "advanced" : "basic")
                                         .arg(language == text_language::English ? "en" : "fr");
                EXPECT_TRUE(w->grab().save(name)) << name.toStdString();
            }
            w->close();
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
        }
    }
}
