// The operation set on the operator panel: its logs come by file transfer
// (pyftpdlib on loopback), are converted by tabulon and imported through
// the CSV imports the program installs.
#include "core/Global_Connected_Devices.h"
#include "core/Global_Texts.h"
#include "data_files/Import_Export_QUENBY.h"
#include "recorder_access/IDevices.h"
#include "recorder_access/recorder_session.h"

#include "ftp_peer.h"
#include "panel_logs.h"

#include <QSettings>
#include <QTemporaryDir>
#include <optional>

namespace tessaly {
namespace {

using testing::at;

class PanelDownload : public testing::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        ASSERT_TRUE(served.isValid());
        const QString root = served.path();
        // Read against the expectations below, the first field of each row lines up with the
        // minute in the at() times. The 12:02 to 12:10 window keeps rows 2 and 3 of V01 and row 10
        // of V02, which gives the 2 and 1 measures the first test checks.
        ASSERT_TRUE(testing::writeChannelLog(root + "/datalog/V01/V01.dtl", {{1, -125, 0}, {2, 250, 1}, {3, 7, 0}}));
        ASSERT_TRUE(testing::writeChannelLog(root + "/datalog/V02/V02.dtl", {{10, 1000, 0}, {11, -1, 2}}));
        ASSERT_TRUE(testing::writeAlarmLog(root + "/datalog/Alarmes/Alarmes.dtl", {{20, 0x0305, 0}, {21, 1, 15}}));
        ASSERT_TRUE(testing::writeEventLog(root + "/eventlog/e1.evt", evtfixture::kLayoutA,
                                           {{evtfixture::storedTime(2024, 3, 15, 14, 5, 0), 0, 3, 0, 0, "Door opened"}}));
        // The peer serves the same root with this user name and password, and it reports the port
        // it actually got.
        ASSERT_TRUE(peer.start(root, QStringLiteral("uploadhis"), QStringLiteral("583920")));
        // TearDown removes the whole QuenbyFtp group, so this port does not leak into later tests.
        QSettings().setValue(QStringLiteral("QuenbyFtp/Port"), peer.port());
        DeviceRecord& d = session.links()(1);
        d.IdSlave = 1;
        d.IfType = kIfModbusTcp;
        d.IpAddress = QStringLiteral("127.0.0.1");
        set_quenby_csv_imports(&imports);
        // The scope is held in an optional so that TearDown can end it before the imports are
        // unregistered.
        inSession.emplace(session);
        record.IdSlave = 1;
        record.Type = ModelType::Quenby;
        // Two channels, matching the two channel logs V01 and V02.
        record.NbVoies = 2;
    }
    void TearDown() override
    {
        inSession.reset();
        set_quenby_csv_imports(nullptr);
        QSettings().remove(QStringLiteral("QuenbyFtp"));
        PanelTest::TearDown();
    }

    QTemporaryDir served;
    testing::FtpPeer peer;
    quenby_csv_imports imports;
    recorder_session session;
    std::optional<session_scope> inSession;
    LoggerRecord record;
    data_set set;
};

TEST_F(PanelDownload, LogsComeThroughTheTransferJobs)
{
    // When the call fails, the day's log is printed with the failure.
    ASSERT_EQ(IDevices::ReadMeasures(record, set, at(2024, 3, 9, 12, 2), at(2024, 3, 9, 12, 10), false), 0)
        << todaysLog().toStdString();
    EXPECT_EQ(record.Voies(1).NbMesuresVoie, 2);
    EXPECT_EQ(record.Voies(2).NbMesuresVoie, 1);
    EXPECT_DOUBLE_EQ(set.MeasureData(1).DateVoie(1), at(2024, 3, 9, 12, 2));

    download_report report;
    // With -1.0 as both bounds, both alarm rows come through, as report.stored confirms.
    ASSERT_EQ(IDevices::ReadEvents(record, set, -1.0, -1.0, false, &report), 0);
    EXPECT_EQ(record.NbAlarmes, 2);
    EXPECT_EQ(report.stored, 2);

    ASSERT_EQ(IDevices::ReadUsageLog(record, set, false), 0);
    ASSERT_EQ(record.NbLogs, 1);
    EXPECT_EQ(set.UsageLogData(1).Texte, QStringLiteral("Door opened"));
}

