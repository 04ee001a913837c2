// Recorder search and identification against simulated recorders of every
// family on pseudo-terminals mapped as COM ports and on loopback TCP, the
// panel found by a UDP responder on 127.0.0.1 and converters delivered by a
// scripted converter search.
#include "search_fixture.h"

#include "program_state/Global_Conf_Ini.h"
#include "core/Global_Log.h"
#include "core/Global_Records.h"
#include "core/IDevices_Models.h"
#include "program_state/global_data.h"
#include "program_state/program_devices.h"
#include "recorder_access/IDevices.h"
#include "recorder_access/IDevices_search.h"
#include "platform/progress.h"
#include "core/Global_Texts.h"

#include <QTcpServer>

namespace tessaly {
namespace {

using testing::ip;
using testing::scripted_converter_search;

// Search adds nothing to SearchTest; it only names the suite.
class Search : public testing::SearchTest {};

TEST_F(Search, FindsSerialRecordersAndThePanelAndWritesConfIni)
{
    // The Pelion becomes COM1 and the Talvo COM2, and the panel is found through discovery on
    // loopback TCP.
    mapPorts({pelionOnSerial(), talvoOnSerial()});
    peers::SimulatedRecorder& panel = panelByDiscovery();

    // The search returns the session's list; the window's completion puts it
    // in the program's list and Conf.ini.
    const device_table learned = SearchDevices(false);
    EXPECT_EQ(learned, session_links());
    ApplyLearnedDevices(learned);
    ASSERT_TRUE(WriteConfIni());

    const std::vector<DeviceRecord> found = used();
    // The three entries come in the order serial COM1, serial COM2, then the panel. The panel is
    // also the program's third logger, marked present.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].Model, ModelCode(ModelType::Pelion));
    EXPECT_EQ(found[0].IfType, kIfSerial);
    EXPECT_EQ(found[0].ComPort, 1);
    EXPECT_TRUE(found[0].SerialNumber.startsWith(QStringLiteral("SN-000000")));
    EXPECT_EQ(found[0].HeaderLine1, QStringLiteral("Velka"));
    EXPECT_EQ(found[0].Version, QStringLiteral("V 7.0"));
    EXPECT_EQ(found[1].Model, ModelCode(ModelType::TalvoT));
    EXPECT_EQ(found[1].ComPort, 2);
    EXPECT_EQ(found[1].HeaderLine1, ModelName(ModelType::TalvoT));
    EXPECT_EQ(found[1].HeaderLine2, QStringLiteral("FRIDGE01"));
    EXPECT_EQ(found[1].VersionNumber, 0);
    EXPECT_EQ(found[2].Model, ModelCode(ModelType::Quenby));
    EXPECT_EQ(found[2].IfType, kIfModbusTcp);
    EXPECT_EQ(found[2].IpAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(found[2].HeaderLine1, QStringLiteral("Site nord"));
    EXPECT_EQ(found[2].HeaderLine2, QStringLiteral("Ligne 2"));
    for (const DeviceRecord& d : found)
        EXPECT_TRUE(d.Connected);
    EXPECT_EQ(gd().LoggerList(3).Type, ModelType::Quenby);
    EXPECT_EQ(gd().LoggerList(3).Etat, kEtatPresent);

    // The panel answered its header and version reads.
    const auto asked = peers::RequestRegisters(panel.requests());
    EXPECT_FALSE(asked.empty());

    QFile conf(ConfIniPath());
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    const QByteArray ini = conf.readAll();
    const qsizetype devices = ini.indexOf("[Devices]\r\n");
    ASSERT_GE(devices, 0);
    // Splitting on '\n' leaves each row ending in '\r'. Rows 1 to 3 are the three devices in the
    // same order as above, and only the panel's row carries 127.0.0.1.
    const QList<QByteArray> rows = ini.mid(devices).split('\n');
    ASSERT_GE(rows.size(), 5);
    // The serial number is stored as the recorder sent it (padded with NULs).
    EXPECT_TRUE(rows[1].startsWith("1;1;SN-000000") && rows[1].endsWith(";1;1;0.0.0.0;1\r")) << rows[1].toStdString();
    EXPECT_EQ(rows[2], "2;6;;1;2;0.0.0.0;1\r");
    EXPECT_EQ(rows[3], "3;8;;3;0;127.0.0.1;1\r");
    EXPECT_TRUE(rows[4].startsWith("255;"));

    const QString log = todaysLog();
    const QString lines[] = {QStringLiteral("Recherche des enregisteurs - Début"), QStringLiteral("Recherche sur le réseau local"),
                             QStringLiteral("Convertisseurs Ethernet détectés : 0"), QStringLiteral("Recherche sur IP 127.0.0.1"),
                             QStringLiteral("Recherche des enregisteurs - Fin")};
    // The lines must appear in the listed order. Each search starts where the previous line was
    // found; a missing line gives -1 and fails EXPECT_GE, and std::max keeps the start from moving
    // back.
    qsizetype at = 0;
    for (const QString& line : lines) {
        const qsizetype next = log.indexOf(line, at);
        EXPECT_GE(next, at) << line.toStdString();
        at = std::max(at, next);
    }
}

TEST_F(Search, RecorderFoundWithNineteenEntriesIsStored)
{
    // Two serial recorders, then 16 converters (the first record announces no
    // device; past 16 the search is stopped), all answering: 18 entries, and
    // then a QV8 and the panel... the panel is found with 19 in the list.
    const std::string qv8 = addSim(peers::HoldingRecorderMap(peers::MakeQv8Recorder({}))).startSerial();
    mapPorts({pelionOnSerial(), talvoOnSerial(), qv8});
    peers::SimulatedRecorder& converter = addSim(peers::PelionRecorderMap(std::make_shared<peers::PelionRecorder>()));
    transportSettings().converterPort = converter.startRtuOverTcp();
    scripted_converter_search search;
    // The first record has apid 0 and is logged as "apid = 0x 00-00-00-00". The next 19 records
    // all point to the converter simulator on 127.0.0.1.
    search.records.push_back(NeciSearchRecord{.apid = 0, .real_ip_addr = ip(127, 0, 0, 9)});
    for (int i = 0; i < 19; ++i)
        search.records.push_back(NeciSearchRecord{.apid = 0x1000u + static_cast<std::uint32_t>(i), .hwid = 0x5110,
                                                  .real_ip_addr = ip(127, 0, 0, 1)});
    SetConverterSearch(&search);
    panelByDiscovery();

    SearchDevices(false);

    // Records 2 to 17 give sixteen converters; the 18th is told to stop, so delivered is 18 while
    // two records stay unread.
    EXPECT_EQ(FoundConvertersCount(), 16);
    EXPECT_EQ(search.delivered, 18); // the 18th record is answered with "stop"
    const std::vector<DeviceRecord> found = used();
    ASSERT_EQ(found.size(), 20u);
    // The list holds three serial recorders, then sixteen converters in slots 3 to 18, then the
    // panel last with IdSlave 20.
    EXPECT_EQ(found[2].Model, ModelCode(ModelType::DunmarkN)); // QV8 firmware 3.0
    for (int i = 3; i < 19; ++i) {
        EXPECT_EQ(found[static_cast<std::size_t>(i)].IfType, kIfRtuOverTcp) << i;
        EXPECT_EQ(found[static_cast<std::size_t>(i)].Model, ModelCode(ModelType::Pelion)) << i;
    }
    EXPECT_EQ(found[19].Model, ModelCode(ModelType::Quenby));
    EXPECT_EQ(found[19].IdSlave, 20);
    const QString log = todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("apid = 0x 00-00-00-00")));
    EXPECT_TRUE(log.contains(QStringLiteral("Convertisseurs Ethernet détectés : 16")));
}

TEST_F(Search, ConverterIsTriedOnItsSecondAddressAndAsTheOtherLinkKind)
{
    // Announced as speaking MODBUS TCP, at an address where nothing listens;
    // it answers only as a converter (RTU over TCP) on its second address.
    peers::SimulatedRecorder& converter = addSim(peers::PelionRecorderMap(std::make_shared<peers::PelionRecorder>()));
    transportSettings().converterPort = converter.startRtuOverTcp();
    // The server is opened and closed at once to get a loopback port on which nothing listens.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    transportSettings().modbusTcpPort = closed.serverPort();
    closed.close();
    scripted_converter_search search;
    search.records.push_back(NeciSearchRecord{.apid = 7, .hwid = kNeciModbusTcpHardware, .real_ip_addr = ip(127, 0, 0, 2),
                                              .pseudo_ip_addr = ip(127, 0, 0, 1)});
    SetConverterSearch(&search);
    // The wait window follows the search: what it searches, and how far it has come.
    platform::recording_progress progress;
    platform::set_progress(&progress);

    SearchDevices(true);

    platform::set_progress(nullptr);
    // Progress captions use the current language, English here, while the log line for the same
    // address is written in French. The last caption is empty, and the last percent is 100 after
    // more than two updates.
    EXPECT_TRUE(progress.captions().contains(QStringLiteral("Search at IP 127.0.0.2")))
        << progress.captions().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(progress.captions().last(), QString());
    EXPECT_GT(progress.percent_calls(), 2);
    EXPECT_EQ(progress.last_percent(), 100.0f);
    const std::vector<DeviceRecord> found = used();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].IfType, kIfRtuOverTcp);
    EXPECT_EQ(found[0].IpAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(found[0].Model, ModelCode(ModelType::Pelion));
    // The log names the first address exactly once, even though it was tried as both link kinds.
    EXPECT_EQ(todaysLog().count(QStringLiteral("Recherche sur IP 127.0.0.2")), 1);
}

