// The operator-panel download jobs against pyftpdlib and the real tabulon.
#include "data_files/Import_Export_QUENBY.h"
#include "recorder_access/quenby_jobs.h"

#include "ftp_peer.h"
#include "panel_logs.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace tessaly {
namespace {

using testing::at;

class QuenbyJobsTest : public testing::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        ASSERT_TRUE(served.isValid());
        const QString root = served.path();
        // Each row is {time, raw value, alarm}; the expectations below read the time as minutes
        // after 12:00, the value in tenths and any non-zero alarm field as an alarm, so -125 gives
        // -12.5 and row 3 is dated 12:03.
        ASSERT_TRUE(testing::writeChannelLog(root + "/datalog/V01/V01.dtl", {{1, -125, 0}, {2, 250, 1}, {3, 7, 0}}));
        ASSERT_TRUE(testing::writeChannelLog(root + "/datalog/V02/V02.dtl", {{10, 1000, 0}, {11, -1, 2}}));
        ASSERT_TRUE(testing::writeChannelLog(root + "/datalog/V03/V03.dtl", {}));
        ASSERT_TRUE(testing::writeAlarmLog(root + "/datalog/Alarmes/Alarmes.dtl", {{20, 0x0305, 0}, {21, 1, 15}}));
        // The event job keeps only the first of these entries: the second differs in category and
        // the third in number, so both must be dropped.
        ASSERT_TRUE(testing::writeEventLog(root + "/eventlog/e1.evt", evtfixture::kLayoutA,
                                           {{evtfixture::storedTime(2024, 3, 15, 14, 5, 0), 0, 3, 0, 0, "Door opened, \"B\""},
                                            {evtfixture::storedTime(2024, 3, 15, 14, 6, 0), 0, 4, 0, 0, "other category"},
                                            {evtfixture::storedTime(2024, 3, 15, 14, 7, 0), 1, 3, 0, 0, "other number"}}));
        ASSERT_TRUE(testing::writeEventLog(root + "/eventlog/e2.evt", evtfixture::kLayoutB,
                                           {{evtfixture::storedTime(2024, 3, 16, 8, 0, 0), 0, 3, 5, 60, "Temp\xC3\xA9rature"}}));
        // A folder whose name ends in .evt; the event test expects three logs in all, so the job
        // must not take it for a file.
        QDir(root).mkpath(QStringLiteral("eventlog/sub.evt"));
        record.Type = ModelType::Quenby;
        record.NbVoies = 3;
        job.host = QStringLiteral("127.0.0.1");
        job.imports = &imports;
    }
    // Starts the FTP peer on the served tree with the account the job logs in with; fakes add
    // listed names with no file behind them, and options change how the peer serves, such as
    // --trickle. The job reads its port from the peer after the start.
    void startPeer(const QStringList& fakes = {}, const QStringList& options = {})
    {
        ASSERT_TRUE(peer.start(served.path(), QStringLiteral("uploadhis"), QStringLiteral("583920"), fakes, options));
        job.account.port = peer.port();
    }

    QTemporaryDir served;
    testing::FtpPeer peer;
    quenby_csv_imports imports;
    quenby_job_context job;
    LoggerRecord record;
    data_set set;
};

