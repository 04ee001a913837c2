/*
 * Forwards each monitoring routine to the one supervision machine. monitoring_pause holds one
 * pause from its construction until release or destruction, and resumes with its stored delay.
 */
#include "live/Monitoring.h"

#include "live/supervision_machine.h"

namespace tessaly {

void Init_Monitoring()
{
    Supervision().init();
}

void Start_Monitoring()
{
    Supervision().start();
}

void Pause_Monitoring()
{
    Supervision().pause();
}

void Resume_Monitoring(int seconds)
{
    Supervision().resume(seconds);
}

void restart_monitoring()
{
    Supervision().restart();
}

void start_monitoring_after_wait()
{
    Supervision().start_after_wait();
}

int MonitoringPauseCount()
{
    return Supervision().pause_count();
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
    // The moved-from object no longer holds the pause, so its destructor resumes nothing and the
    // pause is resumed once.
    other.m_held = false;
}

monitoring_pause& monitoring_pause::operator=(monitoring_pause&& other) noexcept
{
    if (this != &other) {
        // The pause this object held ends first, before it takes over the other one's pause.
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
    // Cleared before resuming, so a repeated release or the destructor does nothing.
    m_held = false;
    Resume_Monitoring(m_seconds);
}

std::uint8_t GetMonitoringState()
{
    return Supervision().state();
}

const monitoring_status& MonitoringStatusNow()
{
    return Supervision().status();
}

bool IsCommunicationOk()
{
    return Supervision().all_comm_ok();
}

bool IsTickRunning()
{
    return Supervision().step_running();
}

int GetLatestEventCount()
{
    return Supervision().events().count();
}

} // namespace tessaly
