#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "program_state/global_data.h"
#include "program_state/user_jobs.h"
#include "data_files/File_Dispatch.h"
#include "main_window/Download_Flows.h"
#include "main_window/file_commands.h"
#include "platform/clock.h"
#include "supervision_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

using namespace tessaly;
using platform::prompt_answer;
using platform::prompt_icon;

namespace {

// The window side of the flows, recording what the flows asked.
class recording_view : public download_view {
public:
    QStringList calls;
    std::optional<std::pair<double, double>> dates;
    bool saveResult = true;
    std::function<void()> duringPhase;
    // What the window does besides, on each save (it tells the flows of a
    // saved set).
    std::function<void()> onSave;

    void pauseMonitoring() override { calls << "pause"; }
    void resumeMonitoring() override { calls << "resume"; }
    void showWait(bool shown) override { calls << (shown ? "wait" : "wait off"); }
    void progressPhase(bool remaining, bool bar, int caption) override
    {
        calls << QStringLiteral("phase %1 %2 %3").arg(caption).arg(int(remaining)).arg(int(bar));
        if (duringPhase)
            duringPhase();
    }
    void progressClose() override { calls << "progress off"; }
    std::optional<std::pair<double, double>> chooseDates() override
    {
        calls << "dates";
        return dates;
    }
    void plot() override { calls << "plot"; }
    void showInfo() override { calls << "info"; }
    // What the flow hands the window: the log's first and last dates (the
    // window's graph widens a range of one date, see the window's tests).
    void showLogRange(double a, double b) override { calls << QStringLiteral("log %1 %2").arg(a).arg(b); }
    void showNumericTable(std::optional<std::pair<double, double>> log) override
    {
        calls << (log ? QStringLiteral("table over log %1 %2").arg(log->first).arg(log->second) : QStringLiteral("table"));
    }
    void reopenTools() override { calls << "tools"; }
    void refreshOpenTools() override { calls << "tools refresh"; }
    bool saveData(double, double) override
    {
        calls << "save";
        if (onSave)
            onSave();
        return saveResult;
    }
    void armEraseOffer(bool armed) override { calls << (armed ? "erase armed" : "erase off"); }
};

// A recorder that answers every operation: three measurements, two events
// and one usage-log line, or a failure at the operation named.
struct fake_recorder {
    QString failAt;
    ModbusStatus code = 15;
    QStringList ops;
    // The serial number each slot's recorder gives (none by default).
    QMap<int, QString> serials;
    download_operations operations()
    {
        download_operations o;
        o.readConfig = [this](LoggerRecord& r, pelion_tables&) -> ModbusStatus {
            ops << "config";
            r.Commentaire = "refreshed";
            r.NumSerie = serials.value(r.IdSlave);
            return failAt == "config" ? code : 0;
        };
        o.readMeasures = [this](LoggerRecord& r, data_set& set, double start, double end) -> ModbusStatus {
            ops << QStringLiteral("measures %1 %2").arg(start).arg(end);
            for (int i = 1; i <= 3; ++i) {
                set.MeasureData(i).DateVoie(1) = 46000.0 + i;
                set.MeasureData(i).Valeurs(1).Valeur = 20.0f + float(i);
            }
            r.NbMesures = 3;
            r.Voies(1).NbMesuresVoie = 3;
            return failAt == "measures" ? code : 0;
        };
        o.readEvents = [this](LoggerRecord& r, data_set& set, double, double) -> ModbusStatus {
            ops << "events";
            set.EventData(1).DateEvt = 46002.0;
            set.EventData(2).DateEvt = 46001.0;
            set.EventData(2).Code = 1;
            r.NbAlarmes = 2;
            return failAt == "events" ? code : 0;
        };
        o.readUsageLog = [this](LoggerRecord& r, data_set& set) -> ModbusStatus {
            ops << "usage";
            set.UsageLogData(1).DateLog = 46003.0;
            r.NbLogs = 1;
            return failAt == "usage" ? code : 0;
        };
        return o;
    }
};

class DownloadFlows : public tessaly::testing::EnglishSupervisionTest {
protected:
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        for (int k = 1; k <= kMaxLoggers; ++k)
            gd().LoggerList(k) = LoggerRecord{};
        present(3, ModelType::Pelion);
        gd().CurrentLogger = LoggerRecord{};
        gd().DataSet.release();
    }
    void TearDown() override
    {
        gd().DataSet.release();
        EnglishSupervisionTest::TearDown();
    }
    static void present(int k, ModelType type)
    {
        LoggerRecord& r = gd().LoggerList(k);
        InitLoggerDefaults(r, type);
        r.Etat = kEtatPresent;
        r.IdSlave = static_cast<std::uint8_t>(k);
    }
    QStringList messages() const
    {
        QStringList out;
        for (const auto& a : answers.asked())
            out << a.text;
        return out;
    }

    // Runs this thread's events until the flow's sequence has ended (its jobs
    // run on this thread's session).
    void finish()
    {
        const QDeadlineTimer hang(30000); // only catches a hang
        while (steps.running() && !hang.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(steps.running());
    }

    recording_view view;
    fake_recorder recorder;
    operation_gate gate;
    recorder_session session;
    step_engine steps{session};
};

} // namespace

