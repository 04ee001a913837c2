// A plant's worth of simulated recorders for the soak run of the supervision
// program (scripts/soak starts it):
//
//   soak_recorders --dir DIR --events FILE [--recorders N] [--channels C]
//                  [--duration S] [--ready-timeout S] [--seed N]
//                  [--alarm-first S] [--alarm-every-min S] [--alarm-every-max S] [--alarm-hold S]
//                  [--silent-at S --silent-for S [--silent-recorders K[,K...]] [--silent-port P]]
//                  [--unplug-at S --unplug-for S [--unplug-port P]]
//                  [--bad-reply-at S[,S...]] [--bad-replies N]
//
// N Pelion-family recorders (1 to 20) answer on ceil(N/2) pseudo-terminals,
// two MODBUS slave addresses on each (recorder k has address k). The program
// is given DIR/ttySoak<p> for port p: a link to the pseudo-terminal of the
// moment, so that a port unplugged (its pseudo-terminal closed, the link
// gone) and plugged back (a new pseudo-terminal behind the same link) is
// found again as a USB adapter would be. One reader routes each RTU request
// to the recorder of its address.
//
// Times are seconds from "ready": the moment the program has read every
// channel's alarm state once (or the ready time-out), since the first state
// the program sees of a channel raises nothing. From then on, until the
// duration: an alarm change every alarm-every-min..max seconds, rotating over
// the recorders and their channels (a recorder under a fault or with an alarm
// still on is passed over); an alarm goes back to normal once the program has
// read it (a read answered in full) and alarm-hold seconds have passed. The
// faults: recorders fall silent together (those listed, or every recorder of
// a port) for silent-for seconds, from the start of the first one's first
// visit at or after silent-at (so that a whole visit fails); one port is
// unplugged and plugged back; at each bad-reply
// time the next requests on a port (the ports in turn) get a garbled reply
// (a byte changed: its CRC fails) and a cut one (its first half) in place of
// their answers, alternately.
//
// FILE gets one JSON object a line, "t" the wall time in milliseconds since
// the epoch: start, recorder (its name, address and port), ready, each
// request received (recorder, function, first register or file, count,
// answered or not, the bad reply given in its place), alarm (each state
// change of a channel), fault_start and fault_end (silent, one per recorder;
// unplug; each with an "id" its end repeats), bad_reply, schedule_end and end.
// SIGTERM ends it.
#include "pelion_map.h"
#include "raw_pty.h"
#include "simulated_recorder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <poll.h>
#include <random>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

using namespace tessaly;
using peers::Bytes;

namespace {

volatile std::sig_atomic_t g_stop = 0;

void on_signal(int)
{
    g_stop = 1;
}

long long wall_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

long long mono_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct options {
    std::string dir;
    std::string events;
    int recorders = 20;
    int channels = 4;
    double duration = 1800;
    double ready_timeout = 900;
    unsigned seed = 1;
    double alarm_first = 30;
    double alarm_every_min = 60;
    double alarm_every_max = 90;
    double alarm_hold = 30;
    double silent_at = -1, silent_for = 0;
    std::vector<double> silent_recorders {3};
    int silent_port = 0; // 0: none; else every recorder of that port
    double unplug_at = -1, unplug_for = 0;
    int unplug_port = 0; // 0: the last port
    std::vector<double> bad_reply_at;
    int bad_replies = 2;
};

int be16(const Bytes& b, std::size_t i)
{
    return i + 1 < b.size() ? (b[i] << 8 | b[i + 1]) : 0;
}

bool crc_ok(const Bytes& frame)
{
    if (frame.size() < 4)
        return false;
    const auto crc = peers::Crc16(frame.data(), frame.size() - 2);
    return crc[0] == frame[frame.size() - 2] && crc[1] == frame[frame.size() - 1];
}

void write_all(int fd, const Bytes& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                pollfd p {fd, POLLOUT, 0};
                if (::poll(&p, 1, 100) <= 0)
                    return; // nobody reads the line: the bytes are lost, as on a wire
                continue;
            }
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

class event_file {
public:
    explicit event_file(const std::string& path) : m_file(std::fopen(path.c_str(), "w"))
    {
        if (!m_file)
            throw std::runtime_error("cannot write " + path);
    }
    ~event_file() { std::fclose(m_file); }
    // One line: "t" and the fields given (already JSON).
    void write(const std::string& fields)
    {
        std::fprintf(m_file, "{\"t\":%lld,%s}\n", wall_ms(), fields.c_str());
        std::fflush(m_file);
    }

private:
    std::FILE* m_file;
};

std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

struct recorder {
    std::string name;
    int number = 0;
    int port = 0;
    std::shared_ptr<peers::PelionRecorder> memory;
    std::unique_ptr<peers::SimulatedRecorder> sim;
    std::vector<bool> state_read; // per channel: an answered alarm-state read
    bool silent = false;
    int next_channel = 1;
    // The alarm on now (0: none), since when, and whether the program has read it (an answered read).
    int alarm_channel = 0;
    long long alarm_since = 0;
    bool alarm_read = false;

