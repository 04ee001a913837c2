#pragma once
#include "link_fixture.h"
#include "pelion_map.h"
#include "recorder_access/REQ_PELION.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace tessaly::testing {

// How the request module tests reach the simulated recorder: through an
// in-memory port (no link, no thread, no time) or over a real link.
enum class Reach { InMemory, RealLink };

inline void PrintTo(Reach r, std::ostream* os)
{
    *os << (r == Reach::InMemory ? "InMemory" : "RealLink");
}

inline std::string reachName(const ::testing::TestParamInfo<Reach>& info)
{
    return info.param == Reach::InMemory ? "InMemory" : "RealLink";
}

// The radio and slave tables the configuration tests read into and write
// from; emptied by every PelionTest.
inline pelion_tables& configTables()
{
    static pelion_tables tables;
    return tables;
}

// A simulated Pelion-family recorder behind link slot 1 (IdSlave 1), its
// firmware known for that link as a search would have identified it.
class PelionTest : public LinkTest {
protected:
    void TearDown() override
    {
        configTables() = pelion_tables{};
        REQ_PELION::ClearLinkFirmwareVersions();
        REQ_PELION::SetWaitCaptionSink({});
        REQ_PELION::SetProgressSink({});
        if (memoryPort)
            InstallCommControls(nullptr, nullptr, nullptr);
        LinkTest::TearDown();
        memoryPort.reset();
    }

    // Without a link kind: the fixture's way (reach), RTU over TCP for a real
    // link. With one: that real link.
    void start(const peers::PelionSetup& setup, std::optional<peers::Link> kind = std::nullopt)
    {
        recorder = std::make_shared<peers::PelionRecorder>(setup);
        sim = std::make_unique<peers::SimulatedRecorder>(peers::PelionRecorderMap(recorder));
        if (!kind && reach == Reach::InMemory) {
            memoryPort = std::make_unique<in_memory_port>([this](const QByteArray& frame) {
                const peers::Bytes reply = sim->answer(peers::Bytes(frame.begin(), frame.end()));
                return QByteArray(reinterpret_cast<const char*>(reply.data()), static_cast<qsizetype>(reply.size()));
            });
            InstallCommControls(memoryPort.get(), nullptr, nullptr);
            DeviceRecord& d = session_links()(1);
            d = DeviceRecord{};
            d.IdSlave = 1;
            d.ModbusAddress = sim->slaveAddress();
            d.IfType = kIfSerial;
            d.ComPort = 1;
            // Replies are there at once: nothing is worth waiting for.
            clock.graceMs = 0;
        } else {
            connect(kind.value_or(peers::Link::RtuOverTcp));
        }
        REQ_PELION::ClearLinkFirmwareVersions();
        session_links()(1).VersionNumber = setup.firmware;
    }

    Reach reach = Reach::RealLink;
    std::unique_ptr<in_memory_port> memoryPort;

    // Function and start register (or file) of every request since the last clear.
    std::vector<std::pair<std::uint8_t, std::uint16_t>> sent() const { return peers::RequestRegisters(sim->requests()); }
    // The PDU of the last request (RTU and RTU-over-TCP links).
    peers::Bytes lastPdu() const
    {
        const auto r = sim->requests();
        if (r.empty())
            return {};
        const peers::Bytes& f = r.back().frame;
        return peers::Bytes(f.begin() + 1, f.end() - 2);
    }

    std::shared_ptr<peers::PelionRecorder> recorder;
};

} // namespace tessaly::testing
