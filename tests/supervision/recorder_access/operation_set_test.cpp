// The operation set against the simulated radio recorder: downloads between
// two dates located by a search by date, the edge cases of the range, the
// block reads, the capacity of the arrays, the newest alarm-log entries, the
// usage log and the dispatch of the simple operations.
#include "core/Global_Log.h"
#include "core/data_set.h"
#include "core/recorder_notes.h"
#include "pelion_fixture.h"
#include "platform/clock.h"
#include "recorder_access/IDevices.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

using namespace tessaly;
using namespace tessaly::testing;
using peers::Bytes;

namespace {

double minuteAt(int i)
{
    return platform::toOleDate(QDateTime(QDate(2025, 3, 1), QTime(8, 0)).addSecs(60LL * i));
}

Bytes measureAt(int i, int channels = 16)
{
    const QDateTime t = QDateTime(QDate(2025, 3, 1), QTime(8, 0)).addSecs(60LL * i);
    return peers::PelionMeasureRecord(t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                                      0, std::vector<std::int16_t>(static_cast<std::size_t>(channels), std::int16_t(i)), channels);
}

Bytes eventAt(int i, std::uint8_t code)
{
    const QDateTime t = QDateTime(QDate(2025, 3, 1), QTime(8, 0)).addSecs(60LL * i);
    return peers::PelionEventRecord(t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), 1, code);
}

class OperationSet : public PelionTest, public ::testing::WithParamInterface<Reach> {
protected:
    void SetUp() override
    {
        PelionTest::SetUp();
        reach = GetParam();
    }

    // A recorder holding records dated at these minutes (ascending).
    void startWith(const std::vector<int>& minutes, ModelType type = ModelType::Pelion, std::uint8_t channels = 16)
    {
        peers::PelionSetup s;
        s.channels = channels;
        CloseAllComPorts();
        ResetTcpSocket();
        start(s);
        for (int m : minutes)
            recorder->addMeasure(measureAt(m, channels));
        record.IdSlave = 1;
        record.Type = type;
        record.NbVoies = channels;
        sim->clearRequests();
        statusTexts.clear();
    }

    // Function-20 requests (record reads) since the last clear.
    std::size_t recordReads() const
    {
        const auto s = sent();
        return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](const auto& p) { return p.first == 20; }));
    }

    std::vector<double> storedDates() const
    {
        std::vector<double> d;
        for (int i = 1; i <= static_cast<int>(std::lround(record.NbMesures)); ++i)
            d.push_back(set.MeasureData(i).DateVoie(1));
        return d;
    }

    static std::vector<double> datesOf(const std::vector<int>& minutes)
    {
        std::vector<double> d;
        for (int m : minutes)
            d.push_back(minuteAt(m));
        return d;
    }

    LoggerRecord record;
    data_set set;
};

std::vector<int> range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

// Today's log as text (written in the system code page).
QString todaysLog()
{
    QFile f(LogFilePath(platform::app_clock().now().date()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder decode("windows-1252");
    return decode(f.readAll());
}

} // namespace

TEST_P(OperationSet, DateWindowStoresTheRecordsInRangeFoundByBisection)
{
    startWith(range(0, 63));
    download_report report;
    ASSERT_EQ(IDevices::ReadMeasures(record, set, minuteAt(20), minuteAt(40), false, &report), 0);
    EXPECT_EQ(storedDates(), datesOf(range(20, 40)));
    EXPECT_EQ(report.stored, 21);
    EXPECT_FALSE(report.cut);
    EXPECT_FLOAT_EQ(set.MeasureData(21).Valeurs(16).Valeur, 4.0f);
    // Each bound costs its count read, the first and last records and about
    // log2(64) = 6 more; then the 21 records one by one.
    const std::size_t locating = recordReads() - 21;
    EXPECT_LE(locating, 2u * (2 + 6));
    EXPECT_GE(locating, 2u * 2);
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("Nombre de mesures à récupérer : 21")));
}

TEST_P(OperationSet, OpenBoundsReadEveryRecordWithoutSearching)
{
    startWith(range(0, 9));
    ASSERT_EQ(IDevices::ReadMeasures(record, set, -1.0, -1.0, false), 0);
    EXPECT_EQ(storedDates(), datesOf(range(0, 9)));
    EXPECT_EQ(recordReads(), 10u);
}

