#pragma once
#include "core/data_set.h"
#include "core/records.h"
#include "main_window/operation_gate.h"
#include "recorder_access/B_FONCTIONS_MODBUS.h"
#include "recorder_access/recorder_model.h"
#include "recorder_access/step_engine.h"

#include <QString>
#include <concepts>
#include <functional>
#include <optional>
#include <utility>

// The download commands of the main window: all data, measurements between
// two dates, the alarm log (all or between two dates) and the usage log of one
// recorder slot. Each is one sequence of the step engine over one phase
// table: it pauses supervision, refreshes the recorder's configuration (a
// job), downloads into a fresh data set (one job per part) and puts it on
// screen only when the configuration refresh succeeded; it resumes
// supervision at its end whatever happened. The window's thread never waits
// for a job: each phase goes on from the job's completion. The alarm-log and
// usage-log commands put in only the parts they read when the data shown are
// the same recorder's (the measurements and the graph stay); the data of
// another recorder make way for the log, after an offer to save them when
// they were downloaded and not saved.
namespace tessaly {

// A part's read: it fills the report it is given (how many entries it was
// to bring, how many it brought). An operation that takes no report fits
// too; its report then says nothing.
template <typename... Args>
class log_read {
public:
    log_read() = default;
    template <typename F>
        requires std::invocable<F&, Args..., download_report&>
    log_read(F f) : m_read(std::move(f))
    {
    }
    template <typename F>
        requires(!std::invocable<F&, Args..., download_report&> && std::invocable<F&, Args...>)
    log_read(F f) : m_read([f = std::move(f)](Args... args, download_report&) mutable { return f(args...); })
    {
    }
    explicit operator bool() const { return static_cast<bool>(m_read); }
    int operator()(Args... args, download_report& report) const { return m_read(args..., report); }

private:
    std::function<int(Args..., download_report&)> m_read;
};

// The recorder operations of a flow. Each runs as the work of one job, on the
// session's thread, on the copies the flow hands it, and returns the result
// code of its last exchange.
struct download_operations {
    std::function<int(LoggerRecord&, pelion_tables&)> readConfig;
    log_read<LoggerRecord&, data_set&, double, double> readMeasures;
    log_read<LoggerRecord&, data_set&, double, double> readEvents;
    log_read<LoggerRecord&, data_set&> readUsageLog;
};

// The operation set's (IDevices) operations.
download_operations RecorderDownloadOperations();

// What a flow asks of the main window, on the window's thread.
class download_view {
public:
    virtual ~download_view() = default;
    // One pause of supervision for the flow; resumeMonitoring ends it (called
    // once per pause, whatever way the flow ends).
    virtual void pauseMonitoring() = 0;
    virtual void resumeMonitoring() = 0;
    // The wait window ("Please wait") around the configuration refresh.
    virtual void showWait(bool shown) = 0;
    // Loads the progress window when needed and prepares a phase.
    virtual void progressPhase(bool remainingVisible, bool barShown, int captionId) = 0;
    // Hides the bar and unloads the progress window.
    virtual void progressClose() = 0;
    // The date-range dialog: the two dates, or nothing when cancelled.
    virtual std::optional<std::pair<double, double>> chooseDates() = 0;
    // Plots the current record and data set (gd()).
    virtual void plot() = 0;
    // Record name, record count and comment on the window.
    virtual void showInfo() = 0;
    // Shows a log, dated first to last, on the graph's time axis (a log of
    // one date gets a range around it).
    virtual void showLogRange(double first, double last) = 0;
    // The numeric table of the current record: over the graph's time range,
    // or, when given, over that of a log dated first to last (the graph
    // keeps its own).
    virtual void showNumericTable(std::optional<std::pair<double, double>> log) = 0;
    // Closes the tools window and opens it again on the new data.
    virtual void reopenTools() = 0;
    // The tools window, when one is open, made again from the current record;
    // none is opened.
    virtual void refreshOpenTools() = 0;
    // The save command on the whole data set: true only when a file was
    // written and read back.
    virtual bool saveData(double start, double end) = 0;
    // Arms (or disarms) the erase offer that comes 2 s later.
    virtual void armEraseOffer(bool armed) = 0;
};

// The five download commands.
enum class download_kind { all, data_between_dates, all_alarms, alarms_between_dates, usage_log };

class download_flows {
public:
    download_flows(download_operations ops, download_view& view, operation_gate& gate, step_engine& steps);
    void set_operations(download_operations ops) { m_ops = std::move(ops); }