    std::string fields() const
    {
        return "\"rec\":" + quoted(name) + ",\"slave\":" + std::to_string(number) + ",\"port\":" + std::to_string(port);
    }
};

struct port {
    int number = 0;
    std::string link;
    int master = -1;
    int slave = -1;
    Bytes in;
    long long last_byte = 0;
    // Requests still to answer badly, and the kind of the next (0 garbled, 1 cut).
    int bad_left = 0;
    int bad_kind = 0;
};

class plant {
public:
    explicit plant(const options& o) : m_o(o), m_events(o.events), m_random(o.seed)
    {
        const int ports = (o.recorders + 1) / 2;
        for (int p = 1; p <= ports; ++p) {
            port x;
            x.number = p;
            x.link = o.dir + "/ttySoak" + std::to_string(p);
            m_ports.push_back(std::move(x));
            plug(m_ports.back());
        }
        for (int k = 1; k <= o.recorders; ++k) {
            recorder r;
            char name[16];
            std::snprintf(name, sizeof name, "R%02d", k);
            r.name = name;
            r.number = k;
            r.port = (k + 1) / 2;
            peers::PelionSetup s;
            s.channels = static_cast<std::uint8_t>(o.channels);
            s.header1 = "Soak " + r.name;
            s.serial = "SN-" + r.name;
            for (int c = 0; c < o.channels; ++c) {
                peers::PelionChannel& ch = s.channel[static_cast<std::size_t>(c)];
                ch.name = r.name + "-V" + std::to_string(c + 1);
                ch.alarms = true;
                ch.value = static_cast<std::int16_t>(150 + 10 * c);
            }
            r.memory = std::make_shared<peers::PelionRecorder>(s);
            r.sim = std::make_unique<peers::SimulatedRecorder>(
                peers::PelionRecorderMap(r.memory), static_cast<std::uint8_t>(k));
            r.state_read.assign(static_cast<std::size_t>(o.channels) + 1, false);
            m_recorders.push_back(std::move(r));
        }
        if (o.silent_port >= 1 && o.silent_port <= ports) {
            for (const recorder& r : m_recorders)
                if (r.port == o.silent_port)
                    m_silent.push_back(r.number);
        } else {
            for (double k : o.silent_recorders)
                if (k >= 1 && k <= o.recorders)
                    m_silent.push_back(static_cast<int>(k));
        }
        std::string links;
        for (const port& p : m_ports)
            links += (links.empty() ? "" : ",") + quoted(p.link);
        m_events.write("\"ev\":\"start\",\"recorders\":" + std::to_string(o.recorders)
            + ",\"channels\":" + std::to_string(o.channels) + ",\"ports\":[" + links + "]");
        for (const recorder& r : m_recorders)
            m_events.write("\"ev\":\"recorder\"," + r.fields());
        m_started = mono_ms();
    }

    ~plant()
    {
        for (port& p : m_ports)
            unplug(p);
        m_events.write("\"ev\":\"end\"");
    }

