#include "config_editor/config_editor_model.h"

#include "core/Global_Log.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "core/Program_Info.h"
#include "program_state/global_data.h"
#include "platform/clock.h"
#include "platform/progress.h"
#include "platform/prompt.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/IDevices.h"
#include "recorder_access/IDevices_search.h"
#include "recorder_access/recorder_session.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <optional>

namespace tessaly {

namespace {

using platform::prompt_answer;
using platform::prompt_buttons;
using platform::prompt_icon;

void waitCaption(const QString& text)
{
    platform::progress().set_caption(text);
}

// What a configuration read returns to the window's thread.
struct config_read {
    int status = 0;
    LoggerRecord record;
    editor_tables tables;
};

// Inside a job: the record aimed at the entry of the session's list that
// holds the recorder now. False when none does.
bool aimAtRecorder(LoggerRecord& r, const recorder_identity& id)
{
    return AimAtRecorder(r, session_links(), id);
}

// Who answers where the list holds the recorder now, read before a write.
struct recorder_check {
    // The read of who answers.
    ModbusStatus status = kMbOk;
    // The recorder is in the list no more.
    bool gone = false;
    // Another recorder answers at its link: the one that did.
    std::optional<DeviceRecord> other;
    bool refused() const { return gone || other.has_value(); }
};

// Inside a job: aims r at the entry that holds the recorder expected now and
// reads who answers there. A record of no listed recorder (a file's, a new
// configuration) is left as it is.
recorder_check checkRecorder(LoggerRecord& r, const recorder_identity& expected)
{
    recorder_check out;
    if (!expected.listed)
        return out;
    if (!aimAtRecorder(r, expected)) {
        out.gone = true;
        return out;
    }
    DeviceRecord answered = FindDevice(session_links(), r.IdSlave);
    out.status = IdentifyDevice(answered);
    if (out.status == kMbOk && !AnswersAs(expected, answered)) {
        answered.IdSlave = r.IdSlave;
        out.other = answered;
    }
    return out;
}

// Says (and logs after logPrefix) why a write was refused: the recorder is
// gone from the list, or another one answers at its link.
void tellRefused(const recorder_check& check, const recorder_identity& expected, const QString& logPrefix)
{
    const QString text = check.gone
        ? ResText(3102).arg(RecorderText(expected))
        : ResText(3101).arg(RecorderText(expected), RecorderText(IdentityOf(*check.other)));
    WriteLog(logPrefix + QStringLiteral(" : refusée : ") + text);
    platform::prompt().message(text, ProgramTitle(), prompt_icon::Exclamation, prompt_buttons::Ok);
}

// What Configure returns: the check of who answers, then the write.
struct configure_result {
    recorder_check check;
    config_write_result write;
};

// What the clock setting returns: the check of who answers, then the setting.
struct clock_result {
    recorder_check check;
    int status = 0;
};

// The writers that show their own failure; the panel's does not.
bool writerReportsFailure(const QString& path)
{
    return !path.endsWith(QLatin1String(".quc"), Qt::CaseInsensitive);
}

void reportSaveFailure(const QString& path, const file_result& r)
{
    WriteLog(QStringLiteral("SaveParam_File échec : ") + path + QStringLiteral(" : ") + r.error);
    if (!writerReportsFailure(path))
        platform::prompt().message(ResText(1590) + path + QLatin1Char('\n') + r.error, ProgramTitle(),
                                   prompt_icon::Critical, prompt_buttons::Ok);
}

} // namespace

QString WeekdayText(const QDate& date)
{
    return ResText(162 + date.dayOfWeek());
}

config_editor_model::config_editor_model(recorder_session& session, const LoggerRecord& record,
                                         const editor_tables& tables, monitoring_pause pause, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_record(record)
    , m_recorderType(record.Type)
    , m_tables(tables)
    , m_pause(std::move(pause))
{
}

config_editor_model::~config_editor_model()
{
    finish();
}

void config_editor_model::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // A command still waiting for its turn is given up; it showed nothing.
    cancel_waiting();
    if (m_busy)
        waitCaption(QString());
    if (!m_pause.held())
        return;
    // Whatever the editor did, supervision starts again from the
    // configuration pass, with its states and counts afresh: now, or when
    // the last pause held elsewhere ends.
    restart_monitoring();
    m_pause.set_resume_delay(0);
    m_pause.release();
}

command_state config_editor_model::commands() const
{
    return m_busy ? command_state{} : CommandState(m_record);
}

void config_editor_model::show_channel(int channel)
{
    m_channel = std::clamp(channel, 1, std::max<int>(1, std::min<int>(m_record.NbVoies, kMaxChannels)));
}

void config_editor_model::set_busy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busy_changed(busy);
}

