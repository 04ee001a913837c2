/*
 * Simulates a Talvo recorder on a pseudo-terminal. start opens the pty pair and launches a thread
 * running run, which polls the master side, splits incoming bytes at CR and, for each command,
 * checks the line speed, logs the command, builds its reply with answerTo and writes it through
 * send. send picks the first matching plan, which can cut the reply after some bytes and then wait
 * for the resume callback or drop the rest. The mutex guards the setup, command log, plans and
 * callback shared with the test thread; busy, stop, last-write time and wrong-speed count are
 * atomics. stop joins the thread before closing the descriptors it uses.
 */
#include "talvo_sim.h"

#include "raw_pty.h"

#include <cerrno>
#include <chrono>
#include <limits>
#include <poll.h>
#include <sstream>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace tessaly::peers {

namespace {

long long steadyMs()
{
    // The steady clock keeps quietMs free of wall-clock jumps.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

struct TalvoSimulator::Thread {
    std::thread t;
};

TalvoSimulator::TalvoSimulator(TalvoSetup setup) : m_setup(std::move(setup)) {}

TalvoSimulator::~TalvoSimulator()
{
    stop();
}

std::string TalvoSimulator::start()
{
    const std::string path = OpenRawPty(m_master, m_slave);
    m_thread = std::make_unique<Thread>();
    // The thread captures this, so the destructor's stop joins it before any member goes away.
    m_thread->t = std::thread([this] { run(); });
    return path;
}

void TalvoSimulator::stop()
{
    // Set before the join: run rechecks it at least every 20 ms and send's write and pause loops
    // end on it.
    m_stop = true;
    if (m_thread && m_thread->t.joinable())
        m_thread->t.join();
    m_thread.reset();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
}

void TalvoSimulator::plan(const TalvoAnswerPlan& p)
{
    std::lock_guard lock(m_mutex);
    m_plans.push_back(p);
}

void TalvoSimulator::setResume(std::function<bool()> resume)
{
    std::lock_guard lock(m_mutex);
    m_resume = std::move(resume);
}

std::vector<std::string> TalvoSimulator::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

std::string TalvoSimulator::answerTo(const std::string& command)
{
    std::lock_guard lock(m_mutex);
    // An empty command maps to '\0' and gets the default "?\r".
    const char c = command.empty() ? '\0' : command[0];
    std::vector<std::string> f;
    {
        std::istringstream in(command);
        std::string w;
        while (in >> w)
            f.push_back(w);
    }
    const auto status = [this] {
        // With announced at -1 the record count is used, e.g. three records with the defaults give
        // "m 3 600 C 12 3456\r".
        const long long n = m_setup.announced >= 0 ? m_setup.announced : static_cast<long long>(m_setup.records.size());
        return "m " + std::to_string(n) + " " + std::to_string(m_setup.period) + " " + std::string(1, m_setup.unit) + " "
            + m_setup.startHigh + " " + m_setup.startLow + "\r";
    };
    switch (c) {
    case 'Q':
        return ">\r";
    case 'I':
        return "i " + m_setup.identity + " " + m_setup.version + "\r";
    case 'M':
        return status();
    case 'J':
        // A J with no argument keeps the current identity.
        if (f.size() >= 2)
            m_setup.identity = f[1];
        return "i " + m_setup.identity + " " + m_setup.version + "\r";
    case 'C':
    case 'A':
        return ">\r";
    case 'S':
        if (f.size() >= 3) {
            m_setup.period = std::stoi(f[1]);
            m_setup.unit = f[2].empty() ? 'C' : f[2][0];
        }
        return status();
    case 'D': {
        std::string a = status();
        // Only versions starting with "8829" add a humidity column to each record line.
        const bool humidity = m_setup.version.rfind("8829", 0) == 0;
        for (const TalvoRecord& r : m_setup.records) {
            a += "r " + std::to_string(r.temperature);
            if (humidity)
                a += " " + std::to_string(r.humidity);
            a += "\r";
        }
        return a;
    }
    default:
        return "?\r";
    }
}

void TalvoSimulator::send(const std::string& answer, char command)
{
    TalvoAnswerPlan plan;
    std::function<bool()> resume;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_plans.begin(); it != m_plans.end(); ++it) {
            // The first plan for this command with times not zero wins; a positive count drops by
            // one per answer, a negative one never runs out.
            if (it->command == command && it->times != 0) {
                plan = *it;
                if (it->times > 0)
                    --it->times;
                break;
            }
        }
        resume = m_resume;
    }
    const auto write = [this](const char* p, std::size_t n) {
        while (n > 0 && !m_stop) {
            const ssize_t w = ::write(m_master, p, n);
            if (w < 0) {
                if (errno == EINTR || errno == EAGAIN) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                return;
            }
            p += w;
            n -= static_cast<std::size_t>(w);
            m_lastWriteMs = steadyMs();
        }
    };
    // For a 20-byte answer with after 5, five bytes go out now and fifteen later; an after of 20
    // or more sends everything and counts as no cut.
    const std::size_t first = plan.cut == TalvoCut::None ? answer.size() : std::min(plan.after, answer.size());
    write(answer.data(), first);
    if (plan.cut == TalvoCut::None || first == answer.size()) {
        m_busy = false;
        return;
    }
    // Busy drops while paused or stopped, so the test sees the line fall silent.
    m_busy = false;
    if (plan.cut == TalvoCut::Stop)
        return;
    // With no resume callback only stop ends the pause.
    while (!m_stop && !(resume && resume()))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    m_busy = true;
    write(answer.data() + first, answer.size() - first);
    m_busy = false;
}

long long TalvoSimulator::quietMs() const
{
    const long long last = m_lastWriteMs.load();
    return last < 0 ? std::numeric_limits<long long>::max() : steadyMs() - last;
}

void TalvoSimulator::run()
{
    std::string pending;
    while (!m_stop) {
        pollfd p{m_master, POLLIN, 0};
        // The 20 ms timeout bounds how long a stop request waits.
        const int r = ::poll(&p, 1, 20);
        if (r <= 0 || !(p.revents & POLLIN))
            continue;
        char buf[256];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            continue;
        m_busy = true;
        pending.append(buf, static_cast<std::size_t>(n));
        std::size_t cr = 0;
        bool answered = false;
        while ((cr = pending.find('\r')) != std::string::npos) {
            const std::string command = pending.substr(0, cr);
            pending.erase(0, cr + 1);
            termios t{};
            ::tcgetattr(m_slave, &t);
            // The speed is read from the slave side for each command; one received at another
            // speed is neither logged nor answered, only counted.
            if (::cfgetospeed(&t) != B9600) {
                ++m_wrongSpeed;
                continue;
            }
            {
                std::lock_guard lock(m_mutex);
                m_commands.push_back(command);
            }
            send(answerTo(command), command.empty() ? '\0' : command[0]);
            answered = true;
        }
        // A partial command without its CR keeps busy set until the rest arrives.
        if (!answered && pending.empty())
            m_busy = false;
        if (!answered && !pending.empty())
            m_busy = true;
    }
}

} // namespace tessaly::peers