TEST(SearchCaption, OneBlankBeforeTheAddressInBothLanguages)
{
    SetTextLanguage(text_language::English);
    EXPECT_EQ(SearchAtIpCaption(QStringLiteral("10.77.0.2")), QStringLiteral("Search at IP 10.77.0.2"));
    SetTextLanguage(text_language::French);
    EXPECT_EQ(SearchAtIpCaption(QStringLiteral("10.77.0.2")), QStringLiteral("Recherche sur IP 10.77.0.2"));
    // The language is set back to English so that later tests see English captions.
    SetTextLanguage(text_language::English);
}

TEST(NeciRecord, LogText)
{
    // Each field follows a CRLF. The apid prints as four hex bytes high first and hwid as two
    // bytes high first, while flag 0x0201 prints as "01-02", low byte first. Addresses are dotted,
    // and the MAC is colon-separated in upper case.
    const NeciSearchRecord r{.apid = 0x01020A0B, .hwid = 0x3100, .flag = 0x0201, .real_ip_addr = ip(192, 168, 1, 20),
                             .pseudo_ip_addr = 0, .host_ip_addr = ip(192, 168, 1, 10), .mac = {0x00, 0x90, 0xE8, 0x1A, 0x2B, 0xFF}};
    EXPECT_EQ(NeciRecordText(r), QStringLiteral("\r\napid = 0x 01-02-0A-0B\r\nhwid = 0x 31-00\r\nflag = 0x 01-02"
                                                "\r\nreal_ip_addr = 192.168.1.20\r\npseudo_ip_addr = 0.0.0.0"
                                                "\r\nhost_ip_addr = 192.168.1.10\r\nmac = 00:90:E8:1A:2B:FF"));
}

