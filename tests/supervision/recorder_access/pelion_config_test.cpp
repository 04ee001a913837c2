// Whole-configuration read of a simulated 16-channel recorder with wireless
// and controller options, compared with a golden record, and the write-back
// of that record in the configuration write's order.
#include "core/Global_Log.h"
#include "pelion_fixture.h"
#include "platform/clock.h"

#include <QFile>
#include <type_traits>

using namespace tessaly;
using namespace tessaly::testing;
using peers::Bytes;

namespace {

// Builds a simulated 16-channel Pelion recorder with RF gateways, RF modules and Modbus slaves.
// ReadPelionConfig fills a LoggerRecord plus the shared pelion_tables from configTables(). dump
// flattens both into key=value lines, and those lines are compared with a golden file. writeBack
// replays the configuration write's sequence of calls, stopping at the first status that is not
// kMbOk. The tests run over every link and every reach, and check the captions, the exact register
// order of the write, reads that depend on the firmware, a read that fails part way, undated
// clocks, unset channels and the cap on the module count. PelionConfig::SetUp clears the shared
// tables so no test sees another test's rows.
peers::PelionSetup sixteenChannelsWithOptions()
{
    peers::PelionSetup s;
    s.firmware = 0x0702;
    s.serial = "PN-2025-0042";
    s.period = 10;
    s.channels = 16;
    s.optionCode = 2;
    s.relay1 = 1;
    s.relay2 = 3;
    s.reminderOption = true;
    s.livePrint = true;
    s.buzzer = false;
    s.wireless = true;
    s.modbusMaster = true;
    s.header1 = "Cold store B";
    s.header2 = "Site 7";
    // The clock test reads these same bytes as day 2, month 3, year 25 at 14:05:09, which shows
    // the order of the bytes after the first one.
    s.clock = {7, 2, 3, 25, 14, 5, 9, 0};
    // Input types across the family's codes: wired, contacts, wireless, controller.
    const std::uint8_t types[16] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 0, 0, 5, 9, 1};
    for (int n = 1; n <= 16; ++n) {
        peers::PelionChannel& c = s.channel[static_cast<std::size_t>(n - 1)];
        c.name = "Room " + std::to_string(n);
        // Channel 13 is the only inactive channel.
        c.active = n != 13;
        c.typeCode = types[n - 1];
        c.scaleHigh = static_cast<std::int16_t>(2000 + n);
        c.scaleLow = static_cast<std::int16_t>(-500 - n);
        c.offset = static_cast<std::int16_t>(n % 3 - 1); // -0.1, 0, 0.1
        c.alarms = n % 2 == 1;
        c.high = static_cast<std::int16_t>(80 + 10 * n);
        c.low = static_cast<std::int16_t>(-200 + n);
        c.delay = static_cast<std::uint8_t>(5 * n);
        c.inhibitAlarm = static_cast<std::uint8_t>(n == 4 ? 3 : 0);
        c.reminder = static_cast<std::int16_t>(30 + n);
        c.unitCode = static_cast<std::uint8_t>(n == 8 ? 1 : 0);
        c.alarmOutput = static_cast<std::uint8_t>(2 + n % 4);
        // Only types 9 and above get a source address, only types 5 and above get a source input,
        // and only types 5 to 8 get an identifier. For example, channel 5 (type 5) gets input 2
        // and identifier 0x00A10005, while channel 9 (type 9) gets address 19 and input 2.
        c.sourceAddress = static_cast<std::uint8_t>(c.typeCode >= 9 ? 10 + n : 0);
        c.sourceInput = static_cast<std::uint8_t>(c.typeCode >= 5 ? 1 + n % 2 : 0);
        c.sourceId = c.typeCode >= 5 && c.typeCode <= 8 ? 0x00A10000 + n : 0;
    }
    // The recorder reads this name back as "Cold room", as the unset-channel test expects.
    s.channel[2].name = "Cold*room";
    s.gateway[0] = {11, 0x1A2B, {0, 0x12, 0x4B, 0, 1, 2, 3, 4}, 0x020A, 1};
    s.gateway[2] = {15, 0xBEEF, {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99, 0x88}, 0x0103, 3};
    // Three modules: the read reports NbModulesRf 3, and writeBack sends three sensor alarm
    // outputs, to registers 572 to 574.
    s.moduleCount = 3;
    s.module[0] = {3550, 1, 21, 0x0105, true, 0, 0, 3, -55, 1, 0x00A10005};
    s.module[1] = {4095, 3, 22, 0x0200, true, 1, 0, 4, -70, 1, 0x00A10006};
    s.module[2] = {3100, 10, 23, 0x0107, false, 0, 2, 2, -90, 3, static_cast<std::int32_t>(0x80000001)};
    // Slaves 1, 3 and 6 are filled, which the read counts as NbEsclavesMb 3.
    s.slave[0] = {24, 0x0182, true, 3};
    s.slave[2] = {20, 0x0201, false, 5};
    s.slave[5] = {25, 0x0305, true, 2};
    return s;
}

