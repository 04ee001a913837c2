/*
 * Runs the configuration window against simulated recorders through a recorder_session on its own
 * thread. SetUp and TearDown reset monitoring and the device, radio module and controller tables.
 * A test connects its simulated link, calls startSession, then reads the recorder with
 * readRecorder or opens the window with openEditor; both wait on the main thread for the job to
 * finish. The settled function blanks the fields that move on their own so that two reads compare
 * equal, and differences lists the fields that disagree. The programThroughTheWindow method chains
 * read, edit, Configure, a fresh read and a check of the automatic copy.
 */
#pragma once
// The configuration window against the simulated recorders: a session of its
// own thread, the window opened on a record, helpers to read a recorder and
// to compare records.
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

#include <tuple>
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
    // The configuration date, weekday and counters change between two reads of a running recorder,
    // so they are zeroed before any comparison.
    r.DateConfig = 0;
    r.JourSemaine = 0;
    r.NbMesures = 0;
    r.NbAlarmes = 0;
    r.NbLogs = 0;
    // Each channel's live value, state and measurement count also move with time.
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
    // Appends "field: a / b" only when the two differ, so a failure lists just the mismatches.
    auto note = [&](const char* field, bool same, const QString& x, const QString& y) {
        if (!same)
            out += std::string(field) + ": " + x.toStdString() + " / " + y.toStdString() + "\n";
    };
    note("NbVoies", a.NbVoies == b.NbVoies, QString::number(a.NbVoies), QString::number(b.NbVoies));
    note("Entete1", a.Entete1 == b.Entete1, a.Entete1, b.Entete1);
    note("Entete2", a.Entete2 == b.Entete2, a.Entete2, b.Entete2);
    note("Periode", a.Periode == b.Periode, QString::number(a.Periode), QString::number(b.Periode));
    note("VersionText", a.VersionText == b.VersionText, a.VersionText, b.VersionText);
    // Every numeric, boolean or model-code field goes through double, so one formatter prints them
    // all.
    auto number = [&](const char* field, double x, double y) { note(field, x == y, QString::number(x), QString::number(y)); };
    number("Type", ModelCode(a.Type), ModelCode(b.Type));
    number("IdSlave", a.IdSlave, b.IdSlave);
    number("Etat", a.Etat, b.Etat);
    number("Version", a.Version, b.Version);
    note("NumSerie", a.NumSerie == b.NumSerie, a.NumSerie, b.NumSerie);
    note("Commentaire", a.Commentaire == b.Commentaire, a.Commentaire, b.Commentaire);
    number("Buzzer", a.Buzzer, b.Buzzer);
    number("PrintOnTheFly", a.PrintOnTheFly, b.PrintOnTheFly);
    number("PrinterFitted", a.PrinterFitted, b.PrinterFitted);
    number("OptionCode", a.OptionCode, b.OptionCode);
    number("Relais1", a.Relais(1), b.Relais(1));
    number("Relais2", a.Relais(2), b.Relais(2));
    number("OptPasserelle", a.OptPasserelle, b.OptPasserelle);
    number("OptRappelAlarme", a.OptRappelAlarme, b.OptRappelAlarme);
    number("OptModbusMaitre", a.OptModbusMaitre, b.OptModbusMaitre);
    number("NbModulesRf", a.NbModulesRf, b.NbModulesRf);
    number("NbPasserelles", a.NbPasserelles, b.NbPasserelles);
    number("NbEsclavesMb", a.NbEsclavesMb, b.NbEsclavesMb);
    number("TempoAlarmeGenerale", a.TempoAlarmeGenerale, b.TempoAlarmeGenerale);
    number("AdressageModules", a.AdressageModules, b.AdressageModules);
    number("DateConfig", a.DateConfig, b.DateConfig);
    number("JourSemaine", a.JourSemaine, b.JourSemaine);
    number("NbMesures", a.NbMesures, b.NbMesures);
    number("NbAlarmes", a.NbAlarmes, b.NbAlarmes);
    number("NbLogs", a.NbLogs, b.NbLogs);
    // Channels are compared whole; a channel that differs prints both sides on one line (name,
    // thresholds, sensor type s, unit u, scales sc, alarm a, valid v, delays t and r, output o,
    // offset, period, inputs and source).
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
               + std::to_string(y.SortieAlarme) + " off" + std::to_string(x.Offset) + "/" + std::to_string(y.Offset)
               + " p" + std::to_string(x.PeriodeVoie) + "/" + std::to_string(y.PeriodeVoie) + " in"
               + std::to_string(x.EtorNeutAlarme) + std::to_string(x.EtorNeutEnreg) + "/" + std::to_string(y.EtorNeutAlarme)
               + std::to_string(y.EtorNeutEnreg) + " src" + std::to_string(x.AdrSource) + ":" + std::to_string(x.EntreeSource)
               + ":" + std::to_string(x.IdSource) + "/" + std::to_string(y.AdrSource) + ":" + std::to_string(y.EntreeSource)
               + ":" + std::to_string(y.IdSource) + "\n";
    }
    // The records can differ in a field not listed here; the text "other fields" keeps the failure
    // message from being empty.
    return out.empty() ? "other fields" : out;
}

