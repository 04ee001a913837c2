#include "live/Monitoring.h"

#include "core/Global_Log.h"
#include "platform/clock.h"

namespace tessaly {

namespace {
monitoring_status& status()
{
    static monitoring_status s;
    return s;
}

int& pauseCount()
{
    static int count = 0;
    return count;
}
} // namespace

void Init_Monitoring()
{
    monitoring_status& s = status();
    s.State = MONSTATE_IDLE;
    s.PauseRequest = MONSTATE_IDLE;
    s.IndexCurrentLogger = 1;
    s.IndexCurrentChannel = 1;
    s.IndexCurrentModule = 0;
    pauseCount() = 0;
}

void Start_Monitoring()
{
    WriteLog(QStringLiteral("Start_Monitoring"));
    status().State = MONSTATE_READCONFIGLOGGER;
}

void Pause_Monitoring()
{
    ++pauseCount();
    WriteLog(QStringLiteral("Pause_Monitoring"));
    monitoring_status& s = status();
    s.PauseRequest = MONSTATE_PAUSED;
    s.PauseDate = platform::toOleDate(platform::app_clock().now());
    s.NextDate = s.PauseDate;
}

void Resume_Monitoring(int seconds)
{
    int& count = pauseCount();
    if (count > 1) {
        --count;
        return;
    }
    count = 0;
    if (seconds < 0)
        seconds = 25;
    WriteLog(QStringLiteral("Resume_Monitoring"));
    monitoring_status& s = status();
    s.NextDate = platform::toOleDate(platform::app_clock().now().addSecs(seconds));
    WriteLog(QStringLiteral("Reprise de la supervision dans ") + QString::number(seconds)
             + QStringLiteral(" secondes"));
    s.PauseRequest = MONSTATE_IDLE;
    if (s.State != MONSTATE_READCONFIGLOGGER)
        s.State = MONSTATE_WAIT;
    s.IndexCurrentLogger = 1;
    s.IndexCurrentChannel = 1;
    s.IndexCurrentModule = 0;
}

int MonitoringPauseCount()
{
    return pauseCount();
}

monitoring_pause::monitoring_pause(int resumeSeconds)
    : m_seconds(resumeSeconds)
    , m_held(true)
{
    Pause_Monitoring();
}

monitoring_pause::~monitoring_pause()
{
    release();
}

monitoring_pause::monitoring_pause(monitoring_pause&& other) noexcept
    : m_seconds(other.m_seconds)
    , m_held(other.m_held)
{
    other.m_held = false;
}

monitoring_pause& monitoring_pause::operator=(monitoring_pause&& other) noexcept
{
    if (this != &other) {
        release();
        m_seconds = other.m_seconds;
        m_held = other.m_held;
        other.m_held = false;
    }
    return *this;
}

void monitoring_pause::release()
{
    if (!m_held)
        return;
    m_held = false;
    Resume_Monitoring(m_seconds);
}

std::uint8_t GetMonitoringState()
{
    return status().State;
}

const monitoring_status& MonitoringStatusNow()
{
    return status();
}

} // namespace tessaly