TEST_F(QuenbyJobsTest, DatalogJobFillsEachChannelAndRemovesItsFolder)
{
    startPeer();
    SetExpertMode(true);
    record.Voies(2).NbMesuresVoie = 40; // restarts at row 1
    // Passing -1, -1 sets no time window, so every row of every channel is kept.
    ASSERT_EQ(DownloadDatalogByFtp(job, record, set, -1, -1), 0) << todaysLog().toStdString();
    EXPECT_EQ(record.Voies(1).NbMesuresVoie, 3);
    EXPECT_EQ(record.Voies(2).NbMesuresVoie, 2);
    EXPECT_EQ(record.Voies(3).NbMesuresVoie, 0);
    // The record's count is that of its longest channel: V01 with 3 rows.
    EXPECT_EQ(record.NbMesures, 3);
    EXPECT_FLOAT_EQ(set.MeasureData(1).Valeurs(1).Valeur, -12.5f);
    EXPECT_FALSE(set.MeasureData(1).Valeurs(1).Alarme);
    EXPECT_TRUE(set.MeasureData(2).Valeurs(1).Alarme);
    EXPECT_DOUBLE_EQ(set.MeasureData(3).DateVoie(1), at(2024, 3, 9, 12, 3));
    EXPECT_FLOAT_EQ(set.MeasureData(1).Valeurs(2).Valeur, 100.0f);
    // V02's raw -1 becomes -0.1, and its alarm field 2 counts as an alarm just as 1 does.
    EXPECT_FLOAT_EQ(set.MeasureData(2).Valeurs(2).Valeur, -0.1f);
    EXPECT_TRUE(set.MeasureData(2).Valeurs(2).Alarme);
    EXPECT_DOUBLE_EQ(set.MeasureData(2).DateVoie(2), at(2024, 3, 9, 12, 11));
    // The job's private folder under the temporary folder is gone once the data is imported.
    EXPECT_TRUE(leftInTemp().isEmpty()) << leftInTemp().join(' ').toStdString();
    const QByteArray log = todaysLog();
    EXPECT_TRUE(log.contains("Conversion des fichiers"));
    // The FTP password must never reach the log.
    EXPECT_FALSE(log.contains("583920"));
}

TEST_F(QuenbyJobsTest, DatalogWindowKeepsOnlyRowsInside)
{
    startPeer();
    // Both ends of the window are kept: 12:02 to 12:10 keeps V01's rows at minutes 2 and 3 and
    // V02's row at minute 10, and drops minutes 1 and 11.
    ASSERT_EQ(DownloadDatalogByFtp(job, record, set, at(2024, 3, 9, 12, 2), at(2024, 3, 9, 12, 10)), 0);
    EXPECT_EQ(record.Voies(1).NbMesuresVoie, 2);
    EXPECT_EQ(record.Voies(2).NbMesuresVoie, 1);
}

TEST_F(QuenbyJobsTest, AlarmJobFillsTheGivenArray)
{
    startPeer();
    one_based_vector<EventRecord> events(kMaxEvents);
    std::int16_t count = -1;
    ASSERT_EQ(DownloadAlarmsByFtp(job, events, count, -1, -1), 0) << todaysLog().toStdString();
    ASSERT_EQ(count, 2);
    EXPECT_EQ(events(1).Code, 53);
    EXPECT_EQ(events(1).Voie, 1);
    EXPECT_DOUBLE_EQ(events(1).DateEvt, at(2024, 3, 9, 12, 20));
    EXPECT_EQ(events(2).Code, 1);
    EXPECT_EQ(events(2).Voie, 16);
    EXPECT_TRUE(leftInTemp().isEmpty());
}

TEST_F(QuenbyJobsTest, EventJobAppendsTheKeptRowsOfEveryLog)
{
    startPeer();
    // One entry is already there: the job appends after it instead of replacing it, so NbLogs goes
    // from 1 to 3.
    record.NbLogs = 1;
    set.UsageLogData(1).Texte = QStringLiteral("kept");
    ASSERT_EQ(DownloadEventsByFtp(job, record, set), 0) << todaysLog().toStdString();
    ASSERT_EQ(record.NbLogs, 3);
    EXPECT_EQ(set.UsageLogData(1).Texte, QStringLiteral("kept"));
    // The test does not rely on the order of the two logs, so texts are sorted before comparing
    // and the date is looked up by its text.
    QStringList texts{set.UsageLogData(2).Texte, set.UsageLogData(3).Texte};
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"Door opened, \"B\"", "Température"}));
    const double first = set.UsageLogData(2).Texte.startsWith('D') ? set.UsageLogData(2).DateLog : set.UsageLogData(3).DateLog;
    EXPECT_DOUBLE_EQ(first, at(2024, 3, 15, 14, 5));
    EXPECT_TRUE(leftInTemp().isEmpty());
}

