// Live supervision of two simulated recorders (one on a pseudo-terminal, one
// behind a loopback TCP converter), the real clock, the real session thread
// and the machine's single-shot step timer.
//
//   bench_supervision [seconds]   idle cost: CPU of the program while the two
//                                 recorders have no alarm (goal under 1% of
//                                 one core), and the program's own time per
//                                 step beside the bare exchanges of that step
//                                 on the same link (goal under 1 ms)
//   bench_supervision --soak MIN [--silence-every MIN] [--silence-for MIN]
//                     [--serial-out-at MIN] [--serial-out-for MIN] [--settle MIN]
//                     [--detect MIN]
//                                 soak (default 2 hours): frames lost and
//                                 garbled on both recorders, the TCP one
//                                 silent for 5 min every 20 min, the serial
//                                 device removed and put back once (mid-run,
//                                 5 min); steps per second, lost and back
//                                 pop-ups per recorder against the outages
//                                 (one of each for an outage longer than
//                                 the detection time, none or one of each
//                                 for a shorter one),
//                                 memory after the settling time and at the
//                                 end (within 5 %), no critical Qt message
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
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <time.h>
#include <vector>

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
    void set_single_attempt(bool once) override { inner->set_single_attempt(once); }
};

// Counts the communication pop-ups as they are shown, per recorder, with
// when each came (milliseconds of the run).
struct comm_counter final : alarm_popup_view {
    struct one {
        int lost = 0, back = 0;
        std::vector<qint64> lostAt, backAt;
    };
    std::array<one, 3> slot{};
    QElapsedTimer* wall = nullptr;
    void count(const popup_content& c)
    {
        one& o = slot[static_cast<std::size_t>(std::clamp(c.slot, 0, 2))];
        const qint64 at = wall && wall->isValid() ? wall->elapsed() : 0;
        if (c.value == ResText(157).trimmed()) {
            ++o.lost;
            o.lostAt.push_back(at);
        } else if (c.value == ResText(158).trimmed()) {
            ++o.back;
            o.backAt.push_back(at);
        }
    }
    void open(int, const popup_content& c) override { count(c); }
    void close(int) override {}
};

struct rig {
    std::shared_ptr<peers::PelionRecorder> cold = std::make_shared<peers::PelionRecorder>(Setup("Chambre"));
    std::shared_ptr<peers::PelionRecorder> hall = std::make_shared<peers::PelionRecorder>(Setup("Hall"));
    std::unique_ptr<peers::SimulatedRecorder> coldSim = std::make_unique<peers::SimulatedRecorder>(peers::PelionRecorderMap(cold), 1);
    peers::SimulatedRecorder hallSim{peers::PelionRecorderMap(hall), 2};
    // The cold room's serial device as the program names it: a link to the
    // pseudo-terminal, so that the device can be removed and put back.
    QString serialPath;
    recorder_session session;
    alarm_popup_list popups;
    comm_counter comm;
    supervision_machine machine{gd().LoggerList, popups};
    std::unique_ptr<supervision_driver> driver;
    std::shared_ptr<timed_reads> reads = std::make_shared<timed_reads>();

