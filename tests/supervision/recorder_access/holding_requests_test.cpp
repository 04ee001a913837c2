// Sorvex and QV8 requests against the simulated recorders on the three
// links: whole configuration reads compared with golden records for every
// register layout, writes in the configuration write's order read back, the
// options register switch, and record windows whose lost reply is reported.
#include "core/Global_Helpers.h"
#include "core/model_type.h"
#include "holding_map.h"
#include "link_fixture.h"
#include "pelion_map.h"
#include "platform/clock.h"
#include "recorder_access/REQ_QV8.h"
#include "recorder_access/REQ_SORVEX.h"
#include "recorder_access/recorder_model.h"

#include <QDateTime>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace tessaly {
// The fields the two families fill, for readable failures.
inline void PrintTo(const LoggerRecord& r, std::ostream* os)
{
    QString t = QStringLiteral("type %1 v%2 ch %3 period %4 delay %5 buzzer %6 printer %7 live %8 relays %9/%10 ")
                    .arg(ModelCode(r.Type)).arg(r.Version).arg(r.NbVoies).arg(r.Periode).arg(r.TempoAlarmeGenerale)
                    .arg(r.Buzzer).arg(r.PrinterFitted).arg(r.PrintOnTheFly).arg(r.Relais(1)).arg(r.Relais(2));
    t += QStringLiteral("head [%1][%2] clock %3 day %4 cnt %5/%6\n").arg(r.Entete1, r.Entete2).arg(r.DateConfig, 0, 'f', 6).arg(r.JourSemaine).arg(r.NbMesures).arg(r.NbAlarmes);
    for (int n = 1; n <= kMaxChannels; ++n) {
        const ChannelRecord& c = r.Voies(n);
        t += QStringLiteral("  %1 [%2] v%3 a%4 h%5 l%6 sl%7 sh%8 ia%9 ir%10 d%11 t%12 u%13 o%14 out%15\n")
                 .arg(n).arg(c.Nom).arg(c.Valide).arg(c.AlarmeValide).arg(c.SeuilHaut).arg(c.SeuilBas).arg(c.EchelleBasse)
                 .arg(c.EchelleHaute).arg(c.EtorNeutAlarme).arg(c.EtorNeutEnreg).arg(c.TempoAlarme).arg(c.NatureCapteur)
                 .arg(c.CodeUnite).arg(c.Offset).arg(c.SortieAlarme);
    }
    *os << t.toStdString();
}
} // namespace tessaly

using namespace tessaly;
using namespace tessaly::testing;
using peers::Bytes;

