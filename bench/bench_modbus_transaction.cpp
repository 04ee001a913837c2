// Host cost of one MODBUS transaction against the simulated recorder, beside
// the pauses the protocol itself mandates (5 ms before a serial send, the
// line time of the frame after it, 2 ms more on TCP), and the CPU the
// transport uses while it waits for a reply that does not come.
#include "core/Global_Connected_Devices.h"
#include "platform/clock.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/B_FONCTIONS_MODBUS.h"
#include "recorder_access/recorder_session.h"
#include "register_maps.h"
#include "sim_link.h"
#include "simulated_recorder.h"
#include "bench_report.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <time.h>

using namespace tessaly;

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Figures {
    double wallMs = 0;
    double cpuMs = 0;
};

Figures run(int n, std::uint16_t count)
{
    QElapsedTimer wall;
    const double cpu0 = threadCpuMs();
    wall.start();
    for (int i = 0; i < n; ++i) {
        if (ReadHoldingRegisters(1, 0, count, 1000) != kMbOk) {
            std::fprintf(stderr, "transaction %d failed\n", i);
            std::exit(1);
        }
    }
    return {wall.nsecsElapsed() / 1e6 / n, (threadCpuMs() - cpu0) / n};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    qputenv("TESSALY_ROOT", root.path().toLocal8Bit());
    const int n = 300;
    const std::uint16_t registers = 10;
    // The session runs on this thread: the figures are those of the transaction alone.
    recorder_session recorder;
    session_scope inSession(recorder);
    InitComm();

    std::printf("MODBUS transaction, function 3, %d registers, %d transactions per link\n", registers, n);
    std::printf("%-14s %12s %14s %14s %14s\n", "link", "ms/transact.", "mandated ms", "host overhead", "CPU ms/trans.");
    struct Case {
        const char* name;
        peers::Link link;
        int mandated;
    };
    // Request of 8 bytes: serial 5 ms + line time; RTU over TCP line time + 2;
    // MODBUS TCP 12 bytes on the wire, its line time + 2.
    const Case cases[] = {{"serial (pty)", peers::Link::Serial, 5 + SerialPauseMs(8)},
                          {"RTU over TCP", peers::Link::RtuOverTcp, SerialPauseMs(8) + 2},
                          {"MODBUS TCP", peers::Link::ModbusTcp, SerialPauseMs(12) + 2}};
    for (const Case& c : cases) {
        peers::SimulatedRecorder sim(peers::BasicRecorderMap());
        peers::ConnectSlotOne(sim, c.link);
        run(10, registers); // connect, open, warm up
        const Figures f = run(n, registers);
        std::printf("%-14s %12.3f %14d %14.3f %14.3f\n", c.name, f.wallMs, c.mandated, f.wallMs - c.mandated, f.cpuMs);
        bench::report_row((std::string("MODBUS ms/transaction / mandated, ") + c.name).c_str(), f.wallMs, c.mandated,
                          1.5);
        ResetTcpSocket();
        CloseAllComPorts();
    }

    // A silent recorder: the reply wait itself, without the retry pauses.
    peers::SimulatedRecorder sim(peers::BasicRecorderMap());
    peers::ConnectSlotOne(sim, peers::Link::Serial);
    run(1, 1);
    sim.injectFault({peers::FaultKind::NoReply, -1});
    const DeviceRecord link = FindDevice(session().links(), 1);
    const int waits = 5;
    const int timeout = 200;
    QElapsedTimer wall;
    const double cpu0 = threadCpuMs();
    wall.start();
    for (int i = 0; i < waits; ++i) {
        SendFrame(link, 1);
        ReceiveFrame(static_cast<std::int16_t>(timeout), link);
    }
    const double wallMs = wall.nsecsElapsed() / 1e6;
    const double cpuMs = threadCpuMs() - cpu0;
    std::printf("idle reply wait: %d waits of %d ms took %.1f ms, CPU %.3f ms (%.3f %% of the wait)\n", waits, timeout, wallMs,
                cpuMs, 100.0 * cpuMs / wallMs);
    bench::report_row("MODBUS idle reply wait CPU %", 100.0 * cpuMs / wallMs, 0, 1.0);
    CloseAllComPorts();
    return 0;
}
