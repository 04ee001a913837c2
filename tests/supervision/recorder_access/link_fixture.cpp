/*
 * Supplies the clock that link tests install as the application clock, and the fixture that puts a
 * simulated recorder in slot 1. SetUp installs the clock, opens a recorder session, starts the
 * simulator, keeps the status line's panel-2 texts and gives the clock two probes into the
 * simulator. wait_until uses those probes to decide how much real time a reply may take before
 * simulated time jumps to the deadline. TearDown removes the probes first, then undoes the rest.
 */
#include "link_fixture.h"

#include "core/Global_Texts.h"
#include "sim_link.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <limits>

namespace tessaly::testing {

bool LinkClock::wait_until(const std::function<bool()>& done, qint64 deadlineMs)
{
    if (done && done())
        return true;
    if (deadlineMs <= m_mono)
        return false;
    const qint64 span = deadlineMs - m_mono;
    if (done) {
        // Real time is capped at graceMs: with a span of 1000 and graceMs 250 the reply gets 250
        // ms; with graceMs 0 this deadline has already expired.
        QDeadlineTimer real(std::min<qint64>(span, graceMs), Qt::PreciseTimer);
        const QDeadlineTimer hang(30000);
        QElapsedTimer waited;
        waited.start();
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        struct Flag {
            bool& f;
            explicit Flag(bool& b) : f(b) { f = true; }
            ~Flag() { f = false; }
        } inWait(inConditionWait);
        bool extended = false;
        const auto goOn = [&] {
            // With silentPeerEndsWait, an idle peer that has written nothing since the wait began
            // ends the wait at once, whatever grace remains. Its quiet time reaching the wait's
            // elapsed time is what shows it wrote nothing.
            if (silentPeerEndsWait && peerBusy && peerQuietMs && !peerBusy() && peerQuietMs() >= waited.elapsed())
                return false;
            if (!real.hasExpired())
                return true;
            if (graceMs <= 0 || !peerBusy || hang.hasExpired())
                return false;
            // Each poll that finds the peer busy marks the wait as extended, so once the peer
            // turns idle it earns one more kSettleMs window below.
            if (peerBusy()) {
                extended = true;
                return true;
            }
            // What the peer sent during this wait may still be on its way
            // to this thread, however busy the machine: it gets kSettleMs
            // from the moment it left. A peer that stays silent ends the
            // wait at once.
            if (peerQuietMs) {
                const long long quiet = peerQuietMs();
                if (quiet < waited.elapsed() && quiet < kSettleMs)
                    return true;
            }
            if (!extended)
                return false;
            extended = false;
            real = QDeadlineTimer(kSettleMs, Qt::PreciseTimer);
            return true;
        };
        while (goOn()) {
            // The timer wakes the loop after 1 to 10 ms, so goOn's probes, which raise no events,
            // are polled regularly.
            timer.start(static_cast<int>(std::clamp<qint64>(real.remainingTime(), 1, 10)));
            loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
            timer.stop();
            if (done())
                return true;
        }
        // This thread may have been held up past the deadline with the
        // reply already there: take what is waiting before giving up.
        if (graceMs > 0) {
            loop.processEvents(QEventLoop::AllEvents);
            if (done())
                return true;
        }
    } else {
        // A plain pause only runs pending events and records its span in pauses and pausedMs.
        QCoreApplication::processEvents();
        pauses << span;
        pausedMs += span;
    }
    // Both branches leave simulated time at the deadline, so a wait that fails costs exactly its
    // span in simulated time.
    m_mono = deadlineMs;
    return done && done();
}

QByteArray bytesOf(const peers::Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

peers::Bytes hex(const char* text)
{
    const QByteArray raw = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    return peers::Bytes(raw.begin(), raw.end());
}

const char* linkName(peers::Link link)
{
    switch (link) {
    case peers::Link::Serial:
        return "Serial";
    case peers::Link::RtuOverTcp:
        return "RtuOverTcp";
    case peers::Link::ModbusTcp:
        return "ModbusTcp";
    }
    return "?";
}

void LinkTest::SetUp()
{
    qputenv("TESSALY_ROOT", root.path().toLocal8Bit());
    qputenv("TESSALY_SERIAL_PORTS", "");
    SetTextLanguage(text_language::English);
    platform::set_app_clock(&clock);
    inSession.emplace(recorder);
    sim = std::make_unique<peers::SimulatedRecorder>(peers::BasicRecorderMap());
    SetStatusLine([this](int panel, const QString& text) {
        if (panel == 2)
            statusTexts << text;
    });
    InitComm();
    // Busy until it has every request sent (one per "Comm" of the status
    // line) and nothing more to send.
    clock.peerBusy = [this] {
        // Example: three "Comm" entries but two requests received means one request is still on
        // its way, so the peer counts as busy.
        return sim && (sim->busy() || sim->requests().size() < static_cast<std::size_t>(statusTexts.count(QStringLiteral("Comm"))));
    };
    clock.peerQuietMs = [this] { return sim ? sim->quietMs() : std::numeric_limits<long long>::max(); };
}

void LinkTest::TearDown()
{
    // The probes capture this fixture, so they are cleared before the simulator and the session go
    // away.
    clock.peerBusy = {};
    clock.peerQuietMs = {};
    ResetTcpSocket();
    CloseAllComPorts();
    ResetUdpSocket();
    SetStatusLine({});
    sim.reset();
    ClearAllDevices(session_links());
    inSession.reset();
    platform::set_app_clock(nullptr);
    qunsetenv("TESSALY_SERIAL_PORTS");
    qunsetenv("TESSALY_ROOT");
}

DeviceRecord& LinkTest::connect(peers::Link kind)
{
    link = kind;
    return peers::ConnectSlotOne(*sim, kind);
}

} // namespace tessaly::testing
