#include "recorder_access/recorder_session.h"

#include "recorder_access/link_access.h"
#include "platform/progress.h"
#include "platform/prompt.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <utility>

Q_LOGGING_CATEGORY(lcSession, "tessaly.recorder.session", QtWarningMsg)

namespace tessaly {

namespace {

thread_local recorder_session* t_current = nullptr;

// Asks the program's prompt on the window's thread and waits for the answer.
class marshalled_prompt final : public platform::user_prompt {
public:
    using caller = std::function<void(const std::function<void(platform::user_prompt&)>&)>;
    explicit marshalled_prompt(caller call)
        : m_call(std::move(call))
    {
    }

    platform::prompt_answer message(const QString& text, const QString& caption, platform::prompt_icon icon,
                                   platform::prompt_buttons buttons) override
    {
        platform::prompt_answer a = platform::prompt_answer::Ok;
        m_call([&](platform::user_prompt& p) { a = p.message(text, caption, icon, buttons); });
        return a;
    }
    std::optional<QString> choose_folder(const QString& caption, const QString& start) override
    {
        std::optional<QString> r;
        m_call([&](platform::user_prompt& p) { r = p.choose_folder(caption, start); });
        return r;
    }
    std::optional<QString> choose_open_file(const QString& caption, const QString& folder, const QString& filter) override
    {
        std::optional<QString> r;
        m_call([&](platform::user_prompt& p) { r = p.choose_open_file(caption, folder, filter); });
        return r;
    }
    std::optional<QString> choose_save_file(const QString& caption, const QString& suggested, const QString& filter) override
    {
        std::optional<QString> r;
        m_call([&](platform::user_prompt& p) { r = p.choose_save_file(caption, suggested, filter); });
        return r;
    }
    std::optional<QString> ask_text(const QString& text, const QString& caption, const QString& initial) override
    {
        std::optional<QString> r;
        m_call([&](platform::user_prompt& p) { r = p.ask_text(text, caption, initial); });
        return r;
    }

private:
    caller m_call;
};

} // namespace

recorder_session::recorder_session(QObject* parent)
    : QObject(parent), m_home(std::make_unique<platform::call_queue>())
{
    m_prompt = std::make_unique<marshalled_prompt>([this](const std::function<void(platform::user_prompt&)>& ask) {
        QObject* context = m_promptContext.data();
        if (m_thread && !context) {
            // No window to ask: the default answer, as when nobody can see a dialog.
            platform::scripted_prompt defaults;
            ask(defaults);
            return;
        }
        if (!call_on(context, [&] { ask(platform::prompt()); }, true)) {
            // The session stopped (the program closes) before the window
            // could ask: the answer of a dismissed box, which changes nothing.
            platform::scripted_prompt dismissed;
            dismissed.set_dismissing(true);
            ask(dismissed);
        }
    });
}

recorder_session::~recorder_session()
{
    stop();
    if (t_current == this)
        t_current = nullptr;
}

void recorder_session::start()
{
    if (m_thread)
        return;
    m_stopping = false;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("recorder_session"));
    connect(m_thread, &QThread::started, this, [this] { t_current = this; }, Qt::DirectConnection);
    moveToThread(m_thread);
    m_thread->start();
}

bool recorder_session::threaded() const
{
    return m_thread != nullptr;
}

void recorder_session::stop()
{
    m_stopping = true;
    abort_link();
    if (!m_thread) {
        {
            std::lock_guard lock(m_mutex);
            m_runningJobs -= static_cast<int>(m_queue.size());
            m_queue.clear();
        }
        set_link_access(nullptr, false);
        m_stopping = false;
        return;
    }
    // The jobs left end quickly (every exchange returns 68); what they would
    // ask the window now gets its default answer, so the caller waits for the
    // thread without serving its own events.
    {
        std::lock_guard lock(m_mutex);
        m_closeCaller = QThread::currentThread();
        m_closed = false;
    }
    QMetaObject::invokeMethod(this, &recorder_session::close_on_own_thread, Qt::QueuedConnection);
    {
        std::unique_lock lock(m_mutex);
        m_closedCv.wait(lock, [this] { return m_closed; });
    }
    QThread* t = m_thread;
    t->wait();
    delete t;
    m_thread = nullptr;
    // Its links are closed: whoever waited for them goes on.
    set_link_access(nullptr, false);
    m_stopping = false;
}

