#pragma once
#include "core/Global_Connected_Devices.h"
#include "recorder_access/comm_controls.h"
#include "platform/call_queue.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

class QThread;

namespace tessaly {

class link_access;

namespace platform {
class user_prompt;
}

constexpr int kFrameBufferSize = 161;

struct UdpAnswerRecord {
    QString RemoteIp;
    QString Text;
    bool operator==(const UdpAnswerRecord&) const = default;
};

// The link state of one recorder session: buffers, transaction identifier,
// port scan and discovery results. Only the session's own thread touches it.
struct comm_data {
    std::array<std::uint8_t, kFrameBufferSize> TxBuffer{};
    std::uint8_t TxLength = 0;
    std::array<std::uint8_t, kFrameBufferSize> RxBuffer{};
    std::int16_t RxLength = 0;
    std::uint16_t ModbusTransactionId = 0;
    // The MODBUS TCP header last sent.
    std::array<std::uint8_t, 6> ModbusTcpHeader{};
    std::vector<std::uint8_t> ComPortList;
    std::int16_t ComPortCount = -1;
    // Datagrams received during the current discovery; the last entry is always empty.
    std::vector<UdpAnswerRecord> UdpAnswers{UdpAnswerRecord{}};
    QString LocalIpAddress;
    // The last MODBUS TCP reply carried a header whose length disagreed with its PDU.
    bool RxHeaderMismatch = false;
    // The firmware version last read by ReadFirmwareVersion.
    std::int16_t FirmwareVersion = 0;
    // The port the TCP socket was last connected to.
    quint16 TcpPort = 0;
    // Datagrams are kept only between InitUdpDiscovery and ResetUdpSocket.
    bool DiscoveryOpen = false;
    // A transaction is under way (its waits run the session thread's event loop).
    bool InTransaction = false;
    // Requests are sent once instead of kModbusAttempts times (supervision's
    // reads of a recorder that has just left a read unanswered); set only
    // for the span of one job's reads (single_attempt_scope).
    bool SingleAttempt = false;
};

// A request to stop one job, shared by the one who may ask (a window) and the
// job, which runs under it (job_stop_scope).
struct job_stop_request {
    std::atomic<bool> requested{false};
};

// Ports and addresses of the links. The defaults are the recorders' own; tests
// point them at loopback peers.
struct transport_settings {
    quint16 converterPort = 4001;
    quint16 modbusTcpPort = 502;
    quint16 discoveryLocalPort = 20248;
    quint16 discoveryRemotePort = 10275;
    // Empty: the broadcast address of the interface carrying LocalIpAddress.
    QString discoveryAddress;
};

// A firmware version read on a link, with the link's address then: a slot
// given another link (port, address or slave address) no longer uses it.
struct link_firmware {
    DeviceRecord link;
    std::int16_t version = 0;
};

// What a job reports while it runs: the wait window's caption and a
// download's progress in percent.
struct progress_sinks {
    std::function<void(const QString&)> caption;
    std::function<void(float)> percent;
};

// One recorder session: owns the link state, the controls (serial port, TCP
// and UDP sockets) and the queue of recorder jobs.
//
// Jobs run one at a time, in the order posted, on the session's thread; a job
// posted while another runs (from a timer, a hand-over, a menu) waits for its
// end. Nothing runs inside a job: the waits of an exchange only serve the
// session's own sockets and timers.
//
// start() gives the session a thread of its own (the program). Without it the
// session runs on the thread that made it current (session_scope): jobs then
// run from that thread's event loop, and request entry points may be called
// directly on it (tests of request modules).
class recorder_session : public QObject {
    Q_OBJECT
public:
    using job = std::function<void()>;
    // Called on the session thread before (started true) and after each job.
    using job_observer = std::function<void(const QString& name, bool started)>;

    explicit recorder_session(QObject* parent = nullptr);
    ~recorder_session() override;
    recorder_session(const recorder_session&) = delete;
    recorder_session& operator=(const recorder_session&) = delete;

    // Starts the session's thread; the controls are made on it.
    void start();
    // Aborts the link (every exchange then returns 68 at once), lets the
    // queued jobs end and ends the thread; the caller's events are not served
    // meanwhile (a job's question to the window gets its default answer, its
    // reports are dropped). The completions of the jobs that ran are
    // delivered later by the caller's event loop, as usual. Later posts are
    // refused (their completion never comes). A session without a thread
    // drops its queue.
    void stop();
    bool threaded() const;