template <typename T>
QString num(T v)
{
    // Floating-point values print with 7 significant digits. Every other type, bool and 8-bit
    // fields included, prints as an integer and not as a character.
    if constexpr (std::is_floating_point_v<T>)
        return QString::number(static_cast<double>(v), 'g', 7);
    else
        return QString::number(static_cast<long long>(v));
}

// NUL characters shown as \0.
QString txt(QString s)
{
    // Makes NUL padding in fixed-width text, such as the serial number, visible in the golden
    // lines.
    return s.replace(QChar(0), QStringLiteral("\\0"));
}

// One line per field the configuration read fills.
QStringList dump(const LoggerRecord& r)
{
    // One field per line, so a mismatch in the golden comparison names the key that differs.
    QStringList l;
    const auto add = [&l](const QString& k, const QString& v) { l << k + QLatin1Char('=') + v; };
    add("VersionText", r.VersionText);
    add("Version", num(r.Version));
    add("NumSerie", txt(r.NumSerie));
    add("Periode", num(r.Periode));
    add("NbVoies", num(r.NbVoies));
    add("OptionCode", num(r.OptionCode));
    add("PrinterFitted", num(r.PrinterFitted));
    add("Relais", num(r.Relais(1)) + "," + num(r.Relais(2)));
    add("OptRappelAlarme", num(r.OptRappelAlarme));
    for (int n = 1; n <= 16; ++n) {
        const ChannelRecord& c = r.Voies(n);
        // Always prints channels 01 to 16, whatever NbVoies holds, each as 18 fields joined by
        // ';'.
        add(QStringLiteral("Voie%1").arg(n, 2, 10, QLatin1Char('0')),
            QStringList{c.Nom, num(c.Valide), num(c.AlarmeValide), num(c.SeuilHaut), num(c.SeuilBas), num(c.EchelleBasse),
                        num(c.EchelleHaute), num(c.EtorNeutAlarme), num(c.TempoAlarme), num(c.NatureCapteur),
                        num(c.CodeUnite), num(c.SortieAlarme), num(c.EtorNeutEnreg), num(c.Offset), num(c.TempoRappel),
                        num(c.AdrSource), num(c.EntreeSource), num(c.IdSource)}
                .join(';'));
    }
    add("Entete1", r.Entete1);
    add("Entete2", r.Entete2);
    add("DateConfig", platform::fromOleDate(r.DateConfig).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    add("JourSemaine", num(r.JourSemaine));
    add("PrintOnTheFly", num(r.PrintOnTheFly));
    add("Buzzer", num(r.Buzzer));
    add("OptPasserelle", num(r.OptPasserelle));
    add("AdressageModules", num(r.AdressageModules));
    add("NbPasserelles", num(r.NbPasserelles));
    add("NbModulesRf", num(r.NbModulesRf));
    add("OptModbusMaitre", num(r.OptModbusMaitre));
    add("NbEsclavesMb", num(r.NbEsclavesMb));
    // Gateways, modules and slaves live in the shared tables the read filled, not in the record.
    const pelion_tables& g = configTables();
    for (int gw = 1; gw <= kMaxRfGateways; ++gw) {
        const RfGateway& e = g.RfGateways(gw);
        add(QStringLiteral("Passerelle%1").arg(gw),
            QStringList{num(e.Adresse), num(e.Canal), e.PanId, e.ExtPanId, e.VersionPasserelle, num(e.Etat), num(e.NbModules)}
                .join(';'));
    }
    for (int m = 1; m <= kMaxRfModules; ++m) {
        const RfModule& e = g.RfModules(m);
        add(QStringLiteral("Module%1").arg(m, 2, 10, QLatin1Char('0')),
            QStringList{num(e.NumSerieRf), num(e.Batterie), num(e.Modele), num(e.Adresse), e.Texte, num(e.SortieAlarme)}
                .join(';'));
    }
    for (int s = 1; s <= kMaxMbSlaves; ++s) {
        const MbSlave& e = g.MbSlaves(s);
        add(QStringLiteral("Esclave%1").arg(s, 2, 10, QLatin1Char('0')),
            QStringList{num(e.Adresse), num(e.CodeEsclave), num(e.Actif), num(e.SortieAlarme)}.join(';'));
    }
    return l;
}

// The golden lines; with TESSALY_WRITE_GOLDEN set, the actual lines are
// written in their place first (to review them before committing).
QStringList golden(const char* name, const QStringList& actual)
{
    QFile f(QStringLiteral(TESSALY_SOURCE_DIR "/tests/data/recorder_access/") + name);
    // When the variable is set, the actual lines are written first and then read back, so the
    // comparison matches by construction.
    if (qEnvironmentVariableIsSet("TESSALY_WRITE_GOLDEN") && f.open(QIODevice::WriteOnly)) {
        f.write((actual.join('\n') + '\n').toUtf8());
        f.close();
    }
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("missing golden file ") + name};
    // SkipEmptyParts drops the empty piece left by the trailing newline.
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

class PelionConfig : public PelionTest {
protected:
    void SetUp() override
    {
        PelionTest::SetUp();
        // configTables() is shared between tests, so all three tables are emptied before each
        // read.
        pelion_tables& g = configTables();
        g.RfModules = {};
        g.RfGateways = {};
        g.MbSlaves = {};
        record = LoggerRecord{};
        record.Type = ModelType::Pelion;
        record.IdSlave = 1;
        // Collects every wait caption the reads emit; the golden test counts them.
        REQ_PELION::SetWaitCaptionSink([this](const QString& t) { captions << t; });
    }

    LoggerRecord record;
    QStringList captions;
};

// The configuration write's order for the Pelion family, from the record.
ModbusStatus writeBack(LoggerRecord& r)
{
    using namespace REQ_PELION;
    const std::uint8_t id = r.IdSlave;
    ModbusStatus st = kMbOk;
    // Keeps the last status and reports whether it is kMbOk. Each || chain then stops at the first
    // failing call and returns that call's status.
    const auto ok = [&st](ModbusStatus s) {
        st = s;
        return s == kMbOk;
    };
    if (!ok(WriteOptions(id, r.NbVoies, r.Relais)) || !ok(WriteLivePrint(id, r.PrintOnTheFly))
        || !ok(WriteBuzzer(id, r.Buzzer)) || !ok(WriteReminderOption(id, r.OptRappelAlarme))
        || !ok(WritePeriod(id, r.Periode)))
        return st;
    for (std::uint8_t n = 1; n <= r.NbVoies; ++n) {
        ChannelRecord& c = r.Voies(n);
        // Puts the low threshold at or below the high one before the channel is written.
        if (c.SeuilBas > c.SeuilHaut)
            std::swap(c.SeuilBas, c.SeuilHaut);
        if (!ok(WriteChannelConfig(id, c, n)) || !ok(WriteAlarmOutput(id, c.SortieAlarme, n)))
            return st;
        // Sent only when the firmware's high byte is 6. For example, 0x0604 gives 6, while the
        // golden 0x0702 gives 7, so the expected register list has no inhibit writes.
        if ((static_cast<std::uint16_t>(r.Version) >> 8) == 6 && !ok(WriteRecordInhibitInput(id, c.EtorNeutEnreg, n)))
            return st;
        std::uint8_t k = n;
        // With neither option, source address and input are written as zero. With address mode 1
        // or types 9 to 11, the address and input are written. With types 5 to 8 under the other
        // modes, the identifier, the input and slave code 1 are written. Any other type writes
        // nothing here.
        if (!r.OptPasserelle && !r.OptModbusMaitre) {
            if (!ok(WriteChannelSourceAddress(id, 0, n)) || !ok(WriteChannelSourceInput(id, 0, k)))
                return st;
        } else if (r.AdressageModules == 1 || (c.NatureCapteur >= 9 && c.NatureCapteur <= 11)) {
            if (!ok(WriteChannelSourceAddress(id, c.AdrSource, n)) || !ok(WriteChannelSourceInput(id, c.EntreeSource, k)))
                return st;
        } else if (c.NatureCapteur >= 5 && c.NatureCapteur <= 8) {
            if (!ok(WriteChannelSourceId(id, c.IdSource, n)) || !ok(WriteChannelSourceInput(id, c.EntreeSource, k))
                || !ok(WriteSlaveCode(id, 1, n)))
                return st;
        }
        k = n;
        if (!ok(WriteChannelName(id, c.Nom, k)))
            return st;
        // With the reminder option off, a delay of 60 is written instead of the channel's own
        // value.
        std::int16_t reminder = r.OptRappelAlarme ? c.TempoRappel : 60;
        k = n;
        if (!ok(WriteReminderDelay(id, reminder, k)))
            return st;
    }
    // One alarm output per RF module, up to NbModulesRf.
    if (r.OptPasserelle)
        for (int i = 1; i <= r.NbModulesRf; ++i)
            if (!ok(WriteSensorAlarmOutput(id, configTables().RfModules(i).SortieAlarme, i)))
                return st;
    if (r.OptModbusMaitre)
        for (int s = 1; s <= kMaxMbSlaves; ++s) {
            const MbSlave& e = configTables().MbSlaves(s);
            if (!ok(WriteSlaveAddress(id, e.Adresse, s)) || !ok(WriteSlaveCode(id, e.CodeEsclave, s))
                || !ok(WriteSlaveAlarmOutput(id, e.SortieAlarme, s)))
                return st;
        }
    // The two headers go last, and their status is the result.
    return WriteHeader(id, r.Entete1, r.Entete2);
}

} // namespace

