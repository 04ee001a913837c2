#pragma once
#include <cstdint>

namespace tessaly {

// States of the supervision state machine.
enum monitoring_state_code : std::uint8_t {
    MONSTATE_IDLE = 1,
    MONSTATE_READCONFIGLOGGER = 2,
    MONSTATE_READMEASURES = 3,
    MONSTATE_PAUSED = 4,
    MONSTATE_WAIT = 5,
    MONSTATE_READEVENTS = 6,
};

struct monitoring_status {
    std::uint8_t State = MONSTATE_IDLE;
    std::uint8_t PauseRequest = MONSTATE_IDLE;
    int IndexCurrentLogger = 1;
    int IndexCurrentChannel = 1;
    int IndexCurrentModule = 0;
    double NextDate = 0;
    double PauseDate = 0;
};

// Idle, no pause requested, cursor on recorder slot 1.
void Init_Monitoring();
// Logs "Start_Monitoring"; polling restarts from reading the configurations.
void Start_Monitoring();
// Logs "Pause_Monitoring" and requests the paused state from now on; the
// state itself changes at the supervision timer's next tick.
void Pause_Monitoring();

std::uint8_t GetMonitoringState();
const monitoring_status& MonitoringStatusNow();

} // namespace tessaly
