/*
 * Backs a recorder programming dialog. It supplies unit, point and caption choices that depend on
 * ModelType, a capacity text and an identity check, and turns dialog entries into a LoggerRecord.
 * talvo_programming_model owns a copy of the record and a monitoring_pause handed over at
 * construction. load() and program() each submit one job on copies of m_record and m_identity;
 * their callbacks clear busy, show messages and emit record_loaded or programmed,
 * programming_failed, then job_ended. follow_recorder keeps the target in step with the program's
 * list, and finish() restarts monitoring and releases the pause, once.
 */
#include "recorder_tools/talvo_programming.h"

#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "platform/clock.h"
#include "platform/progress.h"
#include "platform/prompt.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/IDevices.h"
#include "recorder_access/recorder_session.h"

namespace tessaly {

namespace {

bool humidity(ModelType type)
{
    // Only TalvoTH counts as humidity: it gets the two extra unit texts, no 12000 or 16000
    // choices, a default of 8000 points and half the capacity.
    return type == ModelType::TalvoTH;
}

bool humidityUnit(const QString& unitText)
{
    // Either humidity unit text switches the alarm captions to texts 2114 and 2115.
    return unitText == ResText(2116) || unitText == ResText(2117);
}

// The day count of the date and clock time t shows, to the minute.
double to_the_minute(const QDateTime& t)
{
    // Seconds are dropped before conversion, so 14:35:48 is stored as 14:35:00 of the same day.
    return platform::toOleDate(t.date(), QTime(t.time().hour(), t.time().minute()));
}

struct config_read {
    int status = 0;
    LoggerRecord record;
};

} // namespace

QStringList TalvoUnitTexts(ModelType type)
{
    if (humidity(type))
        return {ResText(107), ResText(2116), ResText(178), ResText(2117)};
    return {ResText(107), ResText(178)};
}

QStringList TalvoPointChoices(ModelType type)
{
    QStringList out{QStringLiteral("1000"), QStringLiteral("2000"), QStringLiteral("4000"), QStringLiteral("8000")};
    if (!humidity(type))
        out << QStringLiteral("12000") << QStringLiteral("16000");
    return out;
}

QString TalvoDefaultPoints(ModelType type)
{
    return humidity(type) ? QStringLiteral("8000") : QStringLiteral("16000");
}

QString TalvoCapacityText(int periodSeconds, int points, ModelType type)
{
    // Type 7 keeps two values per point.
    const long long seconds = static_cast<long long>(periodSeconds) * points / (humidity(type) ? 2 : 1);
    const long long minutes = seconds / 60;
    const long long days = minutes / 1440;
    const long long hours = (minutes - 1440 * days) / 60;
    const long long rest = minutes - 1440 * days - 60 * hours;
    // French in both languages.
    return QStringLiteral("%1 j, %2 h et %3 min").arg(days).arg(hours).arg(rest);
}

QString TalvoHighAlarmCaption(const QString& unitText)
{
    return ResText(humidityUnit(unitText) ? 2114 : 2112);
}

QString TalvoLowAlarmCaption(const QString& unitText)
{
    return ResText(humidityUnit(unitText) ? 2115 : 2113);
}

bool TalvoIdentityAllowed(const QString& text)
{
    // Rejects text longer than kTalvoIdentityLength and any character outside codes 32 to 127.
    // Characters in that range must still pass IsAllowedKey.
    if (text.size() > kTalvoIdentityLength)
        return false;
    for (const QChar c : text)
        if (c.unicode() > 127 || c.unicode() < 32 || !IsAllowedKey(static_cast<std::uint8_t>(c.unicode()), true))
            return false;
    return true;
}

LoggerRecord TalvoRecordFromEntries(LoggerRecord r, const talvo_entries& e, const QDateTime& now)
{
    r.Identite = e.identity;
    r.PeriodeTalvo = static_cast<std::int16_t>(e.period);
    // QString::toInt gives 0 for text that is not a number; the points normally come from
    // TalvoPointChoices.
    r.CapaciteTalvo = e.points.toInt();
    // Mode 1 starts now and mode 2 at the date given. The start date is then taken from now or
    // from startDate to match.
    r.ModeDepart = e.startNow ? 1 : 2;
    r.DateDepart = to_the_minute(e.startNow ? now : e.startDate);
    r.VeilleAuto = e.standby;
    r.UniteTexte = e.unitText;
    r.SeuilHautTalvo = static_cast<float>(e.high);
    r.SeuilBasTalvo = static_cast<float>(e.low);
    return r;
}

talvo_programming_model::talvo_programming_model(recorder_session& session, const LoggerRecord& record,
                                                 monitoring_pause pause, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_record(record)
    , m_pause(std::move(pause))
{
}

talvo_programming_model::~talvo_programming_model()
{
    finish();
}

void talvo_programming_model::finish()
{
    // Guards against a second run, so the destructor does nothing after an explicit finish().
    if (m_finished)
        return;
    m_finished = true;
    if (m_busy)
        platform::progress().set_caption(QString());
    if (!m_pause.held())
        return;
    // Supervision starts again from the configuration pass, now or when the
    // last pause held elsewhere ends.
    restart_monitoring();
    m_pause.set_resume_delay(0);
    // Released once here; after that, held() is false and later calls skip the restart.
    m_pause.release();
}

void talvo_programming_model::set_busy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busy_changed(busy);
}

bool talvo_programming_model::load()
{
    if (m_busy)
        return false;
    // IdSlave and Etat are saved and put back around InitLoggerDefaults, so the record keeps its
    // list entry and presence whatever that call sets.
    const std::uint8_t id = m_record.IdSlave;
    const std::uint8_t state = m_record.Etat;
    InitLoggerDefaults(m_record, m_record.Type);
    m_record.IdSlave = id;
    m_record.Etat = state;
    // An absent recorder keeps the defaults; record_loaded is emitted and false says no job was
    // started.
    if (state != kEtatPresent) {
        emit record_loaded();
        return false;
    }
    set_busy(true);
    platform::progress().set_caption(ResText(123));
    m_session.submit(
        QStringLiteral("ReadLoggerConfig"),
        [r = m_record, id = m_identity]() mutable {
            config_read out;
            // When the recorder cannot be aimed at, no read is made and kMbLinkUnusable is
            // returned.
            out.status = AimAtRecorder(r, session_links(), id) ? IDevices::ReadLoggerConfig(r) : kMbLinkUnusable;
            out.record = std::move(r);
            return out;
        },
        this, [this](config_read read) {
            // The list may have given the recorder another entry meanwhile.
            const std::uint8_t id = m_record.IdSlave;
            m_record = std::move(read.record);
            // The record read replaces m_record, even after a failure, but keeps the IdSlave the
            // model follows now.
            m_record.IdSlave = id;
            platform::progress().set_caption(QString());
            set_busy(false);
            if (read.status != 0)
                platform::prompt().message(ResText(112), QString(), platform::prompt_icon::Critical,
                                           platform::prompt_buttons::Ok);
            emit record_loaded();
            emit job_ended();
        });
    return true;
}

bool talvo_programming_model::program(const talvo_entries& entries)
{
    if (m_busy)
        return false;
    // A recorder without a name cannot be told apart from the others.
    if (entries.identity.trimmed().isEmpty()) {
        platform::prompt().message(ResText(2065), ResText(2066), platform::prompt_icon::Exclamation,
                                   platform::prompt_buttons::Ok);
        return false;
    }
    // m_record takes the entries before the job, so it keeps them whether the write succeeds or
    // fails.
    m_record = TalvoRecordFromEntries(m_record, entries, platform::app_clock().now());
    set_busy(true);
    platform::progress().set_caption(ResText(123));
    m_session.submit(
        QStringLiteral("WriteLoggerConfig"),
        [r = m_record, id = m_identity]() mutable {
            // Only to the recorder the dialog is for, wherever the list has put it.
            if (!AimAtRecorder(r, session_links(), id))
                return -1;
            return IDevices::WriteLoggerConfig(r).status;
        },
        this, [this](int status) {
            platform::progress().set_caption(QString());
            set_busy(false);
            if (status == -1) {
                const QString text = ResText(3102).arg(RecorderText(m_identity));
                WriteLog(QStringLiteral("Programmation de l'enregistreur : refusée : ") + text);
                platform::prompt().message(text, QString(), platform::prompt_icon::Exclamation,
                                           platform::prompt_buttons::Ok);
                emit programming_failed(status);
                emit job_ended();
                return;
            }
            if (status != 0) {
                WriteLog(QStringLiteral("Programmation de l'enregistreur : Problème durant l'opération"));
                platform::prompt().message(ResText(112), QString(), platform::prompt_icon::None,
                                           platform::prompt_buttons::Ok);
                emit programming_failed(status);
                emit job_ended();
                return;
            }
            emit programmed();
            emit job_ended();
        });
    return true;
}

void talvo_programming_model::follow_recorder(std::uint8_t idSlave, const recorder_identity& now)
{
    // Only later jobs use these values; a job already submitted keeps the identity and id it
    // captured.
    m_identity = now;
    m_record.IdSlave = idSlave;
}

} // namespace tessaly
