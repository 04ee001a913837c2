#pragma once
#include <cstdint>

// The program's supervision as the rest of the program drives it. Each
// routine works on the program's machine (live/supervision_machine.h),
// which the window's thread owns; call them on that thread.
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

// Idle, cursor on recorder slot 1; the communication states and failure
// counts start afresh. The pauses held stay held (each ends by its owner's
// resume); the alarm states seen and the latest events stay for the whole
// run, so that a change meanwhile raises its pop-up at the first read after.
void Init_Monitoring();
// Logs "Start_Monitoring"; polling restarts from reading the configurations.
void Start_Monitoring();
// Logs "Pause_Monitoring" and requests the paused state from now on; the
// state itself changes at the next step.
void Pause_Monitoring();
// Ends one pause: when it was the last one held, logs "Resume_Monitoring"
// and polling restarts from slot 1 after the given seconds (negative: 25),
// or later when a pause that ended meanwhile asked a longer wait by its
// count (a download's 25 s). A restart asked meanwhile (restart_monitoring)
// comes at once instead of the usual wait, and the log says so (0 seconds),
// but never before a wait asked by its count has run out.
void Resume_Monitoring(int seconds);
// Init_Monitoring then Start_Monitoring, now when no pause is held, else
// when the last pause held ends (whoever holds it): what a window that may
// have changed a recorder's configuration calls as it closes.
void restart_monitoring();
// Start_Monitoring once the wait that the last resume set has run out: what a
// download flow or a backup calls after its pause, so that the configuration
// pass comes when the log says supervision resumes.
void start_monitoring_after_wait();
// Pauses held now.
int MonitoringPauseCount();

// One pause of supervision held as long as the object lives: its resume runs
// on every path (return, failure, cancel, window closed). Moves, never copies.
class monitoring_pause {
public:
    // Pauses now; the resume waits resumeSeconds (negative: 25).
    explicit monitoring_pause(int resumeSeconds = -1);
    ~monitoring_pause();
    monitoring_pause(monitoring_pause&& other) noexcept;
    monitoring_pause& operator=(monitoring_pause&& other) noexcept;
    monitoring_pause(const monitoring_pause&) = delete;
    monitoring_pause& operator=(const monitoring_pause&) = delete;

    void set_resume_delay(int seconds) { m_seconds = seconds; }
    // Resumes now; later calls and the destructor do nothing.
    void release();
    bool held() const { return m_held; }

private:
    int m_seconds = -1;
    bool m_held = false;
};

std::uint8_t GetMonitoringState();
const monitoring_status& MonitoringStatusNow();
// False while a recorder's link is taken as lost (the tray shows it).
bool IsCommunicationOk();
// True while a step is under way (its job not yet applied).
bool IsTickRunning();
int GetLatestEventCount();

} // namespace tessaly