// What the panel's logs hold that cannot be read is counted in the set the
// download fills, for the command that started it to tell the user.
TEST_F(PanelDownload, WhatTheLogsHoldThatCannotBeReadIsCountedInTheSet)
{
    // The script that yields one bad row per log takes the path tools/tabdir/tabulon under dir,
    // the converter's name in this setup.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tools/tabdir")));
    ASSERT_TRUE(QFile::rename(script(QStringLiteral("converter"), testing::ConverterWithABadRowPerLog()),
                              dir.filePath(QStringLiteral("tools/tabdir/tabulon"))));
    ASSERT_EQ(IDevices::ReadMeasures(record, set, -1.0, -1.0, true), 0) << todaysLog().toStdString();
    ASSERT_EQ(IDevices::ReadEvents(record, set, -1.0, -1.0, true), 0) << todaysLog().toStdString();
    ASSERT_EQ(IDevices::ReadUsageLog(record, set, true), 0) << todaysLog().toStdString();
    EXPECT_EQ(record.Voies(1).NbMesuresVoie, 1);
    EXPECT_EQ(record.NbAlarmes, 1);
    EXPECT_EQ(record.NbLogs, 1);
    // Each log loses exactly one row, and the set counts one for each kind: measure rows, events
    // and usage-log entries.
    EXPECT_EQ(set.LeftOut.rows, 1);
    EXPECT_EQ(set.LeftOut.events, 1);
    EXPECT_EQ(set.LeftOut.logs, 1);
}

// Every job that converts files says so on the progress window.
TEST_F(PanelDownload, EachJobShowsTheProcessingCaptionWhileItConverts)
{
    QStringList captions;
    // The caption sink appends to a local list. It is cleared at the end of the test so the lambda
    // does not outlive that list.
    session.set_progress({[&](const QString& text) { captions << text; }, [](float) {}});
    ASSERT_EQ(IDevices::ReadEvents(record, set, -1.0, -1.0, true), 0) << todaysLog().toStdString();
    EXPECT_EQ(record.NbAlarmes, 2);
    // Text 1532 is the caption the test treats as the processing caption. It is checked after each
    // of the three jobs.
    EXPECT_TRUE(captions.contains(ResText(1532))) << captions.join(" | ").toStdString();
    captions.clear();
    ASSERT_EQ(IDevices::ReadMeasures(record, set, -1.0, -1.0, true), 0);
    EXPECT_TRUE(captions.contains(ResText(1532))) << captions.join(" | ").toStdString();
    captions.clear();
    ASSERT_EQ(IDevices::ReadUsageLog(record, set, true), 0);
    EXPECT_TRUE(captions.contains(ResText(1532))) << captions.join(" | ").toStdString();
    session.set_progress({});
}

TEST_F(PanelDownload, NewEventsAreTheLastEntriesOfTheAlarmLog)
{
    std::array<EventRecord, 4> out{};
    std::int16_t count = -1;
    ASSERT_EQ(IDevices::ReadNewEvents(record, out, 1, count), 0);
    EXPECT_EQ(record.NbAlarmes, 2);
    ASSERT_EQ(count, 1);
    // The last alarm row carries 15 in its third field and comes back as channel 16.
    EXPECT_EQ(out[0].Voie, 16);
    EXPECT_DOUBLE_EQ(out[0].DateEvt, at(2024, 3, 9, 12, 21));

    // Unchanged log: nothing new.
    ASSERT_EQ(IDevices::ReadNewEvents(record, out, 1, count), 0);
    // The alarm log was not changed between the two calls, so the second call finds no new entry.
    EXPECT_EQ(count, 0);
}

} // namespace
} // namespace tessaly