// Rows, alarm events and usage-log entries of a log that cannot be read are
// left out, and counted where the job was told to count them; the jobs
// succeed with the rest.
TEST_F(QuenbyJobsTest, WhatALogHoldsThatCannotBeReadIsCounted)
{
    startPeer();
    // This converter leaves one unreadable row in each log it converts.
    job.converter.program = script(QStringLiteral("bad_rows.sh"), testing::ConverterWithABadRowPerLog());
    left_out_entries left;
    // With leftOut set, each job adds up what it drops in left and still succeeds with the rest.
    job.leftOut = &left;
    ASSERT_EQ(DownloadDatalogByFtp(job, record, set, -1, -1), 0) << todaysLog().toStdString();
    EXPECT_EQ(record.Voies(1).NbMesuresVoie, 1);
    std::int16_t count = 0;
    ASSERT_EQ(DownloadAlarmsByFtp(job, set.EventData, count, -1, -1), 0) << todaysLog().toStdString();
    EXPECT_EQ(count, 1);
    ASSERT_EQ(DownloadEventsByFtp(job, record, set), 0) << todaysLog().toStdString();
    EXPECT_EQ(record.NbLogs, 2); // one of each event log
    EXPECT_EQ(left.rows, 1);
    EXPECT_EQ(left.events, 1);
    // Each of the two event logs drops one entry, hence 2, and none of the Past counters moves.
    EXPECT_EQ(left.logs, 2);
    EXPECT_EQ(left.rowsPast + left.eventsPast + left.logsPast, 0);
}

TEST_F(QuenbyJobsTest, EmptyEventFolderImportsNothingAndSucceeds)
{
    // Recreates eventlog empty, so the listing holds no .evt name at all.
    QDir(served.path() + "/eventlog").removeRecursively();
    QDir(served.path()).mkpath("eventlog");
    startPeer();
    EXPECT_EQ(DownloadEventsByFtp(job, record, set), 0);
    EXPECT_EQ(record.NbLogs, 0);
    EXPECT_TRUE(leftInTemp().isEmpty());
}

// Refused names are logged and passed over: the safe logs make the usage log
// and the job succeeds.
TEST_F(QuenbyJobsTest, HostileRemoteNamesAreRefusedAndNothingLeavesTheJobFolder)
{
    ASSERT_TRUE(testing::writeEventLog(served.path() + "/eventlog/q\"x.evt", evtfixture::kLayoutA,
                                       {{evtfixture::storedTime(2024, 3, 15, 14, 5, 0), 0, 3, 0, 0, "quoted"}}));
    // The peer lists ../x.evt and .. under eventlog though no such files exist; with q"x.evt on
    // disk, three refused names reach the job.
    startPeer({QStringLiteral("eventlog=../x.evt"), QStringLiteral("eventlog=..")});
    EXPECT_EQ(DownloadEventsByFtp(job, record, set), 0) << todaysLog().toStdString();
    EXPECT_EQ(record.NbLogs, 2); // the two good logs only
    for (int i = 1; i <= 2; ++i)
        EXPECT_NE(set.UsageLogData(i).Texte, QStringLiteral("quoted"));
    // Nothing named after a refused entry may have been written in the fixture's folder.
    EXPECT_TRUE(filesNamed(dir.path(), QStringLiteral("x.")).isEmpty());
    EXPECT_TRUE(filesNamed(dir.path(), QStringLiteral("q\"")).isEmpty());
    EXPECT_TRUE(leftInTemp().isEmpty());
    EXPECT_TRUE(todaysLog().contains("refus")) << todaysLog().toStdString();
}