void config_editor_model::reset_for_read()
{
    const std::uint8_t id = m_record.IdSlave;
    const std::uint8_t state = m_record.Etat;
    InitLoggerDefaults(m_record, m_record.Type);
    m_record.IdSlave = id;
    m_record.Etat = state;
}

void config_editor_model::run_in_turn(void (config_editor_model::*fn)())
{
    const unsigned wait = ++m_waits;
    const bool now = UserJobTurns().take(this, [this, fn, wait](user_job_turns::turn turn) {
        if (wait != m_waits || m_finished)
            return; // given up: the turn goes to the next job
        if (m_waiting) {
            m_waiting = false;
            WriteLog(QStringLiteral("Programmation de l'enregistreur : fin de l'attente"));
            set_busy(false);
            emit waiting_changed(false);
        }
        m_turn = std::move(turn);
        (this->*fn)();
        // A command that started no job lets the next one go at once.
        if (!m_busy)
            end_turn();
    });
    if (now)
        return;
    m_waiting = true;
    WriteLog(QStringLiteral("Programmation de l'enregistreur : attente de la fin du travail en cours"));
    set_busy(true);
    emit waiting_changed(true);
}

void config_editor_model::end_turn()
{
    m_turn.release();
}

void config_editor_model::cancel_waiting()
{
    if (!m_waiting)
        return;
    ++m_waits;
    m_waiting = false;
    WriteLog(QStringLiteral("Programmation de l'enregistreur : attente abandonnée"));
    set_busy(false);
    emit waiting_changed(false);
}

bool config_editor_model::load()
{
    if (!present() || m_busy)
        return false;
    run_in_turn(&config_editor_model::load_now);
    return true;
}

void config_editor_model::load_now()
{
    reset_for_read();
    set_busy(true);
    waitCaption(ResText(123));
    // The read fills a copy of the editor's radio tables, which then holds
    // what the recorder answered; the program's stay as they are.
    m_session.submit(
        QStringLiteral("ReadLoggerConfig"),
        [r = m_record, t = m_tables, id = m_identity]() mutable {
            config_read out;
            out.status = aimAtRecorder(r, id) ? IDevices::ReadLoggerConfigToEdit(r, t) : kMbLinkUnusable;
            out.record = std::move(r);
            out.tables = std::move(t);
            return out;
        },
        this,
        [this](config_read read) {
            // The next user job waits until this answer, questions included, is shown.
            const auto turnEnds = qScopeGuard([this] { end_turn(); });
            // The list may have given the recorder another entry meanwhile.
            const std::uint8_t id = m_record.IdSlave;
            m_record = std::move(read.record);
            m_record.IdSlave = id;
            m_tables = std::move(read.tables);
            m_recorderType = m_record.Type;
            if (read.status == 0)
                m_readSerial = PlainSerialNumber(m_record.NumSerie);
            waitCaption(QString());
            set_busy(false);
            show_channel(m_channel);
            if (read.status != 0) {
                WriteLog(QStringLiteral("Programmation de l'enregistreur : lecture impossible, erreur ")
                         + QString::number(read.status));
                platform::prompt().message(ResText(112), QString(), prompt_icon::Critical, prompt_buttons::Ok);
            }
            emit record_replaced();
            emit loaded();
            emit job_ended();
        });
}

void config_editor_model::open_file()
{
    if (m_busy)
        return;
    const std::optional<QString> chosen =
        platform::prompt().choose_open_file(ResText(2063), ConfigFolder(), OpenConfigFilter());
    if (!chosen || chosen->isEmpty())
        return;
    QString path = *chosen;
    // A name typed without extension gets the one of the copy's model.
    if (QFileInfo(path).suffix().isEmpty() && !QFileInfo::exists(path))
        path += ConfigExtension(m_record.Type, config_file_use::open);
    gd().LastFilePath = path;
    WriteLog(QStringLiteral("OpenParam_File ") + path);
    config_open_result opened = OpenConfigFile(path, m_record, m_tables);
    if (!opened.ok) {
        WriteLog(QStringLiteral("OpenParam_File échec : ") + opened.error);
        // The readers show a damaged file themselves.
        if (opened.notFound)
            platform::prompt().message(ResText(2064), ProgramTitle(), prompt_icon::Exclamation, prompt_buttons::Ok);
        else if (opened.error == ResText(1563))
            platform::prompt().message(opened.error, ProgramTitle(), prompt_icon::Exclamation, prompt_buttons::Ok);
        return;
    }
    // The recorder the editor was opened for stays its recorder.
    opened.record.IdSlave = m_record.IdSlave;
    opened.record.Etat = m_record.Etat;
    m_record = std::move(opened.record);
    m_tables = std::move(opened.tables);
    show_channel(m_channel);
    emit record_replaced();
}