TEST_F(PelionTest, RangeEdgeCases)
{
    reach = Reach::InMemory;
    struct Case {
        const char* name;
        std::vector<int> held;
        double start;
        double end;
        std::vector<int> kept;
    } cases[] = {
        {"one record, open bounds", {5}, -1.0, -1.0, {5}},
        {"one record inside the window", {5}, minuteAt(1), minuteAt(9), {5}},
        {"empty recorder", {}, -1.0, -1.0, {}},
        {"empty recorder, bounded", {}, minuteAt(1), minuteAt(9), {}},
        {"start after the last record", range(0, 9), minuteAt(20), minuteAt(30), {}},
        {"end before the first record", range(10, 19), minuteAt(1), minuteAt(5), {}},
        {"bounds around every record", range(10, 19), minuteAt(1), minuteAt(50), range(10, 19)},
        {"bound equal to several records", {1, 2, 3, 3, 3, 3, 4, 5}, minuteAt(3), minuteAt(3), {3, 3, 3, 3}},
        {"open start, bounded end", range(0, 9), -1.0, minuteAt(4), range(0, 4)},
        {"bounded start, open end", range(0, 9), minuteAt(7), -1.0, range(7, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peers::PelionSetup s;
        start(s);
        for (int m : c.held)
            recorder->addMeasure(measureAt(m));
        LoggerRecord r;
        r.IdSlave = 1;
        r.Type = ModelType::Pelion;
        r.NbVoies = 16;
        r.NbMesures = 99; // what an earlier download left
        data_set fresh;
        ASSERT_EQ(IDevices::ReadMeasures(r, fresh, c.start, c.end, false), 0);
        ASSERT_EQ(std::lround(r.NbMesures), static_cast<long>(c.kept.size()));
        for (std::size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_DOUBLE_EQ(fresh.MeasureData(static_cast<long long>(i + 1)).DateVoie(1), minuteAt(c.kept[i])) << i;
        if (c.held.empty()) {
            const auto got = sent();
            EXPECT_TRUE(std::none_of(got.begin(), got.end(), [](const auto& p) { return p.first == 20; }))
                << "no record of an empty recorder is read";
        }
        sim->clearRequests();
        InstallCommControls(nullptr, nullptr, nullptr);
        memoryPort.reset();
    }
}

TEST_P(OperationSet, BlockModelsReadSeveralRecordsPerRequest)
{
    // Type 10 asks 6 records at once and the last ones one by one: 20
    // records are 6 + 6 + 6 + 1 + 1.
    startWith(range(0, 19), ModelType::PelionDunmarkN, 5);
    ASSERT_EQ(IDevices::ReadMeasures(record, set, -1.0, -1.0, false), 0);
    EXPECT_EQ(storedDates(), datesOf(range(0, 19)));
    EXPECT_EQ(recordReads(), 5u);

    // Type 9 with 8 channels asks 5, and the window still applies to each.
    startWith(range(0, 11), ModelType::PelionSorvexN, 8);
    data_set other;
    set.swap(other);
    ASSERT_EQ(IDevices::ReadMeasures(record, set, minuteAt(2), minuteAt(9), false), 0);
    EXPECT_EQ(storedDates(), datesOf(range(2, 9)));
}

TEST_P(OperationSet, StaleEntriesOfTheSetNeverMoveTheStartBound)
{
    startWith(range(0, 29));
    // The set still holds a later record of an earlier download.
    set.MeasureData(1).DateVoie(1) = minuteAt(25);
    ASSERT_EQ(IDevices::ReadMeasures(record, set, minuteAt(10), minuteAt(20), false), 0);
    EXPECT_EQ(storedDates(), datesOf(range(10, 20)));
}

TEST_P(OperationSet, FailureWhileLocatingTheRangeIsReturned)
{
    for (const bool bounded : {false, true}) {
        SCOPED_TRACE(bounded);
        startWith(range(0, 9));
        sim->injectFault({peers::FaultKind::Exception, -1, 4});
        record.NbMesures = 7;
        const int st = bounded ? IDevices::ReadMeasures(record, set, minuteAt(2), minuteAt(5), false)
                               : IDevices::ReadMeasures(record, set, -1.0, -1.0, false);
        EXPECT_EQ(st, 4);
        EXPECT_EQ(record.NbMesures, 7.0f) << "nothing read";
        EXPECT_EQ(recordReads(), 0u);
        sim->clearFaults();
    }
    // A record read failing during the search.
    startWith(range(0, 9));
    sim->injectFault({peers::FaultKind::NoReply, -1});
    std::int32_t index = 42;
    EXPECT_EQ(IDevices::SearchMeasureByDate(minuteAt(3), index, IDevices::kStartBound, record), kMbNoAnswer);
    EXPECT_EQ(index, 42);
}

// One record that cannot be decoded (dated day 32) at either end of the
// memory: the search by date takes its neighbour, the download between two
// dates reads the others and counts the one it could not read; the same for
// the alarm log.
TEST_P(OperationSet, AnUndecodableRecordAtEitherEndIsPassedOver)
{
    const Bytes badMeasure = peers::PelionMeasureRecord(2025, 3, 32, 8, 0, 0, std::vector<std::int16_t>(16, 1), 16);
    const Bytes badEvent = peers::PelionEventRecord(2025, 3, 32, 8, 0, 1, 1);
    for (const bool last : {true, false}) {
        SCOPED_TRACE(last ? "last record" : "first record");
        startWith({});
        if (!last) {
            recorder->addMeasure(badMeasure);
            recorder->addEvent(badEvent);
        }
        for (int m : range(0, 29)) {
            recorder->addMeasure(measureAt(m));
            recorder->addEvent(eventAt(m, 1));
        }
        if (last) {
            recorder->addMeasure(badMeasure);
            recorder->addEvent(badEvent);
        }
        // A window inside the records, one past both ends, one open at its start.
        const struct {
            double start, end;
            std::vector<int> kept;
            long long leftOut;
        } windows[] = {
            {minuteAt(10), minuteAt(20), range(10, 20), 0},
            {minuteAt(-5), minuteAt(40), range(0, 29), 1},
            {-1.0, minuteAt(40), range(0, 29), 1},
        };
        for (const auto& w : windows) {
            set = data_set{};
            download_report report;
            ASSERT_EQ(IDevices::ReadMeasures(record, set, w.start, w.end, false, &report), 0);
            EXPECT_EQ(storedDates(), datesOf(w.kept));
            EXPECT_EQ(set.LeftOut.rows, w.leftOut);
            ASSERT_EQ(IDevices::ReadEvents(record, set, w.start, w.end, false, &report), 0);
            ASSERT_EQ(record.NbAlarmes, static_cast<int>(w.kept.size()));
            EXPECT_DOUBLE_EQ(set.EventData(1).DateEvt, minuteAt(w.kept.front()));
            EXPECT_DOUBLE_EQ(set.EventData(record.NbAlarmes).DateEvt, minuteAt(w.kept.back()));
            EXPECT_EQ(set.LeftOut.events, w.leftOut);
        }
        // The bound on the undecodable record's side ends on its neighbour.
        std::int32_t index = -7;
        ASSERT_EQ(IDevices::SearchMeasureByDate(minuteAt(40), index, IDevices::kEndBound, record), 0);
        EXPECT_EQ(index, 30);
        ASSERT_EQ(IDevices::SearchEventByDate(minuteAt(-5), index, IDevices::kStartBound, record), 0);
        EXPECT_EQ(index, 0);
    }
    // A block model: the block that holds it is read again record by record,
    // so it costs no other record.
    startWith({}, ModelType::PelionDunmarkN, 5);
    for (int m : range(0, 19))
        recorder->addMeasure(m == 8 ? peers::PelionMeasureRecord(2025, 3, 32, 8, 0, 0, std::vector<std::int16_t>(5, 1), 5)
                                    : measureAt(m, 5));
    set = data_set{};
    ASSERT_EQ(IDevices::ReadMeasures(record, set, -1.0, -1.0, false), 0);
    std::vector<int> kept = range(0, 19);
    kept.erase(kept.begin() + 8);
    EXPECT_EQ(storedDates(), datesOf(kept));
    EXPECT_EQ(set.LeftOut.rows, 1);

    // A recorder whose every record is undecodable: nothing stored, all said.
    startWith({});
    for (int i = 0; i < 4; ++i)
        recorder->addMeasure(badMeasure);
    set = data_set{};
    ASSERT_EQ(IDevices::ReadMeasures(record, set, minuteAt(0), minuteAt(9), false), 0);
    EXPECT_EQ(record.NbMesures, 0.0f);
    EXPECT_EQ(set.LeftOut.rows, 4);
}

// A run of 80 undecodable records inside the memory, the date searched
// lying in the gap they leave: each bound ends on the decodable record beside
// the run, and the run is read once in a search, not at every step that lands
// in it.
TEST_P(OperationSet, ARunOfUndecodableRecordsIsReadOnceBySearch)
{
    startWith({});
    for (int m : range(0, 199))
        recorder->addMeasure(m >= 100 && m < 180
                                 ? peers::PelionMeasureRecord(2025, 3, 32, 8, 0, 0, std::vector<std::int16_t>(16, 1), 16)
                                 : measureAt(m));
    const struct {
        std::uint8_t kind;
        std::int32_t index;
    } bounds[] = {{IDevices::kStartBound, 180}, {IDevices::kEndBound, 99}};
    for (const auto& b : bounds) {
        SCOPED_TRACE(int(b.kind));
        sim->clearRequests();
        std::int32_t index = -7;
        ASSERT_EQ(IDevices::SearchMeasureByDate(minuteAt(150), index, b.kind, record), 0);
        EXPECT_EQ(index, b.index);
        // The run once, and a few reads for each halving of the 200 records.
        EXPECT_LE(recordReads(), 80u + 20u);
    }
}

// A recorder whose clock holds no date (all zero, month 13, 31 April, hour
// 24, all 0xFF) or whose count register holds 0 or 256: its configuration
// read succeeds, saying what is odd, and every record is downloaded (the
// records carry their own dates), whole or between two dates.
TEST_P(OperationSet, OddClockOrCountStillDownloads)
{
    std::vector<peers::PelionOddRegister> faults = peers::PelionUndatedClocks();
    for (const auto& count : peers::PelionCountsOfNoChannel())
        faults.push_back(count);
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        startWith(range(0, 9));
        for (int i = 0; i < 3; ++i)
            recorder->addEvent(eventAt(i, 1));
        recorder->setBlock(f.reg, f.bytes);
        record = LoggerRecord{};
        record.IdSlave = 1;
        record.Type = ModelType::Pelion;
        pelion_tables tables;
        ASSERT_EQ(IDevices::ReadLoggerConfig(record, tables), 0);
        EXPECT_EQ(record.NbVoies, 16);
        EXPECT_EQ(RecorderNotes(record).size(), 1);
        set = data_set{};
        ASSERT_EQ(IDevices::ReadMeasures(record, set, -1.0, -1.0, false), 0);
        EXPECT_EQ(storedDates(), datesOf(range(0, 9)));
        ASSERT_EQ(IDevices::ReadEvents(record, set, -1.0, -1.0, false), 0);
        EXPECT_EQ(record.NbAlarmes, 3);
        set = data_set{};
        ASSERT_EQ(IDevices::ReadMeasures(record, set, minuteAt(3), minuteAt(5), false), 0);
        EXPECT_EQ(storedDates(), datesOf(range(3, 5)));
    }
}

TEST_P(OperationSet, DownloadsStopAtTheCapacityAndSaySo)
{
    startWith(range(0, 7));
    for (int i = 0; i < 6; ++i)
        recorder->addEvent(eventAt(i, static_cast<std::uint8_t>(i + 1)));
    // A set whose arrays hold 5 measurements and 3 events.
    one_based_vector<MeasureRecord> measures(5);
    one_based_vector<EventRecord> events(3);
    set.MeasureData.swap(measures);
    set.EventData.swap(events);

    download_report report;
    ASSERT_EQ(IDevices::ReadMeasures(record, set, -1.0, -1.0, false, &report), 0);
    EXPECT_EQ(record.NbMesures, 5.0f);
    EXPECT_TRUE(report.cut);
    EXPECT_EQ(report.stored, 5);
    EXPECT_EQ(recordReads(), 5u) << "no record read past the capacity";
    EXPECT_DOUBLE_EQ(set.MeasureData(5).DateVoie(1), minuteAt(4));

    ASSERT_EQ(IDevices::ReadEvents(record, set, -1.0, -1.0, false, &report), 0);
    EXPECT_EQ(record.NbAlarmes, 3);
    EXPECT_TRUE(report.cut);
    EXPECT_EQ(set.EventData(3).Code, 3);
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("tableau plein")));

    // Exactly full is no cut.
    startWith(range(0, 4));
    ASSERT_EQ(IDevices::ReadMeasures(record, set, -1.0, -1.0, false, &report), 0);
    EXPECT_FALSE(report.cut);
    EXPECT_EQ(record.NbMesures, 5.0f);
}

