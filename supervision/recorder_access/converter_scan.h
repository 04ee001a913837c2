#pragma once
#include "recorder_access/NECI.h"

#include <QString>
#include <QtGlobal>
#include <vector>

// The program's converter search: an Ethernet-to-serial converter listens on
// its TCP port (4001), so the search connects to that port on every address
// of the machine's local IPv4 networks but the machine's own, many at once,
// each with a short time-out. A round tries, network by network, every
// address not settled yet; the converters that answered in it are reported
// in address order, and a round in which none answered is reported without a
// record. The search ends after a number of such silent rounds, when the
// callback returns 0, or when the session's link is aborted (the program
// closes, or the job was asked to stop: the connections under way are then
// dropped at once). It runs on the calling thread (a job of the recorder
// session), waiting in that thread's event loop.
namespace tessaly {

// A local IPv4 network: one of the machine's addresses (first octet in the
// most significant byte) and its prefix length.
struct ipv4_subnet {
    quint32 address = 0;
    int prefix = 24;

    bool operator==(const ipv4_subnet&) const = default;
};

// The addresses searched in a subnet, in order: its hosts (network and
// broadcast addresses left out); a network wider than /24 is cut to the /24
// around the address.
std::vector<quint32> ConverterScanHosts(const ipv4_subnet& subnet);

// The IPv4 networks of the machine's interfaces that are up and running,
// loopback left out.
std::vector<ipv4_subnet> LocalConverterSubnets();
// The network searched in a subnet as the wait window names it: its first
// address and prefix, cut to /24 as ConverterScanHosts does ("10.1.2.0/24").
QString ConverterScanNetworkText(const ipv4_subnet& subnet);
// The IPv4 addresses of the machine's interfaces, loopback ones included:
// the search never connects to them.
std::vector<quint32> OwnIpv4Addresses();

struct converter_scan_options {
    // The networks searched; empty: LocalConverterSubnets().
    std::vector<ipv4_subnet> subnets;
    // 0: the transport's converter port (4001).
    quint16 port = 0;
    // What one connection may take before its address counts as silent.
    int timeoutMs = 1500;
    // Connections tried at once.
    int parallel = 128;
    // Rounds in a row without a new converter after which the search ends.
    int silentRounds = 2;
};

// The record of a converter found carries a non-zero application identifier
// (kConverterScanApplication), the hardware identifier 0 (a converter that
// speaks RTU over TCP), the converter's address and the local address that
// reached it.
constexpr std::uint32_t kConverterScanApplication = 1;

class converter_scan final : public converter_search {
public:
    explicit converter_scan(converter_scan_options options = {});
    // scope is not used: every converter that answers is reported.
    int dsc_EnumSearch(int scope, const callback& cb) override;
    void observe_networks(network_observer observer) override { m_observer = std::move(observer); }

private:
    converter_scan_options m_options;
    network_observer m_observer;
};

} // namespace tessaly