namespace {

using Sent = std::vector<std::pair<std::uint8_t, std::uint16_t>>;

double date(int y, int mo, int d, int h, int mi)
{
    return platform::toOleDate(QDateTime(QDate(y, mo, d), QTime(h, mi)));
}

// Settings for channel n that differ from channel to channel. For example, n = 4 gives an inactive
// channel without alarms, type 0 and unit 1. Only n = 3 sets the alarm inhibit (2), and only n = 5
// sets the record inhibit (1).
peers::HoldingChannel channel(int n)
{
    peers::HoldingChannel c;
    c.name = "Zone " + std::to_string(n);
    c.active = n % 4 != 0;
    c.alarms = n % 2 == 1;
    // The thresholds, scales and offset are in tenths, and the goldens divide them by 10. For n =
    // 1 the high threshold 110 reads back as 11.0.
    c.high = static_cast<std::int16_t>(100 + 10 * n);
    c.low = static_cast<std::int16_t>(-150 + n);
    c.scaleLow = static_cast<std::int16_t>(-400 - n);
    c.scaleHigh = static_cast<std::int16_t>(1200 + n);
    c.inhibitAlarm = static_cast<std::uint8_t>(n == 3 ? 2 : 0);
    c.inhibitRecord = static_cast<std::uint8_t>(n == 5 ? 1 : 0);
    c.delay = static_cast<std::uint8_t>(5 + n);
    c.type = static_cast<std::uint8_t>(n % 4);
    c.unit = static_cast<std::uint8_t>((n / 4) % 4);
    // Offset cycles through -1, 0 and 1, and the alarm output cycles through 1 to 3.
    c.offset = static_cast<std::int16_t>(n % 3 - 1);
    c.alarmOutput = static_cast<std::uint8_t>(1 + n % 3);
    return c;
}

peers::SorvexSetup sorvexSetup(std::int16_t version, std::uint8_t type, std::uint8_t channels)
{
    peers::SorvexSetup s;
    s.version = version;
    s.type = type;
    s.channels = channels;
    s.period = 12;
    s.buzzer = false;
    s.printer = true;
    s.relay1 = 2;
    s.relay2 = 1;
    s.livePrint = true;
    // The first header line fills 16 characters, padded here with NULs and in qv8Setup with
    // spaces. Both goldens expect the first 16 characters as Entete1 and the rest as Entete2, each
    // with its padding dropped.
    s.header = std::string("Cold store B") + std::string(4, '\0') + "  Site 7";
    // The order is minute, hour, weekday counted from Sunday 0, day, month, year, the same order a
    // clock write uses.
    s.clock = {5, 14, 0, 2, 3, 25}; // Sunday 2 March 2025 14:05
    // All 16 channels are filled even when fewer are configured, so a read that went past NbVoies
    // would show up as a mismatch.
    for (int n = 1; n <= 16; ++n)
        s.channel[static_cast<std::size_t>(n - 1)] = channel(n);
    // The literal is split so the hex escape stops at B0 and does not take the 5. The Sorvex
    // golden expects this byte as a space, while the QV8 golden expects it as the degree sign.
    s.channel[1].name = "A\xB0" "5";
    return s;
}

peers::Qv8Setup qv8Setup(std::int16_t version, std::uint8_t type)
{
    peers::Qv8Setup s;
    s.version = version;
    s.type = type;
    s.period = 6;
    s.generalDelay = 45;
    s.relay1 = 3;
    s.relay2 = 1;
    s.header = "Lab 4           Freezer";
    // Weekday 7 is kept as JourSemaine 7 by qv8Golden, while the Sorvex weekday 0 becomes
    // JourSemaine 1.
    s.clock = {59, 23, 7, 1, 3, 25}; // Saturday 1 March 2025 23:59
    for (int n = 1; n <= 5; ++n)
        s.channel[static_cast<std::size_t>(n - 1)] = channel(n);
    s.channel[1].name = "A\xB0" "5";
    return s;
}

// The record a configuration read must give for a simulated Sorvex.
LoggerRecord sorvexGolden(const peers::SorvexSetup& s)
{
    LoggerRecord r;
    r.IdSlave = 1;
    r.Type = ModelTypeFromCode(s.type);
    r.Version = s.version;
    r.Periode = s.period;
    r.NbVoies = s.channels;
    r.Buzzer = s.buzzer;
    r.PrinterFitted = s.printer;
    // Below version 768 only the two low bits of relay 1 are expected (relay1 2 gives 2). Type 4
    // then overrides both relays with the full setup values.
    if (s.version < 768)
        r.Relais(1) = s.relay1 & 3;
    if (s.type == 4) {
        r.Relais(1) = s.relay1;
        r.Relais(2) = s.relay2;
    }
    r.PrintOnTheFly = s.livePrint;
    r.Entete1 = QStringLiteral("Cold store B");
    r.Entete2 = QStringLiteral("Site 7");
    r.DateConfig = date(2025, 3, 2, 14, 5);
    r.JourSemaine = 1;
    // Only the configured channels are filled. Channels past NbVoies keep their default values.
    for (int n = 1; n <= s.channels; ++n) {
        const peers::HoldingChannel& h = s.channel[static_cast<std::size_t>(n - 1)];
        ChannelRecord& c = r.Voies(n);
        // The Sorvex family shows the 0xB0 byte of channel 2 as a space.
        c.Nom = n == 2 ? QStringLiteral("A 5") : QStringLiteral("Zone %1").arg(n);
        c.Valide = h.active;
        c.AlarmeValide = h.alarms;
        c.SeuilHaut = h.high / 10.0f;
        c.SeuilBas = h.low / 10.0f;
        c.EchelleBasse = h.scaleLow / 10.0f;
        c.EchelleHaute = h.scaleHigh / 10.0f;
        c.EtorNeutAlarme = h.inhibitAlarm;
        c.EtorNeutEnreg = h.inhibitRecord;
        c.TempoAlarme = h.delay;
        c.NatureCapteur = h.type;
        c.CodeUnite = h.unit;
        c.Offset = h.offset / 10.0f;
        // Models other than type 4 are expected to report alarm output 2 for every channel.
        c.SortieAlarme = s.type == 4 ? h.alarmOutput : 2;
    }
    return r;
}

LoggerRecord qv8Golden(const peers::Qv8Setup& s)
{
    LoggerRecord r;
    r.IdSlave = 1;
    r.Type = ModelTypeFromCode(s.type);
    r.Version = s.version;
    r.NbVoies = 5;
    r.Periode = s.period;
    r.TempoAlarmeGenerale = s.generalDelay;
    // Only type 5 reports its relays; any other type is expected with relays 0 and 3.
    r.Relais(1) = s.type == 5 ? s.relay1 : 0;
    r.Relais(2) = s.type == 5 ? s.relay2 : 3;
    r.Entete1 = QStringLiteral("Lab 4");
    r.Entete2 = QStringLiteral("Freezer");
    r.DateConfig = date(2025, 3, 1, 23, 59);
    r.JourSemaine = 7;
    for (int n = 1; n <= 5; ++n) {
        const peers::HoldingChannel& h = s.channel[static_cast<std::size_t>(n - 1)];
        ChannelRecord& c = r.Voies(n);
        c.Nom = n == 2 ? QStringLiteral("A\u00B05") : QStringLiteral("Zone %1").arg(n);
        c.Valide = h.active;
        c.AlarmeValide = h.alarms;
        c.SeuilHaut = h.high / 10.0f;
        c.SeuilBas = h.low / 10.0f;
        c.Offset = h.offset / 10.0f;
        c.SortieAlarme = s.type == 5 ? h.alarmOutput : 2;
        // The channel delay is expected only on type 5; other types leave it at its default.
        if (s.type == 5)
            c.TempoAlarme = h.delay;
    }
    return r;
}

// Runs every test once per link given by INSTANTIATE_TEST_SUITE_P, with one simulated recorder in
// slot 1.
class Holding : public LinkTest, public ::testing::WithParamInterface<peers::Link> {
protected:
    void TearDown() override
    {
        // Firmware versions learnt by earlier reads are dropped, so a later test starts with no
        // version known and picks the default register layout.
        session().clear_module_firmwares();

        LinkTest::TearDown();
    }

