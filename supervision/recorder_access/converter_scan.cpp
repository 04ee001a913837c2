/*
 * Searches local IPv4 networks for converters by opening a TCP connection to each host address on
 * the converter port. Subnets come from the options or from the machine's interfaces, each
 * narrowed to at most the /24 around its address, and the machine's own addresses and addresses
 * repeated across subnets are skipped. dsc_EnumSearch runs rounds in which each network's
 * remaining addresses are tried in waves of parallel sockets. Hosts that accept are reported
 * through the callback sorted by address, refused ones are dropped and silent ones are tried again
 * next round. The search ends after silentRounds rounds in a row without a find, on abort, or when
 * the callback returns 0.
 */
#include "recorder_access/converter_scan.h"

#include "core/Global_Helpers.h"
#include "platform/clock.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/recorder_session.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <algorithm>
#include <memory>
#include <set>
#include <span>

namespace tessaly {

namespace {

// Networks wider than this are searched only in the part around the address.
constexpr int kWidestPrefix = 24;

// The mask of a subnet as searched: no wider than kWidestPrefix.
quint32 searchedMask(int prefix)
{
    // Clamping to at least 24 narrows wider networks, so a /16 is searched as the /24 holding the
    // address. Prefix 24 shifts by 8 and gives 0xFFFFFF00; 32 is handled apart because a 32-bit
    // shift by 32 is undefined.
    prefix = std::clamp(prefix, kWidestPrefix, 32);
    return prefix == 32 ? 0xFFFFFFFFu : ~((quint32{1} << (32 - prefix)) - 1);
}

enum class outcome { pending, answered, refused, silent };

// One address being tried.
struct attempt {
    quint32 address = 0;
    std::unique_ptr<QTcpSocket> socket;
    outcome result = outcome::pending;
};

NeciSearchRecord foundRecord(quint32 converter, quint32 host)
{
    NeciSearchRecord r;
    r.apid = kConverterScanApplication;
    r.real_ip_addr = converter;
    r.host_ip_addr = host;
    return r;
}

// One wave: connects to every address at once and waits until each has
// answered, been refused or run out of time. The answers are appended to
// found; the addresses worth another try (silent ones) to retry.
void tryWave(std::span<const quint32> addresses, quint16 port, int timeoutMs, std::vector<NeciSearchRecord>& found,
             std::vector<quint32>& retry)
{
    std::vector<attempt> wave(addresses.size());
    int unsettled = static_cast<int>(addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        attempt& a = wave[i];
        a.address = addresses[i];
        a.socket = std::make_unique<QTcpSocket>();
        // Counts each socket once: its first outcome wins, and a later signal, such as an error
        // after connecting, changes nothing.
        const auto settle = [&unsettled, &a](outcome o) {
            if (a.result != outcome::pending)
                return;
            a.result = o;
            --unsettled;
        };
        QObject::connect(a.socket.get(), &QTcpSocket::connected, [settle] { settle(outcome::answered); });
        QObject::connect(a.socket.get(), &QAbstractSocket::errorOccurred, [settle](QAbstractSocket::SocketError e) {
            // A refusal means a host replied without a listener; any other error, time-outs
            // included, counts as silent and earns a retry.
            settle(e == QAbstractSocket::ConnectionRefusedError ? outcome::refused : outcome::silent);
        });
        a.socket->connectToHost(QHostAddress(a.address), port);
    }
    // A network time-out, in real time whatever clock the program runs on.
    platform::system_clock_source real;
    // Sockets still connecting when the time runs out stay pending and are retried like silent
    // ones.
    real.wait_until([&] { return unsettled == 0 || session().aborted(); }, real.deadline_in(timeoutMs));
    for (attempt& a : wave) {
        // Signals are cut before the abort so nothing can reach settle, whose captured references
        // end with this function.
        a.socket->disconnect();
        if (a.result == outcome::answered)
            found.push_back(foundRecord(a.address, a.socket->localAddress().toIPv4Address()));
        else if (a.result != outcome::refused)
            retry.push_back(a.address); // silent, or still connecting
        a.socket->abort();
    }
}

} // namespace

std::vector<quint32> ConverterScanHosts(const ipv4_subnet& subnet)
{
    const quint32 mask = searchedMask(subnet.prefix);
    const quint32 network = subnet.address & mask;
    // ~mask + 1 is the block size. A /24 gives 256 and hosts network+1 to network+254, a /31 gives
    // 2 with both addresses kept, and a /32 gives 1 and no hosts.
    const quint32 size = ~mask + 1;
    std::vector<quint32> hosts;
    if (size == 2) { // a point-to-point pair: both ends
        hosts = {network, network + 1};
    } else if (size > 2) {
        for (quint32 a = network + 1; a < network + size - 1; ++a)
            hosts.push_back(a);
    }
    return hosts;
}

std::vector<ipv4_subnet> LocalConverterSubnets()
{
    std::vector<ipv4_subnet> out;
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        const auto flags = nif.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : nif.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol || e.ip().isLoopback())
                continue;
            // An unknown (negative) prefix is taken as /24; an address and prefix pair already
            // listed is not added again.
            const ipv4_subnet s{e.ip().toIPv4Address(), e.prefixLength() < 0 ? kWidestPrefix : e.prefixLength()};
            if (std::find(out.begin(), out.end(), s) == out.end())
                out.push_back(s);
        }
    }
    return out;
}

