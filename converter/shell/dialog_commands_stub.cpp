// Stand-in bodies of the dialog commands until their windows exist: the data-series
// dialog confirms the log's own formats, the date-range dialog the whole range; the
// two commands do nothing.
#include "shell/dialog_commands.h"

namespace tabulon {

namespace {

class KeepFormats final : public DataSeriesDialog {
public:
    using DataSeriesDialog::DataSeriesDialog;
    bool DoModal() override { return true; }
};

class WholeRange final : public DateIntervalDialog {
public:
    void SetChoices(const std::vector<std::int32_t>& years, const std::vector<std::int32_t>& months,
                    const std::vector<std::int32_t>& days, const QString&) override
    {
        if (!years.empty() && !months.empty() && !days.empty()) {
            m_start = {years.front(), months.front(), days.front()};
            m_end = {years.back(), months.back(), days.back()};
        }
    }
    bool DoModal() override { return true; }
    DateYmd GetStart() const override { return m_start; }
    DateYmd GetEnd() const override { return m_end; }

private:
    DateYmd m_start, m_end;
};

} // namespace

std::unique_ptr<DataSeriesDialog> CreateDataSeriesWindow(QWidget*, int channelCount, bool namesGiven)
{
    return std::make_unique<KeepFormats>(channelCount, namesGiven);
}

std::unique_ptr<DateIntervalDialog> CreateDateIntervalWindow(QWidget*)
{
    return std::make_unique<WholeRange>();
}

void OnMultiFile(CTabulonView&) {}

void OnExcelToLog(CTabulonView&) {}

} // namespace tabulon