TEST_F(DownloadFlows, DownloadAllSucceedsThenOffersSaveAndErasePerModel)
{
    struct Case {
        ModelType type;
        prompt_answer save;
        bool saved;
        bool eraseArmed;
    };
    const Case cases[] = {
        {ModelType::Pelion, prompt_answer::Yes, true, false},   // the radio-capable family: never
        {ModelType::Sorvex, prompt_answer::Yes, true, true},
        {ModelType::QV8, prompt_answer::Yes, true, true},
        {ModelType::DunmarkN, prompt_answer::Yes, true, true},
        {ModelType::Quenby, prompt_answer::Yes, true, true},
        {ModelType::TalvoT, prompt_answer::Yes, true, false},
        {ModelType::Sorvex, prompt_answer::No, true, false},     // no save: no offer
        {ModelType::Sorvex, prompt_answer::Yes, false, false},   // failed or cancelled save: no offer
    };
    for (const Case& c : cases) {
        present(3, c.type);
        view.calls.clear();
        answers.clear();
        view.saveResult = c.saved;
        answers.push_answer(c.save);
        download_flows flows(recorder.operations(), view, gate, steps);
        flows.DownloadAll(3);
        finish();
        const QString erase = c.eraseArmed ? "erase armed" : "erase off";
        const bool panel = c.type == ModelType::Quenby;
        QStringList expected = {"pause", "wait", "wait off",
                                QStringLiteral("phase 1530 %1 1").arg(int(!panel)),
                                QStringLiteral("phase 1531 %1 %1").arg(int(!panel)), "phase 1532 1 1",
                                "progress off", "plot", "info"};
        if (c.save == prompt_answer::Yes)
            expected << "save";
        expected << erase << "tools" << "resume";
        EXPECT_EQ(view.calls, expected) << int(c.type);
        EXPECT_EQ(messages(), QStringList{ResText(1552)});
        EXPECT_EQ(flows.CurrentLoggerIndex, 3);
        EXPECT_EQ(gd().CurrentLogger.Type, c.type);
        EXPECT_EQ(gd().CurrentLogger.NbMesures, 3.0f);
        // Sorted by date after the download.
        EXPECT_EQ(gd().DataSet.EventData(1).DateEvt, 46001.0);
        EXPECT_EQ(gd().LoggerList(3).Commentaire, "refreshed");
    }
    EXPECT_FALSE(gate.busy());
}

TEST_F(DownloadFlows, FailedConfigurationShowsTheCodeAndOffersNothing)
{
    // The data set on screen before the flow.
    gd().CurrentLogger.NbMesures = 1;
    gd().DataSet.MeasureData(1).DateVoie(1) = 45000.0;
    recorder.failAt = "config";
    download_flows flows(recorder.operations(), view, gate, steps);
    flows.DownloadAll(3);
    finish();
    EXPECT_EQ(recorder.ops, QStringList{"config"});
    EXPECT_EQ(messages(), QStringList{"15 - Error Nr : 15"});
    EXPECT_EQ(answers.asked()[0].icon, prompt_icon::Critical);
    EXPECT_EQ(view.calls, (QStringList{"pause", "wait", "wait off", "progress off", "erase off", "resume"}));
    // The set on screen is the one before the flow.
    EXPECT_EQ(gd().DataSet.MeasureData(1).DateVoie(1), 45000.0);
    EXPECT_EQ(gd().CurrentLogger.NbMesures, 1.0f);
}

TEST_F(DownloadFlows, FailedPhaseSkipsTheRestAndOffersNoErase)
{
    present(3, ModelType::Sorvex);
    recorder.failAt = "events";
    recorder.code = 68;
    answers.push_answer(prompt_answer::Yes);
    answers.push_answer(prompt_answer::Yes);
    download_flows flows(recorder.operations(), view, gate, steps);
    flows.DownloadAll(3);
    finish();
    EXPECT_EQ(recorder.ops, (QStringList{"config", "measures -1 -1", "events"}));
    // The part cut off is said with its code, after the measurements read
    // whole; Yes keeps what was read of it too; then the save question.
    EXPECT_EQ(messages(), (QStringList{ResText(3143) + "\n" + ResText(1599).arg(2) + "\n15 - Error Nr : 68\n" + ResText(3146),
                                       ResText(1552)}));
    EXPECT_EQ(gd().CurrentLogger.NbAlarmes, 2);
    EXPECT_TRUE(view.calls.contains("save"));
    EXPECT_TRUE(view.calls.contains("erase off"));
    EXPECT_FALSE(view.calls.contains("erase armed"));
    // What this flow downloaded is what is shown.
    EXPECT_EQ(gd().CurrentLogger.NbMesures, 3.0f);
}

TEST_F(DownloadFlows, AbsentRecorderOrSlotOutOfRange)
{
    download_flows flows(recorder.operations(), view, gate, steps);
    flows.DownloadAll(4);
    finish();  // a slot that is not present
    EXPECT_EQ(messages(), QStringList{ResText(113) + "\n" + ResText(114)});
    EXPECT_EQ(view.calls, (QStringList{"pause", "resume"}));
    for (int k : {0, 21}) {
        view.calls.clear();
        flows.DownloadUsageLog(k);
        finish();
        flows.DownloadAllAlarms(k);
        finish();
        EXPECT_EQ(view.calls, (QStringList{"pause", "resume", "pause", "resume"}));
    }
    EXPECT_TRUE(recorder.ops.isEmpty());
    EXPECT_EQ(flows.CurrentLoggerIndex, 1);
}

TEST_F(DownloadFlows, CancelledDatesReadNothing)
{
    download_flows flows(recorder.operations(), view, gate, steps);
    flows.DownloadDataBetweenDates(3);
    finish();
    flows.DownloadAlarmsBetweenDates(3);
    finish();
    EXPECT_TRUE(recorder.ops.isEmpty());
    EXPECT_EQ(view.calls, (QStringList{"pause", "dates", "resume", "pause", "dates", "resume"}));
    EXPECT_FALSE(todaysLog().contains("journal des alarmes entre le"));
}

