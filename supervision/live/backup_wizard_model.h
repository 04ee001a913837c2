#pragma once
#include "live/Global_Backup.h"

#include <QStringList>
#include <QTime>
#include <functional>

// What the backup wizard shows and does, without its window: the lists with
// their placeholders, the selection rules, the folder's write test and the
// scheduled job's creation and deletion. Messages and the folder choice go
// through the program's prompt.
namespace tessaly {

// Where the wizard reads, creates and deletes the job; the program's own
// job store unless replaced.
struct backup_job_service {
    std::function<std::int16_t(BackupSettings&, BackupSchedule&)> read = ReadBackupJob;
    std::function<std::int16_t(const BackupSchedule&, const BackupSettings&, QString*)> create = CreateBackupJob;
    std::function<void()> remove = DeleteBackupJobs;
    std::function<std::int16_t(const QString&, QString*)> testWrite = TestWriteFile;
};

class backup_wizard_model {
public:
    explicit backup_wizard_model(backup_job_service service = {});

    // Defaults, then the existing job when there is one.
    void load();
    // Back to the defaults (the window's unload).
    void unload();

    const BackupSettings& settings() const { return m_settings; }
    const BackupSchedule& schedule() const { return m_schedule; }
    bool jobExists() const { return m_jobExists; }

    // The lists (their texts in the user's language) and their selections.
    QStringList frequencyEntries() const;
    int frequencyIndex() const { return m_schedule.Frequency - 1; }
    // The day list: hidden and empty for a daily backup.
    bool dayShown() const { return m_schedule.Frequency != 1; }
    QString dayLabel() const;
    QStringList dayEntries() const;
    int dayIndex() const;
    QStringList dataKindEntries() const;
    int dataKindIndex() const { return m_settings.DataKind - 1; }
    // The period list: "-" stands for a period the frequency does not offer.
    QStringList periodEntries() const;
    int periodIndex() const { return m_settings.Period - 1; }

    // The user's choices: positions in the lists.
    void chooseFrequency(int position);
    void chooseDay(int position);
    void chooseDataKind(int position);
    void choosePeriod(int position);
    // Minutes count; seconds are dropped (the job runs on a minute).
    void chooseStartTime(const QTime& time);

    // The folder choice (text 722): a missing folder is made (the proposed
    // one with its parents, another inside a folder that is there); one that
    // cannot be made is refused with texts 716 and 3081, an unwritable one
    // with 716, 717 and the system's reason (a full disk says so), and the
    // former one kept. True when a folder was taken.
    bool browse();
    // Takes a folder as the choice would: the write test decides.
    bool takeFolder(const QString& folder);
    // Creates the job (texts 718 / 719 with the reason), then reads it back.
    // False when the folder cannot be written or the job was not created.
    bool configure();
    // Asks (720); on Yes deletes the jobs and reads back (721, or 729 when a
    // job is still there). False when not asked to or not deleted.
    bool remove();

private:
    void readBack();
    // Makes the folder when it is missing and may be made, then tests that
    // it can be written (reason: the system's, when it cannot).
    bool folderWritable(const QString& folder, QString& reason) const;
    // The refusal of a folder: missing (text 3081) or not writable (717 and
    // the system's reason).
    void refuseFolder(const QString& folder, const QString& reason) const;

    backup_job_service m_service;
    BackupSettings m_settings;
    BackupSchedule m_schedule;
    bool m_jobExists = false;
};

} // namespace tessaly
