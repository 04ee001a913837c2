// The program's converter search against converters standing in on loopback
// addresses: TCP listeners on 127.0.0.x at one port, as converters on a
// local network each listen on their own address.
#include "search_fixture.h"

#include "core/Global_Helpers.h"
#include "core/model_type.h"
#include "recorder_access/IDevices_search.h"
#include "recorder_access/converter_scan.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkInterface>
#include <QTcpServer>
#include <optional>

using namespace tessaly;
using tessaly::testing::ip;

namespace {

// The loopback network searched: 127.0.0.65 to 127.0.0.126, where nothing
// but the test's converters listens (other tests use 127.0.0.1).
const ipv4_subnet kTestNetwork{ip(127, 0, 0, 65), 26};

// Converters: listeners on 127.0.0.<host>, all at one port.
class loopback_converters {
public:
    bool listen(const std::vector<int>& hosts)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_servers.clear();
            port = 0;
            bool all = true;
            for (int h : hosts) {
                auto s = std::make_unique<QTcpServer>();
                if (!s->listen(QHostAddress(ip(127, 0, 0, h)), port)) {
                    all = false; // the port is taken on that address: another port for all
                    break;
                }
                port = s->serverPort();
                m_servers.push_back(std::move(s));
            }
            if (all)
                return true;
        }
        return false;
    }
    quint16 port = 0;
    // The listener of the i-th host given to listen.
    QTcpServer& server(std::size_t i) { return *m_servers.at(i); }

private:
    std::vector<std::unique_ptr<QTcpServer>> m_servers;
};

// A search over the test network; a bound of tens of seconds only catches a
// hang (on loopback every connection is accepted or refused at once).
converter_scan_options overTestNetwork(quint16 port)
{
    converter_scan_options o;
    o.subnets = {kTestNetwork};
    o.port = port;
    o.timeoutMs = 30000;
    return o;
}

// What the search handed to its callback: a record, or nothing (a silent round).
using calls = std::vector<std::optional<NeciSearchRecord>>;

class ConverterScan : public tessaly::testing::SearchTest {};

} // namespace

TEST(ConverterScanHosts, SubnetsUpToATwentyFourAroundTheAddress)
{
    struct Case {
        const char* name;
        ipv4_subnet subnet;
        quint32 first;
        quint32 last;
        std::size_t count;
    } cases[] = {
        {"a /24", {ip(192, 168, 1, 10), 24}, ip(192, 168, 1, 1), ip(192, 168, 1, 254), 254},
        {"a /16 is cut to the /24 of the address", {ip(10, 1, 2, 3), 16}, ip(10, 1, 2, 1), ip(10, 1, 2, 254), 254},
        {"a /8 too", {ip(10, 200, 7, 9), 8}, ip(10, 200, 7, 1), ip(10, 200, 7, 254), 254},
        {"a /28", {ip(192, 168, 1, 77), 28}, ip(192, 168, 1, 65), ip(192, 168, 1, 78), 14},
        {"a /31: both ends", {ip(10, 0, 0, 5), 31}, ip(10, 0, 0, 4), ip(10, 0, 0, 5), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<quint32> hosts = ConverterScanHosts(c.subnet);
        ASSERT_EQ(hosts.size(), c.count);
        EXPECT_EQ(hosts.front(), c.first);
        EXPECT_EQ(hosts.back(), c.last);
        EXPECT_TRUE(std::is_sorted(hosts.begin(), hosts.end()));
    }
    // A /32 has no neighbour.
    EXPECT_TRUE(ConverterScanHosts({ip(10, 0, 0, 5), 32}).empty());
}

TEST(ConverterScanHosts, LocalNetworksAreTheRunningInterfacesLessLoopback)
{
    const std::vector<ipv4_subnet> local = LocalConverterSubnets();
    for (const ipv4_subnet& s : local)
        EXPECT_NE(s.address >> 24, 127u) << IpToText(s.address).toStdString();
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        if (!nif.flags().testFlag(QNetworkInterface::IsUp) || !nif.flags().testFlag(QNetworkInterface::IsRunning)
            || nif.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : nif.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol || e.prefixLength() < 0)
                continue;
            const ipv4_subnet s{e.ip().toIPv4Address(), e.prefixLength()};
            EXPECT_NE(std::find(local.begin(), local.end(), s), local.end()) << e.ip().toString().toStdString();
        }
    }
}

TEST_F(ConverterScan, EachConverterOnceInAddressOrderThenTheSilentRounds)
{
    loopback_converters converters;
    ASSERT_TRUE(converters.listen({90, 66, 70}));
    converter_scan scan(overTestNetwork(converters.port));
    calls seen;
    const int result = scan.dsc_EnumSearch(-1, [&](const NeciSearchRecord* r) {
        seen.push_back(r ? std::optional(*r) : std::nullopt);
        return 1;
    });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(seen.size(), 5u);
    const int hosts[] = {66, 70, 90};
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(seen[i]) << i;
        const NeciSearchRecord& r = *seen[i];
        EXPECT_EQ(r.real_ip_addr, ip(127, 0, 0, hosts[i]));
        EXPECT_NE(r.apid, 0u);
        EXPECT_NE(r.hwid, kNeciModbusTcpHardware); // tried first as a converter link
        EXPECT_EQ(r.pseudo_ip_addr, 0u);
        EXPECT_EQ(r.host_ip_addr >> 24, 127u); // the local address that reached it
    }
    // Two rounds in which nothing new answered, each told without a record.
    EXPECT_FALSE(seen[3]);
    EXPECT_FALSE(seen[4]);
}