    // A new recorder behind slot 1 on the test's link.
    void use(std::shared_ptr<peers::HoldingRecorder> r)
    {
        // The serial ports and the TCP socket are closed before the simulator is replaced, so the
        // following requests reach the new recorder over a fresh connection.
        CloseAllComPorts();
        ResetTcpSocket();
        recorder = std::move(r);
        sim = std::make_unique<peers::SimulatedRecorder>(peers::HoldingRecorderMap(recorder));
        statusTexts.clear();
        connect(GetParam());
    }

    // Forgets the requests received so far (the peer counts as busy until
    // it has as many requests as the program made attempts).
    void clearRequests()
    {
        // Without this, a sent() after setup would also list the setup's reads.
        sim->clearRequests();
        statusTexts.clear();
    }

    // Each request is reduced to a pair of function code and register address, in arrival order.
    Sent sent() const { return peers::RequestRegisters(sim->requests()); }
    // The value of the last single-register write received.
    int lastWrittenValue() const
    {
        const auto r = sim->requests();
        // The request data starts after the 7-byte MBAP header on MODBUS TCP and after the address
        // byte on an RTU frame. The value of a write-single-register then sits at offsets 3 and 4
        // after the function code.
        const std::size_t f = GetParam() == peers::Link::ModbusTcp ? 7 : 1;
        const Bytes& b = r.back().frame;
        // A frame too short to hold a value gives -1.
        return b.size() >= f + 5 ? b[f + 3] << 8 | b[f + 4] : -1;
    }

    std::shared_ptr<peers::HoldingRecorder> recorder;
};

// Settings changed from what the recorder holds, thresholds in order.
void change(LoggerRecord& r)
{
    // Every field the writes cover is moved away from its read value, so a field that is not
    // written, or is written to the wrong place, fails the read-back.
    r.Periode = 30;
    r.Buzzer = true;
    r.PrintOnTheFly = false;
    r.Relais(1) = 3;
    r.Relais(2) = 0;
    r.Entete1 = QStringLiteral("New header");
    r.Entete2 = QStringLiteral("Second line");
    for (int n = 1; n <= r.NbVoies; ++n) {
        ChannelRecord& c = r.Voies(n);
        c.Nom = QStringLiteral("Room %1").arg(n);
        c.Valide = !c.Valide;
        c.AlarmeValide = !c.AlarmeValide;
        c.SeuilHaut += 1.5f;
        c.SeuilBas -= 0.5f;
        c.EchelleBasse -= 10;
        c.EchelleHaute += 10;
        c.TempoAlarme = static_cast<std::uint8_t>(c.TempoAlarme + 1);
        c.NatureCapteur = static_cast<std::uint8_t>((c.NatureCapteur + 1) % 4);
        c.CodeUnite = static_cast<std::uint8_t>((c.CodeUnite + 1) % 4);
        c.EtorNeutAlarme = static_cast<std::uint8_t>(n == 1 ? 4 : 0);
        c.EtorNeutEnreg = static_cast<std::uint8_t>(n == 2 ? 3 : 0);
        c.SortieAlarme = static_cast<std::uint8_t>(n % 2 + 1);
    }
}

} // namespace

