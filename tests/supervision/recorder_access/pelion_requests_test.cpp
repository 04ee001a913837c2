// Single requests of the Pelion family against the simulated recorder: the
// bytes they send, the decoding of the answers, the firmware gate and the
// refused arguments.
#include "core/Global_Log.h"
#include "program_state/global_data.h"
#include "pelion_fixture.h"
#include "platform/clock.h"

#include <QFile>
#include <functional>
#include <string_view>

using namespace tessaly;
using namespace tessaly::testing;
using namespace tessaly::REQ_PELION;
using peers::Bytes;

namespace {

// Turns calendar fields into the OLE day count that the request functions take and return, through
// platform::toOleDate. Seconds default to 0, so most dates here are whole minutes.
double date(int y, int mo, int d, int h, int mi, int s = 0)
{
    return platform::toOleDate(QDate(y, mo, d), QTime(h, mi, s));
}

// Each test of this suite runs once for each Reach value (see the instantiation at the end), so
// every expectation must hold both through the in-memory port and over a real link.
class Pelion : public PelionTest, public ::testing::WithParamInterface<Reach> {
protected:
    void SetUp() override
    {
        PelionTest::SetUp();
        // The parameter is stored after the base set-up and before the test body, because start()
        // reads reach to choose between the in-memory port and a link. The fixture's own default
        // is RealLink.
        reach = GetParam();
    }
};

} // namespace

TEST_P(Pelion, ClockWriteSendsWeekdayFromMondayThenTheDate)
{
    start({});
    // Sunday 2 March 2025 14:05:09.
    ASSERT_EQ(WriteClock(1, date(2025, 3, 2, 14, 5, 9)), kMbOk);
    // Function 16 writes 4 registers (8 bytes) starting at 0x0164, which is 356. The bytes are
    // weekday 7 for Sunday (counting Monday as 1), day 2, month 3, the year as 25, then 14, 5 and
    // 9, and a zero pad byte.
    EXPECT_EQ(lastPdu(), (Bytes{16, 0x01, 0x64, 0, 4, 8, 7, 2, 3, 25, 14, 5, 9, 0}));

    // The requests are cleared so that the check below sees only what the 1999 write sent, which
    // must be nothing.
    sim->clearRequests();
    EXPECT_EQ(WriteClock(1, date(1999, 12, 31, 23, 59)), kPelionRefused);
    EXPECT_TRUE(sim->requests().empty());

    // The clock reads back with the weekday byte as received.
    double d = 0;
    std::uint8_t weekday = 0;
    // The simulated recorder hands back the registers that the write above stored, so this read
    // must give back the same instant.
    ASSERT_EQ(ReadClock(1, d, weekday), kMbOk);
    EXPECT_EQ(platform::fromOleDate(d), platform::calendar_date_time(QDate(2025, 3, 2), QTime(14, 5, 9)));
    EXPECT_EQ(weekday, 7);
}

TEST_P(Pelion, RecordIndexesAddressFileAndRecord)
{
    // Each case pairs an index-to-address function with the file and record it must give. The
    // expected values follow file = base + index / 10000 and record = index % 10000, with base 0
    // for measures, 160 for events and 192 for the usage log.
    struct Case {
        std::function<file_address(std::int32_t)> address;
        std::int32_t index;
        int file;
        int record;
    } cases[] = {
        {MeasureFileAddress, 0, 0, 0},         {MeasureFileAddress, 9999, 0, 9999}, {MeasureFileAddress, 10000, 1, 0},
        {MeasureFileAddress, 29999, 2, 9999},  {MeasureFileAddress, 529999, 52, 9999},
        {EventFileAddress, 10000, 161, 0},     {EventFileAddress, 12999, 161, 2999},
        {UsageLogFileAddress, 5, 192, 5},      {UsageLogFileAddress, 9999, 192, 9999},
    };
    for (const Case& c : cases) {
        const file_address a = c.address(c.index);
        EXPECT_EQ(a.file, c.file) << c.index;
        EXPECT_EQ(a.record, c.record) << c.index;
    }
    // Record lengths in registers, as the expectations give them: 5 for 1 or 3 channels, 12 for 8
    // channels and 20 for 16 channels.
    EXPECT_EQ(MeasureRecordLength(1), 5);
    EXPECT_EQ(MeasureRecordLength(8), 12);
    EXPECT_EQ(MeasureRecordLength(16), 20);
    EXPECT_EQ(MeasureRecordLength(3), 5);

    // On the wire: index 10000 of a 16-channel recorder asks file 1, record 0, 20 registers.
    peers::PelionSetup s;
    start(s);
    // 10001 records are added so that index 10000, the first record of file 1, exists. The values
    // are i % 1000 tenths, so record 10000 holds 0 and record 9999 holds 999, which reads as 99.9.
    for (int i = 0; i <= 10000; ++i)
        recorder->addMeasure(peers::PelionMeasureRecord(2025, 1, 1, 0, 0, 0, {std::int16_t(i % 1000)}, 16));
    MeasureRecord m;
    ASSERT_EQ(ReadMeasureRecord(1, m, 10000, 16), kMbOk);
    // Function 20 (read file record) sends byte count 7, reference type 6, file 1, record 0 and a
    // length of 20 registers for 16 channels.
    EXPECT_EQ(lastPdu(), (Bytes{20, 7, 6, 0, 1, 0, 0, 0, 20}));
    EXPECT_FLOAT_EQ(m.Valeurs(1).Valeur, 0.0f);
    ASSERT_EQ(ReadMeasureRecord(1, m, 9999, 16), kMbOk);
    // Record 9999 goes out as 0x270F in file 0.
    EXPECT_EQ(lastPdu(), (Bytes{20, 7, 6, 0, 0, 0x27, 0x0F, 0, 20}));
    EXPECT_FLOAT_EQ(m.Valeurs(1).Valeur, 99.9f);
}