class PelionConfigReached : public PelionConfig, public ::testing::WithParamInterface<Reach> {
protected:
    void SetUp() override
    {
        PelionConfig::SetUp();
        // The reach parameter is taken only after the base SetUp has run.
        reach = GetParam();
    }
};

class PelionConfigOnEveryLink : public PelionConfig, public ::testing::WithParamInterface<peers::Link> {};

TEST_P(PelionConfigOnEveryLink, WholeConfigurationMatchesTheGoldenRecord)
{
    start(sixteenChannelsWithOptions(), GetParam());
    std::uint8_t idOut = 0;
    ASSERT_EQ(ReadPelionConfig(record, idOut, configTables()), kMbOk);
    EXPECT_EQ(idOut, 1);
    const QStringList lines = dump(record);
    EXPECT_EQ(lines, golden("pelion_config_16ch.golden", lines));
    // After the read, the firmware version 0x0702 is known for link 1.
    EXPECT_EQ(REQ_PELION::LinkFirmwareVersion(1), 0x0702);

    // Expects 16 channel captions followed by the wireless caption and the controller caption, 18
    // in all.
    ASSERT_EQ(captions.size(), 18);
    EXPECT_EQ(captions.front(), "Loading Channel nr 1");
    EXPECT_EQ(captions[15], "Loading Channel nr 16");
    EXPECT_EQ(captions[16], "Loading wireless settings");
    EXPECT_EQ(captions[17], "Loading controllers settings");
}