// A server that trickles 2 bytes a second: with the limits of the settings
// (made small here) each transfer ends, the job fails with a log line naming
// the cause, and its private folder goes.
TEST_F(QuenbyJobsTest, ATricklingServerFailsTheJobWithItsCause)
{
    {
        // The scope closes before the load, so this QSettings object is destroyed and its values
        // written out when LoadQuenbyFtpAccount reads them.
        QSettings settings;
        settings.setValue(QStringLiteral("QuenbyFtp/LowSpeedBytes"), 64);
        settings.setValue(QStringLiteral("QuenbyFtp/LowSpeedTime"), 2);
        settings.setValue(QStringLiteral("QuenbyFtp/TransferFloor"), 0);  // below 1: the default
    }
    job.account = LoadQuenbyFtpAccount();
    EXPECT_EQ(job.account.limits.lowSpeedBytes, 64);
    EXPECT_EQ(job.account.limits.lowSpeedTimeS, 2);
    // A floor of 0 is not taken: the default of a freshly made ftp_limits stands.
    EXPECT_EQ(job.account.limits.transferFloorS, ftp_limits{}.transferFloorS);
    startPeer({}, {QStringLiteral("--trickle"), QStringLiteral("2")});
    // The job returns the code of the failed download, the same one its log line gives after ret
    // =.
    EXPECT_EQ(DownloadDatalogByFtp(job, record, set, -1, -1), 28);
    // The first channel's download already fails, so nothing is imported.
    EXPECT_EQ(record.NbMesures, 0);
    EXPECT_TRUE(todaysLog().contains("FtpDownloadFile ret = 28 (datalog/V01/V01.dtl) : GET datalog/V01/V01.dtl: "
                                     "transfert trop lent : moins de 64 octets/s pendant 2 s"))
        << todaysLog().toStdString();
    EXPECT_TRUE(leftInTemp().isEmpty()) << leftInTemp().join(' ').toStdString();
    // Removes the group so later tests load the default limits.
    QSettings().remove(QStringLiteral("QuenbyFtp"));
}

TEST_F(QuenbyJobsTest, ConverterFailuresGiveANonZeroResultAndImportNothing)
{
    startPeer();
    // Each case pairs a converter with the result that the datalog and alarm jobs must both give.
    const struct {
        const char* name;
        QString program;
        int code;
    } cases[] = {
        {"missing", dir.path() + QStringLiteral("/no/tabulon"), kConverterNotStarted},
        {"fails", script(QStringLiteral("fails.sh"), "exit 2"), kConverterFailed},
        {"partial", script(QStringLiteral("partial.sh"),
                           "printf '\"d\",\"t\",\"v\",\"a\"\\r\\n\"2024/03/09\",\"12:00:00\",\"5\",\"0\"\\r\\n' > \"$4\"; exit 1"),
         kConverterFailed},
        {"silent", script(QStringLiteral("silent.sh"), "exit 0"), kConverterNoOutput},
        {"slow", script(QStringLiteral("slow.sh"), "exec sleep 60"), kConverterTimedOut},
    };
    for (const auto& c : cases) {
        // A fresh copy of the record and a new data set for each case, so what one case imports
        // cannot hide another's.
        LoggerRecord r = record;
        data_set s;
        job.converter.program = c.program;
        // Only the converter that never ends meets the short time-out; the
        // others end on their own, however long a busy machine takes.
        job.converter.baseTimeoutMs = c.code == kConverterTimedOut ? 1000 : 60000;
        job.converter.timeoutMsPerMiB = 0;
        EXPECT_EQ(DownloadDatalogByFtp(job, r, s, -1, -1), c.code) << c.name;
        for (int ch = 1; ch <= 3; ++ch)
            EXPECT_EQ(r.Voies(ch).NbMesuresVoie, 0) << c.name;
        std::int16_t count = 0;
        EXPECT_EQ(DownloadAlarmsByFtp(job, s.EventData, count, -1, -1), c.code) << c.name;
        EXPECT_EQ(count, 0) << c.name;
        // Only a non-zero result is required of the event job, not a particular code.
        EXPECT_NE(DownloadEventsByFtp(job, r, s), 0) << c.name;
        EXPECT_EQ(r.NbLogs, 0) << c.name;
        EXPECT_TRUE(leftInTemp().isEmpty()) << c.name;
    }
    const QByteArray log = todaysLog();
    // The failures are logged with their error number and the command that was run.
    EXPECT_TRUE(log.contains("num_err = ")) << log.toStdString();
    EXPECT_TRUE(log.contains("cmd = ")) << log.toStdString();
}