TEST_P(OperationSet, EventsBetweenTwoDates)
{
    startWith({});
    for (int i = 0; i < 40; ++i)
        recorder->addEvent(eventAt(i, static_cast<std::uint8_t>(i % 7 + 1)));
    ASSERT_EQ(IDevices::ReadEvents(record, set, minuteAt(10), minuteAt(14), false), 0);
    ASSERT_EQ(record.NbAlarmes, 5);
    for (int i = 1; i <= 5; ++i)
        EXPECT_DOUBLE_EQ(set.EventData(i).DateEvt, minuteAt(9 + i));
    EXPECT_LT(recordReads(), 40u);
}

TEST_F(PelionTest, NewEventsReadTheNewestEntries)
{
    reach = Reach::InMemory;
    struct Case {
        const char* name;
        int held;
        std::int16_t seen;
        std::uint8_t maximum;
        std::vector<int> codes; // codes are index + 1
    } cases[] = {
        {"nothing new", 5, 5, 3, {}},
        {"more than the maximum", 5, 0, 3, {3, 4, 5}},
        {"fewer than the maximum", 2, 0, 3, {1, 2}},
        {"as many as the maximum", 3, 1, 3, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start({});
        for (int i = 0; i < c.held; ++i)
            recorder->addEvent(eventAt(i, static_cast<std::uint8_t>(i + 1)));
        LoggerRecord r;
        r.IdSlave = 1;
        r.Type = ModelType::Pelion;
        r.NbAlarmes = c.seen;
        std::array<EventRecord, 10> out{};
        std::int16_t count = -1;
        ASSERT_EQ(IDevices::ReadNewEvents(r, out, c.maximum, count), 0);
        EXPECT_EQ(r.NbAlarmes, c.held);
        ASSERT_EQ(count, static_cast<std::int16_t>(c.codes.size()));
        for (std::size_t i = 0; i < c.codes.size(); ++i)
            EXPECT_EQ(out[i].Code, c.codes[i]) << i;
        InstallCommControls(nullptr, nullptr, nullptr);
        memoryPort.reset();
    }
}

TEST_P(OperationSet, UsageLogFollowsTheModelsFeature)
{
    startWith({});
    for (int i = 0; i < 4; ++i)
        recorder->addUsageLine(peers::PelionUsageRecord(2025, 6, 1 + i, 12, 0, "Line " + std::to_string(i)));
    one_based_vector<UsageLogRecord> small(3);
    set.UsageLogData.swap(small);
    download_report report;
    ASSERT_EQ(IDevices::ReadUsageLog(record, set, false, &report), 0);
    EXPECT_EQ(record.NbLogs, 3);
    EXPECT_TRUE(report.cut);
    EXPECT_EQ(set.UsageLogData(3).Texte, QStringLiteral("Line 2"));
    const QString log = todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Téléchargement du log - Début")));
    EXPECT_TRUE(log.contains(QStringLiteral("Téléchargement du log - Fin")));

    // A model without a usage log sends nothing and keeps its count.
    sim->clearRequests();
    record.Type = ModelType::Sorvex;
    record.NbLogs = 2;
    EXPECT_EQ(IDevices::ReadUsageLog(record, set, false), 0);
    EXPECT_EQ(record.NbLogs, 2);
    EXPECT_TRUE(sim->requests().empty());
}

TEST_P(OperationSet, SimpleOperationsGoToTheModel)
{
    startWith(range(0, 2));
    float count = 0;
    ASSERT_EQ(IDevices::ReadMeasureCount(record, count), 0);
    EXPECT_EQ(count, 3.0f);
    MeasureRecord m;
    ASSERT_EQ(IDevices::ReadMeasureRecord(record, m, 2), 0);
    EXPECT_DOUBLE_EQ(m.DateVoie(1), minuteAt(2));
    ASSERT_EQ(IDevices::AcknowledgeAlarms(record), 0);
    ASSERT_EQ(IDevices::EraseLoggerData(record), 0);
    EXPECT_EQ(recorder->commands(), (std::vector<std::uint16_t>{362, 357}));
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("Effacement mémoire ")));
    ASSERT_EQ(IDevices::SetLoggerClock(record, minuteAt(0)), 0);

    // No clock write: -1 and nothing sent; a code without a model does nothing.
    sim->clearRequests();
    for (ModelType t : {ModelType::TalvoT, ModelType::TalvoTH, ModelType::None, ModelTypeFromCode(42)}) {
        LoggerRecord other = record;
        other.Type = t;
        EXPECT_EQ(IDevices::SetLoggerClock(other, minuteAt(0)), kNoClockOperation) << int(ModelCode(t));
    }
    LoggerRecord none = record;
    none.Type = ModelType::None;
    std::uint8_t channel = 3;
    float value = 0;
    EXPECT_EQ(IDevices::ReadChannelValue(none, value, channel), 0);
    EXPECT_EQ(IDevices::EraseLoggerData(none), 0);
    EXPECT_EQ(IDevices::ReadMeasures(none, set, -1.0, -1.0, false), 0);
    EXPECT_TRUE(sim->requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Reaches, OperationSet, ::testing::Values(Reach::InMemory, Reach::RealLink), reachName);