    explicit rig(const QString& folder = QString())
    {
        peers::ConnectSlotOne(*coldSim, peers::Link::Serial, session).VersionNumber = 0x0700;
        if (!folder.isEmpty()) {
            serialPath = folder + QStringLiteral("/ttyCold");
            QFile::link(qEnvironmentVariable("TESSALY_SERIAL_PORTS"), serialPath);
            qputenv("TESSALY_SERIAL_PORTS", serialPath.toLocal8Bit());
        }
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
    // The serial device unplugged: the pseudo-terminal goes, and its path.
    void remove_serial()
    {
        coldSim.reset();
        QFile::remove(serialPath);
    }
    // Plugged in again: a new pseudo-terminal behind the same path.
    void restore_serial()
    {
        coldSim = std::make_unique<peers::SimulatedRecorder>(peers::PelionRecorderMap(cold), 1);
        QFile::link(QString::fromStdString(coldSim->startSerial()), serialPath);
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
            (void)IDevices::ReadChannelValue(rec, v, c);
            (void)IDevices::ReadChannelState(rec, s, c);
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

// Qt messages of warning level and above, as they come.
std::atomic<int> g_critical{0};
std::atomic<int> g_warnings{0};
QtMessageHandler g_previousHandler = nullptr;

void countMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        ++g_critical;
    else if (type == QtWarningMsg)
        ++g_warnings;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

struct soak_options {
    double minutes = 120;
    double silenceEvery = 20; // the hall goes silent this often
    double silenceFor = 5;    // for this long
    double serialAt = -1;     // the cold room's serial device removed then (default: mid-run)
    double serialFor = 5;     // and restored after this long
    double settleFor = 5;     // margin after an outage for its "back"; memory taken this far in
    // Longest time from the start of an outage to its "lost" pop-up with this
    // rig: ten failed reads in a row at the end of a recorder's turn, a
    // failed read of the silent TCP recorder taking its five attempts (about
    // 20 s), four channels with their alarm states a turn, about two passes.
    double detect = 8;
};

// One outage of a recorder: [from, to) in milliseconds of the run.
struct outage {
    int slot = 0;
    qint64 from = 0, to = 0;
};

int soak(QCoreApplication& app, const soak_options& o, const QString& folder)
{
    g_previousHandler = qInstallMessageHandler(countMessages);
    rig r(folder);
    const auto ms = [](double minutes) { return static_cast<qint64>(minutes * 60000.0); };
    const qint64 runMs = ms(o.minutes);
    const qint64 settleMs = ms(o.settleFor);

    // The outages: the hall silent for silenceFor every silenceEvery (the
    // first a quarter of a period in), the serial device out once; only those
    // that end, with a margin for their "back", before the run does.
    std::vector<outage> outages;
    for (qint64 from = ms(o.silenceEvery) / 4; from + ms(o.silenceFor) + settleMs <= runMs; from += ms(o.silenceEvery))
        outages.push_back({2, from, from + ms(o.silenceFor)});
    const qint64 serialFrom = o.serialAt >= 0 ? ms(o.serialAt) : runMs / 2;
    if (serialFrom + ms(o.serialFor) + settleMs <= runMs)
        outages.push_back({1, serialFrom, serialFrom + ms(o.serialFor)});

    QElapsedTimer wall;
    r.comm.wall = &wall;
    std::pair<long, long> settled = memoryKiB();
    QTimer::singleShot(settleMs, &app, [&settled] { settled = memoryKiB(); });
    std::mt19937 random(7);
    bool hallSilent = false;
    bool serialOut = false;
    for (const outage& x : outages) {
        QTimer::singleShot(x.from, &app, [&, slot = x.slot] {
            if (slot == 2) {
                r.hallSim.injectFault({peers::FaultKind::NoReply, -1});
                hallSilent = true;
            } else {
                r.remove_serial();
                serialOut = true;
            }
        });
        QTimer::singleShot(x.to, &app, [&, slot = x.slot] {
            if (slot == 2) {
                r.hallSim.clearFaults();
                r.hallSim.clearRequests();
                hallSilent = false;
            } else {
                r.restore_serial();
                serialOut = false;
            }
        });
    }
    // Every 5 s one lost or garbled frame on a recorder that answers (a
    // fault queued on a silent one would take the place of its silence),
    // once it has had requests since its last one: faults never pile up into
    // an outage of their own. The simulators' request logs are emptied as
    // they go, so that they do not count in the memory.
    QTimer faults;
    int injected = 0;
    QObject::connect(&faults, &QTimer::timeout, [&] {
        std::vector<peers::SimulatedRecorder*> live;
        if (!serialOut)
            live.push_back(r.coldSim.get());
        if (!hallSilent)
            live.push_back(&r.hallSim);
        if (live.empty())
            return;
        peers::SimulatedRecorder* sim = live[random() % live.size()];
        if (sim->requests().size() < 2)
            return;
        sim->clearRequests();
        const peers::FaultKind kinds[] = {peers::FaultKind::NoReply, peers::FaultKind::BadCrc,
                                          peers::FaultKind::ShortFrame, peers::FaultKind::WrongLength};
        sim->injectFault({kinds[random() % 4], 1});
        ++injected;
    });
    faults.start(5000);
    wall.start();
    r.driver->start();
    runFor(app, runMs);
    r.driver->stop();
    faults.stop();
    const qint64 elapsed = wall.elapsed();
    const auto [hwm0, rss0] = settled;
    const auto [hwm1, rss1] = memoryKiB();
    const double stepsPerSecond = r.driver->steps_done() * 1000.0 / elapsed;
    const double memoryChange = rss0 > 0 ? 100.0 * (rss1 - rss0) / rss0 : 0;

    // Each pop-up belongs to the last outage of its recorder begun before it.
    // An outage gives at most one lost and as many backs as losts; one
    // longer than the detection time gives exactly one of each; nothing
    // comes outside the outages.
    bool ok = true;
    std::printf("soak %.1f min: %.2f steps/s, %d single frames lost or garbled; detection time taken as %.1f min\n",
                o.minutes, stepsPerSecond, injected, o.detect);
    for (int slot : {1, 2}) {
        const comm_counter::one& c = r.comm.slot[static_cast<std::size_t>(slot)];
        std::vector<outage> mine;
        for (const outage& x : outages)
            if (x.slot == slot)
                mine.push_back(x);
        const auto owner = [&](qint64 at) {
            int found = -1;
            for (std::size_t i = 0; i < mine.size(); ++i)
                if (mine[i].from <= at)
                    found = static_cast<int>(i);
            return found;
        };
        std::vector<int> lost(mine.size()), back(mine.size());
        int stray = 0;
        for (qint64 at : c.lostAt)
            owner(at) < 0 ? ++stray : ++lost[static_cast<std::size_t>(owner(at))];
        for (qint64 at : c.backAt)
            owner(at) < 0 ? ++stray : ++back[static_cast<std::size_t>(owner(at))];
        std::printf("  %s (%s):", slot == 1 ? "cold room" : "hall", slot == 1 ? "pseudo-terminal" : "TCP converter");
        int longer = 0;
        for (std::size_t i = 0; i < mine.size(); ++i) {
            const outage& x = mine[i];
            const bool mustShow = x.to - x.from >= ms(o.detect);
            longer += mustShow ? 1 : 0;
            // Detection: from the outage's start to its lost; return: from its end to its back.
            const auto after = [](const std::vector<qint64>& at, qint64 t) {
                for (qint64 a : at)
                    if (a >= t)
                        return (a - t) / 1000.0;
                return -1.0;
            };
            std::printf(" out %.1f-%.1f min: lost %d (after %.0f s), back %d (%.0f s after its end);", x.from / 60000.0,
                        x.to / 60000.0, lost[i], lost[i] ? after(c.lostAt, x.from) : -1.0, back[i],
                        back[i] ? after(c.backAt, x.to) : -1.0);
            ok = ok && lost[i] <= 1 && back[i] == lost[i] && (!mustShow || lost[i] == 1);
        }
        std::printf(" outages %zu (%d longer than the detection time), lost %d, back %d, outside the outages %d\n",
                    mine.size(), longer, c.lost, c.back, stray);
        ok = ok && stray == 0;
    }
    std::printf("  memory after %.1f min %ld KiB (peak %ld), at end %ld KiB (peak %ld): %+.2f %%\n", o.settleFor, rss0,
                hwm0, rss1, hwm1, memoryChange);
    std::printf("  Qt messages: %d critical, %d warnings\n", g_critical.load(), g_warnings.load());
    ok = ok && std::abs(memoryChange) <= 5.0 && g_critical == 0;
    bench::report_row("supervision soak steps per second", stepsPerSecond, 0, 1e9);
    bench::report_row("supervision soak memory change %", memoryChange, 0, 5);
    std::printf("soak %s\n", ok ? "passed" : "FAILED");
    std::fflush(stdout);
    qInstallMessageHandler(g_previousHandler);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    qputenv("TESSALY_ROOT", root.path().toLocal8Bit());
    const QStringList args = app.arguments();
    if (args.size() > 2 && args.at(1) == QLatin1String("--soak")) {
        soak_options o;
        o.minutes = args.at(2).toDouble();
        const std::pair<const char*, double*> named[] = {{"--silence-every", &o.silenceEvery},
                                                         {"--silence-for", &o.silenceFor},
                                                         {"--serial-out-at", &o.serialAt},
                                                         {"--serial-out-for", &o.serialFor},
                                                         {"--settle", &o.settleFor},
                                                         {"--detect", &o.detect}};
        for (int i = 3; i + 1 < args.size(); i += 2) {
            bool known = false;
            for (const auto& [name, value] : named)
                if (args.at(i) == QLatin1String(name)) {
                    *value = args.at(i + 1).toDouble();
                    known = true;
                }
            if (!known) {
                std::fprintf(stderr, "unknown option %s\n", qPrintable(args.at(i)));
                return 2;
            }
        }
        if (o.minutes <= 0 || o.silenceEvery <= 0 || o.silenceFor <= 0 || o.serialFor <= 0) {
            std::fprintf(stderr, "durations are minutes above 0\n");
            return 2;
        }
        return soak(app, o, root.path());
    }
    return cost(app, argc > 1 ? std::atoi(argv[1]) : 40);
}