// The three cases cover the old channel block, the split channel registers, and the options
// register at 295.
TEST_P(Holding, SorvexConfigReadEqualsGoldenForEveryLayout)
{
    struct Case {
        std::int16_t version;
        std::uint8_t type;
        std::uint8_t channels;
    } cases[] = {{265, 2, 8}, {266, 4, 16}, {768, 4, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const peers::SorvexSetup s = sorvexSetup(c.version, c.type, c.channels);
        use(peers::MakeSorvexRecorder(s));
        LoggerRecord r;
        r.IdSlave = 1;
        r.Type = ModelTypeFromCode(c.type);
        r.Version = c.version;
        ASSERT_EQ(REQ_SORVEX::ReadConfig(r), kMbOk);
        EXPECT_EQ(r, sorvexGolden(s));
        const Sent got = sent();
        // Tells whether a read (function 3) of the given register was sent.
        const auto has = [&](std::uint16_t reg) {
            return std::find(got.begin(), got.end(), std::make_pair(std::uint8_t{3}, reg)) != got.end();
        };
        // For example, version 266 should read 101 and 91, and version 768 should read 101 and
        // 295.
        EXPECT_EQ(has(34), c.version <= 265) << "channel block of channel 1";
        EXPECT_EQ(has(101), c.version > 265) << "high threshold of channel 1";
        EXPECT_EQ(has(91), c.version < 768);
        EXPECT_EQ(has(295), c.version >= 768);
    }
}

TEST_P(Holding, QV8ConfigReadEqualsGoldenForBothLayouts)
{
    for (const auto& [version, type] : {std::pair<std::int16_t, std::uint8_t>{767, 3}, {768, 5}}) {
        SCOPED_TRACE(version);
        const peers::Qv8Setup s = qv8Setup(version, type);
        use(peers::MakeQv8Recorder(s));
        LoggerRecord r;
        r.IdSlave = 1;
        r.Type = ModelTypeFromCode(type);
        r.Version = version;
        ASSERT_EQ(REQ_QV8::ReadConfig(r), kMbOk);
        EXPECT_EQ(r, qv8Golden(s));
        const Sent got = sent();
        // The older layout is read from register 12 and the newer from register 42, each exactly
        // once.
        EXPECT_EQ(std::count(got.begin(), got.end(), std::make_pair(std::uint8_t{3}, std::uint16_t{12})), version < 768 ? 1 : 0);
        EXPECT_EQ(std::count(got.begin(), got.end(), std::make_pair(std::uint8_t{3}, std::uint16_t{42})), version < 768 ? 0 : 1);
    }
}

TEST_P(Holding, SorvexWritesInOrderAndReadBack)
{
    // 265 and 266 sit on the two sides of the channel layout change, so both write sequences are
    // checked.
    for (const std::int16_t version : {265, 266}) {
        SCOPED_TRACE(version);
        const peers::SorvexSetup s = sorvexSetup(version, 4, 8);
        use(peers::MakeSorvexRecorder(s));
        // With no version read on this link, setting it here makes write_config choose the layout
        // of this firmware.
        REQ_SORVEX::SetModuleVersion(1, version);
        LoggerRecord r = sorvexGolden(s);
        change(r);
        clearRequests();
        // The configuration write of the family's model.
        ASSERT_EQ(sorvex_model().write_config(r), kMbOk);

        // The expected sequence is built in the configuration write's own order, not in register
        // order: 228 comes before 212 on each channel.
        Sent expected{{6, 33}};
        for (std::uint16_t n = 1; n <= 8; ++n) {
            if (version <= 265) {
                expected.emplace_back(16, 33 + n);
            } else {
                // From version 266, each channel setting is one single write at base + n instead
                // of one block write.
                for (std::uint16_t base : {100, 116, 132, 148, 164, 180, 196, 228, 212, 244, 260})
                    expected.emplace_back(6, base + n);
            }
            expected.emplace_back(16, 74 + n);
            expected.emplace_back(6, 276 + n);
        }
        // Then come the writes shared by both layouts, ending with the writes to 91 and 92.
        for (std::pair<std::uint8_t, std::uint16_t> p : Sent{{6, 293}, {6, 294}, {16, 66}, {6, 91}, {6, 92}})
            expected.push_back(p);
        EXPECT_EQ(sent(), expected);
        EXPECT_EQ(recorder->block(91), (Bytes{8, 16 + 8 + 3})) << "printer bit kept by the recorder";

        LoggerRecord back;
        back.IdSlave = 1;
        back.Type = ModelType::SorvexN;
        back.Version = version;
        ASSERT_EQ(REQ_SORVEX::ReadConfig(back), kMbOk);
        // Equality with the changed record shows that every value change() set was written where
        // the read finds it.
        EXPECT_EQ(back, r);
    }
}

TEST_P(Holding, QV8WritesInOrderAndReadBack)
{
    for (const std::int16_t version : {767, 768}) {
        SCOPED_TRACE(version);
        const peers::Qv8Setup s = qv8Setup(version, 5);
        use(peers::MakeQv8Recorder(s));
        LoggerRecord r = qv8Golden(s);
        change(r);
        r.Buzzer = false; // no buzzer on a QV8
        // write_config lowers an out-of-range general delay to 30 in r itself, as checked next,
        // and the recorder holds 30 in both bytes of block 11.
        r.TempoAlarmeGenerale = 241; // sent and kept as 30
        for (int n = 1; n <= 5; ++n) {
            ChannelRecord& c = r.Voies(n);
            // What a QV8 does not hold stays as read.
            c.EchelleBasse = c.EchelleHaute = 0;
            c.NatureCapteur = c.CodeUnite = c.EtorNeutAlarme = c.EtorNeutEnreg = 0;
        }
        clearRequests();
        ASSERT_EQ(qv8_model().write_config(r), kMbOk);
        EXPECT_EQ(r.TempoAlarmeGenerale, 30);

        Sent expected{{6, 11}};
        for (std::uint16_t n = 1; n <= 5; ++n) {
            // Below 768 each channel's thresholds go as one block write at 11 + n. From 768 they
            // go as four single writes at 41, 46, 51 and 56 + n.
            if (version < 768) {
                expected.emplace_back(16, 11 + n);
            } else {
                for (std::uint16_t base : {41, 46, 51, 56})
                    expected.emplace_back(6, base + n);
            }
            expected.emplace_back(16, 34 + n);
            expected.emplace_back(6, 61 + n);
            expected.emplace_back(6, 68 + n);
        }
        for (std::pair<std::uint8_t, std::uint16_t> p : Sent{{6, 67}, {6, 68}, {16, 22}})
            expected.push_back(p);
        EXPECT_EQ(sent(), expected);
        EXPECT_EQ(recorder->block(11), (Bytes{30, 30}));

        LoggerRecord back;
        back.IdSlave = 1;
        back.Type = ModelType::DunmarkN;
        back.Version = version;
        ASSERT_EQ(REQ_QV8::ReadConfig(back), kMbOk);
        EXPECT_EQ(back, r);
    }
}

// Two Sorvex recorders of different firmware, each on its own link, polled
// in turn: each keeps the layout of its own version, whichever was read last.
TEST_F(LinkTest, TwoSorvexOfDifferentFirmwareEachKeepTheirLayout)
{
    // Version 266 is expected to use options register 91 and version 768 register 295, one
    // recorder behind each link.
    auto older = peers::MakeSorvexRecorder(sorvexSetup(266, 4, 16));
    auto newer = peers::MakeSorvexRecorder(sorvexSetup(768, 4, 16));
    peers::SimulatedRecorder simOlder(peers::HoldingRecorderMap(older));
    peers::SimulatedRecorder simNewer(peers::HoldingRecorderMap(newer));
    // Slot 1 reaches the older recorder over RTU over TCP, and slot 2 reaches the newer one over
    // MODBUS TCP.
    transportSettings().converterPort = simOlder.startRtuOverTcp();
    transportSettings().modbusTcpPort = simNewer.startModbusTcp();
    for (std::uint8_t id : {1, 2}) {
        DeviceRecord& d = session_links()(id);
        d = DeviceRecord{};
        d.IdSlave = id;
        d.IfType = id == 1 ? kIfRtuOverTcp : kIfModbusTcp;
        d.IpAddress = QStringLiteral("127.0.0.1");
        d.Model = ModelCode(ModelType::Sorvex);
    }
    // The fixture clock waits while either simulator is busy or until the quieter of the two has
    // been quiet long enough. These lambdas capture the local simulators by reference.
    clock.peerBusy = [&] { return simOlder.busy() || simNewer.busy(); };
    clock.peerQuietMs = [&] { return std::min(simOlder.quietMs(), simNewer.quietMs()); };
    QString text;
    std::int16_t version = 0;
    // The second round checks that reading slot 2's version after slot 1's does not move slot 1
    // onto the newer layout.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (std::uint8_t id : {1, 2}) {
            ResetTcpSocket();
            ASSERT_EQ(REQ_SORVEX::ReadVersion(id, text, version), kMbOk);
        }
        EXPECT_EQ(REQ_SORVEX::ModuleVersion(1), 266);
        EXPECT_EQ(REQ_SORVEX::ModuleVersion(2), 768);
        simOlder.clearRequests();
        simNewer.clearRequests();
        for (std::uint8_t id : {1, 2}) {
            ResetTcpSocket();
            std::uint8_t channels = 16, relay = 0;
            ASSERT_EQ(REQ_SORVEX::WriteOptions(id, channels, relay, true), kMbOk);
        }
        EXPECT_EQ(peers::RequestRegisters(simOlder.requests()), (Sent{{6, 91}}));
        EXPECT_EQ(peers::RequestRegisters(simNewer.requests()), (Sent{{6, 295}}));
    }
    // The clock hooks are cleared before the simulators they reference go out of scope.
    clock.peerBusy = {};
    clock.peerQuietMs = {};
    ResetTcpSocket();
    session().clear_module_firmwares();
}

