// Live supervision of two simulated recorders (one on a pseudo-terminal, one
// behind a loopback TCP converter), the real clock, the real session thread
// and the machine's single-shot step timer.
//
//   bench_supervision [seconds]   idle cost: CPU of the program while the two
//                                 recorders have no alarm (goal under 1% of
//                                 one core), and the program's own time per
//                                 step beside the bare exchanges of that step
//                                 on the same link (goal under 1 ms)
//   bench_supervision --soak MIN  soak: frame loss, garbled replies and a
//                                 recorder that goes silent then returns;
//                                 steps per second, lost/back pairs, peak
//                                 memory at start and end
#include "bench_report.h"
#include "core/Global_Texts.h"
#include "live/Alarm_Popups.h"
#include "live/supervision_driver.h"
#include "pelion_map.h"
#include "program_state/global_data.h"
#include "recorder_access/IDevices.h"
#include "recorder_access/recorder_session.h"
#include "sim_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <time.h>

using namespace tessaly;

namespace {

double cpuMs(clockid_t id)
{
    timespec t{};
    clock_gettime(id, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Peak and current resident memory of the process, in KiB.
std::pair<long, long> memoryKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    long hwm = 0, rss = 0;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                hwm = line.mid(6).trimmed().split(' ').value(0).toLong();
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    return {hwm, rss};
}

peers::PelionSetup Setup(const std::string& header)
{
    peers::PelionSetup s;
    s.channels = 4;
    s.header1 = header;
    for (int c = 0; c < 4; ++c) {
        s.channel[static_cast<std::size_t>(c)].alarms = true;
        s.channel[static_cast<std::size_t>(c)].value = static_cast<std::int16_t>(150 + c);
    }
    return s;
}

// The program's reads, timed: what the exchanges of the steps take.
struct timed_reads final : live_recorder {
    std::shared_ptr<live_recorder> inner = device_live_recorder();
    std::atomic<qint64> ns{0};
    template <typename F>
    auto timed(F f)
    {
        QElapsedTimer t;
        t.start();
        auto r = f();
        ns += t.nsecsElapsed();
        return r;
    }
    int read_config(LoggerRecord& r, pelion_tables& t) override { return timed([&] { return inner->read_config(r, t); }); }
    int read_value(const LoggerRecord& r, float& v, std::uint8_t c) override
    {
        return timed([&] { return inner->read_value(r, v, c); });
    }
    int read_state(const LoggerRecord& r, std::uint8_t& s, std::uint8_t c) override
    {
        return timed([&] { return inner->read_state(r, s, c); });
    }
    module_reading read_module(const LoggerRecord& r, int m) override { return timed([&] { return inner->read_module(r, m); }); }
    int read_new_events(LoggerRecord& r, std::span<EventRecord> e, std::int16_t& n) override
    {
        return timed([&] { return inner->read_new_events(r, e, n); });
    }
    int acknowledge(const LoggerRecord& r) override { return inner->acknowledge(r); }
};

// Counts the communication pop-ups as they are shown.
struct comm_counter final : alarm_popup_view {
    int lost = 0, back = 0;
    void count(const popup_content& c)
    {
        if (c.value == ResText(157).trimmed())
            ++lost;
        else if (c.value == ResText(158).trimmed())
            ++back;
    }
    void open(int, const popup_content& c) override { count(c); }
    void close(int) override {}
};

struct rig {
    std::shared_ptr<peers::PelionRecorder> cold = std::make_shared<peers::PelionRecorder>(Setup("Chambre"));
    std::shared_ptr<peers::PelionRecorder> hall = std::make_shared<peers::PelionRecorder>(Setup("Hall"));
    peers::SimulatedRecorder coldSim{peers::PelionRecorderMap(cold), 1};
    peers::SimulatedRecorder hallSim{peers::PelionRecorderMap(hall), 2};
    recorder_session session;
    alarm_popup_list popups;
    comm_counter comm;
    supervision_machine machine{gd().LoggerList, popups};
    std::unique_ptr<supervision_driver> driver;
    std::shared_ptr<timed_reads> reads = std::make_shared<timed_reads>();

    rig()
    {
        peers::ConnectSlotOne(coldSim, peers::Link::Serial, session).VersionNumber = 0x0700;
        DeviceRecord& d = session.links()(2);
        d.IdSlave = 2;
        d.ModbusAddress = 2;
        d.IfType = kIfRtuOverTcp;
        d.IpAddress = QStringLiteral("127.0.0.1");
        d.VersionNumber = 0x0700;
        session.settings().converterPort = hallSim.startRtuOverTcp();
        session.start();
        for (int k : {1, 2}) {
            LoggerRecord& r = gd().LoggerList(k);
            r.Type = ModelType::Pelion;
            r.IdSlave = static_cast<std::uint8_t>(k);
            r.Etat = kEtatPresent;
        }
        popups.set_view(&comm);
        machine.set_link_check([](std::uint8_t id) { return id == 1 || id == 2; });
        driver = std::make_unique<supervision_driver>(session, machine);
        driver->set_reader(reads);
        machine.init();
        machine.start();
    }
    ~rig()
    {
        driver.reset();
        session.stop();
    }
};

void runFor(QCoreApplication& app, qint64 ms)
{
    QTimer::singleShot(ms, &app, &QCoreApplication::quit);
    app.exec();
}

int cost(QCoreApplication& app, int seconds)
{
    rig r;
    // Steps timed from their start to their completion on this thread.
    // Channel steps of the two recorders: a value and a state read each.
    QElapsedTimer sinceStep;
    double stepMs = 0, readsMs = 0, windowCpuMs = 0;
    qint64 readsAtStep = 0;
    int measured = 0;
    double cpuAtStep = 0;
    bool channelStep = false;
    QObject::connect(r.driver.get(), &supervision_driver::stepped, [&] {
        if (channelStep) {
            stepMs += sinceStep.nsecsElapsed() / 1e6;
            readsMs += (r.reads->ns - readsAtStep) / 1e6;
            ++measured;
        }
        windowCpuMs += cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuAtStep;
    });
    r.driver->start();
    runFor(app, 3000); // the configuration pass and a first poll
    const auto hook = [&] {
        const monitoring_status& st = r.machine.status();
        channelStep = st.State == MONSTATE_READMEASURES && st.IndexCurrentLogger <= 2;
        readsAtStep = r.reads->ns;
        sinceStep.start();
        cpuAtStep = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    };
    QObject::connect(r.driver.get(), &supervision_driver::starting, hook);
    stepMs = readsMs = windowCpuMs = 0;
    measured = 0;
    const quint64 steps0 = r.driver->steps_done();
    const double cpu0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    runFor(app, seconds * 1000LL);
    const double cpuPercent = 100.0 * (cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / wall.elapsed();
    const quint64 steps = r.driver->steps_done() - steps0;
    r.driver->stop();

    // The bare exchanges of a channel step (value and state), on the same
    // links in turn, as jobs of the same session.
    double bareMs = 0;
    const int bareRuns = 50;
    for (int i = 0; i < bareRuns; ++i) {
        bool done = false;
        QElapsedTimer t;
        t.start();
        r.session.submit(QStringLiteral("bare"), [rec = gd().LoggerList(1 + i % 2)]() mutable {
            float v = 0;
            std::uint8_t s = 0, c = 1;
            IDevices::ReadChannelValue(rec, v, c);
            IDevices::ReadChannelState(rec, s, c);
            return 0;
        }, &app, [&](int) { done = true; });
        while (!done)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        bareMs += t.nsecsElapsed() / 1e6;
    }
    bareMs /= bareRuns;
    const double perStep = measured ? stepMs / measured : 0;
    const double perReads = measured ? readsMs / measured : 0;
    std::printf("idle supervision of two recorders, %d s: %llu steps, CPU %.3f%% of one core\n", seconds,
                static_cast<unsigned long long>(steps), cpuPercent);
    std::printf("channel step %.3f ms, of which its exchanges %.3f ms (the bare exchanges alone: %.3f ms): "
                "program's own %.3f ms; window thread CPU %.3f ms per step\n",
                perStep, perReads, bareMs, perStep - perReads, steps ? windowCpuMs / static_cast<double>(steps) : 0.0);
    bench::report_row("supervision idle CPU % of one core", cpuPercent, 0, 1);
    bench::report_row("supervision step, program's own ms", perStep - perReads, 0, 1);
    return 0;
}

int soak(QCoreApplication& app, int minutes)
{
    rig r;
    // Memory once supervision has settled (a minute in), and at the end.
    std::pair<long, long> settled = memoryKiB();
    QTimer::singleShot(60000, &app, [&settled] { settled = memoryKiB(); });
    std::mt19937 random(7);
    // Every 5 s one of the faults on one of the two recorders; the hall goes
    // silent for 90 s every 3 minutes (three polling passes: lost, then back).
    QTimer faults;
    int tick = 0;
    bool hallSilent = false;
    QObject::connect(&faults, &QTimer::timeout, [&] {
        ++tick;
        if (tick % 36 == 1) {
            r.hallSim.injectFault({peers::FaultKind::NoReply, -1});
            hallSilent = true;
        }
        if (tick % 36 == 19) {
            r.hallSim.clearFaults();
            hallSilent = false;
        }
        // A fault injected on the silent recorder would take the place of its silence.
        peers::SimulatedRecorder& sim = hallSilent || random() % 2 ? r.coldSim : r.hallSim;
        const peers::FaultKind kinds[] = {peers::FaultKind::NoReply, peers::FaultKind::BadCrc,
                                          peers::FaultKind::ShortFrame, peers::FaultKind::WrongLength};
        sim.injectFault({kinds[random() % 4], 1});
    });
    faults.start(5000);
    r.driver->start();
    QElapsedTimer wall;
    wall.start();
    runFor(app, minutes * 60000LL);
    r.driver->stop();
    const auto [hwm0, rss0] = settled;
    const auto [hwm1, rss1] = memoryKiB();
    const double stepsPerSecond = r.driver->steps_done() * 1000.0 / wall.elapsed();
    std::printf("soak %d min: %.2f steps/s; lost %d, back %d; memory after a minute %ld KiB (peak %ld), at end %ld KiB "
                "(peak %ld)\n",
                minutes, stepsPerSecond, r.comm.lost, r.comm.back, rss0, hwm0, rss1, hwm1);
    return r.comm.lost - r.comm.back > 1 || r.comm.back > r.comm.lost ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    qputenv("TESSALY_ROOT", root.path().toLocal8Bit());
    if (argc > 2 && std::strcmp(argv[1], "--soak") == 0)
        return soak(app, std::atoi(argv[2]));
    return cost(app, argc > 1 ? std::atoi(argv[1]) : 40);
}