TEST_P(Pelion, MeasureRecordsDecodeMaskValuesAndDates)
{
    start({});
    // The alarm mask 0x8001 sets bits 0 and 15, which the checks below map to channels 1 and 16.
    // Values are in tenths, so 215 reads as 21.5 and 32767 as 3276.7.
    recorder->addMeasure(peers::PelionMeasureRecord(2025, 3, 2, 14, 5, 0x8001, {-100, 215, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32767}, 16));
    MeasureRecord m;
    ASSERT_EQ(ReadMeasureRecord(1, m, 0, 16), kMbOk);
    EXPECT_TRUE(m.Valeurs(1).Alarme);
    EXPECT_TRUE(m.Valeurs(16).Alarme);
    for (int k = 2; k <= 15; ++k)
        EXPECT_FALSE(m.Valeurs(k).Alarme) << k;
    // Bytes 255 and 156 are -100 tenths.
    EXPECT_FLOAT_EQ(m.Valeurs(1).Valeur, -10.0f);
    EXPECT_FLOAT_EQ(m.Valeurs(2).Valeur, 21.5f);
    EXPECT_FLOAT_EQ(m.Valeurs(16).Valeur, 3276.7f);
    // The record's date is read through the last channel, DateVoie(16), and must match the
    // record's 14:05.
    EXPECT_EQ(platform::fromOleDate(m.DateVoie(16)), platform::calendar_date_time(QDate(2025, 3, 2), QTime(14, 5)));

    // A channel count outside 1..16 or a negative index is refused unsent.
    sim->clearRequests();
    EXPECT_EQ(ReadMeasureRecord(1, m, 0, 0), kPelionRefused);
    EXPECT_EQ(ReadMeasureRecord(1, m, 0, 17), kPelionRefused);
    EXPECT_EQ(ReadMeasureRecord(1, m, -1, 16), kPelionRefused);
    EXPECT_TRUE(sim->requests().empty());
}

TEST_P(Pelion, MeasureBlockReadsRecordsPackedBehindOneHeader)
{
    peers::PelionSetup s;
    s.channels = 5;
    start(s);
    // Record i is dated 1 + i April, with values i * 10 and -i tenths. Only record 2 carries mask
    // 0x10 (bit 4), which shows as the alarm of channel 5 out of the five.
    for (int i = 0; i < 8; ++i)
        recorder->addMeasure(peers::PelionMeasureRecord(2025, 4, 1 + i, 8, 30, i == 2 ? 0x10 : 0,
                                                        {std::int16_t(i * 10), std::int16_t(-i)}, 5));
    std::vector<MeasureRecord> out(6);
    // Six records are read starting at index 2 into a vector of six, so out[j] is record 2 + j.
    // For example, out[0] is 3 April with values 2.0 and -0.2.
    ASSERT_EQ(ReadMeasureBlock(1, out, 2, 5, 6), kMbOk);
    const Bytes pdu = lastPdu();
    // One request carries all six sub-requests: the function byte and a byte count of 42, then 7
    // bytes per record (reference type, file, record, length) as in the single read. That gives 2
    // + 6 * 7 = 44 bytes.
    ASSERT_EQ(pdu.size(), 2u + 6 * 7);
    EXPECT_EQ(pdu[1], 42);
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(platform::fromOleDate(out[static_cast<std::size_t>(j)].DateVoie(1)).date(), QDate(2025, 4, 3 + j));
        EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(j)].Valeurs(1).Valeur, (2 + j) * 1.0f);
        EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(j)].Valeurs(2).Valeur, -(2 + j) / 10.0f);
    }
    EXPECT_TRUE(out[0].Valeurs(5).Alarme);
    EXPECT_FALSE(out[1].Valeurs(5).Alarme);

    sim->clearRequests();
    std::vector<MeasureRecord> small(3);
    // Four records do not fit a vector of three. Eleven are refused even though the vector of
    // twelve has room for them, while six were accepted above.
    EXPECT_EQ(ReadMeasureBlock(1, small, 0, 5, 4), kPelionRefused);
    std::vector<MeasureRecord> big(12);
    EXPECT_EQ(ReadMeasureBlock(1, big, 0, 5, 11), kPelionRefused);
    EXPECT_TRUE(sim->requests().empty());
}

TEST_P(Pelion, EventAndUsageRecords)
{
    start({});
    recorder->addEvent(peers::PelionEventRecord(2025, 5, 6, 7, 8, 17, 3));
    recorder->addUsageLine(peers::PelionUsageRecord(2025, 5, 6, 9, 10, "  Door opened  "));
    EventRecord e;
    ASSERT_EQ(ReadEventRecord(1, e, 0), kMbOk);
    // Event index 0 lies in file 160, record 0, and its length field goes out as 0.
    EXPECT_EQ(lastPdu(), (Bytes{20, 7, 6, 0, 160, 0, 0, 0, 0}));
    EXPECT_EQ(e.Voie, 17);
    EXPECT_EQ(e.Code, 3);
    EXPECT_EQ(platform::fromOleDate(e.DateEvt), platform::calendar_date_time(QDate(2025, 5, 6), QTime(7, 8)));

    UsageLogRecord u;
    ASSERT_EQ(ReadUsageLogRecord(1, u, 0), kMbOk);
    // The usage line asks for file 192, record 0, 19 registers.
    EXPECT_EQ(lastPdu(), (Bytes{20, 7, 6, 0, 192, 0, 0, 0, 19}));
    // The trailing spaces are dropped while the two leading spaces are kept.
    EXPECT_EQ(u.Texte, "  Door opened");

    // A record whose date is no date is refused (3) and left out by the downloads.
    recorder->addEvent(Bytes{31, 2, 25, 7, 8, 0, 1, 1});
    EXPECT_EQ(ReadEventRecord(1, e, 1), kPelionRefused);
}

