#pragma once
#include "core/Global_Connected_Devices.h"
#include "platform/clock.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/B_FONCTIONS_MODBUS.h"
#include "recorder_access/recorder_session.h"
#include "register_maps.h"
#include "simulated_recorder.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace tessaly::testing {

// A clock for link tests: a wait with a condition gives real peers graceMs of
// real time to satisfy it, and more while the peer is still busy with a
// request (peerBusy) or what it sent during the wait may still be on its way
// (less than kSettleMs since it left, peerQuietMs; a bound of tens of seconds
// only catches a hang), then jumps to the deadline; a plain pause (no condition)
// jumps at once after running pending events. graceMs 0 gives no real time.
class LinkClock final : public platform::clock_source {
public:
    QDateTime now() const override { return m_start.addMSecs(m_mono); }
    qint64 monotonic_ms() const override { return m_mono; }
    bool wait_until(const std::function<bool()>& done, qint64 deadlineMs) override;

    static constexpr qint64 kSettleMs = 1000;
    int graceMs = 250;
    // The wait also ends, whatever graceMs, once the peer has taken every
    // request sent and written nothing since the wait began: it chose not to
    // answer (a fault it was given). A test that sets it can give a reply a
    // grace far above any real delay and still see its silent attempts end
    // at once; only for peers whose requests peerBusy counts.
    bool silentPeerEndsWait = false;
    std::function<bool()> peerBusy;
    std::function<long long()> peerQuietMs;
    // True while a wait with a condition runs (a reply or a connection wait).
    bool inConditionWait = false;
    // Real time the waits took, and the number of plain pauses and their total.
    qint64 pausedMs = 0;
    QList<qint64> pauses;

private:
    QDateTime m_start{QDate(2026, 1, 15), QTime(12, 0)};
    qint64 m_mono = 1'000'000;
};

QByteArray bytesOf(const peers::Bytes& b);
peers::Bytes hex(const char* text);

// The simulated recorder on one kind of link, the transport set up to reach
// it as the connection in slot 1 (IdSlave 1), the log under a temporary root.
// The recorder session runs on the test's thread, so that the test calls the
// request entry points directly.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the simulator on the link and fills slot 1 for it.
    DeviceRecord& connect(peers::Link link);
    QStringList statusTexts;
    QTemporaryDir root;
    LinkClock clock;
    recorder_session recorder;
    std::optional<session_scope> inSession;
    std::unique_ptr<peers::SimulatedRecorder> sim;
    peers::Link link = peers::Link::Serial;
};

// A link test over a register map: use() puts a fresh simulator on the link;
// TearDown also forgets the firmware versions the session learnt.
class RegisterLinkTest : public LinkTest {
protected:
    void use(peers::RegisterMap map, peers::Link kind)
    {
        CloseAllComPorts();
        ResetTcpSocket();
        sim = std::make_unique<peers::SimulatedRecorder>(std::move(map));
        statusTexts.clear();
        connect(kind);
    }
    void TearDown() override
    {
        session().clear_module_firmwares();
        LinkTest::TearDown();
    }
};

const char* linkName(peers::Link link);

} // namespace tessaly::testing

namespace tessaly::peers {
inline void PrintTo(Link link, std::ostream* os)
{
    *os << testing::linkName(link);
}
} // namespace tessaly::peers