// One unidentified recorder on COM1: the model the probe decides.
struct IdentifyCase {
    const char* name;
    // start builds the recorder for the case and returns the port path that mapPorts puts on COM1.
    std::function<std::string(class Identify&)> start;
    ModelType model;
    const char* serial;
};

class Identify : public testing::SearchTest, public ::testing::WithParamInterface<IdentifyCase> {
public:
    std::string pelion(std::int16_t firmware, std::uint8_t channels)
    {
        peers::PelionSetup s;
        s.firmware = firmware;
        s.channels = channels;
        s.serial = "SN-42";
        return pelionOnSerial(s);
    }
    std::string sorvex(std::int16_t version, std::uint8_t channels)
    {
        peers::SorvexSetup s;
        s.version = version;
        s.channels = channels;
        return addSim(peers::HoldingRecorderMap(peers::MakeSorvexRecorder(s))).startSerial();
    }
    std::string qv8(std::int16_t version)
    {
        peers::Qv8Setup s;
        s.version = version;
        return addSim(peers::HoldingRecorderMap(peers::MakeQv8Recorder(s))).startSerial();
    }
};

TEST_P(Identify, DecidesTheModel)
{
    const IdentifyCase& c = GetParam();
    mapPorts({c.start(*this)});
    // Slot 1 is set up as a serial link on COM1, but only a copy is probed.
    DeviceRecord& d = session_links()(1);
    d.IdSlave = 1;
    d.IfType = kIfSerial;
    d.ComPort = 1;
    DeviceRecord probed = d;
    ASSERT_EQ(IdentifyDevice(probed), kMbOk);
    EXPECT_EQ(probed.Model, ModelCode(c.model));
    // The NUL padding is removed before comparing the serial number, because the probe keeps it as
    // read.
    EXPECT_EQ(QString(probed.SerialNumber).remove(QChar(0)), QString::fromLatin1(c.serial)); // NULs kept as read
    // After identification the copy's IdSlave is kFreeSlot, while the COM port and the Connected
    // flag reflect the recorder that answered.
    EXPECT_EQ(probed.IdSlave, kFreeSlot);
    EXPECT_EQ(probed.ComPort, 1);
    EXPECT_TRUE(probed.Connected);
}