    // Starts the command's sequence for slot k; nothing when another
    // operation of the window runs. Returns at once: the sequence goes on
    // from its jobs' completions (steps().running()).
    void start(download_kind kind, int k);
    void DownloadAll(int k) { start(download_kind::all, k); }
    void DownloadDataBetweenDates(int k) { start(download_kind::data_between_dates, k); }
    void DownloadAllAlarms(int k) { start(download_kind::all_alarms, k); }
    void DownloadAlarmsBetweenDates(int k) { start(download_kind::alarms_between_dates, k); }
    void DownloadUsageLog(int k) { start(download_kind::usage_log, k); }

    step_engine& steps() { return m_steps; }

    // The slot the main window's commands work on.
    int CurrentLoggerIndex = 1;

    // "15 - Error Nr : n", the text of a failed exchange's box.
    static QString ErrorBoxText(int code);

    // The window tells the flows when the whole data set shown was written
    // to a file and read back: its measurements are saved.
    void shown_set_saved();

    // A record read from a usage-log or configuration file becomes the one
    // shown, with the parts the file holds (in read), as a log download's
    // does: the parts shown stay when they are the same recorder's (the same
    // model and serial number: a file names no slot); else they all go, after
    // the offer to save the measurements when they were downloaded and never
    // saved, and the graph is drawn again, empty. The file's radio and slave
    // tables (none for a file without them) replace those shown with the
    // record. True when measurements stay.
    bool commit_opened(LoggerRecord& opened, data_set& read, data_parts parts, const pelion_tables& tables);

private:
    struct flow_state;
    bool present(int k);
    void errorBox(int code);
    // The end of each command once its parts were read. A part cut off
    // mid-way is said in words ("500 of 1000 measurements", "12 of 40
    // events"), and what the command read is put on screen, and saved, only
    // when the user takes it; else what was shown stays.
    void reportMeasures(flow_state& f);
    // The end of the alarm-log and usage-log commands.
    void report_log(flow_state& f);
    // What the user answered about a download cut off mid-way.
    struct partial_answer {
        bool take = false;  // what was read replaces what is shown
        bool saved = false; // and the save question was answered Yes already
    };
    // Says what the part cut off read, with the code of the failed exchange,
    // in one box. Parts read whole before it are kept whatever the answer
    // (the box says which), and only what was read of the cut part is asked
    // about; else what was read is taken only on Yes, which saves it.
    partial_answer take_partial(flow_state& f);
    // The end of every command's reading: the progress window closed, the
    // error box of a failed exchange (or the box of a part cut off), what is
    // odd about the recorder; what the user answered.
    partial_answer end_of_reading(flow_state& f);
    // Makes the record read from slot k (0: a file) the current one and
    // swaps the parts read into fresh into the shown set. The parts not read
    // stay, with their counts, when they are the same recorder's; else they
    // go too, once the offer to save unsaved measurements was made. The
    // record's radio and slave tables go with it. True when measurements stay.
    bool commit_record(LoggerRecord& record, data_set& fresh, int k, data_parts parts, const pelion_tables& tables);
    // save: whether to save (nothing: ask).
    void showDownloadedData(int result, const left_out_entries& left, std::optional<bool> save);
    // The slot the measurements shown were downloaded from (0: read from a
    // file, or none), and whether they were saved since.
    int shown_slot() const;
    bool shown_unsaved() const;

    download_operations m_ops;
    download_view& m_view;
    operation_gate& m_gate;
    step_engine& m_steps;
    // The measurements the last download put on screen: their slot, which
    // entries they are (the shown ones while nothing else replaced them) and
    // whether they were saved.
    struct downloaded_measures {
        int slot = 0;
        std::uint64_t entries = 0;
        bool saved = true;
    };
    downloaded_measures m_downloaded;
};

// Whether the measurements shown with record `shown` are those of the
// recorder that slot k answered with record `downloaded`: the same model and
// serial number or, when the recorder gives no serial number, the same model
// downloaded from the same slot (shown_from: the slot the measurements were
// downloaded from, 0 when they were read from a file).
bool same_recorder(const LoggerRecord& shown, int shown_from, const LoggerRecord& downloaded, int k);

// Zero counts of measurements, events and usage-log lines: those of a fresh
// data set.
void clear_data_counts(LoggerRecord& record);

// The erase offer's models: those whose memory the program may erase after a
// saved download.
bool EraseOfferedFor(ModelType type);

} // namespace tessaly