TEST_F(DownloadFlows, BetweenDatesPassesTheDates)
{
    view.dates = std::make_pair(46001.5, 46002.5);
    answers.push_answer(prompt_answer::No);
    download_flows flows(recorder.operations(), view, gate, steps);
    flows.DownloadDataBetweenDates(3);
    finish();
    EXPECT_EQ(recorder.ops, (QStringList{"config", "measures 46001.5 46002.5", "events", "usage"}));
    EXPECT_TRUE(view.calls.contains("phase 1530 1 1"));
}

TEST_F(DownloadFlows, AlarmLogSetsTheTimeAxisAndShowsTheTable)
{
    answers.push_answer(prompt_answer::No);
    download_flows flows(recorder.operations(), view, gate, steps);
    flows.DownloadAllAlarms(3);
    finish();
    EXPECT_EQ(recorder.ops, (QStringList{"config", "events", "usage"}));
    // The axis runs over the events and the usage-log entry downloaded with
    // them; the graph is not drawn again, an open tools window is.
    EXPECT_EQ(view.calls, (QStringList{"pause", "wait", "wait off", "phase 1531 1 1", "phase 1532 1 1", "progress off",
                                       "info", "log 46001 46003", "table", "tools refresh", "resume"}));
    EXPECT_EQ(gd().CurrentLogger.NbAlarmes, 2);
    EXPECT_EQ(gd().DataSet.EventData(1).DateEvt, 46001.0); // sorted
}

TEST_F(DownloadFlows, UsageLogFlow)
{
    answers.push_answer(prompt_answer::Yes);
    download_flows flows(recorder.operations(), view, gate, steps);
    flows.DownloadUsageLog(3);
    finish();
    EXPECT_EQ(recorder.ops, (QStringList{"config", "usage"}));
    EXPECT_EQ(view.calls, (QStringList{"pause", "wait", "wait off", "phase 1551 1 1", "progress off", "info",
                                       "save", "log 46003 46003", "table", "tools refresh", "resume"}));
}

// What a download left out of the recorder's logs (rows, alarm events,
// usage-log entries that cannot be read, or past the arrays) is told once, as
// an opening tells it, before the question of saving.
TEST_F(DownloadFlows, WhatADownloadLeftOutIsToldOnceBeforeTheSaveQuestion)
{
    struct Case {
        const char* name;
        void (download_flows::*flow)(int);
        left_out_entries told;
    };
    const Case cases[] = {
        {"all data", &download_flows::DownloadAll, {2, 1, 3, 1, 0, 0}},
        {"alarm log", &download_flows::DownloadAllAlarms, {0, 1, 3, 0, 0, 0}},
        {"usage log", &download_flows::DownloadUsageLog, {0, 0, 3, 0, 0, 0}},
    };
    // Each part counts what it left out in the set it fills.
    download_operations ops = recorder.operations();
    ops.readMeasures = [read = ops.readMeasures](LoggerRecord& r, data_set& set, double start, double end,
                                                 download_report& report) {
        set.LeftOut.rows += 2;
        set.LeftOut.rowsPast += 1;
        return read(r, set, start, end, report);
    };
    ops.readEvents = [read = ops.readEvents](LoggerRecord& r, data_set& set, double start, double end,
                                             download_report& report) {
        set.LeftOut.events += 1;
        return read(r, set, start, end, report);
    };
    ops.readUsageLog = [read = ops.readUsageLog](LoggerRecord& r, data_set& set, download_report& report) {
        set.LeftOut.logs += 3;
        return read(r, set, report);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        answers.push_answer(prompt_answer::Ok);
        answers.push_answer(prompt_answer::No);
        download_flows flows(ops, view, gate, steps);
        (flows.*c.flow)(3);
        finish();
        EXPECT_EQ(messages(), (QStringList {LeftOutEntriesText(c.told, 2589), ResText(1552)}));
        EXPECT_FALSE(gd().DataSet.LeftOut.any());
    }
}

// Measurements downloaded and not saved, then the alarm log or the usage log
// of the recorder: the measurements stay in memory with their counts (the
// graph is not drawn again, so it keeps them too); only the parts the flow
// read are replaced.
TEST_F(DownloadFlows, LogDownloadsKeepTheUnsavedMeasurements)
{
    struct Case {
        const char* name;
        void (download_flows::*flow)(int);
        int events;    // alarm-log entries shown afterwards
        double event1; // and the first one's date
    };
    const Case cases[] = {
        {"alarm log", &download_flows::DownloadAllAlarms, 2, 46001.0},
        {"usage log", &download_flows::DownloadUsageLog, 1, 45990.0},
    };
    for (const Case& c : cases) {
        download_flows flows(recorder.operations(), view, gate, steps);
        answers.clear();
        answers.push_answer(prompt_answer::No); // not saved
        flows.DownloadAll(3);
        finish();
        ASSERT_EQ(gd().CurrentLogger.NbMesures, 3.0f);
        // The shown alarm log, as the usage-log flow must leave it.
        gd().CurrentLogger.NbAlarmes = 1;
        gd().DataSet.EventData.release();
        gd().DataSet.EventData(1).DateEvt = 45990.0;
        const data_set_identity before = gd().DataSet.identity();

        view.calls.clear();
        answers.push_answer(prompt_answer::No);
        (flows.*c.flow)(3);
        finish();
        EXPECT_FALSE(view.calls.contains("plot")) << c.name;
        const LoggerRecord& r = gd().CurrentLogger;
        EXPECT_EQ(r.NbMesures, 3.0f) << c.name;
        EXPECT_EQ(r.Voies(1).NbMesuresVoie, 3.0f) << c.name;
        EXPECT_EQ(gd().DataSet.identity().measures, before.measures) << c.name;
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(gd().DataSet.MeasureData(i).DateVoie(1), 46000.0 + i) << c.name;
            EXPECT_EQ(gd().DataSet.MeasureData(i).Valeurs(1).Valeur, 20.0f + float(i)) << c.name;
        }
        EXPECT_EQ(r.NbAlarmes, c.events) << c.name;
        EXPECT_EQ(gd().DataSet.EventData(1).DateEvt, c.event1) << c.name;
        EXPECT_EQ(r.NbLogs, 1) << c.name;
        EXPECT_EQ(gd().DataSet.UsageLogData(1).DateLog, 46003.0) << c.name;
        EXPECT_EQ(r.Commentaire, "refreshed") << c.name;
    }
}

