// The operation set on the holding-register families (record windows, no
// search by date) and on the operator panel (registers over MODBUS TCP, logs
// by file transfer), against their simulators on a pseudo-terminal (COM1)
// and on loopback TCP.
#include "core/data_set.h"
#include "holding_map.h"
#include "link_fixture.h"
#include "platform/clock.h"
#include "quenby_map.h"
#include "recorder_access/IDevices.h"
#include "recorder_access/REQ_QV8.h"
#include "recorder_access/REQ_SORVEX.h"
#include "recorder_access/quenby_jobs.h"

#include <QDateTime>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

double minuteAt(int i)
{
    return platform::toOleDate(QDateTime(QDate(2025, 3, 1), QTime(8, 0)).addSecs(60LL * i));
}

class FamilyOperations : public RegisterLinkTest, public ::testing::WithParamInterface<peers::Link> {
protected:
    std::size_t requestCount() const { return sim->requests().size(); }

    LoggerRecord record;
    data_set set;
};

} // namespace

TEST_P(FamilyOperations, SorvexReadsEveryRecordAndKeepsTheWindow)
{
    auto sorvex = peers::MakeSorvexRecorder({});
    for (int i = 0; i < 10; ++i)
        sorvex->addMeasure(peers::SorvexMeasure(2025, 3, 1, 8, i, 0, std::vector<std::int16_t>(16, std::int16_t(i)), 16));
    for (int i = 0; i < 6; ++i)
        sorvex->addEvent(peers::HoldingEvent(2025, 3, 1, 8, i, 0x21));
    use(peers::HoldingRecorderMap(sorvex), GetParam());
    record.IdSlave = 1;
    record.Type = ModelType::SorvexN;
    record.NbVoies = 16;
    record.Version = 0x010A;

    // No search by date: the count, then one window read per record.
    ASSERT_EQ(IDevices::ReadMeasures(record, set, minuteAt(3), minuteAt(6), false), 0);
    ASSERT_EQ(record.NbMesures, 4.0f);
    for (int i = 1; i <= 4; ++i)
        EXPECT_DOUBLE_EQ(set.MeasureData(i).DateVoie(1), minuteAt(i + 2));
    EXPECT_FLOAT_EQ(set.MeasureData(4).Valeurs(16).Valeur, 0.6f);
    EXPECT_EQ(requestCount(), 1u + 10u);

    sim->clearRequests();
    statusTexts.clear();
    ASSERT_EQ(IDevices::ReadEvents(record, set, minuteAt(1), -1.0, false), 0);
    EXPECT_EQ(record.NbAlarmes, 5);
    EXPECT_DOUBLE_EQ(set.EventData(1).DateEvt, minuteAt(1));
    EXPECT_EQ(requestCount(), 1u + 6u);
}

TEST_P(FamilyOperations, WindowFamiliesSkipOlderEventsByReadingThem)
{
    auto qv8 = peers::MakeQv8Recorder({});
    for (int i = 0; i < 5; ++i)
        qv8->addEvent(peers::HoldingEvent(2025, 3, 1, 8, i, 0x21));
    use(peers::HoldingRecorderMap(qv8), GetParam());
    record.IdSlave = 1;
    record.Type = ModelType::DunmarkN;
    record.Version = 0x0300;
    std::array<EventRecord, 4> out{};
    std::int16_t count = -1;
    // The count, three older entries read and dropped, the newest two kept.
    ASSERT_EQ(IDevices::ReadNewEvents(record, out, 2, count), 0);
    EXPECT_EQ(record.NbAlarmes, 5);
    ASSERT_EQ(count, 2);
    EXPECT_DOUBLE_EQ(out[0].DateEvt, minuteAt(3));
    EXPECT_DOUBLE_EQ(out[1].DateEvt, minuteAt(4));
    EXPECT_EQ(requestCount(), 1u + 3u + 2u);

    // Nothing new: only the count is read.
    sim->clearRequests();
    statusTexts.clear();
    ASSERT_EQ(IDevices::ReadNewEvents(record, out, 2, count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(requestCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Links, FamilyOperations, ::testing::Values(peers::Link::Serial, peers::Link::ModbusTcp),
                         [](const ::testing::TestParamInfo<peers::Link>& info) { return std::string(linkName(info.param)); });

TEST_F(LinkTest, PanelRegistersAndFailingTransfersAreReported)
{
    sim = std::make_unique<peers::SimulatedRecorder>(peers::QuenbyRecorderMap());
    connect(peers::Link::ModbusTcp);
    LoggerRecord record;
    record.IdSlave = 1;
    record.Type = ModelType::Quenby;
    record.NbVoies = 16;

    float value = 0;
    std::uint8_t channel = 2;
    EXPECT_EQ(IDevices::ReadChannelValue(record, value, channel), 0);
    EXPECT_EQ(IDevices::AcknowledgeAlarms(record), 0);
    EXPECT_TRUE(sim->coil(100));
    EXPECT_EQ(IDevices::EraseLoggerData(record), 0);
    EXPECT_TRUE(sim->coil(139));
    EXPECT_EQ(IDevices::SetLoggerClock(record, minuteAt(0)), 0);
    LoggerRecord read;
    read.IdSlave = 1;
    read.Type = ModelType::Quenby;
    ASSERT_EQ(IDevices::ReadLoggerConfig(read), 0);
    EXPECT_EQ(read.Voies(1).Nom, QStringLiteral("Cuve 1"));

    // The logs come by file transfer. A failing job gives its code, never 0:
    // the link has an address but no CSV import is installed here.
    set_quenby_csv_imports(nullptr);
    data_set set;
    EXPECT_EQ(IDevices::ReadMeasures(record, set, -1.0, -1.0, false), kJobFileFailed);
    EXPECT_EQ(IDevices::ReadEvents(record, set, -1.0, -1.0, false), kJobFileFailed);
    std::array<EventRecord, 3> out{};
    std::int16_t count = -1;
    EXPECT_EQ(IDevices::ReadNewEvents(record, out, 3, count), kJobFileFailed);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(IDevices::ReadUsageLog(record, set, false), kJobFileFailed);
    // A recorder without an address.
    session_links()(1).IpAddress = QString();
    EXPECT_EQ(IDevices::ReadMeasures(record, set, -1.0, -1.0, false), kJobNoAddress);
}
