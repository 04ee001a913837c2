#pragma once
#include "link_fixture.h"
#include "pelion_map.h"
#include "recorder_access/REQ_PELION.h"

#include <memory>
#include <utility>
#include <vector>

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace tessaly::testing {

// A simulated Pelion-family recorder behind link slot 1 (IdSlave 1), its
// firmware known for that link as a search would have identified it.
class PelionTest : public LinkTest {
protected:
    void TearDown() override
    {
        REQ_PELION::ClearLinkFirmwareVersions();
        REQ_PELION::SetWaitCaptionSink({});
        REQ_PELION::SetProgressSink({});
        LinkTest::TearDown();
    }

    void start(const peers::PelionSetup& setup, peers::Link kind = peers::Link::RtuOverTcp)
    {
        recorder = std::make_shared<peers::PelionRecorder>(setup);
        sim = std::make_unique<peers::SimulatedRecorder>(peers::PelionRecorderMap(recorder));
        connect(kind);
        REQ_PELION::ClearLinkFirmwareVersions();
        ConnectedDevices()(1).VersionNumber = setup.firmware;
    }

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