// A converter that cannot run is never started (a start failing in the
// child would leave one of its pipes open here): each run reports it, and
// the process's descriptors stay as they were.
TEST_F(QuenbyJobsTest, AConverterThatCannotRunIsNotStartedAndLeavesNoDescriptor)
{
    const QString notExecutable = script(QStringLiteral("plain.sh"), "exit 0");
    // Owner read and write only: the script exists but cannot be run.
    QFile::setPermissions(notExecutable, QFile::ReadOwner | QFile::WriteOwner);
    QFile lost(dir.filePath("lost-interpreter"));
    ASSERT_TRUE(lost.open(QIODevice::WriteOnly));
    // An executable script whose interpreter line names a program that does not exist.
    lost.write("#!/no/such/interpreter -e\nexit 0\n");
    lost.close();
    lost.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const struct {
        const char* name;
        QString program;
        const char* why;
    } cases[] = {
        {"missing", dir.path() + QStringLiteral("/no/tabulon"), "does not exist"},
        {"not executable", notExecutable, "is not executable"},
        {"interpreter missing", lost.fileName(), "the interpreter of"},
    };
    // Counts this process's open descriptors through /proc/self/fd, so this test depends on Linux.
    const auto descriptors = [] {
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
    };
    for (const auto& c : cases) {
        converter_options options;
        options.program = c.program;
        const qsizetype before = descriptors();
        // Twenty runs per case, so a single descriptor lost per run would change the count.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(RunConverter(options, dir.filePath("in.csv"), dir.filePath("out.csv")), kConverterNotStarted) << c.name;
        EXPECT_EQ(descriptors(), before) << c.name;
        // The log must give the reason that fits the case.
        EXPECT_TRUE(QString::fromLocal8Bit(todaysLog()).contains(QLatin1String(c.why))) << c.name;
    }
}

TEST_F(QuenbyJobsTest, LoginFailuresAndMissingAddressEndTheJobAtOnce)
{
    startPeer();
    job.account.password = QStringLiteral("wrong");
    EXPECT_NE(DownloadDatalogByFtp(job, record, set, -1, -1), 0);
    std::int16_t count = 0;
    EXPECT_NE(DownloadAlarmsByFtp(job, set.EventData, count, -1, -1), 0);
    EXPECT_NE(DownloadEventsByFtp(job, record, set), 0);
    job.account.password = QStringLiteral("583920");
    // With the right password back and no host, the datalog job gives kJobNoAddress.
    job.host.clear();
    EXPECT_EQ(DownloadDatalogByFtp(job, record, set, -1, -1), kJobNoAddress);
    EXPECT_FALSE(todaysLog().contains("wrong"));
    EXPECT_TRUE(leftInTemp().isEmpty());
}

TEST_F(QuenbyJobsTest, AChannelLogTheRecorderDoesNotHoldIsPassedOver)
{
    // No V04 folder at all, and a V05 folder without its log: both pass over.
    ASSERT_TRUE(QDir(served.path()).mkpath(QStringLiteral("datalog/V05")));
    startPeer();
    record.NbVoies = 5;
    // Preset to 9 to show that a channel with no log is reset to 0, not left as it was.
    record.Voies(4).NbMesuresVoie = 9;
    ASSERT_EQ(DownloadDatalogByFtp(job, record, set, -1, -1), 0) << todaysLog().toStdString();
    EXPECT_EQ(record.Voies(1).NbMesuresVoie, 3);
    EXPECT_EQ(record.Voies(2).NbMesuresVoie, 2);
    EXPECT_EQ(record.Voies(4).NbMesuresVoie, 0);
    EXPECT_EQ(record.Voies(5).NbMesuresVoie, 0);
    const QByteArray log = todaysLog();
    EXPECT_TRUE(log.contains("Fichier absent de l'enregistreur"));
    EXPECT_TRUE(log.contains(" : datalog/V04/V04.dtl"));
    EXPECT_TRUE(log.contains(" : datalog/V05/V05.dtl"));
    EXPECT_TRUE(leftInTemp().isEmpty());
    // With 17 channels the same served tree gives a non-zero result, unlike the 5 above.
    record.NbVoies = 17;
    EXPECT_NE(DownloadDatalogByFtp(job, record, set, -1, -1), 0);
}