bool config_editor_model::save()
{
    if (!commands().save)
        return false;
    for (int n = 1; n <= std::min<int>(m_record.NbVoies, kMaxChannels); ++n) {
        ChannelRecord& c = m_record.Voies(n);
        if (c.SeuilBas > c.SeuilHaut)
            std::swap(c.SeuilBas, c.SeuilHaut);
    }
    RemoveDuplicateSlaves(m_tables.MbSlaves);
    const QString ext = ConfigExtension(m_record.Type, config_file_use::save);
    const QString suggested = ConfigFolder() + ConfigTimestampName(platform::app_clock().now()) + ext;
    const std::optional<QString> chosen =
        platform::prompt().choose_save_file(ResText(2061), suggested, SaveConfigFilter(m_record.Type));
    if (!chosen || chosen->isEmpty()) {
        WriteLog(QStringLiteral("Sauvegarde annulée par l'utilisateur"));
        emit options_refreshed();
        return false;
    }
    QString path = *chosen;
    if (!path.endsWith(ext, Qt::CaseInsensitive))
        path += ext;
    gd().LastFilePath = path;
    WriteLog(QStringLiteral("SaveParam_File ") + path);
    const file_result r = SaveConfigFile(path, m_record, m_tables);
    emit options_refreshed();
    if (!r) {
        reportSaveFailure(path, r);
        return false;
    }
    return true;
}

std::vector<removable_drive> config_editor_model::usb_drives()
{
    RemoveDuplicateSlaves(m_tables.MbSlaves);
    std::vector<removable_drive> drives = removable_drives().ready_removable_drives();
    if (drives.empty())
        platform::prompt().message(ResText(119) + QLatin1Char('\n') + ResText(120), ProgramTitle(),
                                   prompt_icon::Exclamation, prompt_buttons::Ok);
    return drives;
}

bool config_editor_model::export_to_drive(const removable_drive& drive)
{
    if (!commands().usb)
        return false;
    WriteLog(QStringLiteral("Envoi Configuration vers la clé USB"));
    QString path = UsbConfigPath(drive.root, m_record.Type);
    const QString name = QFileInfo(path).fileName();
    if (QFileInfo::exists(path)) {
        if (platform::prompt().message(ResText(117) + name + ResText(118), ProgramTitle(), prompt_icon::Question,
                                       prompt_buttons::YesNo)
            != prompt_answer::Yes)
            return false;
        WriteLog(QStringLiteral("SaveParam_File ") + path);
    }
    const file_result r = SaveConfigFile(path, m_record, m_tables);
    emit options_refreshed();
    if (!r) {
        reportSaveFailure(path, r);
        return false;
    }
    platform::prompt().message(ResText(115) + QLatin1Char('\n') + ResText(116), ProgramTitle(),
                               prompt_icon::Information, prompt_buttons::Ok);
    return true;
}

std::pair<QString, QString> ConfigurationModelNames(ModelType configuration, ModelType recorder)
{
    std::pair<QString, QString> names{ModelName(configuration), ModelName(recorder)};
    if (names.first != names.second)
        return names;
    // One name for two models: the one served as the radio-capable recorder
    // says so.
    const auto served = [](ModelType t) {
        return FamilyOf(t) == model_family::Pelion && t != ModelType::Pelion;
    };
    const QString asRadio = QStringLiteral(" (") + ModelName(ModelType::Pelion) + QLatin1Char(')');
    if (served(configuration))
        names.first += asRadio;
    if (served(recorder))
        names.second += asRadio;
    return names;
}

void config_editor_model::configure()
{
    if (!commands().configure)
        return;
    run_in_turn(&config_editor_model::configure_now);
}