TEST_P(Holding, SorvexOptionsRegisterFollowsTheVersionRead)
{
    use(peers::MakeSorvexRecorder(sorvexSetup(266, 4, 16)));
    // Before any version was read: register 91, which carries relay 1.
    std::uint8_t channels = 12, relay = 5;
    ASSERT_EQ(REQ_SORVEX::WriteOptions(1, channels, relay, true), kMbOk);
    EXPECT_EQ(channels, 16);
    EXPECT_EQ(relay, 0);
    EXPECT_EQ(sent(), (Sent{{6, 91}}));
    // 16 * 256 + 8 = 4104: the channel count goes in the high byte.
    EXPECT_EQ(lastWrittenValue(), 16 * 256 + 8);

    use(peers::MakeSorvexRecorder(sorvexSetup(768, 4, 16)));
    LoggerRecord r;
    ASSERT_EQ(REQ_SORVEX::ReadOptions(1, r), kMbOk);
    EXPECT_EQ(REQ_SORVEX::ModuleVersion(1), 768);
    clearRequests();
    relay = 2;
    ASSERT_EQ(REQ_SORVEX::WriteOptions(1, channels, relay, true), kMbOk);
    EXPECT_EQ(sent(), (Sent{{6, 295}}));
    // The same word as before: setting relay to 2 does not change the value written on this
    // layout.
    EXPECT_EQ(lastWrittenValue(), 4104);
}