TEST_F(QuenbyJobsTest, AChannelLogThatIsThereButFailsStillFailsTheJob)
{
    struct failing_log {
        const char* why;
        QByteArray content; // empty: listed by the server, but no file behind the name
    };
    const failing_log cases[] = {
        {"listed but not downloadable", {}},
        {"downloaded but not a log", QByteArray("not a data log at all")},
    };
    ASSERT_TRUE(QDir(served.path()).mkpath(QStringLiteral("datalog/V04")));
    for (const failing_log& c : cases) {
        SCOPED_TRACE(c.why);
        const QString v04 = served.path() + QStringLiteral("/datalog/V04/V04.dtl");
        // Each case starts with no V04 log; only the second writes bytes into it.
        QFile::remove(v04);
        if (!c.content.isEmpty()) {
            QFile f(v04);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        // The fake listing is given when the peer starts, so the peer is restarted for each case.
        peer.stop();
        startPeer(c.content.isEmpty() ? QStringList{QStringLiteral("datalog/V04=V04.dtl")} : QStringList{});
        record.NbVoies = 4;
        EXPECT_NE(DownloadDatalogByFtp(job, record, set, -1, -1), 0);
        EXPECT_EQ(record.Voies(1).NbMesuresVoie, 3); // the others still import
        EXPECT_EQ(record.Voies(4).NbMesuresVoie, 0);
    }
}

TEST_F(QuenbyJobsTest, JobFoldersArePrivateDistinctAndKeepPathsInside)
{
    job_folder a;
    job_folder b; // the same second
    ASSERT_TRUE(a.isValid() && b.isValid());
    EXPECT_NE(a.path(), b.path());
    // Both names start from the same time stamp and differ after it, which keeps two folders made
    // in one second apart.
    EXPECT_TRUE(a.path().startsWith(tempFolder() + QStringLiteral("/05-03-2024-08h00m00"))) << a.path().toStdString();
    // No group or other permission bit is set on the folder.
    EXPECT_EQ(QFileInfo(a.path()).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                                   QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    // A path that climbs out of the folder, directly or through a subfolder, gives an empty
    // result, and so does makeFolder.
    EXPECT_TRUE(a.inside(QStringLiteral("../x.evt")).isEmpty());
    EXPECT_TRUE(a.inside(QStringLiteral("eventlog/../../x.evt")).isEmpty());
    EXPECT_TRUE(a.makeFolder(QStringLiteral("../out")).isEmpty());
    // Backslashes count as separators, so a path written with them maps under the job folder.
    EXPECT_EQ(a.inside(QStringLiteral("eventlog\\a.evt")), a.path() + QStringLiteral("/eventlog/a.evt"));
    const QString kept = a.path();
    // remove deletes the folder itself.
    a.remove();
    EXPECT_FALSE(QFileInfo::exists(kept));
}

TEST_F(QuenbyJobsTest, TheSampleLogsConvert)
{
    for (const char* name : {"Temperatures.dtl", "Evenements.evt", "Donnees.db"}) {
        SCOPED_TRACE(name);
        const QString csv = dir.path() + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".csv");
        // Runs the converter with the job's default options on each sample from the source tree;
        // more than 200 bytes of CSV is taken as a real conversion.
        EXPECT_EQ(RunConverter(job.converter, QStringLiteral(TESSALY_SOURCE_DIR "/samples/") + QLatin1String(name), csv), 0);
        EXPECT_GT(QFileInfo(csv).size(), 200);
    }
}

TEST(QuenbyJobNames, OnlyPlainEventLogNamesPass)
{
    for (const char* good : {"a.evt", "Journal 2024.EVT", "x-y_z.evt"})
        EXPECT_TRUE(IsSafeEventLogName(QString::fromUtf8(good))) << good;
    // Refused: empty, parent and hidden names, separators of either kind, other extensions,
    // control characters, drive prefixes and characters with a meaning in URLs or FTP paths.
    for (const char* bad : {"", "../x.evt", "a/b.evt", "a\\b.evt", "..evt", ".hidden.evt", "a\"b.evt", "a.dtl",
                            "a\x01.evt", "c:x.evt", "x;type=d.evt", "a?b.evt", "a#b.evt", "a%2e.evt", "a&b=c.evt",
                            "u@h.evt", "[1].evt"})
        EXPECT_FALSE(IsSafeEventLogName(QString::fromUtf8(bad))) << bad;
    // A name of 101 characters is refused, so the length is bounded as well.
    EXPECT_FALSE(IsSafeEventLogName(QString(97, QLatin1Char('a')) + QStringLiteral(".evt")));
}

} // namespace
} // namespace tessaly