TEST(SameRecorderRule, ModelAndSerialNumberElseModelAndSlot)
{
    const QString padded = QStringLiteral("SN-1") + QChar(0) + QChar(0); // as the recorder's text field holds it
    struct Case {
        const char* name;
        ModelType shownType;
        QString shownSerial;
        int shownSlot;
        ModelType type;
        QString serial;
        int slot;
        bool same;
    };
    const Case cases[] = {
        {"same serial, other slot", ModelType::Pelion, "SN-1", 3, ModelType::Pelion, "SN-1", 4, true},
        {"same serial, from a file", ModelType::Pelion, "SN-1", 0, ModelType::Pelion, " SN-1 ", 4, true},
        {"same serial, padded", ModelType::Pelion, "SN-1", 0, ModelType::Pelion, padded, 4, true},
        {"other serial, same slot", ModelType::Pelion, "SN-1", 3, ModelType::Pelion, "SN-2", 3, false},
        {"same serial, other model", ModelType::Sorvex, "SN-1", 3, ModelType::Pelion, "SN-1", 3, false},
        {"no serial, same slot", ModelType::QV8, "", 3, ModelType::QV8, "", 3, true},
        {"no serial, padding only", ModelType::QV8, "", 3, ModelType::QV8, QString(2, QChar(0)), 3, true},
        {"no serial, other slot", ModelType::QV8, "", 3, ModelType::QV8, "", 4, false},
        {"no serial, from a file", ModelType::QV8, "", 0, ModelType::QV8, "", 3, false},
        {"the file's serial, none given", ModelType::QV8, "SN-1", 3, ModelType::QV8, "", 3, true},
        {"a small model's file, a recorder", ModelType::TalvoT, "", 0, ModelType::Pelion, "SN-1", 1, false},
    };
    for (const Case& c : cases) {
        LoggerRecord shown;
        shown.Type = c.shownType;
        shown.NumSerie = c.shownSerial;
        LoggerRecord downloaded;
        downloaded.Type = c.type;
        downloaded.NumSerie = c.serial;
        EXPECT_EQ(same_recorder(shown, c.shownSlot, downloaded, c.slot), c.same) << c.name;
    }
}

// A log downloaded while measurements are shown: they stay (and the graph
// keeps them and its range, the table lists the log over the log's range)
// only when they are the same recorder's; else the record holds none, the
// graph is drawn again without them and shows the log's range, and unsaved
// ones are offered for saving first, as they are.
TEST_F(DownloadFlows, LogDownloadKeepsOnlyTheSameRecordersMeasurements)
{
    struct Case {
        const char* name;
        void (download_flows::*flow)(int);
        const char* shownSerial; // the recorder of slot 3, downloaded first
        bool shownSaved;
        bool fromFile;           // then replaced by a file's measurements
        int slot;                // the log's recorder
        const char* serial;
        bool kept;
        bool offered;
    };
    const Case cases[] = {
        {"same serial, other slot", &download_flows::DownloadAllAlarms, "SN-1", false, false, 4, "SN-1", true, false},
        {"no serial, same slot", &download_flows::DownloadAllAlarms, "", false, false, 3, "", true, false},
        {"other serial, unsaved", &download_flows::DownloadAllAlarms, "SN-1", false, false, 4, "SN-2", false, true},
        {"other serial, saved", &download_flows::DownloadAllAlarms, "SN-1", true, false, 4, "SN-2", false, false},
        {"no serial, other slot", &download_flows::DownloadAllAlarms, "", false, false, 4, "", false, true},
        {"no serial, from a file", &download_flows::DownloadAllAlarms, "", false, true, 3, "", false, false},
        {"usage log, other serial", &download_flows::DownloadUsageLog, "SN-1", false, false, 4, "SN-2", false, true},
    };
    for (const Case& c : cases) {
        present(3, ModelType::Pelion);
        present(4, ModelType::Pelion);
        gd().DataSet.release();
        recorder.serials = {{3, QString::fromLatin1(c.shownSerial)}, {4, QString::fromLatin1(c.serial)}};
        download_flows flows(recorder.operations(), view, gate, steps);
        view.onSave = [&] { flows.shown_set_saved(); };
        answers.clear();
        answers.push_answer(c.shownSaved ? prompt_answer::Yes : prompt_answer::No);
        flows.DownloadAll(3);
        finish();
        ASSERT_EQ(gd().DataSet.MeasureData.stored(), 3u) << c.name;
        if (c.fromFile) {
            // Other entries, as an opened file puts them in.
            data_set file;
            file.MeasureData(1).DateVoie(1) = 45000.0;
            gd().DataSet.swap(file);
            gd().CurrentLogger.NbMesures = 1;
        }
        // At the offer the measurements offered are still those shown, under
        // their own record.
        QString savedSerial;
        std::size_t savedRows = 0;
        view.onSave = [&] {
            savedSerial = gd().CurrentLogger.NumSerie;
            savedRows = gd().DataSet.MeasureData.stored();
        };

        view.calls.clear();
        answers.clear();
        if (c.offered)
            answers.push_answer(prompt_answer::Yes); // save the measurements first
        answers.push_answer(prompt_answer::No);      // the log: not saved
        (flows.*c.flow)(c.slot);
        finish();
        const bool alarms = c.flow == &download_flows::DownloadAllAlarms;
        const QString log = alarms ? QStringLiteral("46001 46003") : QStringLiteral("46003 46003");
        QStringList expected = {ResText(1552)};
        if (c.offered)
            expected.prepend(ResText(1598));
        EXPECT_EQ(messages(), expected) << c.name;
        EXPECT_EQ(view.calls.contains("save"), c.offered) << c.name;
        if (c.offered) {
            EXPECT_EQ(savedSerial, QString::fromLatin1(c.shownSerial)) << c.name;
            EXPECT_EQ(savedRows, 3u) << c.name;
        }
        const LoggerRecord& r = gd().CurrentLogger;
        EXPECT_EQ(r.NumSerie, QString::fromLatin1(c.serial)) << c.name;
        EXPECT_EQ(r.IdSlave, c.slot) << c.name;
        EXPECT_EQ(gd().LoggerList(c.slot).NumSerie, QString::fromLatin1(c.serial)) << c.name;
        if (c.kept) {
            EXPECT_EQ(r.NbMesures, 3.0f) << c.name;
            EXPECT_EQ(gd().DataSet.MeasureData.stored(), 3u) << c.name;
            EXPECT_FALSE(view.calls.contains("plot")) << c.name;
            EXPECT_TRUE(view.calls.contains("table over log " + log)) << c.name << view.calls.join(", ").toStdString();
            EXPECT_FALSE(view.calls.contains("log " + log)) << c.name;
        } else {
            EXPECT_EQ(r.NbMesures, 0.0f) << c.name;
            EXPECT_EQ(r.Voies(1).NbMesuresVoie, 0.0f) << c.name;
            EXPECT_EQ(gd().DataSet.MeasureData.stored(), 0u) << c.name;
            EXPECT_LT(view.calls.indexOf("plot"), view.calls.indexOf("log " + log)) << c.name;
            EXPECT_TRUE(view.calls.contains("table")) << c.name;
        }
        EXPECT_EQ(r.NbLogs, 1) << c.name;
        EXPECT_EQ(r.NbAlarmes, alarms ? 2 : 0) << c.name;
    }
}