INSTANTIATE_TEST_SUITE_P(Links, PelionConfigOnEveryLink,
                         ::testing::Values(peers::Link::Serial, peers::Link::RtuOverTcp, peers::Link::ModbusTcp),
                         [](const ::testing::TestParamInfo<peers::Link>& info) { return std::string(linkName(info.param)); });

TEST_P(PelionConfigReached, WriteBackSendsTheRegistersInOrderAndReadsBackTheSame)
{
    start(sixteenChannelsWithOptions());
    std::uint8_t idOut = 0;
    ASSERT_EQ(ReadPelionConfig(record, idOut, configTables()), kMbOk);
    const QStringList first = dump(record);
    // Only the writes that follow are compared.
    sim->clearRequests();

    ASSERT_EQ(writeBack(record), kMbOk);

    // Each pair is a function code and a register: 6 for single-register writes and 16 for
    // multiple. These six come from the five option calls ahead of the channels.
    std::vector<std::pair<std::uint8_t, std::uint16_t>> expected{{6, 374}, {16, 258}, {6, 380}, {6, 383}, {6, 375}, {6, 33}};
    const auto u16 = [](int v) { return static_cast<std::uint16_t>(v); };
    for (int n = 1; n <= 16; ++n) {
        // For each channel: ten configuration registers, then the alarm output at 337+n, then
        // source registers that depend on the type, then the name at 33+n and the reminder at
        // 209+n. For example, channel 5 (type 5) adds 760, 422 and 700, channel 9 (type 9) adds
        // 414 and 430, and type 0 adds nothing under identifier addressing.
        for (int base : {145, 161, 49, 129, 97, 81, 193, 177, 65, 225})
            expected.emplace_back(16, u16(base + n));
        expected.emplace_back(16, u16(337 + n));
        const int type = record.Voies(n).NatureCapteur;
        if (type >= 9 && type <= 11) {
            expected.emplace_back(16, u16(405 + n));
            expected.emplace_back(16, u16(421 + n));
        } else if (type >= 5 && type <= 8) {
            expected.emplace_back(16, u16(758 + 2 * n));
            expected.emplace_back(16, u16(421 + n));
            expected.emplace_back(16, u16(695 + n));
        }
        expected.emplace_back(16, u16(33 + n));
        expected.emplace_back(16, u16(209 + n));
    }
    // One sensor output for each of the three modules, followed by three registers for each of the
    // 16 slave slots.
    for (int i = 1; i <= 3; ++i)
        expected.emplace_back(16, u16(571 + i));
    for (int s = 1; s <= 16; ++s) {
        expected.emplace_back(16, u16(679 + s));
        expected.emplace_back(16, u16(695 + s));
        expected.emplace_back(16, u16(743 + s));
    }
    // The two header lines.
    expected.emplace_back(16, 354);
    expected.emplace_back(16, 355);
    EXPECT_EQ(sent(), expected);

    // What was written reads back as the same record.
    LoggerRecord again;
    again.Type = ModelType::Pelion;
    again.IdSlave = 1;
    // The tables are emptied again, so what is compared comes from the recorder and not from
    // values left by the first read.
    configTables().RfModules = {};
    configTables().RfGateways = {};
    configTables().MbSlaves = {};
    ASSERT_EQ(ReadPelionConfig(again, idOut, configTables()), kMbOk);
    EXPECT_EQ(dump(again), first);
}

