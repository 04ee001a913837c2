// The windows behind the dialog commands: the data-series and date-range dialogs the
// readers ask for, and the Multi-File and Excel to Log commands.
#include "shell/dialog_commands.h"

#include "engine/multi_file.h"
#include "shell/CDlgDataSeries.h"
#include "shell/CDlgDateInterval.h"
#include "shell/CTabulonView.h"
#include "shell/conversion_commands.h"
#include "shell/data_series_rules.h"
#include "shell/profile.h"
#include "shell/progress_workers.h"
#include "shell/window_ui.h"

namespace tabulon {

namespace {

// Data-series dialog shown as the window's CDlgDataSeries box; the channel list and the names flag
// come from DataSeriesDialog.
class DataSeriesWindow final : public DataSeriesDialog {
public:
    DataSeriesWindow(QWidget* parent, int count, bool namesGiven)
        : DataSeriesDialog(count, namesGiven), m_parent(parent)
    {
    }
    bool DoModal() override
    {
        // A new Profile and a window-bound conversion interface are made for each showing and
        // dropped when the box closes.
        Profile profile;
        WindowConversionUi ui(m_parent);
        CDlgDataSeries dlg(m_channels, m_namesGiven, ui, profile, m_parent);
        const bool ok = dlg.exec() == QDialog::Accepted;
        // The box may have changed the switch, OK or not: the conversion follows it.
        m_millisecond = OutputMillisecond();
        return ok;
    }

private:
    QWidget* m_parent;
};

// SetChoices only stores the lists and the title; the box is built from them each time DoModal
// runs.
class DateIntervalWindow final : public DateIntervalDialog {
public:
    explicit DateIntervalWindow(QWidget* parent) : m_parent(parent) {}
    void SetChoices(const std::vector<std::int32_t>& years, const std::vector<std::int32_t>& months,
                    const std::vector<std::int32_t>& days, const QString& fileTitle) override
    {
        m_years = years;
        m_months = months;
        m_days = days;
        m_title = fileTitle;
    }
    bool DoModal() override
    {
        CDlgDateInterval dlg(m_parent);
        dlg.SetLists(m_years, m_months, m_days);
        dlg.SetTitleSuffix(m_title);
        const bool ok = dlg.exec() == QDialog::Accepted;
        // Start and end are read back whether or not OK was pressed, so callers must go by the
        // returned flag.
        m_start = dlg.ChosenStart();
        m_end = dlg.ChosenEnd();
        return ok;
    }
    DateYmd GetStart() const override { return m_start; }
    DateYmd GetEnd() const override { return m_end; }

private:
    QWidget* m_parent;
    std::vector<std::int32_t> m_years, m_months, m_days;
    QString m_title;
    DateYmd m_start, m_end;
};

// The multi-file conversion on the worker thread, under the progress dialog (its
// Cancel stops the run between two files).
class MultiFileWorker final : public ConversionWorker {
public:
    using ConversionWorker::ConversionWorker;
    // request is filled before DoModal and outcome is read after it; Convert writes outcome on the
    // worker thread.
    MultiFileRequest request;
    MultiFileResult outcome;

protected:
    bool Convert(ConversionContext& ctx) override
    {
        outcome = ConvertFileList(ctx, request);
        // True in every case: success and failure travel in outcome.
        return true;
    }
};

} // namespace

std::unique_ptr<DataSeriesDialog> CreateDataSeriesWindow(QWidget* parent, int channelCount, bool namesGiven)
{
    return std::make_unique<DataSeriesWindow>(parent, channelCount, namesGiven);
}

std::unique_ptr<DateIntervalDialog> CreateDateIntervalWindow(QWidget* parent)
{
    return std::make_unique<DateIntervalWindow>(parent);
}

void OnMultiFile(CTabulonView& view)
{
    view.EmptyTextChunks();
    Profile own;
    // Without a profile store on the view, a local Profile is used, so the merge name saved below
    // goes with it at return.
    Profile& profile = view.ProfileStore() ? *view.ProfileStore() : own;
    const std::optional<MultiFileRequest> request = AskMultiFileRequest(&view, view.Ui(), profile);
    // Without a request, nothing is converted and nothing is saved.
    if (!request)
        return;
    MultiFileWorker worker(view.window());
    worker.request = *request;
    worker.ui = &view.Ui();
    // Request, interface, options and failure reporter are all set before DoModal runs the
    // conversion.
    worker.options = MultiFileOptions(view.Settings());
    worker.SetFailureReporter(&view.Ui());
    worker.DoModal();
    // The merge name is remembered only when the outcome says a merge was attempted.
    if (worker.outcome.mergeAttempted)
        profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("MERGE FILE NAME"),
                                   request->mergeFileName);
    view.ShowReport(worker.outcome.report);
}

void OnExcelToLog(CTabulonView& view)
{
    const QString written = RunExcelToLogDialog(&view, view.Ui());
    // An empty path means nothing was written, so no log is opened.
    if (!written.isEmpty())
        view.OpenLogFile(written, kModeOpen);
}

} // namespace tabulon