// Firmware or version 0x0301 and above gives the newer model, and 0x0209 the older one; for Pelion
// 0x0601, 5 channels give PelionDunmarkN and 8 give PelionSorvexN. The name lambda turns each
// case's name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Models, Identify,
    ::testing::Values(IdentifyCase{"Pelion7", [](Identify& t) { return t.pelion(0x0700, 16); }, ModelType::Pelion, "SN-42"},
                      IdentifyCase{"Pelion6FiveChannels", [](Identify& t) { return t.pelion(0x0601, 5); }, ModelType::PelionDunmarkN, "SN-42"},
                      IdentifyCase{"Pelion6EightChannels", [](Identify& t) { return t.pelion(0x0601, 8); }, ModelType::PelionSorvexN, "SN-42"},
                      IdentifyCase{"Sorvex31", [](Identify& t) { return t.sorvex(0x0301, 16); }, ModelType::SorvexN, ""},
                      IdentifyCase{"Sorvex29", [](Identify& t) { return t.sorvex(0x0209, 8); }, ModelType::Sorvex, ""},
                      IdentifyCase{"Qv831", [](Identify& t) { return t.qv8(0x0301); }, ModelType::DunmarkN, ""},
                      IdentifyCase{"Qv829", [](Identify& t) { return t.qv8(0x0209); }, ModelType::QV8, ""},
                      IdentifyCase{"Talvo", [](Identify& t) { return t.talvoOnSerial(); }, ModelType::TalvoT, ""}),
    [](const ::testing::TestParamInfo<IdentifyCase>& info) { return std::string(info.param.name); });

// A panel counts as present only when it answered its header read, with the
// texts or with an exception; silence leaves it unidentified and not connected.
TEST_F(Search, PanelIsPresentOnlyWhenItAnswers)
{
    struct Case {
        std::optional<peers::FaultKind> fault;
        ModbusStatus expected;
    };
    // A single exception still counts as an answer and gives kMbOk. A NoReply fault repeated
    // without end (times -1) gives kMbNoAnswer.
    const Case cases[] = {{std::nullopt, kMbOk}, {peers::FaultKind::Exception, kMbOk}, {peers::FaultKind::NoReply, kMbNoAnswer}};
    for (const Case& c : cases) {
        // Each case starts with no simulators and a reset TCP socket, so an earlier panel cannot
        // answer.
        sims.clear();
        ResetTcpSocket();
        peers::SimulatedRecorder& panel = addSim(peers::QuenbyRecorderMap());
        transportSettings().modbusTcpPort = panel.startModbusTcp();
        if (c.fault)
            panel.injectFault(peers::Fault{.kind = *c.fault, .times = c.fault == peers::FaultKind::NoReply ? -1 : 1, .exceptionCode = 2});
        DeviceRecord& d = session_links()(1);
        d = DeviceRecord{};
        d.IdSlave = 1;
        d.Model = ModelCode(ModelType::Quenby);
        d.IfType = kIfModbusTcp;
        d.IpAddress = QStringLiteral("127.0.0.1");
        d.Connected = true;
        DeviceRecord probed = d;
        EXPECT_EQ(IdentifyDevice(probed), c.expected);
        EXPECT_EQ(probed.Connected, c.expected == kMbOk);
        // The model stays Quenby in every case; only Connected and, on failure, the unchanged
        // IdSlave reflect the answer.
        EXPECT_EQ(probed.Model, ModelCode(ModelType::Quenby));
        if (c.expected != kMbOk) {
            EXPECT_EQ(probed.IdSlave, 1); // left as it was
        }
    }
}