void recorder_session::close_on_own_thread()
{
    // A job's wait serves this thread's events: the job under way still uses
    // the links, so they close once it has returned (it ends quickly, every
    // exchange now returning 68).
    if (m_draining) {
        QMetaObject::invokeMethod(this, &recorder_session::close_on_own_thread, Qt::QueuedConnection);
        return;
    }
    m_ownSerial.reset();
    m_ownTcp.reset();
    m_ownUdp.reset();
    t_current = nullptr;
    QThread* caller = nullptr;
    {
        std::lock_guard lock(m_mutex);
        caller = m_closeCaller;
    }
    moveToThread(caller);
    QThread::currentThread()->quit();
    // The last touch of the session on this thread.
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_closedCv.notify_all();
}

void recorder_session::post(const QString& name, job fn)
{
    enqueue({name, std::move(fn)});
}

void recorder_session::enqueue(queued_job job)
{
    if (m_stopping) {
        qCWarning(lcSession) << "job refused, the session is closing:" << job.name;
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(job));
        ++m_runningJobs;
    }
    QMetaObject::invokeMethod(this, &recorder_session::drain, Qt::QueuedConnection);
}

void recorder_session::post_with_completion(const QString& name, std::function<applier()> work, QObject* context)
{
    QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    platform::call_queue* home = m_home.get();
    post(name, [work = std::move(work), guard, guarded, home]() mutable {
        applier apply = work();
        // The home queue lives as long as the session, which outlives its jobs;
        // the guard is read on the home thread only.
        home->post([apply = std::move(apply), guard, guarded]() mutable {
            if (guarded && !guard)
                return;
            apply();
        });
    });
}

namespace {
bool sameLink(const DeviceRecord& a, const DeviceRecord& b)
{
    return a.IdSlave == b.IdSlave && a.IfType == b.IfType && a.ComPort == b.ComPort
        && a.IpAddress.trimmed() == b.IpAddress.trimmed() && a.ModbusAddress == b.ModbusAddress;
}
} // namespace

std::int16_t recorder_session::module_firmware(int family, std::uint8_t idSlave) const
{
    const auto it = m_moduleFirmwares.find({family, idSlave});
    if (it == m_moduleFirmwares.end() || !sameLink(it->second.link, FindDevice(m_links, idSlave)))
        return 0;
    return it->second.version;
}

void recorder_session::set_module_firmware(int family, std::uint8_t idSlave, std::int16_t version)
{
    m_moduleFirmwares[{family, idSlave}] = link_firmware{FindDevice(m_links, idSlave), version};
}

void recorder_session::set_links(const device_table& table)
{
    enqueue({QStringLiteral("links"), [this, table] { m_links = table; }, false});
}

void recorder_session::set_link_access(std::shared_ptr<link_access> access, bool exclusive)
{
    if (access)
        access->join(*this, exclusive);
    std::shared_ptr<link_access> before;
    {
        std::lock_guard lock(m_mutex);
        before = std::exchange(m_access, std::move(access));
    }
    if (before && before != access_now())
        before->leave(*this);
}

std::shared_ptr<link_access> recorder_session::access_now() const
{
    std::lock_guard lock(m_mutex);
    return m_access;
}

void recorder_session::close_links()
{
    if (serial_port_control* port = m_serial ? m_serial : m_ownSerial.get())
        port->setOpen(false);
    if (tcp_socket_control* socket = m_tcp ? m_tcp : m_ownTcp.get())
        socket->close();
    m_data.TcpPort = 0;
}

void recorder_session::release_links_if_idle()
{
    if (const std::shared_ptr<link_access> access = access_now())
        access->release_if_idle(*this);
}

void recorder_session::share_status_line(const recorder_session& other)
{
    m_status = other.m_status;
    m_statusContext = other.m_statusContext;
}

int recorder_session::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_runningJobs;
}

void recorder_session::set_job_observer(job_observer observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

void recorder_session::drain()
{
    // A job's waits run this thread's event loop: a drain that arrives then
    // leaves the queue to the one already running.
    if (m_draining)
        return;
    m_draining = true;
    for (;;) {
        queued_job next;
        job_observer observer;
        std::shared_ptr<link_access> access;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty())
                break;
            next = std::move(m_queue.front());
            m_queue.pop_front();
            observer = m_observer;
            access = m_access;
        }
        {
            session_scope scope(*this);
            qCDebug(lcSession) << "job" << next.name;
            // With other sessions on the links: the job waits for its turn.
            const bool entered = access && next.linked && access->enter(*this);
            if (observer)
                observer(next.name, true);
            next.fn();
            if (observer)
                observer(next.name, false);
            if (entered)
                access->exit(*this);
        }
        std::lock_guard lock(m_mutex);
        --m_runningJobs;
    }
    m_draining = false;
}

void recorder_session::abort_link()
{
    m_aborted = true;
    if (const std::shared_ptr<link_access> access = access_now())
        access->wake();
    // Wakes a wait of the session thread so that it sees the flag: a drain
    // that arrives during a job returns at once, an idle one finds the queue
    // as post left it.
    QMetaObject::invokeMethod(this, &recorder_session::drain, Qt::QueuedConnection);
}

