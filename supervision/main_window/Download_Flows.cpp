#include "main_window/Download_Flows.h"

#include "core/Global_Data_Routines.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "core/Program_Info.h"
#include "core/recorder_notes.h"
#include "data_files/file_common.h"
#include "program_state/global_data.h"
#include "program_state/user_jobs.h"
#include "platform/clock.h"
#include "platform/prompt.h"
#include "recorder_access/IDevices.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace tessaly {

namespace {

using platform::prompt_answer;
using platform::prompt_buttons;
using platform::prompt_icon;

QString dateText(double date)
{
    return platform::fromOleDate(date).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

bool validSlot(int k)
{
    return k >= 1 && k <= kMaxLoggers;
}

// The counts of the parts kept from the record they were shown with.
void keepCounts(LoggerRecord& record, const LoggerRecord& shown, data_parts kept)
{
    if (hasPart(kept, data_parts::measures)) {
        record.NbMesures = shown.NbMesures;
        for (int c = 1; c <= kMaxChannels; ++c)
            record.Voies(c).NbMesuresVoie = shown.Voies(c).NbMesuresVoie;
    }
    if (hasPart(kept, data_parts::events))
        record.NbAlarmes = shown.NbAlarmes;
    if (hasPart(kept, data_parts::usage_log))
        record.NbLogs = shown.NbLogs;
}

// What the configuration read found odd about the recorder of slot k (a
// clock with no date, a channel count read as 16), under its name, said once
// per download.
void tellNotes(const LoggerRecord& record, int k)
{
    const QStringList notes = RecorderNotes(record);
    if (!notes.isEmpty())
        platform::prompt().message(LoggerShownName(record, true, k) + QLatin1Char('\n') + notes.join(QLatin1Char('\n')),
                                   ProgramTitle(), prompt_icon::Information, prompt_buttons::Ok);
}

} // namespace

void clear_data_counts(LoggerRecord& record)
{
    record.NbMesures = 0;
    record.NbAlarmes = 0;
    record.NbLogs = 0;
    for (int c = 1; c <= kMaxChannels; ++c)
        record.Voies(c).NbMesuresVoie = 0;
}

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

download_operations RecorderDownloadOperations()
{
    download_operations o;
    o.readConfig = [](LoggerRecord& r, pelion_tables& tables) { return IDevices::ReadLoggerConfig(r, tables); };
    o.readMeasures = [](LoggerRecord& r, data_set& set, double start, double end, download_report& report) {
        return IDevices::ReadMeasures(r, set, start, end, true, &report);
    };
    o.readEvents = [](LoggerRecord& r, data_set& set, double start, double end, download_report& report) {
        return IDevices::ReadEvents(r, set, start, end, true, &report);
    };
    o.readUsageLog = [](LoggerRecord& r, data_set& set, download_report& report) {
        return IDevices::ReadUsageLog(r, set, true, &report);
    };
    return o;
}

// What one run of a command holds: the gate and the supervision pause (both
// released when the sequence ends, whatever way), the slot, the dates, the
// record being refreshed and the fresh data set. The set goes to a job and
// comes back with its completion; the window's thread never touches it while
// a job has it.
struct download_flows::flow_state {
    flow_state(download_view& v, operation_gate& gate)
        : view(v), pass(gate)
    {
    }
    ~flow_state()
    {
        if (paused)
            view.resumeMonitoring();
    }
    flow_state(const flow_state&) = delete;
    flow_state& operator=(const flow_state&) = delete;

    download_view& view;
    gate_pass pass;
    bool paused = false;
    // The download's turn among the user jobs with the recorders.
    user_job_turns::turn turn;
    download_kind kind = download_kind::all;
    int k = 0;
    double start = -1.0;
    double end = -1.0;
    LoggerRecord record;
    std::shared_ptr<data_set> fresh = std::make_shared<data_set>();
    // The recorder's radio and slave tables, read with its configuration:
    // they go on screen with its data, never without them.
    std::optional<pelion_tables> tables;
    int config = kMbOk;
    int result = kMbOk;
    // The part that failed (its job's name) and what it had read.
    QString failedPart;
    download_report failedReport;