TEST_P(Pelion, UsageLogDownloadChecksTheCountAndStaysWithinTheArray)
{
    start({});
    for (int i = 0; i < 5; ++i)
        recorder->addUsageLine(peers::PelionUsageRecord(2025, 6, 1 + i, 12, 0, "Line " + std::to_string(i)));
    // Line 3 is damaged: it is skipped.
    recorder->addUsageLine(Bytes(38, 0));
    // A record of 38 zero bytes sits sixth and "Last" sits seventh, so the recorder holds seven
    // lines, six of them readable.
    recorder->addUsageLine(peers::PelionUsageRecord(2025, 6, 9, 12, 0, "Last"));

    one_based_vector<UsageLogRecord> into(4);
    std::int16_t nbLogs = -1;
    QList<float> progress;
    // Collects each progress value that the download reports; four arrive for the four lines kept.
    SetProgressSink([&progress](float p) { progress << p; });
    ASSERT_EQ(ReadPelionUsageLog(1, nbLogs, true, into), kMbOk);
    EXPECT_EQ(nbLogs, 4);
    EXPECT_EQ(into(1).Texte, "Line 0");
    EXPECT_EQ(into(4).Texte, "Line 3");
    EXPECT_EQ(progress.size(), 4);
    // The download writes its count of 7 and its limit of 4 into the log file dated by the fixture
    // clock's current day.
    QFile log(LogFilePath(clock.now().date()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("Nombre de logs \xe0 r\xe9" "cup\xe9rer : 7"));
    EXPECT_TRUE(text.contains("limit\xe9 \xe0 4"));

    one_based_vector<UsageLogRecord> all(10);
    long long cut = -1;
    long long total = -1;
    // With room for ten, the six readable lines are kept and the damaged one is skipped. The total
    // counts all seven lines on the recorder, and cut reads 0.
    ASSERT_EQ(ReadPelionUsageLog(1, nbLogs, false, all, &cut, &total), kMbOk);
    EXPECT_EQ(nbLogs, 6);
    EXPECT_EQ(all(6).Texte, "Last");
    EXPECT_EQ(total, 7) << "the lines the recorder holds";
    EXPECT_EQ(cut, 0);

    // A failed count read gives no lines, no total and its failure.
    sim->injectFault({peers::FaultKind::Exception, -1, 4});
    // The injected exception code 4 fails the count read and comes back as the status. nbLogs is
    // reset to 0, while total keeps its -1.
    EXPECT_EQ(ReadPelionUsageLog(1, nbLogs, false, all, &cut, &total), 4);
    EXPECT_EQ(nbLogs, 0);
    EXPECT_EQ(total, -1);
}

TEST_P(Pelion, CountsAreZeroWhenTheReadFails)
{
    start({});
    for (int i = 0; i < 3; ++i)
        recorder->addMeasure(peers::PelionMeasureRecord(2025, 1, 1, 0, 0, 0, {}, 16));
    float measures = -1;
    // Three records were added, so the count comes back as the float 3.
    ASSERT_EQ(ReadMeasureCount(1, measures), kMbOk);
    EXPECT_EQ(measures, 3.0f);
    // The fault stays in place for all three reads below. Each one returns 4 and resets its count
    // to 0 instead of leaving the -1 it started with.
    sim->injectFault({peers::FaultKind::Exception, -1, 4});
    std::int16_t events = -1, usage = -1;
    EXPECT_EQ(ReadMeasureCount(1, measures), 4);
    EXPECT_EQ(ReadEventCount(1, events), 4);
    EXPECT_EQ(ReadUsageLogCount(1, usage), 4);
    EXPECT_EQ(measures, 0.0f);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(usage, 0);
}

TEST_P(Pelion, ChannelNeverSetUpTakesTheDefaults)
{
    // A sensor-type (65 + n) or unit (225 + n) register holding 0 names no
    // code: the channel was never set up. Its ten fields take their defaults
    // and the read succeeds.
    for (const std::uint16_t reg : {66 + 3, 226 + 3}) {
        // 66 + 3 and 226 + 3 are the sensor-type and unit registers of channel 4 (n = 4 below),
        // which the setup holds as channel[3].
        SCOPED_TRACE(reg);
        peers::PelionSetup s;
        // A high threshold and an active flag that would show in the read if zeroing one code
        // register did not reset all ten fields.
        s.channel[3].high = 456;
        s.channel[3].active = true;
        start(s);
        recorder->setBlock(reg, Bytes{0, 0});
        ChannelRecord c;
        // Set nonzero before the read so that the checks prove both codes are overwritten with 0.
        c.NatureCapteur = 7;
        c.CodeUnite = 3;
        std::uint8_t n = 4;
        EXPECT_EQ(ReadChannelConfig(1, c, n), kMbOk);
        // The defaults are thresholds and scale from -100 to 250, not valid, alarm not valid,
        // output 0 and a delay of 30.
        EXPECT_FLOAT_EQ(c.SeuilHaut, 250.0f);
        EXPECT_FLOAT_EQ(c.SeuilBas, -100.0f);
        EXPECT_FALSE(c.Valide);
        EXPECT_FALSE(c.AlarmeValide);
        EXPECT_FLOAT_EQ(c.EchelleBasse, -100.0f);
        EXPECT_FLOAT_EQ(c.EchelleHaute, 250.0f);
        EXPECT_EQ(c.EtorNeutAlarme, 0);
        EXPECT_EQ(c.TempoAlarme, 30);
        EXPECT_EQ(c.NatureCapteur, 0);
        EXPECT_EQ(c.CodeUnite, 0);
    }

    // A failed read gives the defaults and its failure.
    ChannelRecord c;
    // Values set before the failing read, which must be replaced by the same defaults.
    c.SeuilHaut = 12;
    c.Valide = true;
    sim->injectFault({peers::FaultKind::Exception, -1, 4});
    std::uint8_t n = 4;
    EXPECT_EQ(ReadChannelConfig(1, c, n), 4);
    EXPECT_FLOAT_EQ(c.SeuilHaut, 250.0f);
    EXPECT_FLOAT_EQ(c.SeuilBas, -100.0f);
    EXPECT_FALSE(c.Valide);
}

TEST_P(Pelion, ChannelArgumentsAreCorrectedOrChecked)
{
    peers::PelionSetup s;
    s.channel[0].value = 123;
    start(s);
    // Channels 0 and 17 lie just outside 1..16, and each is tried on every call below.
    for (std::uint8_t bad : {0, 17}) {
        std::uint8_t n = bad;
        float v = 0;
        sim->clearRequests();
        // A live value read corrects the channel to 1 in place instead of refusing it. It then
        // reads one holding register at 1 (function 3), whose 123 tenths give 12.3.
        ASSERT_EQ(ReadChannelValue(1, v, n), kMbOk);
        EXPECT_EQ(n, 1);
        EXPECT_FLOAT_EQ(v, 12.3f);
        EXPECT_EQ(lastPdu(), (Bytes{3, 0, 1, 0, 1}));

        sim->clearRequests();
        float offset = 5;
        // These calls take the channel by value and refuse it without sending anything.
        EXPECT_EQ(ReadChannelOffset(1, offset, bad), kPelionRefused);
        EXPECT_EQ(WriteAlarmOutput(1, 3, bad), kPelionRefused);
        std::uint8_t out = 0;
        EXPECT_EQ(ReadSensorSetting571(1, out, bad), kPelionRefused);
        EXPECT_EQ(WriteSlaveAlarmOutput(1, 3, bad), kPelionRefused);
        EXPECT_TRUE(sim->requests().empty());
    }
    EXPECT_EQ(WriteRecordInhibitInput(1, 17, 1), kPelionRefused);

    // A failing live read gives -100 and state 0.
    sim->injectFault({peers::FaultKind::Exception, -1, 4});
    std::uint8_t n = 1, state = 9;
    float v = 0;
    EXPECT_EQ(ReadChannelValue(1, v, n), 4);
    EXPECT_EQ(ReadChannelState(1, state, n), 4);
    EXPECT_FLOAT_EQ(v, -100.0f);
    EXPECT_EQ(state, 0);
}

TEST_P(Pelion, TextsFollowTheRegisterRules)
{
    peers::PelionSetup s;
    // Seven bytes with a '*' and an embedded NUL; both read back as spaces in a channel name.
    s.channel[0].name = std::string("Fr*dg\0e", 7);
    s.header1 = "  Head\0er ";
    start(s);
    // The serial block is 18 bytes: "SN", a NUL, "1", two spaces, eleven NULs and a final space.
    recorder->setBlock(382, Bytes{'S', 'N', 0, '1', ' ', ' ', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ' '});
    QString name, h1, h2, serial;
    std::uint8_t n = 1;
    ASSERT_EQ(ReadChannelName(1, name, n), kMbOk);
    EXPECT_EQ(name, "Fr dg e");
    ASSERT_EQ(ReadHeader(1, h1, h2), kMbOk);
    EXPECT_EQ(h1, "Head");
    ASSERT_EQ(ReadSerialNumber(1, serial), kMbOk);
    // The serial keeps its NULs and inner spaces as they are; only the final space is gone, so 18
    // bytes give 17 characters.
    EXPECT_EQ(serial, QString("SN") + QChar(0) + "1" + QString("  ") + QString(11, QChar(0)));

    // Names go out trimmed and NUL padded to 12 bytes.
    n = 2;
    ASSERT_EQ(WriteChannelName(1, "  Freezer  ", n), kMbOk);
    // Channel 2's name block starts at register 35.
    EXPECT_EQ(recorder->block(35), (Bytes{'F', 'r', 'e', 'e', 'z', 'e', 'r', 0, 0, 0, 0, 0}));
    // A character the code page lacks (from another product's file) goes as a visible "?".
    n = 2;
    ASSERT_EQ(WriteChannelName(1, QString::fromUtf8("Salle \u2603"), n), kMbOk);
    // All 12 bytes are rewritten, so nothing of "Freezer" remains after "Salle ?".
    EXPECT_EQ(recorder->block(35), (Bytes{'S', 'a', 'l', 'l', 'e', ' ', '?', 0, 0, 0, 0, 0}));

    // An answer of another length is no answer (15) and leaves the text empty.
    sim->injectFault({peers::FaultKind::WrongLength, -1});
    EXPECT_EQ(ReadSerialNumber(1, serial), kMbNoAnswer);
    EXPECT_EQ(serial, "");
}

TEST_P(Pelion, WritesCorrectTheirValuesAsTheRecorderExpects)
{
    start({});
    // A count of 3 and relay 7 are not kept as given. The write corrects them and hands the
    // corrected values back through the arguments.
    std::uint8_t count = 3;
    one_based<std::uint8_t, kMaxChannels> relais;
    relais(1) = 7;
    relais(2) = 2;
    ASSERT_EQ(WriteOptions(1, count, relais), kMbOk);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(relais(1), 0);
    // The count goes to register 374 as 16, and the relays go to the block at 258, one register
    // each: relay 1 as 0 and relay 2 as 2.
    EXPECT_EQ(recorder->block(374), (Bytes{0, 16}));
    EXPECT_EQ(recorder->block(258), (Bytes{0, 0, 0, 2}));

    // A period of 0 and a period of 241 both end up as 30 in register 33.
    ASSERT_EQ(WritePeriod(1, 0), kMbOk);
    EXPECT_EQ(recorder->block(33), (Bytes{0, 30}));
    ASSERT_EQ(WritePeriod(1, 241), kMbOk);
    EXPECT_EQ(recorder->block(33), (Bytes{0, 30}));

    std::int16_t delay = 400;
    std::uint8_t n = 0;
    // Delay 400 is corrected to 60 and channel 0 to 1, both in place.
    ASSERT_EQ(WriteReminderDelay(1, delay, n), kMbOk);
    EXPECT_EQ(delay, 60);
    EXPECT_EQ(n, 1);

    ChannelRecord c;
    c.SeuilHaut = 12.25f;
    c.SeuilBas = -0.25f;
    // Sensor type 11 and unit 1 go out as 12 and 2 at registers 68 and 228, which are 65 + 3 and
    // 225 + 3 for channel 3.
    c.NatureCapteur = 11;
    c.CodeUnite = 1;
    c.Valide = true;
    ASSERT_EQ(WriteChannelConfig(1, c, 3), kMbOk);
    // Tenths as a box of one decimal shows the value, a half away from
    // zero: 12.25 shows 12.3 and goes as 123, -0.25 as -3.
    EXPECT_EQ(recorder->block(148), (Bytes{0, 123}));
    // -3 as a 16-bit two's complement word is 0xFFFD.
    EXPECT_EQ(recorder->block(164), (Bytes{0xFF, 0xFD}));
    EXPECT_EQ(recorder->block(68), (Bytes{0, 12}));
    EXPECT_EQ(recorder->block(228), (Bytes{0, 2}));
    // Register 52 holds 1; of the fields set here, only Valide is true.
    EXPECT_EQ(recorder->block(52), (Bytes{0, 1}));

    // A threshold beyond 16 bits is refused before anything is sent.
    sim->clearRequests();
    // 5000 is 50000 tenths, above 32767, the largest signed 16-bit value.
    c.SeuilHaut = 5000;
    EXPECT_EQ(WriteChannelConfig(1, c, 3), kPelionRefused);
    EXPECT_TRUE(sim->requests().empty());
}

TEST_P(Pelion, FailedWritesAreNotHiddenByLaterOnes)
{
    start({});
    // The header's first line fails: the second is not sent and the failure is returned.
    sim->injectFault({peers::FaultKind::Exception, 5, 4});
    // The fault fails the header's first line at register 354, so the last request sent is that
    // one: function 16 at 354.
    EXPECT_EQ(WriteHeader(1, "A", "B"), 4);
    EXPECT_EQ(sent().back(), std::make_pair(std::uint8_t(16), std::uint16_t(354)));
    // The channel count write fails: the relays are not written.
    sim->clearRequests();
    sim->injectFault({peers::FaultKind::Exception, 5, 4});
    std::uint8_t count = 8;
    one_based<std::uint8_t, kMaxChannels> relais;
    EXPECT_EQ(WriteOptions(1, count, relais), 4);
    // Every request sent was at register 374, the channel count; none reached the relay block at
    // 258.
    for (const auto& [fc, reg] : sent())
        EXPECT_EQ(reg, 374);
}

TEST_P(Pelion, GatewayTextsAndSignals)
{
    peers::PelionSetup s;
    // Firmware 0x0300 is above every gate that the gateway requests have in the table further
    // down.
    s.firmware = 0x0300;
    // gateway[1] is gateway 2: channel 20, PAN ID 0x00AB, the eight extended PAN ID bytes, version
    // 0x020A and a last field of 7.
    s.gateway[1] = {20, 0x00AB, {0, 0x12, 0x4B, 0, 1, 2, 3, 4}, 0x020A, 7};
    s.module[0].signal = 60;
    start(s);
    QString pan, ext, version;
    ASSERT_EQ(ReadGatewayPanId(1, pan, 2), kMbOk);
    EXPECT_EQ(pan, "00AB");
    ASSERT_EQ(ReadGatewayExtPanId(1, ext, 2), kMbOk);
    EXPECT_EQ(ext, "00124B0001020304");
    ASSERT_EQ(ReadGatewayVersion(1, version, 2), kMbOk);
    // The version's high byte 2 and low byte 10 read as "2.10".
    EXPECT_EQ(version, "2.10");

    ASSERT_EQ(WriteGatewayPanId(1, "1A2B", 2), kMbOk);
    // Function 6 writes the single register 0x0254, which is 596, with 0x1A2B.
    EXPECT_EQ(lastPdu(), (Bytes{6, 0x02, 0x54, 0x1A, 0x2B}));
    EXPECT_EQ(0x1A2B, 6699);
    ASSERT_EQ(WriteGatewayExtPanId(1, "00124B0001020304", 2), kMbOk);
    // The sixteen hex digits go out as eight bytes starting at register 603; 0x12 is 18 and 0x4B
    // is 75.
    EXPECT_EQ(recorder->block(603), (Bytes{0, 18, 75, 0, 1, 2, 3, 4}));
    ASSERT_EQ(WriteGatewayPanId(1, "zz01", 2), kMbOk);
    // Non-hex characters do not refuse the write: "zz01" leaves 1 in register 596.
    EXPECT_EQ(recorder->block(596), (Bytes{0, 1}));

    // Wrong lengths are refused, not reported as done.
    sim->clearRequests();
    // Three hex digits instead of four, fourteen instead of sixteen, and gateway 8 are all refused
    // without sending anything.
    EXPECT_EQ(WriteGatewayPanId(1, "1A2", 2), kPelionRefused);
    EXPECT_EQ(WriteGatewayExtPanId(1, "00124B00010203", 2), kPelionRefused);
    std::uint8_t canal = 0;
    EXPECT_EQ(ReadGatewayChannel(1, canal, 8), kPelionRefused);
    EXPECT_TRUE(sim->requests().empty());

    // Below 8.0 the signal is the low byte minus 100 (by address) or its negation.
    float signal = 0;
    std::uint8_t byAddress = 1, byId = 2;
    // Module 1's low byte is 60. By address it gives 60 - 100 = -40, and by ID it gives -60.
    ASSERT_EQ(ReadSensorSignal(1, signal, 1, byAddress), kMbOk);
    EXPECT_FLOAT_EQ(signal, -40.0f);
    ASSERT_EQ(ReadSensorSignal(1, signal, 1, byId), kMbOk);
    EXPECT_FLOAT_EQ(signal, -60.0f);
    recorder->setBlock(630, Bytes{0xFF, 0xB5}); // -75
    // Only the link's stored version is raised, to 8.0. From that version on, register 630 is read
    // as a signed word: 0xFFB5 = -75.
    SetLinkFirmwareVersion(1, 0x0800);
    ASSERT_EQ(ReadSensorSignal(1, signal, 1, byId), kMbOk);
    EXPECT_FLOAT_EQ(signal, -75.0f);

    // A failed extended PAN ID read leaves the text unchanged.
    sim->injectFault({peers::FaultKind::Exception, -1, 4});
    ext = "KEEP";
    EXPECT_EQ(ReadGatewayExtPanId(1, ext, 2), 4);
    EXPECT_EQ(ext, "KEEP");
}

TEST_P(Pelion, RepeaterRecords)
{
    peers::PelionSetup s;
    // Firmware 0x0102, which is exactly the gate of the repeater read in the table further down.
    s.firmware = 0x0102;
    start(s);
    // The expected values fit 1000 + ((a - 1) * 128 + (b - 1)) * 12 for arguments a and b. For
    // example, (7, 128) gives 1000 + 895 * 12 = 11740.
    EXPECT_EQ(RepeaterRegister(1, 1), 1000);
    EXPECT_EQ(RepeaterRegister(7, 128), 11740);
    recorder->setRepeater(7, 128, {0x0001, 0xFF10, 0x0203, 0x5678, 0x00AB, 0x1C2D, 3, 45, 4, 2, 6, 0x0102});
    RfRepeater r;
    ASSERT_EQ(ReadRepeaterRecord(1, r, 7, 128), kMbOk);
    // Function 3 reads 12 registers starting at 0x2DDC, which is 11740.
    EXPECT_EQ(lastPdu(), (Bytes{3, 0x2D, 0xDC, 0, 12}));
    EXPECT_EQ(r.State, 1);
    // These fields are decoded from the twelve words: the model is the low byte of 0xFF10, the
    // version 0x0203 reads as "2.3", the MAC is the fifth word then the fourth, the signal is 45 -
    // 100 = -55, and the keep-alives 0x0102 read as 258.
    EXPECT_EQ(r.Model, 0x10);
    EXPECT_EQ(r.Version, "2.3");
    EXPECT_EQ(r.Mac, "00AB 5678");
    EXPECT_EQ(r.ShortId, "1C2D");
    EXPECT_EQ(r.Hops, 3);
    EXPECT_FLOAT_EQ(r.Signal, -55.0f);
    EXPECT_EQ(r.NeighbourRouters, 4);
    EXPECT_EQ(r.GoodNeighbourRouters, 2);
    EXPECT_EQ(r.SensorsConnected, 6);
    EXPECT_EQ(r.KeepAlives, 258);

    ASSERT_EQ(ReadRepeaterRecord(1, r, 1, 1), kMbOk);
    // A slot that was never set answers with State 255.
    EXPECT_EQ(r.State, 255); // empty slot

    sim->injectFault({peers::FaultKind::Exception, -1, 4});
    EXPECT_EQ(ReadRepeaterRecord(1, r, 7, 128), 4);
    // A failed read resets the whole record to its default value.
    EXPECT_EQ(r, RfRepeater{});
}

TEST_P(Pelion, FirmwareLinesFitTheFrame)
{
    start({});
    std::int16_t record = 12;
    ASSERT_EQ(WriteFirmwareLine(1, ":1000", record), kMbOk);
    // Function 21 (write file record) sends byte count 13, reference type 6, file 200, record 12
    // and three registers, then ":1000" padded with one 0 to six bytes.
    EXPECT_EQ(lastPdu(), (Bytes{21, 13, 6, 0, 200, 0, 12, 0, 3, ':', '1', '0', '0', '0', 0}));
    // The largest line whose frame and echo fit the link: 146 bytes.
    record = 13;
    ASSERT_EQ(WriteFirmwareLine(1, QString(146, 'A'), record), kMbOk);
    EXPECT_EQ(recorder->firmwareLines().at(13).size(), 146u);
    record = 14;
    // An odd 145 characters are padded with a 0 to 146 bytes, as the last byte shows.
    ASSERT_EQ(WriteFirmwareLine(1, QString(145, 'B'), record), kMbOk);
    EXPECT_EQ(recorder->firmwareLines().at(14).size(), 146u);
    EXPECT_EQ(recorder->firmwareLines().at(14).back(), 0);
    // 147 to 150 bytes are refused unsent (150 would overflow the send buffer).
    sim->clearRequests();
    record = 15;
    for (int chars : {147, 148, 149, 150})
        EXPECT_EQ(WriteFirmwareLine(1, QString(chars, 'C'), record), kPelionRefused) << chars;
    // An empty line is refused as well.
    EXPECT_EQ(WriteFirmwareLine(1, QString(), record), kPelionRefused);
    EXPECT_TRUE(sim->requests().empty());

    ASSERT_EQ(StartFirmwareUpdate(1), kMbOk);
    // Function 6 writes 1 to register 0x0195, which is 405.
    EXPECT_EQ(lastPdu(), (Bytes{6, 0x01, 0x95, 0, 1}));
}

TEST_P(Pelion, FirmwareLinesOverModbusTcpLeaveRoomForItsHeader)
{
    start({}, peers::Link::ModbusTcp);
    std::int16_t record = 1;
    // Over Modbus TCP the limit is 142 bytes, four below the 146 accepted over RTU over TCP.
    ASSERT_EQ(WriteFirmwareLine(1, QString(142, 'A'), record), kMbOk);
    EXPECT_EQ(recorder->firmwareLines().at(1).size(), 142u);
    sim->clearRequests();
    EXPECT_EQ(WriteFirmwareLine(1, QString(143, 'A'), record), kPelionRefused);
    EXPECT_TRUE(sim->requests().empty());
}

TEST_P(Pelion, FirmwareGateTable)
{
    // Each request with the lowest firmware that has it: one below sends
    // nothing, a read saying "not supported" and a write or command giving 0
    // (the recorder has no such setting); at the threshold it is sent.
    struct Gate {
        // Each entry holds a request's name, the lowest firmware that has it, and a call bound by
        // reference to the locals below.
        const char* name;
        std::int16_t threshold;
        std::function<ModbusStatus()> call;
    };
    std::uint8_t b = 0;
    bool f = false;
    float v = 0;
    std::int16_t code = 0;
    std::int32_t id = 0;
    RfRepeater rep;
    // A module number and the selector of ReadSensorSignal, both passed by reference and both 1.
    std::uint8_t one = 1, by = 1;
    const std::vector<Gate> gates{
        {"ReadBuzzer", 258, [&] { return ReadBuzzer(1, f); }},
        {"WriteBuzzer", 258, [&] { return WriteBuzzer(1, true); }},
        {"ReadGatewayStatus", 258, [&] { return ReadGatewayStatus(1, b, 1); }},
        {"ReadSensorSignal", 258, [&] { return ReadSensorSignal(1, v, 1, by); }},
        {"ReadRepeaterRecord", 258, [&] { return ReadRepeaterRecord(1, rep, 1, 1); }},
        {"ReadGatewayChannel 2", 257, [&] { return ReadGatewayChannel(1, b, 2); }},
        {"WriteGatewayChannel", 259, [&] { return WriteGatewayChannel(1, 11, 1); }},
        {"WriteGatewayPanId", 259, [&] { return WriteGatewayPanId(1, "1234", 1); }},
        {"WriteGatewayExtPanId", 259, [&] { return WriteGatewayExtPanId(1, "0011223344556677", 1); }},
        {"ApplyGatewaySettings", 259, [&] { return ApplyGatewaySettings(1, 1); }},
        {"DissociateGateway", 259, [&] { return DissociateGateway(1, 1); }},
        {"ReadSensorGateway", 259, [&] { return ReadSensorGateway(1, b, 1); }},
        {"RebootRecorder", 259, [&] { return RebootRecorder(1); }},
        {"ReadModbusMasterOption", 260, [&] { return ReadModbusMasterOption(1, f); }},
        {"ReadSlaveAddress", 260, [&] { return ReadSlaveAddress(1, b, one); }},
        {"ReadSlaveCode", 260, [&] { return ReadSlaveCode(1, code, 1); }},
        {"ReadSlaveEnabled", 260, [&] { return ReadSlaveEnabled(1, f, 1); }},
        {"ReadSlaveAlarmOutput", 260, [&] { return ReadSlaveAlarmOutput(1, b, 1); }},
        {"WriteSlaveAlarmOutput", 260, [&] { return WriteSlaveAlarmOutput(1, 3, 1); }},
        {"WriteSlaveAddress", 512, [&] { return WriteSlaveAddress(1, 5, 1); }},
        {"WriteSlaveCode", 512, [&] { return WriteSlaveCode(1, 0x0102, 1); }},
        {"ReadSensorIdentifier", 516, [&] { return ReadSensorIdentifier(1, id, 1); }},
        {"ReadChannelSourceId", 516, [&] { return ReadChannelSourceId(1, id, 1); }},
        {"WriteChannelSourceId", 516, [&] { return WriteChannelSourceId(1, -2, 1); }},
    };
    start({});
    for (const Gate& g : gates) {
        // Both the simulated recorder and the link's stored version are set one below the gate, so
        // the two agree.
        recorder->setFirmware(static_cast<std::int16_t>(g.threshold - 1));
        SetLinkFirmwareVersion(1, static_cast<std::int16_t>(g.threshold - 1));
        sim->clearRequests();
        // The expected result is chosen by the name's prefix, so any entry for a read must have a
        // name starting with "Read".
        const bool read = std::string_view(g.name).starts_with("Read");
        EXPECT_EQ(g.call(), read ? kPelionNotSupported : kMbOk) << g.name;
        EXPECT_TRUE(sim->requests().empty()) << g.name;

        recorder->setFirmware(g.threshold);
        SetLinkFirmwareVersion(1, g.threshold);
        EXPECT_EQ(g.call(), kMbOk) << g.name;
        // At the threshold, exactly one request goes out.
        EXPECT_EQ(sim->requests().size(), 1u) << g.name;
    }
    // Below their thresholds the reads give their fail values.
    SetLinkFirmwareVersion(1, 257);
    (void)ReadBuzzer(1, f);
    // At 257 (0x0101, version 1.1 in the high-byte, low-byte form that reads "V 7.2" for 0x0702),
    // the buzzer read (gate 258) gives true and the slave alarm output read (gate 260) gives 2.
    EXPECT_TRUE(f);
    (void)ReadSlaveAlarmOutput(1, b, 1);
    EXPECT_EQ(b, 2);
}

TEST_P(Pelion, FirmwareOneZeroHasOneGatewayAtItsOwnRegisters)
{
    peers::PelionSetup s;
    // 256 is 0x0100, version 1.0, below the 257 gate on gateway 2's channel in the table above.
    s.firmware = 256;
    s.gateway[0] = {13, 0x0F0E, {1, 2, 3, 4, 5, 6, 7, 8}, 0x0102, 0};
    start(s);
    std::uint8_t canal = 0;
    QString pan, ext, version;
    ASSERT_EQ(ReadGatewayChannel(1, canal, 1), kMbOk);
    EXPECT_EQ(canal, 13);
    // Gateways 1 and 5 both read back the values of the only gateway.
    for (int g : {1, 5}) {
        ASSERT_EQ(ReadGatewayPanId(1, pan, g), kMbOk);
        ASSERT_EQ(ReadGatewayExtPanId(1, ext, g), kMbOk);
        ASSERT_EQ(ReadGatewayVersion(1, version, g), kMbOk);
    }
    EXPECT_EQ(pan, "0F0E");
    EXPECT_EQ(ext, "0102030405060708");
    EXPECT_EQ(version, "1.2");
    const auto regs = sent();
    // The first four requests, for gateway 1's channel, PAN ID, extended PAN ID and version, start
    // at registers 504 to 507.
    EXPECT_EQ(regs[0].second, 504);
    EXPECT_EQ(regs[1].second, 505);
    EXPECT_EQ(regs[2].second, 506);
    EXPECT_EQ(regs[3].second, 507);
    sim->clearRequests();
    canal = 9;
    // canal was set to 9 to show that the refused read resets it to 0.
    EXPECT_EQ(ReadGatewayChannel(1, canal, 2), kPelionNotSupported);
    EXPECT_EQ(canal, 0);
    EXPECT_TRUE(sim->requests().empty());
}

TEST_P(Pelion, FirmwareVersionIsKeptPerLink)
{
    peers::PelionSetup s;
    s.firmware = 0x0702;
    start(s);
    // A second link to an older recorder, identified as firmware 1.1.
    DeviceRecord other = session_links()(1);
    other.IdSlave = 2;
    other.VersionNumber = 257;
    session_links()(2) = other;
    // The global version is set high so the test shows the gate uses the link's own version and
    // not this one.
    FirmwareVersion() = 0x0702; // the last version read anywhere

    std::uint8_t status = 9;
    sim->clearRequests();
    // 257 is below the 258 gate of the gateway status read, so slot 2 sends nothing while slot 1
    // sends one request.
    EXPECT_EQ(ReadGatewayStatus(2, status, 1), kPelionNotSupported);
    EXPECT_TRUE(sim->requests().empty());
    EXPECT_EQ(ReadGatewayStatus(1, status, 1), kMbOk);
    EXPECT_EQ(sim->requests().size(), 1u);

    // Reading a version keeps it for its own link only.
    QString text;
    std::int16_t version = 0;
    // The version 0x0702 reads as "V 7.2" and is stored for link 1 alone.
    ASSERT_EQ(ReadLinkFirmwareVersion(1, text, version), kMbOk);
    EXPECT_EQ(text, "V 7.2");
    EXPECT_EQ(LinkFirmwareVersion(1), 0x0702);
    EXPECT_EQ(LinkFirmwareVersion(2), 257);

    // The recorder of slot 1 is removed and another link, identified as 1.0,
    // is added in its place: it is not gated by its predecessor's version.
    RemoveDevice(session_links(), 1);
    DeviceRecord replacement = other;
    replacement.IpAddress = QStringLiteral("127.0.0.2");
    replacement.SerialNumber = QStringLiteral("NEW-1");
    replacement.VersionNumber = 256;
    // AddDevice returns 0 and gives the new record the freed slot 1; its version 256 replaces the
    // 0x0702 of the removed recorder.
    ASSERT_EQ(AddDevice(session_links(), replacement), 0);
    ASSERT_EQ(replacement.IdSlave, 1);
    EXPECT_EQ(LinkFirmwareVersion(1), 256);
}

TEST_P(Pelion, CommandsAndModulePolling)
{
    peers::PelionSetup s;
    s.firmware = 0x0300;
    s.module[1] = {3350, 3, 22, 0x0200, true, 5, 6, 4, -70, 3, 77};
    start(s);
    // One measure record is added so that the erase below shows as a count of 0.
    recorder->addMeasure(peers::PelionMeasureRecord(2025, 1, 1, 0, 0, 0, {}, 16));

    ASSERT_EQ(OpenWirelessNetwork(1), kMbOk);
    ASSERT_EQ(CloseWirelessNetwork(1), kMbOk);
    ASSERT_EQ(ApplyGatewaySettings(1, 3), kMbOk);
    ASSERT_EQ(DissociateGateway(1, 3), kMbOk);
    ASSERT_EQ(AcknowledgeAlarms(1), kMbOk);
    ASSERT_EQ(EraseData(1), kMbOk);
    ASSERT_EQ(RebootRecorder(1), kMbOk);
    // The commands reach the recorder in call order, one register each: 646, 647, 650, 657, 362,
    // 357 and 678.
    EXPECT_EQ(recorder->commands(), (std::vector<std::uint16_t>{646, 647, 650, 657, 362, 357, 678}));
    float count = -1;
    ASSERT_EQ(ReadMeasureCount(1, count), kMbOk);
    EXPECT_EQ(count, 0.0f);

    // What supervision polls for module 2.
    float battery = 0;
    bool communicating = false;
    std::uint8_t alarm1 = 0, alarm2 = 0, gateway = 0, module = 2, model = 0;
    // Module 2 is s.module[1]; its 3350 comes back unchanged as the battery value.
    ASSERT_EQ(ReadSensorBattery(1, battery, module), kMbOk);
    ASSERT_EQ(ReadSensorCommState(1, communicating, 2), kMbOk);
    ASSERT_EQ(ReadSensorAlarm555(1, alarm1, 2), kMbOk);
    ASSERT_EQ(ReadSensorAlarm539(1, alarm2, 2), kMbOk);
    ASSERT_EQ(ReadSensorGateway(1, gateway, 2), kMbOk);
    ASSERT_EQ(ReadSensorModel(1, model, 2), kMbOk);
    EXPECT_FLOAT_EQ(battery, 3350.0f);
    EXPECT_TRUE(communicating);
    EXPECT_EQ(alarm1, 5);
    EXPECT_EQ(alarm2, 6);
    EXPECT_EQ(gateway, 3);
    EXPECT_EQ(model, 3);

    // Flags written as 1 or 0 and read back.
    bool flag = false;
    // Each flag is written and then read back, so a written 1 or 0 must match what the read takes
    // as true.
    ASSERT_EQ(WriteLivePrint(1, true), kMbOk);
    ASSERT_EQ(ReadLivePrint(1, flag), kMbOk);
    EXPECT_TRUE(flag);
    ASSERT_EQ(WriteReminderOption(1, true), kMbOk);
    ASSERT_EQ(ReadReminderOption(1, flag), kMbOk);
    EXPECT_TRUE(flag);
    ASSERT_EQ(WriteBuzzer(1, false), kMbOk);
    ASSERT_EQ(ReadBuzzer(1, flag), kMbOk);
    EXPECT_FALSE(flag);
    // The live print flag is true only for 1.
    recorder->setBlock(380, Bytes{0, 2});
    ASSERT_EQ(ReadLivePrint(1, flag), kMbOk);
    EXPECT_FALSE(flag);
}

// Each test runs twice, with its name suffixed InMemory or RealLink by reachName.
INSTANTIATE_TEST_SUITE_P(Reaches, Pelion, ::testing::Values(Reach::InMemory, Reach::RealLink), reachName);