TEST_F(ConverterScan, SkipsTheMachinesOwnAddressesAndTellsEachNetwork)
{
    // 127.0.0.1 is an address of the machine (its loopback interface): what
    // listens there is no converter and gets nothing.
    const std::vector<quint32> own = OwnIpv4Addresses();
    ASSERT_NE(std::find(own.begin(), own.end(), ip(127, 0, 0, 1)), own.end());
    loopback_converters converters;
    ASSERT_TRUE(converters.listen({1, 2, 70}));
    converter_scan_options o = overTestNetwork(converters.port);
    o.subnets = {{ip(127, 0, 0, 1), 26}, kTestNetwork};
    converter_scan scan(o);
    QStringList networks;
    scan.observe_networks([&networks](const QString& n) { networks << n; });
    std::vector<quint32> found;
    scan.dsc_EnumSearch(-1, [&](const NeciSearchRecord* r) {
        if (r)
            found.push_back(r->real_ip_addr);
        return 1;
    });
    EXPECT_EQ(found, (std::vector<quint32>{ip(127, 0, 0, 2), ip(127, 0, 0, 70)}));
    // The converter's connection reached its listener; the own address's, none.
    const QDeadlineTimer hang(30000);
    while (!converters.server(1).hasPendingConnections() && !hang.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(converters.server(1).hasPendingConnections());
    QCoreApplication::processEvents();
    EXPECT_FALSE(converters.server(0).hasPendingConnections());
    // Each network once: on loopback every address is settled in the first round.
    EXPECT_EQ(networks, (QStringList{"127.0.0.0/26", "127.0.0.64/26"}));
}

TEST(ConverterScanHosts, NetworkTextsAsSearched)
{
    EXPECT_EQ(ConverterScanNetworkText({ip(192, 168, 1, 10), 24}), QStringLiteral("192.168.1.0/24"));
    EXPECT_EQ(ConverterScanNetworkText({ip(10, 1, 2, 3), 16}), QStringLiteral("10.1.2.0/24"));
    EXPECT_EQ(ConverterScanNetworkText({ip(192, 168, 1, 77), 28}), QStringLiteral("192.168.1.64/28"));
}

TEST_F(ConverterScan, TwentyConvertersSixteenKeptThenStop)
{
    std::vector<int> hosts;
    for (int h = 65; h < 85; ++h)
        hosts.push_back(h);
    loopback_converters converters;
    ASSERT_TRUE(converters.listen(hosts));
    converter_scan scan(overTestNetwork(converters.port));
    int handed = 0;
    scan.dsc_EnumSearch(-1, [&](const NeciSearchRecord* r) {
        ++handed;
        return NeciSearchCallback(r);
    });
    ASSERT_EQ(FoundConvertersCount(), kMaxFoundConverters);
    for (int i = 0; i < kMaxFoundConverters; ++i)
        EXPECT_EQ(FoundConverters()[static_cast<std::size_t>(i)].real_ip_addr, ip(127, 0, 0, 65 + i)) << i;
    EXPECT_EQ(handed, kMaxFoundConverters + 1); // the 17th is answered with "stop"
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("real_ip_addr = 127.0.0.80")));
    EXPECT_FALSE(todaysLog().contains(QStringLiteral("real_ip_addr = 127.0.0.81")));
}

TEST_F(ConverterScan, SilentNetworkEndsAfterItsSilentRoundsOrWhenTold)
{
    // A port at which nothing listens on the test network.
    QTcpServer free;
    ASSERT_TRUE(free.listen(QHostAddress(ip(127, 0, 0, 66)), 0));
    const quint16 port = free.serverPort();
    free.close();
    struct Case {
        int silentRounds;
        int answer;
        int calls;
    } cases[] = {{2, 1, 2}, {3, 1, 3}, {2, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.silentRounds);
        converter_scan_options o = overTestNetwork(port);
        o.silentRounds = c.silentRounds;
        converter_scan scan(o);
        calls seen;
        scan.dsc_EnumSearch(-1, [&](const NeciSearchRecord* r) {
            seen.push_back(r ? std::optional(*r) : std::nullopt);
            return c.answer;
        });
        EXPECT_EQ(seen, calls(static_cast<std::size_t>(c.calls), std::nullopt));
    }
}

// The whole search: the converter found on the network is probed as a
// converter link and stored with the recorder behind it.
TEST_F(ConverterScan, SearchStoresTheRecorderBehindAConverterFound)
{
    peers::SimulatedRecorder& behind = addSim(peers::PelionRecorderMap(std::make_shared<peers::PelionRecorder>()));
    transportSettings().converterPort = behind.startRtuOverTcp(0, ip(127, 0, 0, 66));
    converter_scan scan(overTestNetwork(0)); // the transport's converter port
    SetConverterSearch(&scan);

    SearchDevices(false);

    const std::vector<DeviceRecord> found = used();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].IfType, kIfRtuOverTcp);
    EXPECT_EQ(found[0].IpAddress, QStringLiteral("127.0.0.66"));
    EXPECT_EQ(found[0].Model, ModelCode(ModelType::Pelion));
    EXPECT_TRUE(found[0].Connected);
    const QString log = todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Convertisseurs Ethernet détectés : 1")));
    EXPECT_TRUE(log.contains(QStringLiteral("Recherche sur IP 127.0.0.66")));
}