TEST_P(PelionConfigReached, FirmwareSixReadsTheRecordingInhibit)
{
    peers::PelionSetup s = sixteenChannelsWithOptions();
    s.firmware = 0x0604;
    s.channels = 2;
    // The firmware high byte is 6, so the recording inhibit of channel 2 is read back as 5.
    s.channel[1].inhibitRecord = 5;
    s.modbusMaster = false;
    start(s);
    std::uint8_t idOut = 0;
    ASSERT_EQ(ReadPelionConfig(record, idOut, configTables()), kMbOk);
    EXPECT_EQ(record.Voies(2).EtorNeutEnreg, 5);
    // 6.4 has identifiers: modules by identifier.
    EXPECT_EQ(record.AdressageModules, 2);
    EXPECT_EQ(record.Voies(1).IdSource, 0);
    EXPECT_FALSE(record.OptModbusMaitre);
}

TEST_P(PelionConfigReached, FirmwareWithoutIdentifiersAddressesModulesByAddress)
{
    peers::PelionSetup s = sixteenChannelsWithOptions();
    s.firmware = 0x0203;
    s.channels = 2;
    s.channel[1].inhibitRecord = 5;
    start(s);
    std::uint8_t idOut = 0;
    ASSERT_EQ(ReadPelionConfig(record, idOut, configTables()), kMbOk);
    EXPECT_EQ(record.AdressageModules, 1);
    for (const auto& [fc, reg] : sent())
        EXPECT_FALSE(reg >= 760 && reg <= 839) << "register " << reg << " sent to firmware 2.3";
    EXPECT_EQ(record.Voies(2).EtorNeutEnreg, 0);
}