TEST_P(Holding, LostWindowReplyIsReportedNotSkipped)
{
    auto sorvex = peers::MakeSorvexRecorder(sorvexSetup(266, 4, 16));
    for (int i = 0; i < 3; ++i)
        sorvex->addMeasure(peers::SorvexMeasure(2025, 3, 1, 10, i, 0, {static_cast<std::int16_t>(i)}, 16));
    use(sorvex);
    float count = 0;
    ASSERT_EQ(REQ_SORVEX::ReadMeasureCount(1, count), kMbOk);
    ASSERT_EQ(count, 3.0f);
    clearRequests();

    // The recorder hands out record 1, its reply is lost: one request, and the loss is said.
    sim->injectFault({peers::FaultKind::NoReply});
    MeasureRecord m;
    EXPECT_EQ(REQ_SORVEX::ReadMeasureRecord(1, m, 16), kWindowReplyLost);
    // The recorder already moved past record 1, so asking again would silently read record 2 as if
    // nothing was lost.
    EXPECT_EQ(sim->requests().size(), 1u) << "a window read is never repeated blindly";
    EXPECT_EQ(recorder->measuresHandedOut(), 1);
    // The next read brings record 2, which the caller knows follows a gap.
    ASSERT_EQ(REQ_SORVEX::ReadMeasureRecord(1, m, 16), kMbOk);
    EXPECT_EQ(m.DateVoie(1), date(2025, 3, 1, 10, 1));

    // Through the family's model: the read stops at the lost reply and says so.
    use(sorvex);
    LoggerRecord r;
    r.IdSlave = 1;
    r.Type = ModelType::SorvexN;
    r.NbVoies = 16;
    // The recorder is the same object, and read_measure_count comes before the windowed reads
    // through the model.
    ASSERT_EQ(sorvex_model().read_measure_count(r, count), kMbOk);
    std::array<MeasureRecord, 3> out{};
    std::int16_t read = -1;
    sim->injectFault({peers::FaultKind::NoReply});
    // Nothing is stored when the first window reply is lost, so read is 0 and the status is the
    // loss.
    EXPECT_EQ(sorvex_model().read_measures(r, out, 0, 3, read), kWindowReplyLost);
    EXPECT_EQ(read, 0);
    // The following read gives the two records after the lost one, at 10:01 and 10:02.
    ASSERT_EQ(sorvex_model().read_measures(r, out, 1, 2, read), kMbOk);
    EXPECT_EQ(read, 2);
    EXPECT_EQ(out[0].DateVoie(1), date(2025, 3, 1, 10, 1));
    EXPECT_EQ(out[1].DateVoie(1), date(2025, 3, 1, 10, 2));

    // A reply that fails its checks is a lost reply too; an exception is the recorder's refusal.
    auto qv8 = peers::MakeQv8Recorder(qv8Setup(768, 5));
    qv8->addEvent(peers::HoldingEvent(2025, 3, 1, 9, 0, 0x21));
    qv8->addEvent(peers::HoldingEvent(2025, 3, 1, 9, 5, 0x32));
    use(qv8);
    // A MODBUS TCP frame carries no CRC, so the bad-CRC case runs only on the RTU links.
    if (GetParam() != peers::Link::ModbusTcp) {
        sim->injectFault({peers::FaultKind::BadCrc});
        EventRecord e;
        EXPECT_EQ(REQ_QV8::ReadEventRecord(1, e), kWindowReplyLost);
        ASSERT_EQ(REQ_QV8::ReadEventRecord(1, e), kMbOk);
        EXPECT_EQ(e.Voie, 3);
        EXPECT_EQ(e.Code, 2);
        // Past the last event, the recorder's exception code 2 is returned unchanged.
        EXPECT_EQ(REQ_QV8::ReadEventRecord(1, e), 2) << "past the last record";
    }
}

