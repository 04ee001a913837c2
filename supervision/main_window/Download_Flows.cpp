#include "main_window/Download_Flows.h"

#include "core/Global_Data_Routines.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "core/global_data.h"
#include "platform/clock.h"
#include "platform/prompt.h"

namespace tessaly {

namespace {

using platform::prompt_answer;
using platform::prompt_buttons;
using platform::prompt_icon;

QString dateText(double date)
{
    return platform::fromOleDate(date).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// A fresh data set goes with zero counts.
void clearCounts(LoggerRecord& record)
{
    record.NbMesures = 0;
    record.NbAlarmes = 0;
    record.NbLogs = 0;
    for (int c = 1; c <= kMaxChannels; ++c)
        record.Voies(c).NbMesuresVoie = 0;
}

bool validSlot(int k)
{
    return k >= 1 && k <= kMaxLoggers;
}

} // namespace

bool EraseOfferedFor(ModelType type)
{
    switch (type) {
    case ModelType::Sorvex:
    case ModelType::QV8:
    case ModelType::SorvexN:
    case ModelType::DunmarkN:
    case ModelType::Quenby:
        return true;
    default:
        return false;
    }
}

download_flows::download_flows(download_operations ops, download_view& view, operation_gate& gate)
    : m_ops(std::move(ops)), m_view(view), m_gate(gate)
{
}

QString download_flows::ErrorBoxText(int code)
{
    return QStringLiteral("15") + ResText(1533) + QString::number(code);
}

bool download_flows::present(int k)
{
    if (gd().LoggerList(k).Etat == kEtatPresent)
        return true;
    platform::prompt().message(ResText(113) + QStringLiteral("\n") + ResText(114), ProgramTitle(),
                               prompt_icon::Information, prompt_buttons::Ok);
    return false;
}

int download_flows::refreshConfig(LoggerRecord& record, int k)
{
    m_view.showWait(true);
    const int rc = m_ops.readConfig ? m_ops.readConfig(record) : kMbOk;
    gd().LoggerList(k) = record;
    m_view.showWait(false);
    return rc;
}

void download_flows::errorBox(int code)
{
    if (code == kMbOk)
        return;
    platform::prompt().message(ErrorBoxText(code), ProgramTitle(), prompt_icon::Critical, prompt_buttons::Ok);
}

void download_flows::putOnScreen(LoggerRecord& record, data_set& fresh)
{
    gd().CurrentLogger = record;
    gd().DataSet.swap(fresh);
}

void download_flows::ShowDownloadedData(const LoggerRecord& record, int result)
{
    Q_UNUSED(record);
    m_view.plot();
    m_view.showInfo();
    m_view.progressClose();
    bool armed = false;
    if (platform::prompt().message(ResText(1552), ProgramTitle(), prompt_icon::Question, prompt_buttons::YesNo)
        == prompt_answer::Yes) {
        const bool saved = m_view.saveData(-1.0, -1.0);
        armed = saved && result == kMbOk && EraseOfferedFor(gd().CurrentLogger.Type);
    }
    m_view.armEraseOffer(armed);
    m_view.reopenTools();
}

void download_flows::DownloadAll(int k)
{
    measureFlow(k, false);
}

void download_flows::DownloadDataBetweenDates(int k)
{
    measureFlow(k, true);
}

void download_flows::measureFlow(int k, bool betweenDates)
{
    gate_pass pass(m_gate);
    if (!pass)
        return;
    m_view.pauseMonitoring();
    if (validSlot(k) && present(k)) {
        double start = -1.0;
        double end = -1.0;
        bool go = true;
        if (betweenDates) {
            const auto dates = m_view.chooseDates();
            go = dates.has_value();
            if (go) {
                start = dates->first;
                end = dates->second;
            }
        }
        if (go) {
            CurrentLoggerIndex = k;
            LoggerRecord record = gd().LoggerList(k);
            if (betweenDates)
                WriteLog(QStringLiteral("Télechargement des données entre le ") + dateText(start)
                         + QStringLiteral(" et le ") + dateText(end) + QStringLiteral(" - Début"));
            else
                WriteLog(QStringLiteral("Téléchargement de toutes les données - Début"));
            const int config = refreshConfig(record, k);
            int result = config;
            data_set fresh;
            if (config == kMbOk) {
                clearCounts(record);
                const bool panel = record.Type == ModelType::Quenby && !betweenDates;
                m_view.progressPhase(!panel, true, 1530);
                result = m_ops.readMeasures ? m_ops.readMeasures(record, fresh, start, end) : kMbOk;
                if (result == kMbOk) {
                    m_view.progressPhase(!panel, !panel, 1531);
                    result = m_ops.readEvents ? m_ops.readEvents(record, fresh, start, end) : kMbOk;
                }
                if (result == kMbOk) {
                    m_view.progressPhase(true, true, 1532);
                    result = m_ops.readUsageLog ? m_ops.readUsageLog(record, fresh) : kMbOk;
                }
            }
            errorBox(result);
            if (config == kMbOk) {
                SortLoadedData(record, fresh);
                RemoveDuplicateEvents(record, fresh);
                RemoveDuplicateMeasures(record, fresh);
            }
            WriteLog(betweenDates ? QStringLiteral("Télechargement des données entre 2 dates - Fin")
                                  : QStringLiteral("Téléchargement de toutes les données - Fin"));
            if (config == kMbOk) {
                putOnScreen(record, fresh);
                ShowDownloadedData(gd().CurrentLogger, result);
            } else {
                // Nothing was downloaded: the data set on screen stays, and
                // nothing is offered for saving or erasing.
                m_view.progressClose();
                m_view.armEraseOffer(false);
            }
            gd().LoggerList(k) = record;
        }
    }
    m_view.resumeMonitoring();
}

void download_flows::DownloadAllAlarms(int k)
{
    alarmFlow(k, false);
}

void download_flows::DownloadAlarmsBetweenDates(int k)
{
    alarmFlow(k, true);
}

void download_flows::alarmFlow(int k, bool betweenDates)
{
    gate_pass pass(m_gate);
    if (!pass)
        return;
    m_view.pauseMonitoring();
    if (validSlot(k) && present(k)) {
        CurrentLoggerIndex = k;
        LoggerRecord record = gd().LoggerList(k);
        double start = -1.0;
        double end = -1.0;
        bool go = true;
        if (betweenDates) {
            const auto dates = m_view.chooseDates();
            go = dates.has_value();
            if (go) {
                start = dates->first;
                end = dates->second;
                WriteLog(QStringLiteral("Télechargement du journal des alarmes entre le ") + dateText(start)
                         + QStringLiteral(" et le ") + dateText(end) + QStringLiteral(" - Début"));
            }
        } else {
            WriteLog(QStringLiteral("Télechargement du journal des alarmes - Début"));
        }
        if (go) {
            const int config = refreshConfig(record, k);
            int result = config;
            data_set fresh;
            if (config == kMbOk) {
                clearCounts(record);
                m_view.progressPhase(true, true, 1531);
                result = m_ops.readEvents ? m_ops.readEvents(record, fresh, start, end) : kMbOk;
                if (result == kMbOk) {
                    m_view.progressPhase(true, true, 1532);
                    result = m_ops.readUsageLog ? m_ops.readUsageLog(record, fresh) : kMbOk;
                }
            }
            errorBox(result);
            if (config == kMbOk) {
                putOnScreen(record, fresh);
                m_view.plot();
                m_view.showInfo();
                if (platform::prompt().message(ResText(1552), ProgramTitle(), prompt_icon::Question,
                                               prompt_buttons::YesNo)
                    == prompt_answer::Yes)
                    m_view.saveData(-1.0, -1.0);
            }
            m_view.progressClose();
            if (config == kMbOk) {
                LoggerRecord& current = gd().CurrentLogger;
                data_set& set = gd().DataSet;
                if (current.NbAlarmes > 0)
                    m_view.setTimeAxis(set.EventData(1).DateEvt, set.EventData(current.NbAlarmes).DateEvt);
                SortLoadedData(current, set);
                RemoveDuplicateEvents(current, set);
            }
            WriteLog(betweenDates ? QStringLiteral("Télechargement du journal des alarmes entre 2 dates - Fin")
                                  : QStringLiteral("Télechargement du journal des alarmes - Fin"));
            if (config == kMbOk)
                m_view.showNumericTable();
        }
    }
    m_view.resumeMonitoring();
}

void download_flows::DownloadUsageLog(int k)
{
    gate_pass pass(m_gate);
    if (!pass)
        return;
    m_view.pauseMonitoring();
    if (validSlot(k) && present(k)) {
        CurrentLoggerIndex = k;
        LoggerRecord record = gd().LoggerList(k);
        WriteLog(QStringLiteral("Télechargement du mouchard - Début"));
        const int config = refreshConfig(record, k);
        int result = config;
        data_set fresh;
        if (config == kMbOk) {
            clearCounts(record);
            m_view.progressPhase(true, true, 1551);
            result = m_ops.readUsageLog ? m_ops.readUsageLog(record, fresh) : kMbOk;
        }
        errorBox(result);
        if (config == kMbOk) {
            putOnScreen(record, fresh);
            m_view.plot();
            m_view.showInfo();
        }
        m_view.progressClose();
        if (config == kMbOk) {
            if (platform::prompt().message(ResText(1552), ProgramTitle(), prompt_icon::Question, prompt_buttons::YesNo)
                == prompt_answer::Yes)
                m_view.saveData(-1.0, -1.0);
            const LoggerRecord& current = gd().CurrentLogger;
            if (current.NbLogs > 0)
                m_view.setTimeAxis(gd().DataSet.UsageLogData(1).DateLog,
                                   gd().DataSet.UsageLogData(current.NbLogs).DateLog);
        }
        WriteLog(QStringLiteral("Télechargement du mouchard - Fin"));
        if (config == kMbOk)
            m_view.showNumericTable();
    }
    m_view.resumeMonitoring();
}

} // namespace tessaly
