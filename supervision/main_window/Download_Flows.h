#pragma once
#include "core/data_set.h"
#include "core/records.h"
#include "main_window/operation_gate.h"
#include "recorder_access/B_FONCTIONS_MODBUS.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>

// The download commands of the main window: all data, measurements between
// two dates, the alarm log (all or between two dates) and the usage log of one
// recorder slot. Each flow pauses supervision, refreshes the recorder's
// configuration, downloads into a fresh data set and puts it on screen only
// when the configuration refresh succeeded; it resumes supervision at its end
// whatever happened.
namespace tessaly {

// The recorder operations a flow calls; each blocks until the recorder has
// answered (the program runs them as jobs of the recorder session) and
// returns the result code of its last exchange.
struct download_operations {
    std::function<int(LoggerRecord&)> readConfig;
    std::function<int(LoggerRecord&, data_set&, double start, double end)> readMeasures;
    std::function<int(LoggerRecord&, data_set&, double start, double end)> readEvents;
    std::function<int(LoggerRecord&, data_set&)> readUsageLog;
};

// What a flow asks of the main window.
class download_view {
public:
    virtual ~download_view() = default;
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
    virtual void setTimeAxis(double minimum, double maximum) = 0;
    virtual void showNumericTable() = 0;
    // Closes the tools window and opens it again on the new data.
    virtual void reopenTools() = 0;
    // The save command on the whole data set: true only when a file was
    // written and read back.
    virtual bool saveData(double start, double end) = 0;
    // Arms (or disarms) the erase offer that comes 2 s later.
    virtual void armEraseOffer(bool armed) = 0;
};

class download_flows {
public:
    download_flows(download_operations ops, download_view& view, operation_gate& gate);
    void set_operations(download_operations ops) { m_ops = std::move(ops); }

    void DownloadAll(int k);
    void DownloadDataBetweenDates(int k);
    void DownloadAllAlarms(int k);
    void DownloadAlarmsBetweenDates(int k);
    void DownloadUsageLog(int k);

    // Plot, record information, save question and erase offer after a
    // measurement download.
    void ShowDownloadedData(const LoggerRecord& record, int result);

    // The slot the main window's commands work on.
    int CurrentLoggerIndex = 1;

    // "15 - Error Nr : n", the text of a failed exchange's box.
    static QString ErrorBoxText(int code);

private:
    bool present(int k);
    int refreshConfig(LoggerRecord& record, int k);
    void errorBox(int code);
    void putOnScreen(LoggerRecord& record, data_set& fresh);
    void measureFlow(int k, bool betweenDates);
    void alarmFlow(int k, bool betweenDates);

    download_operations m_ops;
    download_view& m_view;
    operation_gate& m_gate;
};

// The erase offer's models: those whose memory the program may erase after a
// saved download.
bool EraseOfferedFor(ModelType type);

} // namespace tessaly