TEST_P(Holding, DownloadsFillTheDataSet)
{
    auto qv8 = peers::MakeQv8Recorder(qv8Setup(768, 5));
    // Record i is dated day 1 + i / 24 at hour i % 24, with alarm bits i % 32 and channel 5
    // holding -i tenths.
    for (int i = 0; i < 40; ++i)
        qv8->addMeasure(peers::Qv8Measure(2025, 4, 1 + i / 24, i % 24, 0, static_cast<std::uint8_t>(i % 32),
                                          {static_cast<std::int16_t>(i), 1, 2, 3, static_cast<std::int16_t>(-i)}));
    qv8->addEvent(peers::HoldingEvent(2025, 4, 1, 3, 0, 0x07));
    qv8->addEvent(peers::HoldingEvent(2025, 31, 1, 3, 0, 0x11)); // undecodable date: skipped
    use(qv8);
    LoggerRecord r;
    r.IdSlave = 1;
    r.Type = ModelType::DunmarkN;
    data_set set;
    window_download report;
    ASSERT_EQ(REQ_QV8::DownloadMeasures(1, r, set, report), kMbOk);
    EXPECT_EQ(report.stored, 40);
    EXPECT_EQ(r.NbMesures, 40.0f);
    // Record 40 is i = 39: day 1 + 39 / 24 = 2, hour 39 % 24 = 15, and channel 5 holds -39 tenths,
    // which is -3.9.
    EXPECT_EQ(set.MeasureData(40).DateVoie(5), date(2025, 4, 2, 15, 0));
    EXPECT_FLOAT_EQ(set.MeasureData(40).Valeurs(5).Valeur, -3.9f);
    // 39 % 32 = 7: bits 0 to 2, channels 5, 4 and 3.
    EXPECT_TRUE(set.MeasureData(40).Valeurs(3).Alarme);
    EXPECT_FALSE(set.MeasureData(40).Valeurs(2).Alarme);
    // The second event has month 31, so it is counted as skipped and never stored.
    ASSERT_EQ(REQ_QV8::DownloadEvents(1, r, set, report), kMbOk);
    EXPECT_EQ(report.stored, 1);
    EXPECT_EQ(report.skipped, 1);
    EXPECT_EQ(r.NbAlarmes, 1);
    EXPECT_EQ(set.EventData(1).Voie, 1);
    EXPECT_EQ(set.EventData(1).Code, 6);
}

TEST_P(Holding, LiveValuesCommandsAndRefusedArguments)
{
    peers::SorvexSetup s = sorvexSetup(266, 4, 16);
    // -25 tenths should read as -2.5.
    s.channel[0].value = -25;
    s.channel[0].state = 3;
    use(peers::MakeSorvexRecorder(s));
    float value = 0;
    std::uint8_t state = 0, ch = 0;
    ASSERT_EQ(REQ_SORVEX::ReadChannelValue(1, value, ch), kMbOk);
    // Channel numbers are in/out arguments. Both 0 and the out-of-range 17 come back as 1.
    EXPECT_EQ(ch, 1) << "channel 0 reads channel 1";
    EXPECT_FLOAT_EQ(value, -2.5f);
    ch = 17;
    ASSERT_EQ(REQ_SORVEX::ReadChannelState(1, state, ch), kMbOk);
    EXPECT_EQ(ch, 1);
    EXPECT_EQ(state, 3);
    ASSERT_EQ(REQ_SORVEX::EraseData(1), kMbOk);
    ASSERT_EQ(REQ_SORVEX::AcknowledgeAlarms(1), kMbOk);
    // EraseData and AcknowledgeAlarms reach the recorder as commands 68 and 74, in call order.
    EXPECT_EQ(recorder->commands(), (std::vector<std::uint16_t>{68, 74}));

    clearRequests();
    EXPECT_EQ(REQ_SORVEX::WriteClock(1, date(1999, 12, 31, 23, 0)), kRegisterRefused);
    EXPECT_EQ(REQ_SORVEX::WriteAlarmRelay(1, 17, 1), kRegisterRefused);
    EXPECT_EQ(REQ_QV8::WriteClock(1, date(1999, 12, 31, 23, 0)), kRegisterRefused);
    EXPECT_EQ(REQ_QV8::WriteAlarmRelay(1, 6, 1), kRegisterRefused);
    EXPECT_EQ(REQ_QV8::WriteChannelDelay(1, 0, 1), kRegisterRefused);
    // Each refused argument (year 1999, relay 17 or 6, channel 0) is rejected before anything is
    // sent.
    EXPECT_TRUE(sim->requests().empty());

    // A clock write goes as minute, hour, weekday from Sunday 0, day, month, year.
    ASSERT_EQ(REQ_SORVEX::WriteClock(1, date(2025, 3, 2, 14, 5)), kMbOk);
    // The clock block ends up as the same six bytes as the setup clock of 14:05 on Sunday 2 March
    // 2025.
    EXPECT_EQ(recorder->block(67), (Bytes{5, 14, 0, 2, 3, 25}));
    // A failed read gives its value on failure.
    ch = 1;
    sim->injectFault({peers::FaultKind::Exception, 1, 2}); // illegal address: not asked again
    EXPECT_EQ(REQ_SORVEX::ReadChannelValue(1, value, ch), 2);
    // On failure the value is set to -100 and the exception code 2 is returned.
    EXPECT_FLOAT_EQ(value, -100.0f);
}