    // Queues a job. Thread-safe.
    void post(const QString& name, job fn);
    // The one way the program does recorder work. work runs as a job on the
    // session's thread, on copies of what it needs (it never touches the
    // program's data), and returns a value; done then runs on the thread that
    // made the session (the window's) with that value, unless context was
    // destroyed meanwhile (context nullptr: no such guard). done is queued,
    // never called from inside submit.
    template <typename Work, typename Done>
    void submit(const QString& name, Work work, QObject* context, Done done);
    // Hands a copy of the program's connection list to the session: the jobs
    // posted after this call reach those links. Thread-safe.
    void set_links(const device_table& table);
    // Jobs queued or running.
    int pending() const;
    // Several sessions on the links (supervision's lines beside the program's
    // session): each job waits until access gives it the links (exclusive:
    // alone; else beside the other shared sessions). Set before start().
    void set_link_access(std::shared_ptr<link_access> access, bool exclusive);
    // Session thread, outside a job: closes the serial port and the TCP
    // connection (the next exchange opens them again).
    void close_links();
    // The status line of another session (its sink and context), before start().
    void share_status_line(const recorder_session& other);

    void set_job_observer(job_observer observer);

    // Ends every wait and every later exchange with 68 (the program is
    // closing). Thread-safe.
    void abort_link();
    // The link is aborted, or the job under way was asked to stop.
    bool aborted() const { return m_aborted.load() || stop_requested(); }
    // Asks the job that runs under request (job_stop_scope) to stop: from
    // then on, until it ends, its waits end and its exchanges return 68 as
    // after abort_link, and it may skip what is left of its work. A request
    // made before the job starts stops it at once. Thread-safe.
    void request_stop(const std::shared_ptr<job_stop_request>& request);
    // The job under way was asked to stop. Session thread.
    bool stop_requested() const;
    // stop() is under way (a job that clears the abort, InitComm, does not
    // clear this). Thread-safe.
    bool stopping() const { return m_stopping.load(); }
    // Exchanges are allowed again (InitComm).
    void clear_abort() { m_aborted = false; }

