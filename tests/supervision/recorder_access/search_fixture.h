/*
 * SearchTest keeps every simulator a search test starts, so the shared clock can ask all of them
 * whether a peer is still busy and how long until the next one goes quiet. Tests add recorders
 * with addSim and the serial helpers, map the pseudo-terminal paths with mapPorts before
 * searching, and read results back through used and todaysLog. TearDown removes the installed
 * converter search and runs the base tear-down before the simulators are destroyed.
 */
#pragma once
// A recorder search set-up: simulated recorders of every family on
// pseudo-terminals mapped as COM ports and on loopback TCP, a UDP responder
// on 127.0.0.1 that announces a panel, and a converter search that finds
// nothing unless a test installs another.
#include "link_fixture.h"

#include "core/Global_Log.h"
#include "holding_map.h"
#include "pelion_map.h"
#include "platform/text_codec.h"
#include "quenby_map.h"
#include "recorder_access/NECI.h"
#include "talvo_sim.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace tessaly::testing {

// Delivers a fixed list of converters, the way the converter search library
// calls back, and counts the records it handed over.
class scripted_converter_search final : public converter_search {
public:
    std::vector<NeciSearchRecord> records;
    int delivered = 0;
    // Each record is counted before the callback sees it. A callback result of 0 stops the loop at
    // once, without the closing null call; otherwise, after the last record, a null pointer marks
    // the end of the list.
    int dsc_EnumSearch(int, const callback& cb) override
    {
        for (const NeciSearchRecord& r : records) {
            ++delivered;
            if (cb(&r) == 0)
                return 0;
        }
        cb(nullptr);
        return 0;
    }
};

// Packs the four parts with the first in the top byte, so ip(127, 0, 0, 1) is 0x7F000001.
inline constexpr std::uint32_t ip(int a, int b, int c, int d)
{
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 | static_cast<std::uint32_t>(c) << 8
           | static_cast<std::uint32_t>(d);
}

class SearchTest : public LinkTest {
public:
    void SetUp() override
    {
        LinkTest::SetUp();
        sim.reset();
        clock.graceMs = 400;
        // A peer counts as busy while any recorder or Talvo simulator is busy, or while a
        // discovery responder exists, discovery is open, and either nothing has been answered yet
        // or fewer than two UDP answers are in.
        clock.peerBusy = [this] {
            for (const auto& s : sims) {
                if (s->busy())
                    return true;
            }
            for (const auto& t : talvos) {
                if (t->busy())
                    return true;
            }
            return discovery && recorder.data().DiscoveryOpen && (!answered || GetUdpAnswers().size() < 2);
        };
        // The clock may skip ahead by the shortest quiet time among all simulators; with none, the
        // result stays at the largest long long.
        clock.peerQuietMs = [this] {
            long long quiet = std::numeric_limits<long long>::max();
            for (const auto& s : sims)
                quiet = std::min(quiet, s->quietMs());
            for (const auto& t : talvos)
                quiet = std::min(quiet, t->quietMs());
            return quiet;
        };
        recorder.data().LocalIpAddress = QStringLiteral("192.168.1.10");
        // The converter count is held outside the fixture, so it is reset for each test.
        FoundConvertersCount() = 0;
        // Nothing searches the machine's own networks: a test that wants
        // converters installs its own search over loopback.
        SetConverterSearch(&noConverters);
    }
    void TearDown() override
    {
        SetConverterSearch(nullptr);
        LinkTest::TearDown();
        sims.clear();
        talvos.clear();
    }

    peers::SimulatedRecorder& addSim(const peers::RegisterMap& map)
    {
        sims.push_back(std::make_unique<peers::SimulatedRecorder>(map));
        return *sims.back();
    }
    std::string pelionOnSerial(const peers::PelionSetup& setup = {})
    {
        return addSim(peers::PelionRecorderMap(std::make_shared<peers::PelionRecorder>(setup))).startSerial();
    }
    std::string talvoOnSerial()
    {
        talvos.push_back(std::make_unique<peers::TalvoSimulator>(peers::TalvoSetup{}));
        return talvos.back()->start();
    }
    // The paths are joined with commas in TESSALY_SERIAL_PORTS; their order gives the COM numbers,
    // so the first path is COM1 and the second COM2.
    void mapPorts(const std::vector<std::string>& paths)
    {
        QByteArray list;
        for (const std::string& p : paths)
            list += (list.isEmpty() ? "" : ",") + QByteArray::fromStdString(p);
        qputenv("TESSALY_SERIAL_PORTS", list);
    }
    // A panel on MODBUS TCP at 127.0.0.1 and a responder that announces it.
    peers::SimulatedRecorder& panelByDiscovery()
    {
        // The panel's MODBUS TCP port becomes the transport's port. A probe socket finds a free
        // port for the scan's end and is closed before the search binds it. The responder answers
        // every request with one panel announcement.
        peers::SimulatedRecorder& panel = addSim(peers::QuenbyRecorderMap());
        transportSettings().modbusTcpPort = panel.startModbusTcp();
        discovery = std::make_unique<QUdpSocket>();
        EXPECT_TRUE(discovery->bind(QHostAddress::LocalHost, 0));
        QUdpSocket probe;
        EXPECT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        transportSettings().discoveryLocalPort = probe.localPort();
        probe.close();
        transportSettings().discoveryAddress = QStringLiteral("127.0.0.1");
        transportSettings().discoveryRemotePort = discovery->localPort();
        QObject::connect(discovery.get(), &QUdpSocket::readyRead, [this] {
            while (discovery->hasPendingDatagrams()) {
                const QNetworkDatagram request = discovery->receiveDatagram();
                discovery->writeDatagram(QByteArray("DRAV VELKASAS panel"), request.senderAddress(),
                                         static_cast<quint16>(request.senderPort()));
                answered = true;
            }
        });
        return panel;
    }
    // Keeps only the session entries whose IdSlave is not kFreeSlot, in slot order.
    std::vector<DeviceRecord> used() const
    {
        std::vector<DeviceRecord> out;
        for (const DeviceRecord& d : session_links()) {
            if (d.IdSlave != kFreeSlot)
                out.push_back(d);
        }
        return out;
    }
    // Reads today's log as Windows-1252 text, or gives an empty string when the file cannot be
    // opened.
    QString todaysLog() const
    {
        QFile f(LogFilePath(clock.now().date()));
        return f.open(QIODevice::ReadOnly) ? platform::fromWindows1252(f.readAll()) : QString();
    }

    std::vector<std::unique_ptr<peers::SimulatedRecorder>> sims;
    std::vector<std::unique_ptr<peers::TalvoSimulator>> talvos;
    std::unique_ptr<QUdpSocket> discovery;
    bool answered = false;
    scripted_converter_search noConverters;
};

} // namespace tessaly::testing