// While a flow waits in an exchange the event loop runs: a second command
// reaching the flows then is refused, and the first runs to its end.
// A log download cut off mid-way (the recorder silent after 12 of its 40
// events): what was read in words with the code, in one box; the part read
// takes the place of the complete log shown only when the user takes it (and
// saves it); nothing is read: said, nothing asked. No erase is ever offered.
TEST_F(DownloadFlows, ALogCutOffMidWayIsSaidAndReplacesTheShownLogOnlyWhenTaken)
{
    struct Case {
        const char* name;
        void (download_flows::*flow)(int);
        int read;              // entries read before the cut
        std::optional<prompt_answer> answer; // none: nothing is asked
        QString words;
        bool taken;
        bool totalKnown = true; // the usage log's count was read before the cut
    };
    const Case cases[] = {
        {"declined", &download_flows::DownloadAllAlarms, 12, prompt_answer::No,
         "The download was cut off: 12 of 40 events were read.", false},
        {"taken", &download_flows::DownloadAllAlarms, 12, prompt_answer::Yes,
         "The download was cut off: 12 of 40 events were read.", true},
        {"nothing read", &download_flows::DownloadAllAlarms, 0, std::nullopt,
         "The download was cut off: 0 of 40 events were read.", false},
        {"usage log", &download_flows::DownloadUsageLog, 3, prompt_answer::No,
         "The download was cut off: 3 lines of the usage log were read.", false, false},
        {"usage log of a known length", &download_flows::DownloadUsageLog, 2, prompt_answer::No,
         "The download was cut off: 2 of 5 lines of the usage log were read.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The complete log on screen: 40 events and 5 usage-log lines of slot 3.
        download_operations ops = recorder.operations();
        ops.readEvents = [](LoggerRecord& r, data_set& set, double, double) {
            for (int i = 1; i <= 40; ++i)
                set.EventData(i).DateEvt = 46000.0 + i;
            r.NbAlarmes = 40;
            return 0;
        };
        ops.readUsageLog = [](LoggerRecord& r, data_set& set) {
            for (int i = 1; i <= 5; ++i)
                set.UsageLogData(i).DateLog = 46000.0 + i;
            r.NbLogs = 5;
            return 0;
        };
        download_flows flows(ops, view, gate, steps);
        answers.clear();
        answers.push_answer(prompt_answer::No);
        flows.DownloadAllAlarms(3);
        finish();
        ASSERT_EQ(gd().CurrentLogger.NbAlarmes, 40);
        ASSERT_EQ(gd().CurrentLogger.NbLogs, 5);

        // Then the recorder, whose radio network changed meanwhile, goes
        // silent part way.
        ASSERT_EQ(gd().RfGateways(1).PanId, QString());
        ops.readConfig = [](LoggerRecord& r, pelion_tables& t) {
            r.Commentaire = "refreshed";
            t.RfGateways(1).PanId = QStringLiteral("1A2B");
            return 0;
        };
        const bool events = c.flow == &download_flows::DownloadAllAlarms;
        if (events) {
            ops.readEvents = [n = c.read](LoggerRecord& r, data_set& set, double, double, download_report& report) {
                for (int i = 1; i <= n; ++i)
                    set.EventData(i).DateEvt = 47000.0 + i;
                r.NbAlarmes = static_cast<std::int16_t>(n);
                report.stored = n;
                report.wanted = 40;
                return 15;
            };
        } else {
            ops.readUsageLog = [n = c.read, known = c.totalKnown](LoggerRecord& r, data_set& set, download_report& report) {
                for (int i = 1; i <= n; ++i)
                    set.UsageLogData(i).DateLog = 47000.0 + i;
                r.NbLogs = static_cast<std::int16_t>(n);
                report.stored = n;
                if (known)
                    report.wanted = 5;
                return 15;
            };
        }
        flows.set_operations(ops);
        answers.clear();
        answers.set_unscripted([](const auto& q) { ADD_FAILURE() << "unexpected question: " << q.text.toStdString(); });
        answers.push_answer(c.answer.value_or(prompt_answer::Ok));
        view.calls.clear();
        (flows.*c.flow)(3);
        finish();
        answers.set_unscripted(nullptr);
        // One box: the words, the code, the question.
        ASSERT_EQ(answers.asked().size(), 1u);
        if (c.answer) {
            EXPECT_EQ(answers.asked()[0].text, c.words + "\n15 - Error Nr : 15\n" + ResText(1552));
            EXPECT_EQ(answers.asked()[0].buttons, platform::prompt_buttons::YesNoDefaultNo) << "Enter keeps what is shown";
        } else {
            EXPECT_EQ(answers.asked()[0].text, c.words + "\n15 - Error Nr : 15");
            EXPECT_EQ(answers.asked()[0].buttons, platform::prompt_buttons::Ok);
        }
        EXPECT_EQ(view.calls.contains("save"), c.taken);
        EXPECT_FALSE(view.calls.contains("erase armed"));
        EXPECT_EQ(view.calls.contains("table"), c.taken);
        const LoggerRecord& shown = gd().CurrentLogger;
        if (c.taken) {
            EXPECT_EQ(shown.NbAlarmes, c.read);
            EXPECT_EQ(gd().DataSet.EventData(1).DateEvt, 47001.0);
        } else {
            EXPECT_EQ(shown.NbAlarmes, 40);
            EXPECT_EQ(gd().DataSet.EventData(40).DateEvt, 46040.0);
            EXPECT_EQ(shown.NbLogs, 5);
            EXPECT_EQ(gd().DataSet.UsageLogData(5).DateLog, 46005.0);
        }
        // The radio tables read with the configuration go with the data
        // they came with: shown only when those are.
        EXPECT_EQ(gd().RfGateways(1).PanId, c.taken ? QStringLiteral("1A2B") : QString());
        EXPECT_EQ(view.calls.last(), "resume");
    }
    // In the user's language.
    SetTextLanguage(text_language::French);
    EXPECT_EQ(ResText(1597).arg(12).arg(40), QString::fromUtf8("Le téléchargement a été interrompu : 12 évènements sur 40 ont été lus."));
    SetTextLanguage(text_language::English);
}

// A measurement download cut off mid-way (the recorder silent after n of
// its 1000 measurements): what was read in words with the code and the
// save question, in one box, whose default keeps what is shown; only Yes
// takes the part read (and saves it). Nothing read: said, nothing asked. No
// erase is ever offered after a cut.
TEST_F(DownloadFlows, AMeasurementDownloadCutOffMidWayReplacesTheShownSetOnlyWhenTaken)
{
    struct Case {
        const char* name;
        void (download_flows::*flow)(int);
        int read;                            // measurements read before the cut
        std::optional<prompt_answer> answer; // none: nothing is asked
        bool taken;
    };
    const Case cases[] = {
        {"none read", &download_flows::DownloadAll, 0, std::nullopt, false},
        {"one read, declined", &download_flows::DownloadAll, 1, prompt_answer::No, false},
        {"all but one read, declined", &download_flows::DownloadAll, 999, prompt_answer::No, false},
        {"all but one read, taken", &download_flows::DownloadAll, 999, prompt_answer::Yes, true},
        {"between dates, declined", &download_flows::DownloadDataBetweenDates, 500, prompt_answer::No, false},
    };
    present(3, ModelType::Sorvex); // a model whose memory is offered for erasing after a whole download
    view.dates = std::pair{46000.0, 48000.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole set on screen: the fake recorder's three measurements.
        download_flows flows(recorder.operations(), view, gate, steps);
        answers.clear();
        answers.push_answer(prompt_answer::No);
        flows.DownloadAll(3);
        finish();
        ASSERT_EQ(gd().CurrentLogger.NbMesures, 3.0f);

        // Then the recorder goes silent part way.
        download_operations ops = recorder.operations();
        ops.readMeasures = [n = c.read](LoggerRecord& r, data_set& set, double, double, download_report& report) {
            for (int i = 1; i <= n; ++i)
                set.MeasureData(i).DateVoie(1) = 47000.0 + i;
            r.NbMesures = static_cast<float>(n);
            report.stored = n;
            report.wanted = 1000;
            return 15;
        };
        flows.set_operations(ops);
        answers.clear();
        answers.set_unscripted([](const auto& q) { ADD_FAILURE() << "unexpected question: " << q.text.toStdString(); });
        answers.push_answer(c.answer.value_or(prompt_answer::Ok));
        view.calls.clear();
        (flows.*c.flow)(3);
        finish();
        answers.set_unscripted(nullptr);
        const QString words = QStringLiteral("The download was cut off: %1 of 1000 measurements %2 read.\n15 - Error Nr : 15")
                                  .arg(c.read)
                                  .arg(c.read == 1 ? "was" : "were");
        // One box: the words, the code, the question.
        ASSERT_EQ(answers.asked().size(), 1u);
        if (c.answer) {
            EXPECT_EQ(answers.asked()[0].text, words + "\n" + ResText(1552));
            EXPECT_EQ(answers.asked()[0].buttons, platform::prompt_buttons::YesNoDefaultNo) << "Enter keeps what is shown";
        } else {
            EXPECT_EQ(answers.asked()[0].text, words);
            EXPECT_EQ(answers.asked()[0].buttons, platform::prompt_buttons::Ok);
        }
        EXPECT_EQ(recorder.ops.count("events"), 1) << "no part after the cut"; // the whole download's
        recorder.ops.clear();
        EXPECT_EQ(view.calls.contains("save"), c.taken);
        EXPECT_EQ(view.calls.contains("plot"), c.taken);
        EXPECT_FALSE(view.calls.contains("erase armed"));
        EXPECT_EQ(view.calls.last(), "resume");
        if (c.taken) {
            EXPECT_EQ(gd().CurrentLogger.NbMesures, float(c.read));
            EXPECT_EQ(gd().DataSet.MeasureData(1).DateVoie(1), 47001.0);
        } else {
            EXPECT_EQ(gd().CurrentLogger.NbMesures, 3.0f);
            EXPECT_EQ(gd().DataSet.MeasureData(3).DateVoie(1), 46003.0);
            EXPECT_EQ(gd().CurrentLogger.NbAlarmes, 2);
        }
    }
    // In the user's language, a count of one (or none, in French) in the singular.
    SetTextLanguage(text_language::French);
    EXPECT_EQ(ResTextCount(3074, 3147, 500).arg(500).arg(1000),
              QString::fromUtf8("Le téléchargement a été interrompu : 500 mesures sur 1000 ont été lues."));
    for (int n : {0, 1})
        EXPECT_EQ(ResTextCount(3074, 3147, n).arg(n).arg(1000),
                  QString::fromUtf8("Le téléchargement a été interrompu : %1 mesure sur 1000 a été lue.").arg(n));
    EXPECT_EQ(ResTextCount(1599, 3150, 1).arg(1), QString::fromUtf8("Le téléchargement a été interrompu : 1 évènement a été lu."));
    EXPECT_EQ(ResTextCount(1589, 3152, 1).arg(1),
              QString::fromUtf8("Le téléchargement a été interrompu : 1 ligne du journal d'utilisation a été lue."));
    SetTextLanguage(text_language::English);
    EXPECT_EQ(ResTextCount(3074, 3147, 0).arg(0).arg(1000), "The download was cut off: 0 of 1000 measurements were read.");
}

// The recorder falls silent in the usage log, after 2 (or none) of its 4
// lines, the parts before it read whole: they are kept and shown whatever
// the answer about the cut part, which one box says with the code; Yes keeps
// the 2 lines too, No (Enter) leaves them out; then the usual save question.
TEST_F(DownloadFlows, AUsageLogCutAfterWholePartsKeepsThem)
{
    struct Case {
        const char* name;
        void (download_flows::*flow)(int);
        int read;
        std::optional<prompt_answer> answer; // none: nothing is asked about the cut part
        int whole;
    };
    const Case cases[] = {
        {"all, No", &download_flows::DownloadAll, 2, prompt_answer::No, 3144},
        {"all, Yes", &download_flows::DownloadAll, 2, prompt_answer::Yes, 3144},
        {"all, nothing read", &download_flows::DownloadAll, 0, std::nullopt, 3144},
        {"alarm log, No", &download_flows::DownloadAllAlarms, 2, prompt_answer::No, 3145},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gd().DataSet.release();
        gd().CurrentLogger = LoggerRecord{};
        download_operations ops = recorder.operations();
        ops.readUsageLog = [n = c.read](LoggerRecord& r, data_set& set, download_report& report) {
            for (int i = 1; i <= n; ++i)
                set.UsageLogData(i).DateLog = 47000.0 + i;
            r.NbLogs = static_cast<std::int16_t>(n);
            report.stored = n;
            report.wanted = 4;
            return 15;
        };
        download_flows flows(ops, view, gate, steps);
        answers.clear();
        answers.set_unscripted([](const auto& q) { ADD_FAILURE() << "unexpected question: " << q.text.toStdString(); });
        if (c.answer)
            answers.push_answer(*c.answer);
        else
            answers.push_answer(prompt_answer::Ok);
        answers.push_answer(prompt_answer::Yes); // the save question
        view.calls.clear();
        (flows.*c.flow)(3);
        finish();
        answers.set_unscripted(nullptr);
        const QString words = ResText(c.whole) + "\n"
            + QStringLiteral("The download was cut off: %1 of 4 lines of the usage log were read.").arg(c.read)
            + "\n15 - Error Nr : 15";
        ASSERT_EQ(answers.asked().size(), 2u);
        if (c.answer) {
            EXPECT_EQ(answers.asked()[0].text, words + "\n" + ResText(3146));
            EXPECT_EQ(answers.asked()[0].buttons, platform::prompt_buttons::YesNoDefaultNo);
        } else {
            EXPECT_EQ(answers.asked()[0].text, words);
        }
        EXPECT_EQ(answers.asked()[1].text, ResText(1552));
        EXPECT_TRUE(view.calls.contains("save"));
        EXPECT_FALSE(view.calls.contains("erase armed"));
        const LoggerRecord& shown = gd().CurrentLogger;
        const bool all = c.flow == &download_flows::DownloadAll;
        EXPECT_EQ(shown.NbMesures, all ? 3.0f : 0.0f);
        EXPECT_EQ(view.calls.contains("plot"), all);
        EXPECT_EQ(shown.NbAlarmes, 2);
        const int kept = c.answer == prompt_answer::Yes ? c.read : 0;
        EXPECT_EQ(shown.NbLogs, kept);
        if (kept)
            EXPECT_EQ(gd().DataSet.UsageLogData(2).DateLog, 47002.0);
        EXPECT_EQ(view.calls.last(), "resume");
    }
}

// A usage log cut after the parts read whole, with one of its lines that
// could not be read: the line is told only when the part read is kept (Yes);
// a part left out (No) is told of no more.
TEST_F(DownloadFlows, ACutPartLeftOutIsNotToldOfWhatItLeftOut)
{
    for (const prompt_answer answer : {prompt_answer::No, prompt_answer::Yes}) {
        SCOPED_TRACE(answer == prompt_answer::Yes ? "Yes" : "No");
        gd().DataSet.release();
        gd().CurrentLogger = LoggerRecord{};
        download_operations ops = recorder.operations();
        ops.readUsageLog = [](LoggerRecord& r, data_set& set, download_report& report) {
            set.UsageLogData(1).DateLog = 47001.0;
            set.LeftOut.logs += 1;
            r.NbLogs = 1;
            report.stored = 1;
            report.wanted = 4;
            return 15;
        };
        download_flows flows(ops, view, gate, steps);
        answers.clear();
        answers.set_unscripted([](const auto& q) { ADD_FAILURE() << "unexpected question: " << q.text.toStdString(); });
        answers.push_answer(answer);
        if (answer == prompt_answer::Yes)
            answers.push_answer(prompt_answer::Ok); // what was left out
        answers.push_answer(prompt_answer::No);     // the save question
        flows.DownloadAll(3);
        finish();
        answers.set_unscripted(nullptr);
        left_out_entries told;
        told.logs = 1;
        ASSERT_FALSE(answers.asked().empty());
        EXPECT_TRUE(answers.asked()[0].text.startsWith(ResText(3144) + "\n")) << answers.asked()[0].text.toStdString();
        QStringList expected {answers.asked()[0].text};
        if (answer == prompt_answer::Yes)
            expected << LeftOutEntriesText(told, 2589);
        expected << ResText(1552);
        EXPECT_EQ(messages(), expected);
        EXPECT_EQ(gd().CurrentLogger.NbLogs, answer == prompt_answer::Yes ? 1 : 0);
    }
}

TEST_F(DownloadFlows, OneFlowAtATime)
{
    download_flows flows(recorder.operations(), view, gate, steps);
    bool nestedTried = false;
    view.duringPhase = [&] {
        if (nestedTried)
            return;
        nestedTried = true;
        EXPECT_TRUE(gate.busy());
        flows.DownloadAll(3);
        flows.DownloadUsageLog(3);
    };
    answers.push_answer(prompt_answer::No);
    flows.DownloadAll(3);
    finish();
    EXPECT_EQ(recorder.ops, (QStringList{"config", "measures -1 -1", "events", "usage"}));
    EXPECT_EQ(view.calls.count("pause"), 1);
    EXPECT_FALSE(gate.busy());
}

// A download asked while another user job with the recorders runs (a
// configuration window's programming) waits for its end, the menus off
// meanwhile, then runs whole; a job asked during the download waits in turn.
TEST_F(DownloadFlows, ADownloadWaitsForTheJobUnderWayAndTheNextWaitsForIt)
{
    download_flows flows(recorder.operations(), view, gate, steps);
    std::optional<user_job_turns::turn> configuring;
    ASSERT_TRUE(UserJobTurns().take(&steps, [&](user_job_turns::turn t) { configuring.emplace(std::move(t)); }));
    answers.push_answer(prompt_answer::No);
    flows.DownloadAll(3);
    EXPECT_TRUE(gate.busy());
    EXPECT_FALSE(steps.running());
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.ops.isEmpty());
    EXPECT_EQ(view.calls, QStringList{"pause"});

    configuring.reset();
    QStringList opsWhenNextRan;
    bool nextRan = false;
    QObject context;
    view.duringPhase = [&] {
        if (!view.duringPhase)
            return;
        EXPECT_FALSE(UserJobTurns().take(&context, [&](user_job_turns::turn) {
            nextRan = true;
            opsWhenNextRan = recorder.ops;
        }));
        view.duringPhase = nullptr;
    };
    const QDeadlineTimer hang(30000); // only catches a hang
    while (!nextRan && !hang.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(nextRan);
    EXPECT_FALSE(steps.running());
    EXPECT_EQ(opsWhenNextRan, (QStringList{"config", "measures -1 -1", "events", "usage"}));
    EXPECT_EQ(view.calls.last(), "resume");
    EXPECT_FALSE(gate.busy());
    EXPECT_FALSE(UserJobTurns().busy());
    EXPECT_EQ(UserJobTurns().waiting(), 0);
}

// ---- the verified save ----

TEST_F(DownloadFlows, SaveIsReadBackAndAFailedWriteIsReported)
{
    LoggerRecord r = gd().LoggerList(3);
    data_set set;
    for (int i = 1; i <= 3; ++i) {
        set.MeasureData(i).DateVoie(1) = 46000.0 + i;
        set.MeasureData(i).Valeurs(1).Valeur = 1.5f * float(i);
    }
    r.NbMesures = 3;
    r.Voies(1).NbMesuresVoie = 3;
    QString path = dir.filePath("saved.pnd");
    const file_result ok = SaveFileChecked(path, r, set, {}, -1, -1);
    EXPECT_TRUE(ok) << ok.error.toStdString();
    LoggerRecord back;
    data_set backSet;
    ASSERT_TRUE(OpenFileByExtension(path, back, backSet));
    EXPECT_EQ(back.NbMesures, 3.0f);

    // A folder that cannot be written, and an extension without a writer.
    QFile blocker(dir.filePath("afile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString missing = dir.filePath("afile/x.pnd");
    EXPECT_FALSE(SaveFileChecked(missing, r, set, {}, -1, -1));
    QString so2 = dir.filePath("x.so2");
    EXPECT_FALSE(SaveFileChecked(so2, r, set, {}, -1, -1));
    EXPECT_FALSE(QFile::exists(so2));
}