    // Session-thread state.
    comm_data& data() { return m_data; }
    // The session's copy of the connection list: the links its jobs reach.
    device_table& links() { return m_links; }
    transport_settings& settings() { return m_settings; }
    std::map<std::uint8_t, link_firmware>& link_firmwares() { return m_firmwares; }
    // The firmware version a family's module last read on a link (Sorvex and
    // QV8, whose register layout follows it): 0 before any, or once the slot
    // names another link.
    std::int16_t module_firmware(int family, std::uint8_t idSlave) const;
    void set_module_firmware(int family, std::uint8_t idSlave, std::int16_t version);
    void clear_module_firmwares() { m_moduleFirmwares.clear(); }
    // What a request module keeps of its exchanges with the session's links
    // (the small model's answer and epochs, the panels a discovery found),
    // made on first use and kept with the session: nothing of it is static.
    template <typename T>
    T& module_state()
    {
        std::shared_ptr<void>& slot = m_moduleStates[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    // The installed controls, else the session's own, made on first use.
    // Installed controls stay owned by the caller; nullptr returns to the session's own.
    void install_controls(serial_port_control* serial, tcp_socket_control* tcp, udp_socket_control* udp);
    serial_port_control& serial();
    tcp_socket_control& tcp();
    udp_socket_control& udp();

    // The window side. Each sink is called on the thread of its context
    // object: at once when that is the session thread, else queued (status
    // texts, progress) or waited for (prompts). Without progress sinks the
    // reports go to the program's progress interface (platform/progress.h).
    void set_status_line(status_line_sink sink, QObject* context = nullptr);
    void status_text(int panel, const QString& text);
    void set_progress(progress_sinks sinks, QObject* context = nullptr);
    const progress_sinks& progress() const { return m_progress; }
    void report_caption(const QString& text);
    void report_percent(float percent);
    // Background work (supervision's reads) shows no progress: while quiet,
    // the reports of the job under way go nowhere. Session thread only; see
    // quiet_reports.
    void set_reports_quiet(bool quiet) { m_reportsQuiet = quiet; }
    bool reports_quiet() const { return m_reportsQuiet; }
    // The prompt for jobs: the program's prompt, asked on the thread of
    // context (the window's) and waited for.
    void set_prompt_context(QObject* context);
    platform::user_prompt& prompt();

    // The session of the calling thread: the one whose thread this is, or the
    // one a session_scope made current. nullptr elsewhere.
    static recorder_session* current();

private:
    friend class session_scope;
    friend class job_stop_scope;
    friend recorder_session& session();
    void drain();
    // The end of stop() on the session's thread: its links closed, the
    // session handed back to m_closeCaller, the thread's loop ended.
    void close_on_own_thread();
    // Runs fn on the thread of context, unless context is destroyed first: at
    // once on that thread, else queued or, with wait, waited for. context
    // lives on the thread that made the session. False when fn did not run
    // (context gone, or the session stopped before a waited call could start).
    bool call_on(QObject* context, const std::function<void()>& fn, bool wait);

    struct queued_job {
        QString name;
        job fn;
        // The job may reach a recorder (every job but the hand-over of the links).
        bool linked = true;
    };
    void enqueue(queued_job job);
    friend class link_access;
    // Asked by link_access on this session's thread.
    void release_links_if_idle();
    std::shared_ptr<link_access> access_now() const;

    comm_data m_data;
    device_table m_links;
    transport_settings m_settings;
    std::map<std::uint8_t, link_firmware> m_firmwares;
    std::map<std::pair<int, std::uint8_t>, link_firmware> m_moduleFirmwares;
    std::map<std::type_index, std::shared_ptr<void>> m_moduleStates;
    std::unique_ptr<serial_port_control> m_ownSerial;
    std::unique_ptr<tcp_socket_control> m_ownTcp;
    std::unique_ptr<udp_socket_control> m_ownUdp;
    serial_port_control* m_serial = nullptr;
    tcp_socket_control* m_tcp = nullptr;
    udp_socket_control* m_udp = nullptr;

    status_line_sink m_status;
    QPointer<QObject> m_statusContext;
    progress_sinks m_progress;
    QPointer<QObject> m_progressContext;
    bool m_reportsQuiet = false;
    QPointer<QObject> m_promptContext;
    std::unique_ptr<platform::user_prompt> m_prompt;

    mutable std::mutex m_mutex;
    std::deque<queued_job> m_queue;
    int m_runningJobs = 0;
    bool m_draining = false;
    job_observer m_observer;
    std::atomic<bool> m_aborted{false};
    // The stop request of the job under way, set by its job_stop_scope.
    std::shared_ptr<job_stop_request> m_jobStop;
    std::atomic<bool> m_stopping{false};
    QThread* m_thread = nullptr;
    // stop() hands the session back to this thread and waits for m_closed
    // (both guarded by m_mutex): Qt's own end-of-thread wait is not seen by
    // a thread checker, this one is.
    QThread* m_closeCaller = nullptr;
    bool m_closed = false;
    std::condition_variable m_closedCv;
    // Lives on the thread that made the session: completions and the calls
    // to the window are queued to it.
    std::unique_ptr<platform::call_queue> m_home;
    // Guarded by m_mutex.
    std::shared_ptr<link_access> m_access;

    using applier = std::function<void()>;
    void post_with_completion(const QString& name, std::function<applier()> work, QObject* context);
};

// Inside a job: the job's progress reports go nowhere until the scope ends.
class quiet_reports {
public:
    explicit quiet_reports(recorder_session& session) : m_session(session), m_was(session.reports_quiet())
    {
        m_session.set_reports_quiet(true);
    }
    ~quiet_reports() { m_session.set_reports_quiet(m_was); }
    quiet_reports(const quiet_reports&) = delete;
    quiet_reports& operator=(const quiet_reports&) = delete;

private:
    recorder_session& m_session;
    bool m_was;
};

template <typename Work, typename Done>
void recorder_session::submit(const QString& name, Work work, QObject* context, Done done)
{
    using result = std::invoke_result_t<Work&>;
    post_with_completion(
        name,
        [work = std::move(work), done = std::move(done)]() mutable -> applier {
            if constexpr (std::is_void_v<result>) {
                work();
                return [done]() mutable { done(); };
            } else {
                auto value = std::make_shared<result>(work());
                return [done, value]() mutable { done(std::move(*value)); };
            }
        },
        context);
}

// Inside a job: the job can be stopped through request (request_stop) until
// the scope ends.
class job_stop_scope {
public:
    job_stop_scope(recorder_session& session, std::shared_ptr<job_stop_request> request);
    ~job_stop_scope();
    job_stop_scope(const job_stop_scope&) = delete;
    job_stop_scope& operator=(const job_stop_scope&) = delete;

private:
    recorder_session& m_session;
    std::shared_ptr<job_stop_request> m_previous;
};

// Makes a session current on this thread for its lifetime.
class session_scope {
public:
    explicit session_scope(recorder_session& session);
    ~session_scope();
    session_scope(const session_scope&) = delete;
    session_scope& operator=(const session_scope&) = delete;

private:
    recorder_session* m_previous;
};

// The current session. Outside any session (a programming error) a closed
// session answers: every exchange then returns 68.
recorder_session& session();

} // namespace tessaly