TEST_F(Search, ProbeMarksEachLinkAndKeepsItsPlace)
{
    mapPorts({pelionOnSerial(), "/nonexistent/tty"});
    DeviceRecord a;
    a.IfType = kIfSerial;
    a.ComPort = 1;
    a.Model = ModelCode(ModelType::Pelion);
    DeviceRecord b = a;
    b.ComPort = 2;
    b.Connected = true;
    // b, the entry on COM2 (which names no device), is added first and takes slot 1; a, the Pelion
    // on COM1, takes slot 2.
    ASSERT_EQ(AddDevice(session_links(), b), 0);
    ASSERT_EQ(AddDevice(session_links(), a), 0);
    session_links()(1).IdSlave = 7;

    logger_table loggers;
    CopyConnectionsToLoggers(ProbeDevices(), loggers);

    // The failing slot keeps its IdSlave of 7 and loses Connected. The answering slot gets IdSlave
    // 2, its slot number, and the loggers copy both states.
    EXPECT_EQ(session_links()(1).IdSlave, 7);
    EXPECT_FALSE(session_links()(1).Connected);
    EXPECT_EQ(session_links()(2).IdSlave, 2);
    EXPECT_TRUE(session_links()(2).Connected);
    EXPECT_TRUE(session_links()(2).SerialNumber.startsWith(QStringLiteral("SN-000000")));
    EXPECT_EQ(loggers(1).Etat, kEtatNotPresent);
    EXPECT_EQ(loggers(2).Etat, kEtatPresent);
    EXPECT_EQ(loggers(2).IdSlave, 2);
}

} // namespace
} // namespace tessaly

namespace tessaly {
namespace {

// A serial control that names three devices and records the numbers tried.
class three_ports final : public serial_port_control {
public:
    std::vector<int> tried;
    int portNumber() const override { return m_number; }
    bool setPortNumber(int port) override
    {
        tried.push_back(port);
        m_number = port;
        return true;
    }
    int portCount() const override { return 3; }
    QString settings() const override { return {}; }
    bool setSettings(const QString&) override { return true; }
    bool isOpen() const override { return m_open; }
    bool setOpen(bool open) override
    {
        // Opening port 2 always fails, and closing always succeeds, because the result is whether
        // m_open ended up as requested.
        m_open = open && m_number != 2; // COM2 is in use
        return m_open == open;
    }
    void setInputLength(int) override {}
    int inputCount() override { return 0; }
    bool discardInput() override { return true; }
    bool discardOutput() override { return true; }
    bool output(const QByteArray&) override { return true; }
    QByteArray input() override { return {}; }

private:
    int m_number = 1;
    bool m_open = false;
};

TEST(PortList, TriesOnlyTheNumbersThatNameADevice)
{
    recorder_session s;
    session_scope scope(s);
    three_ports ports;
    InstallCommControls(&ports, nullptr, nullptr);
    std::vector<std::uint8_t> list;
    // All three numbers are tried, but only ports 1 and 3 open, so the list holds two ports.
    EXPECT_EQ(ListComPorts(list), 2);
    EXPECT_EQ(list, (std::vector<std::uint8_t>{1, 3}));
    EXPECT_EQ(ports.tried, (std::vector<int>{1, 2, 3}));
    // The controls are cleared so that later tests do not use this fake.
    InstallCommControls(nullptr, nullptr, nullptr);
}

} // namespace
} // namespace tessaly
