#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

// The search for Ethernet-to-serial converters on the local network, behind
// one small interface (converter_search): the program's own search connects
// to the converters' port across the local networks (converter_scan.h);
// tests install one over loopback addresses or a scripted one.
namespace tessaly {

// One converter as the search reports it.
struct NeciSearchRecord {
    std::uint32_t apid = 0; // 0: no device
    std::uint16_t hwid = 0; // 0x3100: the converter speaks MODBUS TCP
    std::uint16_t flag = 0;
    std::uint32_t real_ip_addr = 0; // first octet in the most significant byte
    std::uint32_t pseudo_ip_addr = 0;
    std::uint32_t host_ip_addr = 0;
    std::array<std::uint8_t, 6> mac{};

    bool operator==(const NeciSearchRecord&) const = default;
};

constexpr std::uint16_t kNeciModbusTcpHardware = 0x3100;
constexpr int kMaxFoundConverters = 16;

// The converter search. dsc_EnumSearch calls back on the caller's thread,
// before it returns: once per converter that answers, and with nullptr at the
// end of each listening round in which nothing new answered. A callback result
// of 0 stops the search. The result code is not used by the program.
class converter_search {
public:
    using callback = std::function<int(const NeciSearchRecord*)>;
    // Told each network (its text, "192.168.1.0/24") as the search begins
    // trying its addresses.
    using network_observer = std::function<void(const QString& network)>;
    virtual ~converter_search() = default;
    virtual int dsc_EnumSearch(int scope, const callback& cb) = 0;
    // The observer of the searches that follow; empty: none. A search that
    // does not go network by network tells nothing.
    virtual void observe_networks(network_observer observer) { (void)observer; }
};

// The search in use: the installed one, else the network search over the
// machine's local networks.
converter_search& ConverterSearch();
// nullptr returns to the default. The caller keeps ownership.
void SetConverterSearch(converter_search* search);

// The converters found by the current network search (emptied at its start).
std::array<NeciSearchRecord, kMaxFoundConverters>& FoundConverters();
std::uint8_t& FoundConvertersCount();

// Stores each converter with a non-zero apid (logging every record) until 16
// are stored; then returns 0 to stop the search. 1 otherwise.
int NeciSearchCallback(const NeciSearchRecord* record);
// Seven lines for the log, each preceded by CR LF.
QString NeciRecordText(const NeciSearchRecord& record);

} // namespace tessaly
