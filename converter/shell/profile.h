#pragma once
#include <QSettings>
#include <QString>
#include <QStringList>

namespace tabulon {

// The program's profile: sections and keys kept with QSettings under the
// maker "Dravine" and the application "Tabulon", beside the settings store.
// Holds the recent-file list (4 entries).
class Profile {
public:
    static constexpr int kRecentFiles = 4;

    Profile();

    int GetProfileInt(const QString& section, const QString& key, int defaultValue) const;
    void WriteProfileInt(const QString& section, const QString& key, int value);
    QString GetProfileString(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    void WriteProfileString(const QString& section, const QString& key, const QString& value);

    // Removes every section and value of the profile.
    void Clear();

    QStringList RecentFiles() const;
    // Puts the path first, dropping an older entry for it and the oldest entry.
    void AddRecentFile(const QString& path);
    void RemoveRecentFile(int index);
    // The whole list, most recent first (at most kRecentFiles kept).
    void SetRecentFiles(const QStringList& files);

private:
    void writeRecent(const QStringList& files);
    QSettings m_settings;
};

} // namespace tabulon