class ConfigWindow : public tessaly::testing::EnglishSupervisionTest {
protected:
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        clock.set_real_grace_ms(30000);
        Init_Monitoring();
        ClearAllDevices();
        // Radio modules and controller slaves left in the global tables by another test would show
        // in the window's tables.
        for (int i = 1; i <= kMaxRfModules; ++i)
            gd().RfModules(i) = RfModule{};
        for (int i = 1; i <= kMaxMbSlaves; ++i)
            ClearSlave(gd().MbSlaves(i));
    }
    void TearDown() override
    {
        // The session's thread is stopped before the device tables and monitoring are reset.
        session.stop();
        ClearAllDevices();
        Init_Monitoring();
        EnglishSupervisionTest::TearDown();
    }

    // The session of the program: its own thread, prompts asked on the main window's.
    void startSession()
    {
        // Questions raised by jobs are asked with mainWindow as their parent.
        session.set_prompt_context(&mainWindow);
        // The observer may be called from the session's thread, hence the mutex; only job starts
        // are kept, by name.
        session.set_job_observer([this](const QString& name, bool started) {
            std::lock_guard lock(jobsMutex);
            if (started)
                jobs << name;
        });
        session.start();
    }
    // A read of the recorder as a job; tables (when given) get the radio and
    // controller tables it read.
    LoggerRecord readRecorder(LoggerRecord r, pelion_tables* tables = nullptr)
    {
        // The status starts at -1, so a read that never completes also fails the status check.
        int status = -1;
        bool done = false;
        // The work lambda runs on its own copy of r; the caller's r and the tables are only
        // replaced in the completion callback, which also sets done.
        session.submit(
            QStringLiteral("test read"),
            [r]() mutable {
                pelion_tables read;
                const int status = IDevices::ReadLoggerConfig(r, read);
                return std::make_tuple(status, r, read);
            },
            nullptr,
            [&](std::tuple<int, LoggerRecord, pelion_tables> out) {
                status = std::get<0>(out);
                r = std::get<1>(out);
                if (tables)
                    *tables = std::get<2>(out);
                done = true;
            });
        // On a timeout the check fails and the record passed in comes back unchanged.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));
        EXPECT_EQ(status, 0);
        return r;
    }
    Frm_UpLoad* openEditor(const LoggerRecord& r)
    {
        // The window reads a present recorder when it opens; waiting until the model is no longer
        // busy lets tests see the read record. The raw pointer is wrapped by callers in QPointer
        // to notice the window's deletion.
        Frm_UpLoad* w = ShowConfigEditor(&mainWindow, session, r);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->model().busy(); }, 60000));
        return w;
    }
    static void typeValue(QDoubleSpinBox* box, double value)
    {
        // The text is selected, typed and confirmed with Return, the same path a user takes, so
        // the box's own rounding and checks apply.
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
        // Returns a copy taken under the lock, since the session thread may append at any time.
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
        // Not modal: the main window and the pop-ups stay usable beside it.
        EXPECT_EQ(w->windowModality(), Qt::NonModal);
        // The open window holds one pause of monitoring; after Configure it must be back to none.
        EXPECT_EQ(MonitoringPauseCount(), 1);
        EXPECT_TRUE(jobNames().contains("ReadLoggerConfig"));
        EXPECT_TRUE(settled(w->model().record()) == before) << differences(settled(w->model().record()), before);

        // Tab index 1 is channel 2; the advanced view is toggled on before the edit so its
        // controls are reachable.
        w->TabStrip1->setCurrentIndex(1);
        w->Chk_Avances->trigger();
        edit(*w);
        typeName(w->Txt_Nom_Voie, QStringLiteral("Dairy-2"));
        // Expected is the record read before, with only channel 2 changed by the test's edit plus
        // its name.
        LoggerRecord expected = before;
        expectedChange(expected.Voies(2));
        expected.Voies(2).Nom = QStringLiteral("Dairy-2");
        EXPECT_TRUE(settled(w->model().record()) == expected) << differences(settled(w->model().record()), expected);

        // The automatic copy is looked for under this fixed name in the test folder, with the save
        // extension of the start record's model.
        const QString copy = dir.filePath("Sauvegardes/Configurations/LOG-Configuration_5_3_2024_8h0")
                             + ConfigExtension(start.Type, config_file_use::save);
        // Only one answer is queued; the erase question is not asked for every model.
        answers.push_answer(prompt_answer::No); // the erase of the recorder's data, where asked
        w->Mnu_Programmer->trigger();
        // A successful Configure closes the window, and QPointer then becomes null.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 60000)) << "the window stays open";
        EXPECT_TRUE(jobNames().contains("WriteLoggerConfig"));
        EXPECT_EQ(MonitoringPauseCount(), 0);
        EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);

        const LoggerRecord after = settled(readRecorder(start));
        EXPECT_TRUE(after == expected) << differences(after, expected);

        // The automatic copy reads back as what was programmed.
        ASSERT_TRUE(QFile::exists(copy)) << copy.toStdString();
        // Starting from start keeps fields that the file does not hold; only names (trimmed of
        // padding), thresholds, sensor types and units are checked, for each configured channel.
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

    // Parent and prompt context of every window and job of the fixture.
    QWidget mainWindow;
    recorder_session session;
    // Guards jobs, which the session thread writes and the test thread reads.
    std::mutex jobsMutex;
    QStringList jobs;
};

// A record of a recorder marked present at slave 1, with the model's defaults; the channel count
// is narrowed to 8 bits, so callers pass at most 255.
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
