#include "live/backup_wizard_model.h"

#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFileInfo>

namespace tessaly {

namespace {

using platform::prompt;
using platform::prompt_answer;
using platform::prompt_buttons;
using platform::prompt_icon;

const QString kNone = QStringLiteral("-");

QStringList texts(int first, int last)
{
    QStringList list;
    for (int id = first; id <= last; ++id)
        list << ResText(id);
    return list;
}

} // namespace

backup_wizard_model::backup_wizard_model(backup_job_service service) : m_service(std::move(service))
{
    unload();
}

void backup_wizard_model::load()
{
    readBack();
}

void backup_wizard_model::unload()
{
    InitBackupSettings(m_settings);
    InitBackupSchedule(m_schedule);
    m_jobExists = false;
}

void backup_wizard_model::readBack()
{
    BackupSettings settings;
    BackupSchedule schedule;
    m_jobExists = m_service.read(settings, schedule) > 0;
    if (!m_jobExists) {
        InitBackupSettings(settings);
        InitBackupSchedule(schedule);
    }
    m_settings = settings;
    m_schedule = schedule;
}

QStringList backup_wizard_model::frequencyEntries() const
{
    return texts(723, 725);
}

QString backup_wizard_model::dayLabel() const
{
    switch (m_schedule.Frequency) {
    case 2:
        return ResText(714);
    case 3:
        return ResText(715);
    default:
        return QString();
    }
}

QStringList backup_wizard_model::dayEntries() const
{
    if (m_schedule.Frequency == 2)
        return texts(163, 169);
    if (m_schedule.Frequency != 3)
        return {};
    QStringList days;
    // 1 to 28; a job made elsewhere on a later day shows its own day too.
    const int last = std::max(28, static_cast<int>(m_schedule.DayOfMonth));
    for (int d = 1; d <= std::min(last, 31); ++d)
        days << QString::number(d);
    return days;
}

int backup_wizard_model::dayIndex() const
{
    switch (m_schedule.Frequency) {
    case 2:
        return m_schedule.DayOfWeek - 1;
    case 3:
        return m_schedule.DayOfMonth - 1;
    default:
        return -1;
    }
}

QStringList backup_wizard_model::dataKindEntries() const
{
    return texts(726, 728);
}

QStringList backup_wizard_model::periodEntries() const
{
    QStringList periods = texts(710, 713);
    if (m_schedule.Frequency >= 2)
        periods[1] = kNone;
    if (m_schedule.Frequency == 3)
        periods[2] = kNone;
    return periods;
}

void backup_wizard_model::chooseFrequency(int position)
{
    if (position < 0 || position > 2)
        return;
    m_schedule.Frequency = static_cast<std::uint8_t>(position + 1);
    // A period the new list shows as "-" moves to the next one offered.
    if (m_schedule.Frequency == 2 && m_settings.Period == 2)
        m_settings.Period = 3;
    if (m_schedule.Frequency == 3 && (m_settings.Period == 2 || m_settings.Period == 3))
        m_settings.Period = 4;
    // The day list is filled anew: its selection sets the other day back to 1.
    if (m_schedule.Frequency != 1)
        chooseDay(dayIndex());
}

void backup_wizard_model::chooseDay(int position)
{
    if (position < 0 || position >= dayEntries().size())
        return;
    m_schedule.DayOfWeek = m_schedule.Frequency == 2 ? static_cast<std::uint8_t>(position + 1) : 1;
    m_schedule.DayOfMonth = m_schedule.Frequency == 3 ? static_cast<std::uint8_t>(position + 1) : 1;
}

void backup_wizard_model::chooseDataKind(int position)
{
    if (position >= 0 && position <= 2)
        m_settings.DataKind = static_cast<std::uint8_t>(position + 1);
}

void backup_wizard_model::choosePeriod(int position)
{
    const QStringList periods = periodEntries();
    if (position < 0 || position >= periods.size() || periods[position] == kNone || periods[position].isEmpty())
        return;
    m_settings.Period = static_cast<std::uint8_t>(position + 1);
}

void backup_wizard_model::chooseStartTime(const QTime& time)
{
    if (time.isValid())
        m_schedule.StartTime = QTime(time.hour(), time.minute(), 0);
}

bool backup_wizard_model::folderWritable(const QString& folder, QString& reason) const
{
    // A missing folder is made first: the one the wizard proposes with its
    // missing parents (a fresh install has none of them), any other only
    // inside a folder that is there.
    if (!QFileInfo(folder).isDir()) {
        BackupSettings defaults;
        InitBackupSettings(defaults);
        const bool made = QDir::cleanPath(folder) == QDir::cleanPath(defaults.Folder) ? QDir().mkpath(folder)
                                                                                      : QDir().mkdir(folder);
        if (!made)
            return false;
        WriteLog(QStringLiteral("Assistant AutoBackup : dossier créé : ") + LogOutsideText(folder));
    }
    return m_service.testWrite(folder + QStringLiteral("test.txt"), &reason) == 0;
}

void backup_wizard_model::refuseFolder(const QString& folder, const QString& reason) const
{
    // A folder that is still missing says so; one that is there, that it
    // cannot be written, and the system's reason (a full disk is no matter
    // of rights).
    const QString crlf = QStringLiteral("\r\n");
    QString text = ResText(716) + crlf;
    if (QFileInfo(folder).isDir()) {
        text += ResText(717);
        if (!reason.isEmpty())
            text += crlf + reason;
    } else {
        text += ResText(3081);
    }
    prompt().message(text, ProgramTitle(), prompt_icon::Exclamation);
}

bool backup_wizard_model::browse()
{
    const auto chosen = prompt().choose_folder(ResText(722), m_settings.Folder);
    if (!chosen || chosen->isEmpty())
        return false;
    return takeFolder(*chosen);
}

bool backup_wizard_model::takeFolder(const QString& chosen)
{
    QString folder = chosen;
    if (!folder.endsWith(QLatin1Char('/')))
        folder.append(QLatin1Char('/'));
    QString reason;
    if (!folderWritable(folder, reason)) {
        refuseFolder(folder, reason);
        return false;
    }
    m_settings.Folder = folder;
    return true;
}

bool backup_wizard_model::configure()
{
    QString reason;
    if (!folderWritable(m_settings.Folder, reason)) {
        refuseFolder(m_settings.Folder, reason);
        return false;
    }
    const QString crlf = QStringLiteral("\r\n");
    WriteLog(QStringLiteral("Assistant AutoBackup : Création de la tâche planifiée"));
    WriteLog(QStringLiteral("Configuration du Backup : ") + crlf + QStringLiteral("Fréquence : ") + crlf
        + BackupScheduleText(m_schedule) + crlf + QStringLiteral("Paramètres : ") + crlf
        + BackupSettingsText(m_settings));
    WriteLog(QStringLiteral("Arguments : \"") + BuildBackupArguments(m_settings) + QLatin1Char('"'));
    QString why;
    const std::int16_t result = m_service.create(m_schedule, m_settings, &why);
    if (result == 0) {
        prompt().message(ResText(718), ProgramTitle(), prompt_icon::Information);
    } else {
        // The job's settings not stored: the scheduler was not asked, and the
        // reason is said in the user's language.
        QString text = ResText(719) + crlf
            + (result == kJobSettingsNotStored && !why.isEmpty() ? why : ScheduledJobResultText(result));
        // 9: the crontab command cannot be run at all. That cause comes first,
        // in plain words, before the general failure and its code.
        if (result == kScheduledJobPathNotFound)
            text = ResText(730) + crlf + text;
        if (!why.isEmpty() && result != kJobSettingsNotStored)
            text += crlf + why;
        prompt().message(text, ProgramTitle(), prompt_icon::Exclamation);
    }
    readBack();
    return result == 0;
}

bool backup_wizard_model::remove()
{
    if (prompt().message(ResText(720), ProgramTitle(), prompt_icon::Question, prompt_buttons::YesNo)
        != prompt_answer::Yes)
        return false;
    m_service.remove();
    readBack();
    if (m_jobExists) {
        prompt().message(ResText(729), ProgramTitle(), prompt_icon::Exclamation);
        return false;
    }
    prompt().message(ResText(721), ProgramTitle(), prompt_icon::Information);
    return true;
}

} // namespace tessaly
