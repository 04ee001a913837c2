/*
 * Runs the two radio tools from the window's thread: network_analysis_model handles the network
 * analysis and the open, close and reboot commands, and gateway_settings_model writes gateway
 * settings. Each action returns early when busy. Otherwise it marks the model busy, which takes a
 * supervision pause, and submits a job to the recorder session on captured copies. The completion
 * callback clears busy, which ends the pause, then applies results, logs and shows a message.
 * exchange_pause wraps an optional monitoring_pause, so at most one pause is held per model.
 * finish() ends a held pause when the window closes.
 */
#include "recorder_tools/radio_tools_model.h"

#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "live/supervision_machine.h"
#include "program_state/global_data.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/progress.h"
#include "platform/prompt.h"
#include "recorder_access/REQ_PELION.h"
#include "recorder_access/recorder_session.h"

#include <QDir>

namespace tessaly {

namespace {

using platform::prompt;
using platform::prompt_answer;
using platform::prompt_buttons;
using platform::prompt_icon;

void waitCaption(const QString& text)
{
    // Sets the caption on the program's progress interface directly; it is used by the model
    // methods and completion callbacks, while jobs get jobCaption instead.
    platform::progress().set_caption(text);
}

// The job's wait texts, shown by the program's progress interface.
void jobCaption(const QString& text)
{
    session().report_caption(text);
}

// The network of the recorder in position 1 as last read from it (by
// supervision's configuration pass or an analysis). The tables of a file
// opened belong to that file's record: they are never the recorder's.
radio_network recorderNetwork()
{
    // Built from the program's record of position 1 and supervision's tables for position 1, and
    // returned as a value the analysis job then owns.
    radio_network n;
    n.recorder = gd().LoggerList(1);
    const pelion_tables& read = Supervision().tables(1);
    n.gateways = read.RfGateways;
    n.modules = read.RfModules;
    return n;
}

} // namespace

void exchange_pause::take()
{
    // Calling this while a pause is already held keeps that pause, so a second take() does not
    // stack another.
    if (!m_pause)
        m_pause.emplace();
}

void exchange_pause::end(bool networkChanged)
{
    // With no pause held, end() does nothing, so finish() and set_busy(false) may both reach it.
    if (!m_pause)
        return;
    // A restart asked while the pause is held comes as it ends, at once
    // (or when the last pause held elsewhere ends).
    if (networkChanged)
        restart_monitoring();
    // The resume delay is zeroed before the pause is dropped, so polling is not held back by a
    // delay once the pause ends.
    m_pause->set_resume_delay(0);
    m_pause.reset();
}

network_analysis_model::network_analysis_model(recorder_session& session, QObject* parent)
    : QObject(parent)
    , m_session(session)
{
}

network_analysis_model::~network_analysis_model()
{
    // A model destroyed mid-exchange does not leave supervision paused; the job itself is not
    // cancelled.
    finish();
}

void network_analysis_model::finish()
{
    // Clears the shared wait caption while a job still runs, since its callback may clear it
    // later.
    if (m_busy)
        waitCaption(QString());
    if (!m_pause.held())
        return;
    // Reuses m_changes from the last set_busy(true), so closing during open, close or reboot still
    // restarts monitoring.
    m_pause.end(m_changes);
    emit pause_held(false);
}

void network_analysis_model::set_busy(bool busy, bool networkChanged)
{
    // Same-value calls change nothing, so the pause and both signals change only on a real
    // transition.
    if (m_busy == busy)
        return;
    m_busy = busy;
    // Supervision waits for the exchange only, never for the window.
    if (busy) {
        // Stored here because the callbacks call set_busy(false) without the flag; ending the
        // pause takes it from m_changes.
        m_changes = networkChanged;
        m_pause.take();
    } else {
        m_pause.end(m_changes);
    }
    emit pause_held(busy);
    emit busy_changed(busy);
}

void network_analysis_model::set_lines(QStringList lines)
{
    m_lines = std::move(lines);
    emit lines_changed();
}

void network_analysis_model::refresh()
{
    if (m_busy)
        return;
    radio_network net = recorderNetwork();
    // An absent recorder is listed from the tables as they are, with no job and no pause.
    if (net.recorder.Etat != kEtatPresent) {
        set_lines(NetworkAnalysisLines(net));
        return;
    }
    // The old list is cleared first, so a failed or stopped analysis leaves it empty.
    set_lines({});
    set_busy(true);
    waitCaption(ResText(123));
    m_session.submit(
        QStringLiteral("AnalyseRadioNetwork"), [net = std::move(net)] { return AnalyseRadioNetwork(net, jobCaption); },
        this, [this](radio_analysis a) {
            // What was read is the recorder's, also after a failure.
            ApplyAnalysedRecord(a.network.recorder, gd().LoggerList(1));
            // Supervision takes the read tables back, so the next analysis or listing starts from
            // them.
            Supervision().take_radio_tables(1, a.network.gateways, a.network.modules);
            for (const QString& c : a.clamped)
                WriteLog(QStringLiteral("Analyse réseau : ") + c);
            waitCaption(QString());
            // Busy is cleared before any prompt, so the pause ends and supervision resumes while a
            // modal message waits on the user.
            set_busy(false);
            switch (a.end) {
            case analysis_end::listed:
                set_lines(NetworkAnalysisLines(a.network));
                // Repeaters whose reads failed are not listed: said, not hidden.
                if (a.repeaterFailures > 0) {
                    WriteLog(QStringLiteral("Analyse réseau : %1 lectures de répéteur en échec, erreur %2")
                                 .arg(a.repeaterFailures)
                                 .arg(a.repeaterStatus));
                    prompt().message(ResText(3020).arg(a.repeaterFailures).arg(a.repeaterStatus), ProgramTitle(),
                                     prompt_icon::Exclamation, prompt_buttons::Ok);
                }
                break;
            case analysis_end::failed:
            case analysis_end::stopped:
                // The list stays empty; the failure and its error are said.
                WriteLog(QStringLiteral("Analyse réseau : ")
                         + (a.end == analysis_end::stopped ? QStringLiteral("identification arrêtée, ") : QString())
                         + QStringLiteral("erreur ") + QString::number(a.status));
                prompt().message(ResText(112) + QLatin1Char('\n') + ResText(1928) + QString::number(a.status),
                                 ProgramTitle(), prompt_icon::Critical, prompt_buttons::Ok);
                break;
            }
        });
}

void network_analysis_model::open_network()
{
    network_command(1707, true);
}

void network_analysis_model::close_network()
{
    network_command(1708, false);
}

void network_analysis_model::network_command(int question, bool open)
{
    // The question is asked only when idle; any answer but Yes starts nothing.
    if (m_busy
        || prompt().message(ResText(question), ProgramTitle(), prompt_icon::Question, prompt_buttons::YesNo)
               != prompt_answer::Yes)
        return;
    // Flagged as changing the network, so when it ends supervision restarts from its configuration
    // pass.
    set_busy(true, true);
    m_session.submit(
        open ? QStringLiteral("OpenWirelessNetwork") : QStringLiteral("CloseWirelessNetwork"),
        [id = gd().LoggerList(1).IdSlave, open] {
            return open ? REQ_PELION::OpenWirelessNetwork(id) : REQ_PELION::CloseWirelessNetwork(id);
        },
        this, [this, open](ModbusStatus st) {
            set_busy(false);
            // A failed open shows 1709 and a successful one 1710; a failed close shows 1711 and a
            // successful one 1712.
            const int text = st != kMbOk ? (open ? 1709 : 1711) : (open ? 1710 : 1712);
            prompt().message(ResText(text), ProgramTitle(), prompt_icon::Information, prompt_buttons::Ok);
        });
}

void network_analysis_model::reboot()
{
    if (m_busy
        || prompt().message(ResText(1713), ProgramTitle(), prompt_icon::Question, prompt_buttons::YesNo)
               != prompt_answer::Yes)
        return;
    set_busy(true, true);
    m_session.submit(
        QStringLiteral("RebootRecorder"),
        [id = gd().LoggerList(1).IdSlave] {
            // The restart exists from firmware 1.3: the link's firmware is read
            // first, and an older recorder is told apart from one that was sent
            // the command.
            QString text;
            std::int16_t version = 0;
            const ModbusStatus st = REQ_PELION::ReadLinkFirmwareVersion(id, text, version);
            if (st != kMbOk)
                return st;
            // Returning kPelionNotSupported here leads the callback to show text 112 rather than
            // the sent message.
            if (version < REQ_PELION::kRebootFirmware)
                return kPelionNotSupported;
            return REQ_PELION::RebootRecorder(id);
        },
        this, [this](ModbusStatus st) {
            set_busy(false);
            // A recorder that restarts at once may not answer: only a request
            // that could not be sent is a failure.
            const bool sent = st == kMbOk || st == kMbNoAnswer;
            if (!sent)
                WriteLog(QStringLiteral("Analyse réseau : redémarrage non envoyé, erreur ") + QString::number(st));
            prompt().message(ResText(sent ? 1714 : 112), ProgramTitle(),
                             sent ? prompt_icon::Information : prompt_icon::Critical, prompt_buttons::Ok);
        });
}

bool network_analysis_model::save()
{
    const QString folder = platform::rootPath(QStringLiteral("Sauvegardes/Donnees"));
    (void)platform::ensureFolder(folder); // only the folder the question opens in
    const QString suggested = QDir(folder).filePath(NetworkAnalysisName(platform::app_clock().now()) + QStringLiteral(".txt"));
    const std::optional<QString> chosen =
        prompt().choose_save_file(ResText(1744), suggested, ResText(1746) + QStringLiteral("(*.txt)"));
    // A cancelled dialog or an empty name writes nothing and returns false.
    if (!chosen || chosen->isEmpty())
        return false;
    QString path = *chosen;
    // The extension is checked without regard to case: "survey.TXT" stays as it is, and "survey"
    // becomes "survey.txt".
    if (!path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        path += QStringLiteral(".txt");
    return save_to(path);
}

bool network_analysis_model::save_to(const QString& path)
{
    QString error;
    // Writes m_lines as they stand, which is an empty list after a failed analysis.
    if (SaveNetworkSurvey(path, m_lines, &error))
        return true;
    WriteLog(QStringLiteral("Analyse réseau : enregistrement impossible : ") + path + QStringLiteral(" : ") + error);
    prompt().message(ResText(1590) + path + QLatin1Char('\n') + error, ProgramTitle(), prompt_icon::Critical,
                     prompt_buttons::Ok);
    return false;
}

gateway_settings_model::gateway_settings_model(recorder_session& session, QObject* parent)
    : QObject(parent)
    , m_session(session)
{
}

gateway_settings_model::~gateway_settings_model()
{
    finish();
}

void gateway_settings_model::finish()
{
    if (m_busy)
        waitCaption(QString());
    if (!m_pause.held())
        return;
    // A gateway write always changes the network, so ending the pause always asks for a monitoring
    // restart.
    m_pause.end(true);
    emit pause_held(false);
}

void gateway_settings_model::set_busy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    // Supervision waits for the write only; a gateway set changes the network.
    if (busy)
        m_pause.take();
    else
        m_pause.end(true);
    emit pause_held(busy);
    emit busy_changed(busy);
}

bool gateway_settings_model::configure(const gateway_settings& settings)
{
    if (m_busy)
        return false;
    // Set before the check, so a failing check must clear it again before its message.
    waitCaption(ResText(123));
    // A non-empty fault text means the settings are refused: it is shown, and no job, pause or
    // busy state is started.
    if (const QString fault = GatewaySettingsFault(settings); !fault.isEmpty()) {
        waitCaption(QString());
        prompt().message(fault, ProgramTitle(), prompt_icon::Information, prompt_buttons::Ok);
        return false;
    }
    set_busy(true);
    m_session.submit(
        QStringLiteral("WriteGatewaySettings"),
        [id = gd().LoggerList(1).IdSlave, settings] { return WriteGatewaySettings(id, settings, jobCaption); }, this,
        [this](gateway_write w) {
            waitCaption(QString());
            set_busy(false);
            // Old firmware emits -1 and writes nothing else, which keeps it apart from a Modbus
            // status.
            if (w.oldFirmware) {
                WriteLog(QStringLiteral("Configuration passerelle refusée : firmware ") + w.firmwareText);
                prompt().message(ResText(1747) + w.firmwareText, ProgramTitle(), prompt_icon::Information,
                                 prompt_buttons::Ok);
                emit configured(-1);
                return;
            }
            if (w.status != kMbOk) {
                QString text = ResText(112);
                // Step 0 adds no step line, only the error number.
                if (w.step != 0)
                    text += QLatin1Char('\n') + ResText(1748) + GatewayStepText(w.step);
                text += QLatin1Char('\n') + ResText(1928) + QString::number(w.status);
                WriteLog(QStringLiteral("Configuration passerelle : étape %1, erreur %2").arg(w.step).arg(w.status));
                prompt().message(text, ProgramTitle(), prompt_icon::Critical, prompt_buttons::Ok);
                emit configured(w.status);
                return;
            }
            prompt().message(ResText(1775) + QLatin1Char('\n') + ResText(1776), ProgramTitle(),
                             prompt_icon::Information, prompt_buttons::Ok);
            // configured(0) is emitted only after the success message has been closed.
            emit configured(0);
        });
    return true;
}

} // namespace tessaly
