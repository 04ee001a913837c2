#include "shell/window_ui.h"

#include "engine/engine_texts.h"
#include "shell/CDlgDataSeries.h"
#include "shell/CDlgDateInterval.h"
#include "shell/data_series_rules.h"
#include "shell/profile.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

namespace tabulon {

void RunOnGuiThread(const std::function<void()>& function)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        function();
    else
        QMetaObject::invokeMethod(app, function, Qt::BlockingQueuedConnection);
}

namespace {

// The data-series dialog shown on the user-interface thread; the converters' own
// dialogs have no parent window.
class WindowDataSeries : public DataSeriesDialog {
public:
    WindowDataSeries(ConversionUi& ui, int count, bool namesGiven) : DataSeriesDialog(count, namesGiven), m_ui(ui) {}
    bool DoModal() override
    {
        bool ok = false;
        RunOnGuiThread([&] {
            Profile profile;
            CDlgDataSeries dlg(m_channels, m_namesGiven, m_ui, profile);
            ok = dlg.exec() == QDialog::Accepted;
        });
        m_millisecond = OutputMillisecond();
        return ok;
    }

private:
    ConversionUi& m_ui;
};

class WindowDateInterval : public DateIntervalDialog {
public:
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
        bool ok = false;
        RunOnGuiThread([&] {
            CDlgDateInterval dlg;
            dlg.SetLists(m_years, m_months, m_days);
            dlg.SetTitleSuffix(m_title);
            ok = dlg.exec() == QDialog::Accepted;
            m_start = dlg.ChosenStart();
            m_end = dlg.ChosenEnd();
        });
        return ok;
    }
    DateYmd GetStart() const override { return m_start; }
    DateYmd GetEnd() const override { return m_end; }

private:
    std::vector<std::int32_t> m_years, m_months, m_days;
    QString m_title;
    DateYmd m_start, m_end;
};

} // namespace

MessageAnswer WindowConversionUi::MessageBox(int textId, MessageButtons buttons)
{
    MessageAnswer result = MessageAnswer::Cancel;
    RunOnGuiThread([&] {
        const auto choice =
            buttons == MessageButtons::OkCancel ? (QMessageBox::Ok | QMessageBox::Cancel) : QMessageBox::Ok;
        const auto answer = QMessageBox::warning(m_parent, LoadText(text::kAppTitle), LoadText(textId), choice);
        result = answer == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    });
    return result;
}

void WindowConversionUi::DetailText(const QString& text, bool console)
{
    if (console) {
        ConsoleConversionUi::DetailText(text, console);
        return;
    }
    RunOnGuiThread([&] { QMessageBox::warning(m_parent, LoadText(text::kAppTitle), text, QMessageBox::Ok); });
}

std::unique_ptr<DataSeriesDialog> WindowConversionUi::CreateDataSeriesDialog(int channelCount, bool namesGiven)
{
    return std::make_unique<WindowDataSeries>(*this, channelCount, namesGiven);
}

std::unique_ptr<DateIntervalDialog> WindowConversionUi::CreateDateIntervalDialog()
{
    return std::make_unique<WindowDateInterval>();
}

} // namespace tabulon
