#pragma once
#include "core/records.h"
#include "live/Monitoring.h"
#include "recorder_tools/firmware_file.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

// The firmware update of a radio-capable recorder: the file is read and
// checked whole, the user confirms for the recorder named, then one job of
// the recorder session sends the erase request, waits while the recorder
// erases (kFirmwareEraseSteps pauses of kFirmwareEraseStepMs on the session's
// clock, with progress) and writes one file record per field, stopping at
// the first failure. Everything goes over the recorder's own link.
namespace tessaly {

class recorder_session;

constexpr int kFirmwareEraseSteps = 100;
constexpr int kFirmwareEraseStepMs = 80;
constexpr int kFirmwareFieldPauseMs = 10;

struct firmware_upload {
    // 0: every field written; else the failing request's status, or 1 when
    // a field does not fit the link (nothing was sent then).
    int status = 0;
    // The erase request was accepted.
    bool erased = false;
    // Fields written.
    int written = 0;
    // The field (from 1) of the failure; 0 when the start failed or none did.
    int failedField = 0;
    // A field longer than the link carries: nothing was sent.
    bool oversized = false;
};

// Inside a job of the recorder session. Progress goes to the session's
// progress reports (captions 1914 and 1915, percent).
firmware_upload UploadFirmware(std::uint8_t idSlave, const QStringList& fields);

// The window without its widgets: the recorder's copy, the file's path, the
// checks and the update as a job. Holds one supervision pause from its
// creation until finish() (the window's close), whatever happened.
class firmware_update_model : public QObject {
    Q_OBJECT
public:
    firmware_update_model(recorder_session& session, const LoggerRecord& record, monitoring_pause pause,
                          QObject* parent = nullptr);
    ~firmware_update_model() override;

    const LoggerRecord& record() const { return m_record; }
    const QString& path() const { return m_path; }
    // The path typed in by hand; the update uses the path as it is then.
    void set_path(const QString& path);
    // Update is offered once a chosen file exists, and not while it runs.
    bool update_enabled() const { return m_fileExists && !m_busy; }
    bool busy() const { return m_busy; }

    // The file choice: a name not ending in ".bsa" changes nothing.
    void browse();
    // Checks the file, asks for the recorder named, then runs the update.
    // False when nothing was started (a faulty file, declined, busy).
    bool start_update();

    // The window's end: the pause is released (supervision resumes 25 s
    // later with a configuration pass).
    void finish();

signals:
    void path_changed(const QString& path);
    void busy_changed(bool busy);
    // The update has ended (success or failure): the window closes.
    void close_requested();

private:
    void set_busy(bool busy);

    recorder_session& m_session;
    LoggerRecord m_record;
    monitoring_pause m_pause;
    QString m_path;
    bool m_fileExists = false;
    bool m_busy = false;
};

} // namespace tessaly
