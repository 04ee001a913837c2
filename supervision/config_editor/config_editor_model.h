#pragma once
#include "config_editor/config_files.h"
#include "config_editor/editor_layout.h"
#include "config_editor/recorder_options.h"
#include "config_editor/removable_drives.h"
#include "core/recorder_identity.h"
#include "core/records.h"
#include "live/Monitoring.h"
#include "program_state/user_jobs.h"

#include <QDateTime>
#include <QObject>
#include <utility>
#include <functional>
#include <vector>

namespace tessaly {

class recorder_session;

// The configuration editor without its window: the record copy and the
// radio tables it owns, the channel shown, the view, and the commands (read
// the recorder, open, save, export to a removable drive, program the
// recorder, set its clock). Recorder work goes through the session's queue
// as jobs on copies; their results are applied here, on the window's
// thread. The editor holds one supervision pause from its creation to its
// end; at the end supervision starts again from reading the configurations
// when no other pause is held.
class config_editor_model : public QObject {
    Q_OBJECT
public:
    config_editor_model(recorder_session& session, const LoggerRecord& record, const editor_tables& tables,
                        monitoring_pause pause, QObject* parent = nullptr);
    ~config_editor_model() override;

    LoggerRecord& record() { return m_record; }
    const LoggerRecord& record() const { return m_record; }
    editor_tables& tables() { return m_tables; }
    const editor_tables& tables() const { return m_tables; }
    editor_layout layout() const { return EditorLayout(m_record.Type, m_record.Version); }
    bool present() const { return m_record.Etat == kEtatPresent; }

    // The file and recorder commands open now (none while a job runs).
    command_state commands() const;
    // The model of the recorder the editor was opened for (as read at load);
    // Configure refuses a copy of another model.
    ModelType recorder_model() const { return m_recorderType; }
    // The recorder the editor was opened for, by its link and serial number
    // (not listed: a file's record or a new configuration). Configure and
    // the clock act on it wherever the list has put it since, and Configure
    // first reads who answers at its link.
    const recorder_identity& recorder() const { return m_identity; }
    void set_recorder(const recorder_identity& identity) { m_identity = identity; }
    // The list has changed: the recorder is now the entry idSlave, as the
    // list knows it now.
    void follow_recorder(std::uint8_t idSlave, const recorder_identity& now);
    bool busy() const { return m_busy; }
    // A read, a programming or a clock setting asked while another user job
    // with the recorders runs (a download) waits for its end: the editor is
    // busy meanwhile. The wait is given up when the window closes.
    bool waiting() const { return m_waiting; }
    void cancel_waiting();

    int shown_channel() const { return m_channel; }
    void show_channel(int channel);
    bool advanced() const { return m_advanced; }
    void set_advanced(bool advanced) { m_advanced = advanced; }

    // Reads a present recorder's configuration into the copy (a job); false
    // when the recorder is not present and nothing is read.
    bool load();

    // Open: the file chosen replaces the copy only when the whole file was
    // read; otherwise the copy stays and the failure is shown.
    void open_file();
    // Save: thresholds put in order, the file chosen, written; true when written.
    bool save();
    // The removable drives found for the export; none shows the warning.
    std::vector<removable_drive> usb_drives();
    // Writes CONFIG.<ext> to the drive (asks before replacing one); true
    // when written, and only then the success message.
    bool export_to_drive(const removable_drive& drive);
    // The automatic copy, then the programming job.
    void configure();
    void set_clock();
    // The module alarm output list (every wireless module and slave).
    void set_module_alarm_output(int position);
    int module_alarm_output_position() const;

    // The end of the editor: its pause is released and, when no other pause
    // is held, supervision starts again afresh from reading the
    // configurations (once; later calls do nothing).
    void finish();
    bool finished() const { return m_finished; }

signals:
    // A read or an opened file replaced the copy: the window shows it all again.
    void record_replaced();
    // The read at load has ended (after record_replaced).
    void loaded();
    // A recorder job's answer has been applied and shown, questions included.
    void job_ended();
    // A save or an export ended: the window shows the recorder-wide options again.
    void options_refreshed();
    void busy_changed(bool busy);
    void waiting_changed(bool waiting);
    // The recorder's clock was set to this date and time.
    void clock_updated(const QDateTime& at);
    // The editor is done (programmed, or closed after a failed programming).
    void close_requested();

private:
    void set_busy(bool busy);
    void reset_for_read();
    // Runs the recorder command fn in its turn among the user jobs: at once,
    // or once the job under way has ended. The turn is held until the
    // command's job has answered (end_turn), or let go at once when fn
    // started none.
    void run_in_turn(void (config_editor_model::*fn)());
    void end_turn();
    // Who Configure and the clock setting must find at the recorder's link.
    recorder_identity expected_recorder() const;
    void load_now();
    void configure_now();
    void set_clock_now();

    recorder_session& m_session;
    LoggerRecord m_record;
    ModelType m_recorderType = ModelType::None;
    recorder_identity m_identity;
    // The serial number the read at load found (the list may not know it).
    QString m_readSerial;
    editor_tables m_tables;
    monitoring_pause m_pause;
    int m_channel = 1;
    bool m_advanced = false;
    bool m_busy = false;
    bool m_finished = false;
    user_job_turns::turn m_turn;
    bool m_waiting = false;
    // Counts the waits: a wait given up drops its command.
    unsigned m_waits = 0;
};

// The weekday name of a date (texts 163 Monday to 169 Sunday).
QString WeekdayText(const QDate& date);

// The two model names of the refusal to write a configuration of one model
// into a recorder of another: two models of one name (a model and the same
// one served as the radio-capable recorder) are told apart.
std::pair<QString, QString> ConfigurationModelNames(ModelType configuration, ModelType recorder);

} // namespace tessaly