void config_editor_model::configure_now()
{
    // A configuration opened from a file of another model would write one
    // model's registers into a recorder of another.
    if (m_record.Type != m_recorderType) {
        WriteLog(QStringLiteral("Programmation de l'enregistreur : configuration d'un autre modèle refusée"));
        const auto [configuration, recorder] = ConfigurationModelNames(m_record.Type, m_recorderType);
        platform::prompt().message(ResText(2093).arg(configuration, recorder),
                                   ProgramTitle(), prompt_icon::Exclamation, prompt_buttons::Ok);
        return;
    }
    RemoveDuplicateSlaves(m_tables.MbSlaves);
    // The copy is written before every programming. The editor's radio
    // tables go to the recorder only: those of the data shown stay theirs.
    QString copy = AutomaticCopyPath(m_record.Type, platform::app_clock().now());
    const file_result written = SaveConfigFile(copy, m_record, m_tables);
    if (!written)
        WriteLog(QStringLiteral("Programmation de l'enregistreur : copie automatique impossible : ") + written.error);
    const recorder_identity expected = expected_recorder();
    set_busy(true);
    m_session.submit(
        QStringLiteral("WriteLoggerConfig"),
        [r = m_record, tables = m_tables, expected]() mutable {
            configure_result out;
            // Wherever the list has put it since, and only when it is the
            // recorder that answers there.
            out.check = checkRecorder(r, expected);
            if (out.check.status != kMbOk)
                out.write = {config_write_outcome::failed, out.check.status, false};
            else if (!out.check.refused())
                out.write = IDevices::WriteLoggerConfig(r, tables);
            return out;
        },
        this,
        [this, expected](configure_result result) {
            // The next user job waits until this answer, questions included, is shown.
            const auto turnEnds = qScopeGuard([this] { end_turn(); });
            waitCaption(QString());
            set_busy(false);
            if (result.check.refused()) {
                tellRefused(result.check, expected, QStringLiteral("Programmation de l'enregistreur"));
                emit job_ended();
                return;
            }
            if (result.write.outcome != config_write_outcome::failed) {
                emit close_requested();
                return;
            }
            WriteLog(QStringLiteral("Programmation de l'enregistreur : Problème durant l'opération"));
            const prompt_answer answer = platform::prompt().message(ResText(112) + ResText(2059), QString(),
                                                                    prompt_icon::Question, prompt_buttons::YesNo);
            if (answer == prompt_answer::Yes) {
                save();
                emit job_ended();
                return;
            }
            WriteLog(QStringLiteral("Programmation de l'enregistreur : Fermeture de la fenêtre"));
            emit close_requested();
        });
}

void config_editor_model::follow_recorder(std::uint8_t idSlave, const recorder_identity& now)
{
    // What the list knows of it now; a serial number it does not give stays.
    const QString serial = m_identity.SerialNumber;
    m_identity = now;
    if (m_identity.SerialNumber.isEmpty())
        m_identity.SerialNumber = serial;
    m_record.IdSlave = idSlave;
}

recorder_identity config_editor_model::expected_recorder() const
{
    // The recorder the window was opened for, by the serial number the list
    // gives it or, failing that, the one its read found.
    recorder_identity expected = m_identity;
    if (expected.SerialNumber.isEmpty())
        expected.SerialNumber = m_readSerial;
    return expected;
}

void config_editor_model::set_clock()
{
    if (m_busy || !present())
        return;
    run_in_turn(&config_editor_model::set_clock_now);
}

void config_editor_model::set_clock_now()
{
    set_busy(true);
    waitCaption(ResText(2607));
    const QDateTime now = platform::app_clock().now();
    const recorder_identity expected = expected_recorder();
    m_session.submit(
        QStringLiteral("SetLoggerClock"),
        [r = m_record, expected, date = platform::toOleDate(now)]() mutable {
            clock_result out;
            // As Configure: only into the recorder the window is for.
            out.check = checkRecorder(r, expected);
            out.status = out.check.status;
            if (out.status == kMbOk && !out.check.refused())
                out.status = IDevices::SetLoggerClock(r, date);
            return out;
        },
        this,
        [this, now, expected](clock_result result) {
            // The next user job waits until this answer, questions included, is shown.
            const auto turnEnds = qScopeGuard([this] { end_turn(); });
            waitCaption(QString());
            set_busy(false);
            if (result.check.refused()) {
                tellRefused(result.check, expected, QStringLiteral("Mise à l'heure de l'enregistreur"));
            } else if (result.status != 0) {
                platform::prompt().message(ResText(112), QString(), prompt_icon::Critical, prompt_buttons::Ok);
            } else {
                WriteLog(QStringLiteral("Mise à l'heure de l'enregistreur OK"));
                m_record.clock_unset = false;
                m_record.DateConfig = platform::toOleDate(now);
                platform::prompt().message(ResText(2058), QString(), prompt_icon::Information, prompt_buttons::Ok);
                emit clock_updated(now);
            }
            emit job_ended();
        });
}

void config_editor_model::set_module_alarm_output(int position)
{
    if (position < 0 || position > 3)
        return;
    const auto output = static_cast<std::uint8_t>(position + 1);
    for (RfModule& m : m_tables.RfModules)
        m.SortieAlarme = output;
    for (MbSlave& s : m_tables.MbSlaves)
        s.SortieAlarme = output;
}

int config_editor_model::module_alarm_output_position() const
{
    const int output = m_tables.RfModules(1).SortieAlarme;
    return output == 0 ? 1 : output - 1;
}

} // namespace tessaly