TEST_P(Holding, QV8WithoutRelayRegistersStillReadsItsConfiguration)
{
    auto qv8 = peers::MakeQv8Recorder(qv8Setup(768, 5));
    // Without blocks 67 and 68, both relays are expected at 3, not at the setup's 3 and 1.
    qv8->removeBlock(67);
    qv8->removeBlock(68);
    use(qv8);
    LoggerRecord r;
    r.IdSlave = 1;
    r.Type = ModelType::DunmarkN;
    r.Version = 768;
    ASSERT_EQ(REQ_QV8::ReadConfig(r), kMbOk);
    EXPECT_EQ(r.Relais(1), 3);
    EXPECT_EQ(r.Relais(2), 3);
}

// The relay reads that follow never hide a clock that could not be read.
TEST_P(Holding, QV8ClockThatCannotBeReadFailsTheConfigurationRead)
{
    auto qv8 = peers::MakeQv8Recorder(qv8Setup(768, 5));
    // Block 23 is removed, so the clock read fails.
    qv8->removeBlock(23);
    use(qv8);
    LoggerRecord r;
    r.IdSlave = 1;
    r.Type = ModelType::DunmarkN;
    r.Version = 768;
    EXPECT_NE(REQ_QV8::ReadConfig(r), kMbOk);
    // The relays are still read after the failed clock, yet the configuration read keeps the
    // clock's failure.
    EXPECT_EQ(r.Relais(1), 3);
    EXPECT_EQ(r.Relais(2), 1);
}

// A clock that holds no date (all zero, all 0xFF) on a Sorvex or a QV8: the
// configuration read goes on to its end with the clock marked as not set.
TEST_P(Holding, ClockWithoutADateIsReadAsNotSet)
{
    for (const std::uint8_t b : {std::uint8_t(0), std::uint8_t(0xFF)}) {
        SCOPED_TRACE(int(b));
        peers::SorvexSetup s = sorvexSetup(768, 4, 16);
        // Every clock byte is set to b.
        s.clock.fill(b);
        use(peers::MakeSorvexRecorder(s));
        LoggerRecord r;
        r.IdSlave = 1;
        r.Type = ModelTypeFromCode(s.type);
        r.Version = s.version;
        ASSERT_EQ(REQ_SORVEX::ReadConfig(r), kMbOk);
        EXPECT_TRUE(r.clock_unset);
        EXPECT_EQ(r.DateConfig, 0.0);
        EXPECT_EQ(r.Relais(2), s.relay2) << "read after the clock";

        peers::Qv8Setup q = qv8Setup(768, 5);
        q.clock.fill(b);
        use(peers::MakeQv8Recorder(q));
        LoggerRecord v;
        v.IdSlave = 1;
        v.Type = ModelType::DunmarkN;
        v.Version = 768;
        ASSERT_EQ(REQ_QV8::ReadConfig(v), kMbOk);
        EXPECT_TRUE(v.clock_unset);
    }
}

// Each Holding test runs on Serial, RTU over TCP and MODBUS TCP, and the test name carries
// linkName.
INSTANTIATE_TEST_SUITE_P(Links, Holding,
                         ::testing::Values(peers::Link::Serial, peers::Link::RtuOverTcp, peers::Link::ModbusTcp),
                         [](const ::testing::TestParamInfo<peers::Link>& info) { return std::string(linkName(info.param)); });

TEST(WindowDownload, LostRepliesAreCountedAndCapacityBounds)
{
    one_based_vector<EventRecord> into(4);
    int next = 0;
    // Call 1 stores Voie 1, call 2 loses its reply, call 3 fails with status 3 and call 4 stores
    // Voie 4.
    const std::function<ModbusStatus(EventRecord&)> read = [&](EventRecord& e) -> ModbusStatus {
        ++next;
        if (next == 2)
            return kWindowReplyLost;
        if (next == 3)
            return 3;
        e.Voie = static_cast<std::uint8_t>(next);
        return kMbOk;
    };
    window_download report;
    // Six records are asked into room for 4, so 4 are asked and 2 are cut. The lost reply is
    // reported in the result, yet the download goes on.
    EXPECT_EQ(DownloadWindow(6, into, report, read, QStringLiteral("test")), kWindowReplyLost);
    EXPECT_EQ(report.asked, 4);
    EXPECT_EQ(report.cut, 2);
    EXPECT_EQ(report.lost, 1);
    EXPECT_EQ(report.skipped, 1);
    // Stored records are packed from index 1: the records of calls 1 and 4 land in slots 1 and 2.
    EXPECT_EQ(report.stored, 2);
    EXPECT_EQ(into(1).Voie, 1);
    EXPECT_EQ(into(2).Voie, 4);
}