void recorder_session::request_stop(const std::shared_ptr<job_stop_request>& request)
{
    if (!request)
        return;
    request->requested = true;
    // Wakes a wait of the session thread so that it sees the request.
    QMetaObject::invokeMethod(this, &recorder_session::drain, Qt::QueuedConnection);
}

bool recorder_session::stop_requested() const
{
    return m_jobStop && m_jobStop->requested.load();
}

void recorder_session::install_controls(serial_port_control* serial, tcp_socket_control* tcp, udp_socket_control* udp)
{
    m_serial = serial;
    m_tcp = tcp;
    m_udp = udp;
}

serial_port_control& recorder_session::serial()
{
    if (m_serial)
        return *m_serial;
    if (!m_ownSerial)
        m_ownSerial = makeQtSerialPortControl();
    return *m_ownSerial;
}

tcp_socket_control& recorder_session::tcp()
{
    if (m_tcp)
        return *m_tcp;
    if (!m_ownTcp)
        m_ownTcp = makeQtTcpSocketControl();
    return *m_ownTcp;
}

udp_socket_control& recorder_session::udp()
{
    if (m_udp)
        return *m_udp;
    if (!m_ownUdp)
        m_ownUdp = makeQtUdpSocketControl();
    return *m_ownUdp;
}

bool recorder_session::call_on(QObject* context, const std::function<void()>& fn, bool wait)
{
    if (!context || context->thread() == QThread::currentThread()) {
        fn();
        return true;
    }
    if (context->thread() != m_home->thread()) {
        qCCritical(lcSession) << "a call for an object of another thread than the session's maker: dropped";
        return false;
    }
    // The guard is read on the home thread only, where context lives.
    QPointer<QObject> guard(context);
    if (!wait) {
        m_home->post([guard, fn] {
            if (guard)
                fn();
        });
        return true;
    }
    bool ran = false;
    const bool reached = m_home->call_and_wait(
        [&] {
            if (guard) {
                fn();
                ran = true;
            }
        },
        [this] { return m_stopping.load(); });
    return reached && ran;
}

void recorder_session::set_status_line(status_line_sink sink, QObject* context)
{
    m_status = std::move(sink);
    m_statusContext = context;
}

void recorder_session::status_text(int panel, const QString& text)
{
    if (!m_status)
        return;
    if (m_thread && !m_statusContext)
        return;
    status_line_sink sink = m_status;
    call_on(m_statusContext.data(), [sink, panel, text] { sink(panel, text); }, false);
}

void recorder_session::set_progress(progress_sinks sinks, QObject* context)
{
    m_progress = std::move(sinks);
    m_progressContext = context;
}

void recorder_session::report_caption(const QString& text)
{
    if (m_reportsQuiet)
        return;
    if (!m_progress.caption) {
        // The program's progress interface hands its calls to the window itself.
        platform::progress().set_caption(text);
        return;
    }
    if (m_thread && !m_progressContext)
        return;
    call_on(m_progressContext.data(), [sink = m_progress.caption, text] { sink(text); }, false);
}

void recorder_session::report_percent(float percent)
{
    if (m_reportsQuiet)
        return;
    if (!m_progress.percent) {
        platform::progress().set_percent(percent);
        return;
    }
    if (m_thread && !m_progressContext)
        return;
    call_on(m_progressContext.data(), [sink = m_progress.percent, percent] { sink(percent); }, false);
}

void recorder_session::set_prompt_context(QObject* context)
{
    m_promptContext = context;
}

platform::user_prompt& recorder_session::prompt()
{
    return *m_prompt;
}

recorder_session* recorder_session::current()
{
    return t_current;
}

session_scope::session_scope(recorder_session& session)
    : m_previous(t_current)
{
    t_current = &session;
}

session_scope::~session_scope()
{
    t_current = m_previous;
}

job_stop_scope::job_stop_scope(recorder_session& session, std::shared_ptr<job_stop_request> request)
    : m_session(session)
    , m_previous(std::exchange(session.m_jobStop, std::move(request)))
{
}

job_stop_scope::~job_stop_scope()
{
    m_session.m_jobStop = std::move(m_previous);
}

recorder_session& session()
{
    if (recorder_session* s = recorder_session::current())
        return *s;
    // A request made outside a job: it gets a closed link of this thread.
    static thread_local std::unique_ptr<recorder_session> closed;
    if (!closed) {
        qCCritical(lcSession) << "recorder request outside a recorder session: refused";
        closed = std::make_unique<recorder_session>();
        closed->m_aborted = true;
    }
    return *closed;
}

} // namespace tessaly
