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
} // namespace

void Init_Monitoring()
{
    monitoring_status& s = status();
    s.State = MONSTATE_IDLE;
    s.PauseRequest = MONSTATE_IDLE;
    s.IndexCurrentLogger = 1;
    s.IndexCurrentChannel = 1;
    s.IndexCurrentModule = 0;
}

void Start_Monitoring()
{
    WriteLog(QStringLiteral("Start_Monitoring"));
    status().State = MONSTATE_READCONFIGLOGGER;
}

void Pause_Monitoring()
{
    WriteLog(QStringLiteral("Pause_Monitoring"));
    monitoring_status& s = status();
    s.PauseRequest = MONSTATE_PAUSED;
    s.PauseDate = platform::toOleDate(platform::app_clock().now());
    s.NextDate = s.PauseDate;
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