QString ConverterScanNetworkText(const ipv4_subnet& subnet)
{
    // The prefix shown is the clamped one, so a /16 network reads as the /24 actually searched.
    return IpToText(subnet.address & searchedMask(subnet.prefix)) + QLatin1Char('/')
           + QString::number(std::clamp(subnet.prefix, kWidestPrefix, 32));
}

std::vector<quint32> OwnIpv4Addresses()
{
    std::vector<quint32> out;
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            out.push_back(a.toIPv4Address());
    }
    return out;
}

converter_scan::converter_scan(converter_scan_options options)
    : m_options(std::move(options))
{
}

int converter_scan::dsc_EnumSearch(int, const callback& cb)
{
    // Empty subnet options mean the machine's own interfaces.
    const std::vector<ipv4_subnet> subnets = m_options.subnets.empty() ? LocalConverterSubnets() : m_options.subnets;
    // The machine's own addresses are no converters: nothing is sent to what listens there.
    const std::vector<quint32> ownList = OwnIpv4Addresses();
    std::set<quint32> taken(ownList.begin(), ownList.end());
    struct network {
        QString text;
        std::vector<quint32> left; // the addresses not settled yet
    };
    std::vector<network> networks;
    for (const ipv4_subnet& s : subnets) {
        network n{ConverterScanNetworkText(s), {}};
        for (const quint32 host : ConverterScanHosts(s)) {
            // The set also removes repeats across subnets: an address in two subnets is tried only
            // under the first.
            if (taken.insert(host).second)
                n.left.push_back(host);
        }
        if (!n.left.empty())
            networks.push_back(std::move(n));
    }
    // A port of 0 in the options means the transport settings' converter port.
    const quint16 port = m_options.port != 0 ? m_options.port : transportSettings().converterPort;
    const std::size_t parallel = static_cast<std::size_t>(std::max(1, m_options.parallel));

    // silent counts consecutive rounds without a find; a round that finds anything resets it to 0.
    for (int silent = 0; silent < m_options.silentRounds;) {
        std::vector<NeciSearchRecord> found;
        for (network& n : networks) {
            if (n.left.empty() || session().aborted())
                continue;
            if (m_observer)
                m_observer(n.text);
            std::vector<quint32> retry;
            // Abort is checked between waves, so a search stops at the latest after the current
            // wave's time-out.
            for (std::size_t first = 0; first < n.left.size() && !session().aborted(); first += parallel) {
                const std::size_t count = std::min(parallel, n.left.size() - first);
                tryWave(std::span<const quint32>(n.left).subspan(first, count), port, m_options.timeoutMs, found,
                        retry);
            }
            // Answered and refused hosts leave the list; only silent or unsettled ones come back
            // in the next round.
            n.left = std::move(retry);
        }
        if (session().aborted())
            return -1;
        std::sort(found.begin(), found.end(),
                  [](const NeciSearchRecord& a, const NeciSearchRecord& b) { return a.real_ip_addr < b.real_ip_addr; });
        for (const NeciSearchRecord& r : found) {
            // A callback returning 0 ends the search at once, even in the middle of a round's
            // finds.
            if (cb(&r) == 0)
                return 0;
        }
        if (!found.empty()) {
            silent = 0;
            continue;
        }
        ++silent;
        // A null record tells the callback that a round found nothing; returning 0 there also ends
        // the search.
        if (cb(nullptr) == 0)
            return 0;
    }
    return 0;
}

} // namespace tessaly