    bool betweenDates() const
    {
        return kind == download_kind::data_between_dates || kind == download_kind::alarms_between_dates;
    }
    bool measures() const { return kind == download_kind::all || kind == download_kind::data_between_dates; }
    bool alarms() const { return kind == download_kind::all_alarms || kind == download_kind::alarms_between_dates; }
    bool panelWhole() const { return record.Type == ModelType::Quenby && kind == download_kind::all; }
};

namespace {

// The value a part's job hands back: its code, the record it updated and
// what it read.
struct part_result {
    int status = kMbOk;
    LoggerRecord record;
    download_report report;
};

struct config_result {
    int status = kMbOk;
    LoggerRecord record;
    pelion_tables tables;
};

const int kReportPhase = 5;
// The head of the message of what a download left out.
const int kDownloadLeftOutText = 2589;

} // namespace

download_flows::download_flows(download_operations ops, download_view& view, operation_gate& gate, step_engine& steps)
    : m_ops(std::move(ops)), m_view(view), m_gate(gate), m_steps(steps)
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

void download_flows::errorBox(int code)
{
    if (code == kMbOk)
        return;
    platform::prompt().message(ErrorBoxText(code), ProgramTitle(), prompt_icon::Critical, prompt_buttons::Ok);
}

void download_flows::start(download_kind kind, int k)
{
    if (m_gate.busy() || m_steps.running())
        return;
    auto f = std::make_shared<flow_state>(m_view, m_gate);
    f->kind = kind;
    f->k = k;
    f->view.pauseMonitoring();
    f->paused = true;

    const download_operations ops = m_ops;
    // A part: the progress window's phase, then its job on copies of the
    // record and the fresh set; a failure goes straight to the report.
    auto part = [f](step_run& run, const QString& name,
                    std::function<int(LoggerRecord&, data_set&, download_report&)> op) {
        run.job(
            name,
            [op = std::move(op), record = f->record, set = f->fresh]() mutable {
                part_result r;
                r.status = op ? op(record, *set, r.report) : kMbOk;
                r.record = std::move(record);
                return r;
            },
            // The completion holds the run weakly: what the run holds goes
            // with its sequence, never later with a stray completion.
            [w = std::weak_ptr<flow_state>(f), name](step_run& r, part_result value) {
                const std::shared_ptr<flow_state> f = w.lock();
                if (!f)
                    return;
                f->record = std::move(value.record);
                f->result = value.status;
                if (value.status != kMbOk) {
                    f->failedPart = name;
                    f->failedReport = value.report;
                    r.go_to(kReportPhase);
                }
            });
    };

    std::vector<step_phase> phases{
        {QStringLiteral("choose"),
         [this, f](step_run& run) {
             if (!validSlot(f->k) || !present(f->k)) {
                 run.finish();
                 return;
             }
             if (f->betweenDates()) {
                 const auto dates = m_view.chooseDates();
                 if (!dates) {
                     run.finish();
                     return;
                 }
                 f->start = dates->first;
                 f->end = dates->second;
             }
             CurrentLoggerIndex = f->k;
             f->record = gd().LoggerList(f->k);
             switch (f->kind) {
             case download_kind::all:
                 WriteLog(QStringLiteral("Téléchargement de toutes les données - Début"));
                 break;
             case download_kind::data_between_dates:
                 WriteLog(QStringLiteral("Télechargement des données entre le ") + dateText(f->start)
                          + QStringLiteral(" et le ") + dateText(f->end) + QStringLiteral(" - Début"));
                 break;
             case download_kind::all_alarms:
                 WriteLog(QStringLiteral("Télechargement du journal des alarmes - Début"));
                 break;
             case download_kind::alarms_between_dates:
                 WriteLog(QStringLiteral("Télechargement du journal des alarmes entre le ") + dateText(f->start)
                          + QStringLiteral(" et le ") + dateText(f->end) + QStringLiteral(" - Début"));
                 break;
             case download_kind::usage_log:
                 WriteLog(QStringLiteral("Télechargement du mouchard - Début"));
                 break;
             }
         }},
        {QStringLiteral("configuration"),
         [this, f, ops](step_run& run) {
             m_view.showWait(true);
             run.job(
                 QStringLiteral("ReadLoggerConfig"),
                 [op = ops.readConfig, record = f->record]() mutable {
                     config_result r;
                     r.status = op ? op(record, r.tables) : kMbOk;
                     r.record = std::move(record);
                     return r;
                 },
                 [this, w = std::weak_ptr<flow_state>(f)](step_run& r, config_result value) {
                     const std::shared_ptr<flow_state> f = w.lock();
                     if (!f)
                         return;
                     f->record = std::move(value.record);
                     f->config = f->result = value.status;
                     gd().LoggerList(f->k) = f->record;
                     if (value.status == kMbOk && FamilyOf(f->record.Type) == model_family::Pelion)
                         f->tables = std::move(value.tables);
                     m_view.showWait(false);
                     if (value.status != kMbOk) {
                         r.go_to(kReportPhase);
                         return;
                     }
                     clear_data_counts(f->record);
                 });
         }},
        {QStringLiteral("measures"),
         [this, f, ops, part](step_run& run) {
             if (!f->measures())
                 return;
             m_view.progressPhase(!f->panelWhole(), true, 1530);
             part(run, QStringLiteral("ReadMeasures"),
                  [op = ops.readMeasures, s = f->start, e = f->end](LoggerRecord& r, data_set& set, download_report& report) {
                      return op ? op(r, set, s, e, report) : kMbOk;
                  });
         }},
        {QStringLiteral("events"),
         [this, f, ops, part](step_run& run) {
             if (f->kind == download_kind::usage_log)
                 return;
             const bool panel = f->panelWhole();
             m_view.progressPhase(!panel, !panel, 1531);
             part(run, QStringLiteral("ReadEvents"),
                  [op = ops.readEvents, s = f->start, e = f->end](LoggerRecord& r, data_set& set, download_report& report) {
                      return op ? op(r, set, s, e, report) : kMbOk;
                  });
         }},
        {QStringLiteral("usage log"),
         [this, f, ops, part](step_run& run) {
             m_view.progressPhase(true, true, f->kind == download_kind::usage_log ? 1551 : 1532);
             part(run, QStringLiteral("ReadUsageLog"),
                  [op = ops.readUsageLog](LoggerRecord& r, data_set& set, download_report& report) {
                      return op ? op(r, set, report) : kMbOk;
                  });
         }},
        {QStringLiteral("report"),
         [this, f](step_run&) {
             if (f->measures())
                 reportMeasures(*f);
             else
                 report_log(*f);
         }},
    };
    // A configuration window's job under way ends first: the download then
    // runs alone, with its own progress window, and its pause ends after it.
    UserJobTurns().take(&m_steps, [this, f, phases = std::move(phases)](user_job_turns::turn turn) mutable {
        f->turn = std::move(turn);
        m_steps.start(QStringLiteral("download"), std::move(phases));
    });
}

download_flows::partial_answer download_flows::end_of_reading(flow_state& f)
{
    const bool ok = f.config == kMbOk;
    // The download has ended: its progress window goes before any message
    // or question.
    m_view.progressClose();
    // A part cut off mid-way says its code with what it read, in one box.
    const bool cut = ok && f.result != kMbOk;
    if (!cut)
        errorBox(f.result);
    if (ok)
        tellNotes(f.record, f.k);
    return cut ? take_partial(f) : partial_answer{ok, false};
}

void download_flows::reportMeasures(flow_state& f)
{
    const bool ok = f.config == kMbOk;
    // What was read of a cut part goes (or stays) before sorting.
    const partial_answer partial = end_of_reading(f);
    if (ok) {
        SortLoadedData(f.record, *f.fresh);
        RemoveDuplicateEvents(f.record, *f.fresh);
        RemoveDuplicateMeasures(f.record, *f.fresh);
    }
    WriteLog(f.betweenDates() ? QStringLiteral("Télechargement des données entre 2 dates - Fin")
                              : QStringLiteral("Téléchargement de toutes les données - Fin"));
    // A part cut off mid-way (a recorder gone silent or unplugged): what was
    // read replaces what is shown only when the user takes it, with his Yes
    // to the save question, unless parts before it were read whole.
    const bool take = partial.take;
    if (take) {
        const left_out_entries left = f.fresh->LeftOut;
        gd().CurrentLogger = f.record;
        gd().DataSet.swap(*f.fresh);
        // A recorder read without radio or slave tables (another model) shows none.
        gd().SetPelionTables(f.tables.value_or(pelion_tables {}));
        m_downloaded = {f.k, gd().DataSet.identity().measures, gd().DataSet.MeasureData.stored() == 0};
        showDownloadedData(f.result, left, partial.saved ? std::optional<bool>(true) : std::nullopt);
    } else {
        // Nothing was downloaded, or the part read was not taken: the data
        // set on screen stays, and nothing is offered for saving or erasing.
        m_view.armEraseOffer(false);
    }
    gd().LoggerList(f.k) = f.record;
}

void download_flows::showDownloadedData(int result, const left_out_entries& left, std::optional<bool> save)
{
    m_view.plot();
    m_view.showInfo();
    // What the recorder's logs held that could not be read, as an opening tells it.
    TellLeftOutEntries(left, kDownloadLeftOutText);
    bool armed = false;
    const bool saving = save ? *save
                             : platform::prompt().message(ResText(1552), ProgramTitle(), prompt_icon::Question,
                                                          prompt_buttons::YesNo)
                                   == prompt_answer::Yes;
    if (saving) {
        const bool saved = m_view.saveData(-1.0, -1.0);
        armed = saved && result == kMbOk && EraseOfferedFor(gd().CurrentLogger.Type);
    }
    m_view.armEraseOffer(armed);
    m_view.reopenTools();
}

void download_flows::shown_set_saved()
{
    if (m_downloaded.entries == gd().DataSet.identity().measures)
        m_downloaded.saved = true;
}

int download_flows::shown_slot() const
{
    return m_downloaded.entries == gd().DataSet.identity().measures ? m_downloaded.slot : 0;
}

bool download_flows::shown_unsaved() const
{
    return m_downloaded.entries == gd().DataSet.identity().measures && !m_downloaded.saved;
}

namespace {

// A serial number as the recorder's text field holds it: up to its first
// NUL, without blanks around it.
QString serialOf(const LoggerRecord& record)
{
    return record.NumSerie.section(QChar(0), 0, 0).trimmed();
}

} // namespace

bool same_recorder(const LoggerRecord& shown, int shown_from, const LoggerRecord& downloaded, int k)
{
    if (shown.Type != downloaded.Type)
        return false;
    const QString serial = serialOf(downloaded);
    if (!serial.isEmpty())
        return serialOf(shown) == serial;
    return shown_from != 0 && shown_from == k;
}

bool download_flows::commit_opened(LoggerRecord& opened, data_set& read, data_parts parts, const pelion_tables& tables)
{
    return commit_record(opened, read, 0, parts, tables);
}

bool download_flows::commit_record(LoggerRecord& record, data_set& fresh, int k, data_parts parts,
                                   const pelion_tables& tables)
{
    data_set& shown = gd().DataSet;
    const bool measures_shown = shown.MeasureData.stored() > 0;
    const bool same = same_recorder(gd().CurrentLogger, shown_slot(), record, k);
    const bool unsaved = shown_unsaved();
    if (!same) {
        // Nothing of another recorder stays under this one's record: its
        // measurements, downloaded and not saved, are offered for saving
        // first, as they are (their own record and format), once the
        // progress window of the work that brought the new one has gone.
        if (measures_shown && unsaved) {
            m_view.progressClose();
            if (platform::prompt().message(ResText(1598), ProgramTitle(), prompt_icon::Question,
                                           prompt_buttons::YesNo)
                == prompt_answer::Yes)
                m_view.saveData(-1.0, -1.0);
        }
        parts = data_parts::all;
    }
    const auto kept = static_cast<data_parts>(static_cast<unsigned>(data_parts::all) & ~static_cast<unsigned>(parts));
    keepCounts(record, gd().CurrentLogger, kept);
    gd().CurrentLogger = record;
    gd().SetPelionTables(tables);
    swapParts(shown, fresh, parts);
    // The replaced parts go at once.
    fresh.release();
    const bool stay = same && measures_shown;
    // A file names no slot: measurements that stay keep the one they came from.
    if (k != 0 || !stay)
        m_downloaded = {k, shown.identity().measures, !(stay && unsaved)};
    // The graph drew the measurements that went: it is drawn again, empty.
    if (measures_shown && !same)
        m_view.plot();
    return stay;
}

download_flows::partial_answer download_flows::take_partial(flow_state& f)
{
    const long long wanted = f.failedReport.wanted;
    long long read = 0;
    QString words;
    // The parts read whole before the one cut: a measurement command reads
    // the measurements, the alarm log and the usage log in turn, an alarm
    // command the alarm log and the usage log.
    QString whole;
    if (f.failedPart == QLatin1String("ReadMeasures")) {
        read = std::llround(std::max(0.0, static_cast<double>(f.record.NbMesures)));
        words = wanted >= 0 ? ResTextCount(3074, 3147, read).arg(read).arg(wanted) : ResTextCount(3076, 3148, read).arg(read);
    } else if (f.failedPart == QLatin1String("ReadEvents")) {
        read = f.record.NbAlarmes;
        words = wanted >= 0 ? ResTextCount(1597, 3149, read).arg(read).arg(wanted) : ResTextCount(1599, 3150, read).arg(read);
        if (f.measures())
            whole = ResText(3143);
    } else {
        read = f.record.NbLogs;
        words = wanted >= 0 ? ResTextCount(3075, 3151, read).arg(read).arg(wanted) : ResTextCount(1589, 3152, read).arg(read);
        if (f.measures())
            whole = ResText(3144);
        else if (f.alarms())
            whole = ResText(3145);
    }
    WriteLog(QStringLiteral("Téléchargement interrompu : %1 lus").arg(read)
             + (wanted >= 0 ? QStringLiteral(" sur %1").arg(wanted) : QString()));
    // The code of the exchange that failed goes with the words, not in a box before them.
    words += QStringLiteral("\n") + ErrorBoxText(f.result);
    if (!whole.isEmpty()) {
        // The parts read whole are kept whatever the answer: only what was
        // read of the cut part is asked about (Enter leaves it out).
        bool keepCut = false;
        if (read > 0)
            keepCut = platform::prompt().message(whole + QStringLiteral("\n") + words + QStringLiteral("\n") + ResText(3146),
                                                 ProgramTitle(), prompt_icon::Question, prompt_buttons::YesNoDefaultNo)
                == prompt_answer::Yes;
        else
            platform::prompt().message(whole + QStringLiteral("\n") + words, ProgramTitle(), prompt_icon::Information,
                                       prompt_buttons::Ok);
        if (!keepCut) {
            // The part left out goes with what it left out of the recorder:
            // nothing of it is told.
            left_out_entries& left = f.fresh->LeftOut;
            if (f.failedPart == QLatin1String("ReadEvents")) {
                f.record.NbAlarmes = 0;
                f.fresh->EventData.release();
                left.events = left.eventsPast = 0;
            } else {
                f.record.NbLogs = 0;
                f.fresh->UsageLogData.release();
                left.logs = left.logsPast = 0;
            }
        }
        WriteLog(keepCut ? QStringLiteral("Téléchargement interrompu : parties entières et partie lue conservées")
                         : QStringLiteral("Téléchargement interrompu : parties entières conservées, partie lue écartée"));
        return {true, false};
    }
    if (read <= 0) {
        platform::prompt().message(words, ProgramTitle(), prompt_icon::Information, prompt_buttons::Ok);
        return {};
    }
    // Yes takes the part read in place of what is shown, and saves it; Enter keeps what is shown.
    const bool take = platform::prompt().message(words + QStringLiteral("\n") + ResText(1552), ProgramTitle(),
                                                 prompt_icon::Question, prompt_buttons::YesNoDefaultNo)
        == prompt_answer::Yes;
    WriteLog(take ? QStringLiteral("Téléchargement interrompu : partie lue conservée")
                  : QStringLiteral("Téléchargement interrompu : partie lue écartée, l'affichage reste"));
    return {take, take};
}

void download_flows::report_log(flow_state& f)
{
    const bool alarms = f.alarms();
    // A part cut off mid-way takes the place of what is shown only when the
    // user takes it (his Yes to the save question), unless a part before it
    // was read whole.
    const partial_answer partial = end_of_reading(f);
    const bool take = partial.take;
    std::optional<std::pair<double, double>> range;
    bool measures_stay = false;
    left_out_entries left;
    if (take) {
        data_set& fresh = *f.fresh;
        left = fresh.LeftOut;
        // A log's range as downloaded, before sorting: its first and last entries.
        const auto widen = [&range](double first, double last) {
            const auto [low, high] = std::minmax(first, last);
            range = range ? std::pair{std::min(range->first, low), std::max(range->second, high)} : std::pair{low, high};
        };
        if (alarms) {
            if (f.record.NbAlarmes > 0)
                widen(fresh.EventData(1).DateEvt, fresh.EventData(f.record.NbAlarmes).DateEvt);
            // The fresh set holds no measurements: only its events are sorted.
            SortLoadedData(f.record, fresh);
            RemoveDuplicateEvents(f.record, fresh);
        }
        // The usage log downloaded with the alarm log is listed too: the range
        // covers its entries.
        if (f.record.NbLogs > 0)
            widen(fresh.UsageLogData(1).DateLog, fresh.UsageLogData(f.record.NbLogs).DateLog);
        measures_stay = commit_record(f.record, fresh, f.k,
                                      alarms ? data_parts::events | data_parts::usage_log : data_parts::usage_log,
                                      f.tables.value_or(pelion_tables {}));
        m_view.showInfo();
    }
    // What the recorder's logs held that could not be read, as an opening tells it.
    TellLeftOutEntries(left, kDownloadLeftOutText);
    // The partial log taken was answered Yes already.
    const auto save_question = [saved = partial.saved] {
        return saved
            || platform::prompt().message(ResText(1552), ProgramTitle(), prompt_icon::Question, prompt_buttons::YesNo)
            == prompt_answer::Yes;
    };
    if (take && save_question())
        m_view.saveData(-1.0, -1.0);
    // Measurements that stay keep the graph's range; the table lists the
    // logs over their own. Without measurements the graph shows the logs'
    // range (an alarm log without events leaves it as it was).
    const bool axisFollows = alarms ? f.record.NbAlarmes > 0 : true;
    if (range && axisFollows && !measures_stay)
        m_view.showLogRange(range->first, range->second);
    if (alarms)
        WriteLog(f.betweenDates() ? QStringLiteral("Télechargement du journal des alarmes entre 2 dates - Fin")
                                  : QStringLiteral("Télechargement du journal des alarmes - Fin"));
    else
        WriteLog(QStringLiteral("Télechargement du mouchard - Fin"));
    if (take) {
        m_view.showNumericTable(measures_stay || !axisFollows ? range : std::nullopt);
        m_view.refreshOpenTools();
    }
}

} // namespace tessaly