    void run()
    {
        while (!g_stop) {
            const long long now = mono_ms();
            schedule(now);
            std::vector<pollfd> fds;
            std::vector<port*> polled;
            for (port& p : m_ports) {
                if (p.master < 0)
                    continue;
                fds.push_back({p.master, POLLIN, 0});
                polled.push_back(&p);
            }
            const int ready = ::poll(fds.data(), fds.size(), 20);
            if (ready < 0 && errno != EINTR)
                break;
            const long long after = mono_ms();
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLIN))
                    continue;
                std::uint8_t buf[512];
                const ssize_t n = ::read(polled[i]->master, buf, sizeof buf);
                if (n > 0) {
                    polled[i]->in.insert(polled[i]->in.end(), buf, buf + n);
                    polled[i]->last_byte = after;
                }
            }
            for (port& p : m_ports)
                frames(p, after);
        }
    }

private:
    // A new pseudo-terminal behind the port's link (the link replaced in one step).
    void plug(port& p)
    {
        const std::string pts = peers::OpenRawPty(p.master, p.slave);
        ::fcntl(p.master, F_SETFL, ::fcntl(p.master, F_GETFL) | O_NONBLOCK);
        const std::string tmp = p.link + ".new";
        ::unlink(tmp.c_str());
        if (::symlink(pts.c_str(), tmp.c_str()) != 0 || ::rename(tmp.c_str(), p.link.c_str()) != 0)
            throw std::runtime_error("cannot link " + p.link + ": " + std::strerror(errno));
        p.in.clear();
    }

    // The adapter pulled out: the link goes, the line hangs up.
    void unplug(port& p)
    {
        ::unlink(p.link.c_str());
        if (p.master >= 0)
            ::close(p.master);
        if (p.slave >= 0)
            ::close(p.slave);
        p.master = p.slave = -1;
        p.in.clear();
    }

    // The requests received whole, in order; bytes that frame no request are
    // dropped once the line is quiet, a request with a wrong CRC one byte at a
    // time (the next request is found again).
    void frames(port& p, long long now)
    {
        const bool quiet = now - p.last_byte >= 50;
        while (!p.in.empty()) {
            const long len = peers::rtuRequestLength(p.in);
            if (len <= 0 || p.in.size() < static_cast<std::size_t>(len)) {
                if (quiet) {
                    m_events.write("\"ev\":\"unframed\",\"port\":" + std::to_string(p.number)
                        + ",\"bytes\":" + std::to_string(p.in.size()));
                    p.in.clear();
                }
                return;
            }
            Bytes frame(p.in.begin(), p.in.begin() + len);
            if (!crc_ok(frame)) {
                p.in.erase(p.in.begin());
                continue;
            }
            p.in.erase(p.in.begin(), p.in.begin() + len);
            request(p, frame, now);
        }
    }

    void request(port& p, const Bytes& frame, long long now)
    {
        const int address = frame[0];
        const int function = frame[1];
        int first = 0, count = 0;
        if (function == 20 || function == 21) {
            first = be16(frame, 4); // the file of the first record
        } else {
            first = be16(frame, 2);
            count = function == 5 || function == 6 ? 1 : be16(frame, 4);
        }
        recorder* r = nullptr;
        for (recorder& x : m_recorders)
            if (x.port == p.number && x.number == address)
                r = &x;
        // The silent recorders go quiet together as the first one's visit
        // begins (the read of its first channel's value), so that its whole
        // visit fails.
        if (r && m_silence == 1 && r->number == m_silent.front() && function == 3 && first == 1 && count == 1) {
            m_silence = 2;
            m_silent_from = now;
            for (int k : m_silent) {
                recorder& x = m_recorders[static_cast<std::size_t>(k - 1)];
                x.silent = true;
                m_events.write("\"ev\":\"fault_start\",\"fault\":\"silent\",\"id\":\"silent-" + x.name + "\","
                    + x.fields());
            }
        }
        Bytes reply;
        std::string bad;
        if (r && !r->silent) {
            reply = r->sim->answer(frame);
            r->sim->clearRequests();
            if (!reply.empty() && p.bad_left > 0) {
                // In place of its answer: a byte changed (the CRC fails), or
                // the first half alone.
                --p.bad_left;
                if (p.bad_kind == 0) {
                    reply[reply.size() / 2] ^= 0x5A;
                    bad = "garbled";
                } else {
                    reply.resize(std::max<std::size_t>(1, reply.size() / 2));
                    bad = "cut";
                }
                p.bad_kind = 1 - p.bad_kind;
                m_events.write("\"ev\":\"bad_reply\"," + r->fields() + ",\"kind\":" + quoted(bad)
                    + ",\"fn\":" + std::to_string(function) + ",\"reg\":" + std::to_string(first));
            }
            write_all(p.master, reply);
        }
        const bool answered = !reply.empty() && bad.empty();
        std::string who = r
            ? r->fields()
            : "\"rec\":null,\"slave\":" + std::to_string(address) + ",\"port\":" + std::to_string(p.number);
        m_events.write("\"ev\":\"req\"," + who + ",\"fn\":" + std::to_string(function) + ",\"reg\":"
            + std::to_string(first) + ",\"n\":" + std::to_string(count) + ",\"ans\":" + (answered ? "1" : "0")
            + (bad.empty() ? "" : ",\"bad\":" + quoted(bad)));
        // A channel's alarm state, read alone.
        const int channel = first - 16;
        if (r && answered && function == 3 && count == 1 && channel >= 1 && channel <= m_o.channels) {
            r->state_read[static_cast<std::size_t>(channel)] = true;
            if (r->alarm_channel == channel)
                r->alarm_read = true;
        }
    }

    bool read_everywhere() const
    {
        for (const recorder& r : m_recorders)
            for (int c = 1; c <= m_o.channels; ++c)
                if (!r.state_read[static_cast<std::size_t>(c)])
                    return false;
        return true;
    }

    long long at(double seconds) const { return m_ready + static_cast<long long>(seconds * 1000.0); }

    double next_gap()
    {
        std::uniform_real_distribution<double> d(
            m_o.alarm_every_min, std::max(m_o.alarm_every_min, m_o.alarm_every_max));
        return d(m_random);
    }

    void schedule(long long now)
    {
        if (m_ready == 0) {
            const bool complete = read_everywhere();
            if (!complete && now - m_started < static_cast<long long>(m_o.ready_timeout * 1000.0))
                return;
            m_ready = now;
            m_next_alarm = at(m_o.alarm_first);
            m_events.write(std::string("\"ev\":\"ready\",\"complete\":") + (complete ? "true" : "false"));
        }
        const long long end = at(m_o.duration);
        if (!m_schedule_ended && now >= end) {
            m_schedule_ended = true;
            m_events.write("\"ev\":\"schedule_end\"");
        }
        silence(now);
        unplugged(now);
        bad_replies(now);
        for (recorder& r : m_recorders)
            back_to_normal(r, now);
        if (now >= m_next_alarm && now < end) {
            if (raise_alarm())
                m_next_alarm = std::max(now, m_next_alarm) + static_cast<long long>(next_gap() * 1000.0);
            else
                m_next_alarm = now + 5000; // every recorder busy: a little later
        }
    }

    bool under_fault(const recorder& r)
    {
        const port& p = m_ports[static_cast<std::size_t>(r.port - 1)];
        return r.silent || p.master < 0;
    }

    bool raise_alarm()
    {
        const int n = static_cast<int>(m_recorders.size());
        for (int step = 1; step <= n; ++step) {
            recorder& r = m_recorders[static_cast<std::size_t>((m_last_alarmed + step) % n)];
            if (under_fault(r) || r.alarm_channel != 0)
                continue;
            m_last_alarmed = (m_last_alarmed + step) % n;
            const int channel = r.next_channel;
            r.next_channel = channel % m_o.channels + 1;
            // High and low alarms in turn.
            const std::uint8_t state = static_cast<std::uint8_t>(m_alarms++ % 2 == 0 ? 1 : 2);
            r.memory->setBlock(static_cast<std::uint16_t>(16 + channel), {0, state});
            r.alarm_channel = channel;
            r.alarm_since = mono_ms();
            r.alarm_read = false;
            m_events.write("\"ev\":\"alarm\"," + r.fields() + ",\"channel\":" + std::to_string(channel) + ",\"name\":"
                + quoted(r.name + "-V" + std::to_string(channel)) + ",\"state\":" + std::to_string(state));
            return true;
        }
        return false;
    }

    // Back to normal once the program has read the alarm (an answered read,
    // not a bad reply) and the hold time has passed.
    void back_to_normal(recorder& r, long long now)
    {
        if (r.alarm_channel == 0 || !r.alarm_read
            || now - r.alarm_since < static_cast<long long>(m_o.alarm_hold * 1000.0))
            return;
        r.memory->setBlock(static_cast<std::uint16_t>(16 + r.alarm_channel), {0, 0});
        m_events.write("\"ev\":\"alarm\"," + r.fields() + ",\"channel\":" + std::to_string(r.alarm_channel)
            + ",\"name\":" + quoted(r.name + "-V" + std::to_string(r.alarm_channel)) + ",\"state\":0");
        r.alarm_channel = 0;
    }

    void silence(long long now)
    {
        if (m_o.silent_at < 0 || m_silent.empty())
            return;
        if (m_silence == 0 && now >= at(m_o.silent_at)) {
            m_silence = 1; // from the start of the first one's next visit (see request)
        } else if (m_silence == 2 && now >= m_silent_from + static_cast<long long>(m_o.silent_for * 1000.0)) {
            m_silence = 3;
            for (int k : m_silent) {
                recorder& r = m_recorders[static_cast<std::size_t>(k - 1)];
                r.silent = false;
                m_events.write("\"ev\":\"fault_end\",\"fault\":\"silent\",\"id\":\"silent-" + r.name + "\","
                    + r.fields());
            }
        }
    }

    void unplugged(long long now)
    {
        if (m_o.unplug_at < 0)
            return;
        const int number = m_o.unplug_port >= 1 && m_o.unplug_port <= static_cast<int>(m_ports.size())
            ? m_o.unplug_port
            : static_cast<int>(m_ports.size());
        port& p = m_ports[static_cast<std::size_t>(number - 1)];
        std::string names;
        for (const recorder& r : m_recorders)
            if (r.port == number)
                names += (names.empty() ? "" : ",") + quoted(r.name);
        const std::string fields = "\"fault\":\"unplug\",\"id\":\"unplug-" + std::to_string(number)
            + "\",\"port\":" + std::to_string(number) + ",\"recs\":[" + names + "]";
        if (m_unplug == 0 && now >= at(m_o.unplug_at)) {
            m_unplug = 1;
            unplug(p);
            m_events.write("\"ev\":\"fault_start\"," + fields);
        } else if (m_unplug == 1 && now >= at(m_o.unplug_at + m_o.unplug_for)) {
            m_unplug = 2;
            plug(p);
            m_events.write("\"ev\":\"fault_end\"," + fields);
        }
    }

    // The next requests of a port (the ports in turn, passing over one
    // unplugged or silent) get bad replies in place of their answers.
    void bad_replies(long long now)
    {
        while (m_bad_done < m_o.bad_reply_at.size() && now >= at(m_o.bad_reply_at[m_bad_done])) {
            ++m_bad_done;
            for (std::size_t step = 0; step < m_ports.size(); ++step) {
                port& p = m_ports[(m_bad_port + step) % m_ports.size()];
                const bool answering = std::any_of(m_recorders.begin(), m_recorders.end(),
                    [&](const recorder& r) { return r.port == p.number && !r.silent; });
                if (p.master < 0 || !answering)
                    continue;
                m_bad_port = (m_bad_port + step + 1) % m_ports.size();
                p.bad_left += m_o.bad_replies;
                break;
            }
        }
    }

    options m_o;
    event_file m_events;
    std::mt19937 m_random;
    std::vector<port> m_ports;
    std::vector<recorder> m_recorders;
    long long m_started = 0;
    long long m_ready = 0; // 0: not yet
    long long m_next_alarm = 0;
    bool m_schedule_ended = false;
    int m_last_alarmed = -1;
    int m_alarms = 0;
    // The recorders falling silent together, the first one's visit first.
    std::vector<int> m_silent;
    int m_silence = 0; // 0 before, 1 waiting for the first one's next visit, 2 during, 3 after
    long long m_silent_from = 0;
    int m_unplug = 0;
    std::size_t m_bad_done = 0;
    std::size_t m_bad_port = 0;
};