TEST_P(PelionConfigReached, ReadStopsAtTheFirstFailingStepWithItsResult)
{
    start(sixteenChannelsWithOptions());
    // The header of line 2 is missing: the recorder answers exception 2.
    recorder->setBlock(355, {});
    std::uint8_t idOut = 0;
    // The exception code 2 is returned as the result. Channels and header 1 were already read,
    // header 2 is left empty, and the options read later stay unset.
    EXPECT_EQ(ReadPelionConfig(record, idOut, configTables()), 2);
    EXPECT_EQ(record.Voies(16).Nom, "Room 16");
    EXPECT_EQ(record.Entete1, "Cold store B");
    EXPECT_EQ(record.Entete2, "");
    EXPECT_FALSE(record.OptPasserelle);
}

// A clock that holds no date (all zero after a flat clock battery, a month
// 13, 31 April, hour 24, all 0xFF): the recorder answered, so the read goes
// on to its end with the clock marked as not set; a clock that holds a date
// again reads as set.
TEST_P(PelionConfigReached, ClockWithoutADateIsReadAsNotSet)
{
    start(sixteenChannelsWithOptions());
    for (const auto& f : peers::PelionUndatedClocks()) {
        SCOPED_TRACE(f.name);
        recorder->setBlock(f.reg, f.bytes);
        // Each undated clock is read into a fresh record.
        record = LoggerRecord{};
        record.IdSlave = 1;
        record.Type = ModelType::Pelion;
        std::uint8_t idOut = 0;
        ASSERT_EQ(ReadPelionConfig(record, idOut, configTables()), kMbOk);
        EXPECT_TRUE(record.clock_unset);
        EXPECT_EQ(record.DateConfig, 0.0);
        // What follows the clock was read.
        EXPECT_TRUE(record.Buzzer == false && record.PrintOnTheFly);
        EXPECT_EQ(record.NbModulesRf, 3);
        EXPECT_EQ(record.NbEsclavesMb, 3);
        QFile log(LogFilePath(clock.now().date()));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains("Horloge de l'enregistreur sans date"));
        // The request itself still refuses bytes without a date when asked alone.
        double date = 5;
        std::uint8_t weekday = 0;
        // ReadClock leaves date and weekday untouched.
        EXPECT_EQ(REQ_PELION::ReadClock(1, date, weekday), kPelionRefused);
    }
    // Valid clock bytes again, so the same read now reports the clock as set.
    recorder->setBlock(356, {7, 2, 3, 25, 14, 5, 9, 0});
    std::uint8_t idOut = 0;
    ASSERT_EQ(ReadPelionConfig(record, idOut, configTables()), kMbOk);
    EXPECT_FALSE(record.clock_unset);
    EXPECT_EQ(platform::fromOleDate(record.DateConfig), platform::calendar_date_time(QDate(2025, 3, 2), QTime(14, 5, 9)));
}