bool parse(int argc, char** argv, options& o)
{
    const auto number = [](const char* s, double& out) {
        char* end = nullptr;
        out = std::strtod(s, &end);
        return end && *end == '\0' && end != s;
    };
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        double v = 0;
        if (name == "--dir") {
            o.dir = value;
            continue;
        }
        if (name == "--events") {
            o.events = value;
            continue;
        }
        const auto list = [&](std::vector<double>& out) {
            out.clear();
            std::string text = value;
            for (std::size_t from = 0; from <= text.size();) {
                const std::size_t comma = std::min(text.find(',', from), text.size());
                const std::string one = text.substr(from, comma - from);
                if (!one.empty()) {
                    if (!number(one.c_str(), v))
                        return false;
                    out.push_back(v);
                }
                from = comma + 1;
            }
            return true;
        };
        if (name == "--bad-reply-at") {
            if (!list(o.bad_reply_at))
                return false;
            std::sort(o.bad_reply_at.begin(), o.bad_reply_at.end());
            continue;
        }
        if (name == "--silent-recorders") {
            if (!list(o.silent_recorders))
                return false;
            continue;
        }
        if (!number(value, v))
            return false;
        const std::map<std::string, double*> reals {{"--duration", &o.duration}, {"--ready-timeout", &o.ready_timeout},
            {"--alarm-first", &o.alarm_first}, {"--alarm-every-min", &o.alarm_every_min},
            {"--alarm-every-max", &o.alarm_every_max}, {"--alarm-hold", &o.alarm_hold}, {"--silent-at", &o.silent_at},
            {"--silent-for", &o.silent_for}, {"--unplug-at", &o.unplug_at}, {"--unplug-for", &o.unplug_for}};
        const std::map<std::string, int*> whole {{"--recorders", &o.recorders}, {"--channels", &o.channels},
            {"--silent-port", &o.silent_port}, {"--unplug-port", &o.unplug_port},
            {"--bad-replies", &o.bad_replies}};
        if (auto it = reals.find(name); it != reals.end())
            *it->second = v;
        else if (auto w = whole.find(name); w != whole.end())
            *w->second = static_cast<int>(v);
        else if (name == "--seed")
            o.seed = static_cast<unsigned>(v);
        else
            return false;
    }
    return argc % 2 == 1 && !o.dir.empty() && !o.events.empty() && o.recorders >= 1 && o.recorders <= 20
        && o.channels >= 1 && o.channels <= 16 && o.alarm_every_min > 0;
}

} // namespace

int main(int argc, char** argv)
{
    options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
            "usage: soak_recorders --dir DIR --events FILE [--recorders 1..20] [--channels 1..16] "
            "[--duration S] [--alarm-first S] [--alarm-every-min S] [--alarm-every-max S] "
            "[--alarm-hold S] [--silent-at S --silent-for S --silent-recorders K,K... --silent-port P] "
            "[--unplug-at S --unplug-for S --unplug-port P] [--bad-reply-at S,S...] "
            "[--bad-replies N] [--ready-timeout S] [--seed N]\n");
        return 2;
    }
    // Ends with whoever started it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        plant p(o);
        p.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soak_recorders: %s\n", e.what());
        return 1;
    }
    return 0;
}