// Channel 2 was never set up (its unit register, 227, holds 0), or its
// sensor-type or unit register holds a value no code gives (256, whose code
// 255 no file can hold, or 0xFFFF): its ten fields take their defaults, the
// read goes on to the end, and the other channels keep what they hold.
TEST_P(PelionConfigReached, ChannelNeverSetUpKeepsTheRecorderReadable)
{
    const struct {
        std::uint16_t reg;
        std::uint16_t value;
    } cases[] = {{227, 0}, {67, 256}, {227, 256}, {67, 0xFFFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "register " << c.reg << " holding " << c.value);
        peers::PelionSetup s = sixteenChannelsWithOptions();
        s.channels = 3;
        // A fresh recorder, reached afresh.
        CloseAllComPorts();
        ResetTcpSocket();
        start(s);
        recorder->setBlock(c.reg, {static_cast<std::uint8_t>(c.value >> 8), static_cast<std::uint8_t>(c.value & 0xFF)});
        record = LoggerRecord{};
        record.IdSlave = 1;
        record.Type = ModelType::Pelion;
        std::uint8_t idOut = 0;
        ASSERT_EQ(ReadPelionConfig(record, idOut, configTables()), kMbOk);
        const ChannelRecord& unset = record.Voies(2);
        EXPECT_FALSE(unset.Valide);
        EXPECT_FALSE(unset.AlarmeValide);
        // The defaults are 250 and -100 for both thresholds and scale, with an alarm delay of 30.
        EXPECT_FLOAT_EQ(unset.SeuilHaut, 250.0f);
        EXPECT_FLOAT_EQ(unset.SeuilBas, -100.0f);
        EXPECT_FLOAT_EQ(unset.EchelleHaute, 250.0f);
        EXPECT_FLOAT_EQ(unset.EchelleBasse, -100.0f);
        EXPECT_EQ(unset.TempoAlarme, 30);
        EXPECT_EQ(unset.NatureCapteur, 0);
        EXPECT_EQ(unset.CodeUnite, 0);
        // What is not among the ten fields is still read.
        EXPECT_EQ(unset.Nom, "Room 2");
        EXPECT_EQ(record.Voies(1).Nom, "Room 1");
        EXPECT_EQ(record.Voies(3).Nom, "Cold room"); // "Cold*room" as the recorder holds it
        for (int n : {1, 3}) {
            // Thresholds are held in tenths. Channel 1 stores 90 and reads as 9.0; channel 3
            // stores 110 and reads as 11.0.
            EXPECT_FLOAT_EQ(record.Voies(n).SeuilHaut, (80 + 10 * n) / 10.0f);
            EXPECT_EQ(record.Voies(n).NatureCapteur, s.channel[static_cast<std::size_t>(n - 1)].typeCode);
        }
        EXPECT_EQ(record.Entete1, "Cold store B");
        EXPECT_TRUE(record.OptModbusMaitre);
    }
}

TEST_P(PelionConfigReached, ModuleCountIsBoundedByTheModuleTable)
{
    peers::PelionSetup s = sixteenChannelsWithOptions();
    s.channels = 1;
    s.moduleCount = 40;
    s.modbusMaster = false;
    start(s);
    std::uint8_t idOut = 0;
    ASSERT_EQ(ReadPelionConfig(record, idOut, configTables()), kMbOk);
    // A read count of 40 is capped at the 16 entries of the module table, both in the record and
    // on gateway 1.
    EXPECT_EQ(record.NbModulesRf, 16);
    EXPECT_EQ(configTables().RfGateways(1).NbModules, 16);
    // The version of module m is at 507 + m; nothing is asked past module 16.
    int versions = 0;
    for (const auto& [fc, reg] : sent()) {
        EXPECT_FALSE(reg > 507 + 16 && reg <= 507 + 40) << "version of module " << reg - 507 << " asked";
        // Counts the version requests at 508 to 523; exactly 16 are expected.
        versions += reg > 507 && reg <= 507 + 16;
    }
    EXPECT_EQ(versions, 16);
    QFile log(LogFilePath(clock.now().date()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log records the cap together with the value that was read.
    EXPECT_TRUE(log.readAll().contains("limit\xe9 \xe0 16 (lu : 40)"));
}

TEST_P(PelionConfigReached, OptionsFallBackToTheirDefaultsWhenARecorderFails)
{
    start(sixteenChannelsWithOptions());
    // An empty block makes the recorder answer exception 2. The outputs then take defaults: count
    // 16, relay 0, option 1, printer off.
    recorder->setBlock(258, {});
    std::uint8_t count = 0, option = 0;
    one_based<std::uint8_t, kMaxChannels> relais;
    relais(1) = 9;
    bool printer = true;
    EXPECT_EQ(REQ_PELION::ReadOptions(1, count, relais, printer, option), 2);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(relais(1), 0);
    EXPECT_EQ(option, 1);
    EXPECT_FALSE(printer);

    // A clock that holds no date is refused and the record keeps its own.
    recorder->setBlock(356, {1, 31, 2, 25, 10, 0, 0, 0});
    double date = 5;
    std::uint8_t weekday = 9;
    EXPECT_EQ(REQ_PELION::ReadClock(1, date, weekday), kPelionRefused);
    EXPECT_EQ(date, 5);
    EXPECT_EQ(weekday, 9);
}

// Each reached test runs both in memory and over a real link.
INSTANTIATE_TEST_SUITE_P(Reaches, PelionConfigReached, ::testing::Values(Reach::InMemory, Reach::RealLink), reachName);
