/*
 * Wraps one user-scope QSettings store and addresses each value as "section/key". Every write
 * syncs the store at once. Integers are stored as text and read back with toInt, so a missing or
 * non-numeric value yields the caller's default. The recent-file list has its own section with
 * keys File1 to File4, and every change to it rewrites the whole section through writeRecent.
 */
#include "shell/profile.h"

namespace tabulon {

namespace {
QString entry(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}
const QString kRecentSection = QStringLiteral("Recent File List");
} // namespace

Profile::Profile() : m_settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Dravine"), QStringLiteral("Tabulon")) {}

int Profile::GetProfileInt(const QString& section, const QString& key, int defaultValue) const
{
    bool ok = false;
    // An absent entry converts to an empty string, so toInt fails and the default is returned; a
    // text such as "12x" falls back the same way.
    const int v = m_settings.value(entry(section, key)).toString().toInt(&ok);
    return ok ? v : defaultValue;
}

void Profile::WriteProfileInt(const QString& section, const QString& key, int value)
{
    m_settings.setValue(entry(section, key), QString::number(value));
    m_settings.sync();
}

QString Profile::GetProfileString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return m_settings.value(entry(section, key), defaultValue).toString();
}

void Profile::WriteProfileString(const QString& section, const QString& key, const QString& value)
{
    m_settings.setValue(entry(section, key), value);
    m_settings.sync();
}

void Profile::Clear()
{
    m_settings.clear();
    m_settings.sync();
}

QStringList Profile::RecentFiles() const
{
    QStringList files;
    for (int i = 1; i <= kRecentFiles; ++i) {
        // Empty or missing entries are skipped, so with File2 absent the list still holds File1,
        // File3 and File4 in that order.
        const QString f = m_settings.value(entry(kRecentSection, QStringLiteral("File%1").arg(i))).toString();
        if (!f.isEmpty())
            files << f;
    }
    return files;
}

void Profile::AddRecentFile(const QString& path)
{
    QStringList files = RecentFiles();
    // A path already listed is moved to the front rather than repeated: [a,b,c,d] plus c gives
    // [c,a,b,d], while a new e gives [e,a,b,c].
    files.removeAll(path);
    files.prepend(path);
    writeRecent(files.mid(0, kRecentFiles));
}

void Profile::RemoveRecentFile(int index)
{
    QStringList files = RecentFiles();
    if (index < 0 || index >= files.size())
        return;
    files.removeAt(index);
    writeRecent(files);
}

void Profile::SetRecentFiles(const QStringList& files)
{
    writeRecent(files.mid(0, kRecentFiles));
}

void Profile::writeRecent(const QStringList& files)
{
    // The section is removed first so that keys beyond the new length do not remain, e.g. File4
    // after one entry is removed from a full list.
    m_settings.remove(kRecentSection);
    for (int i = 0; i < files.size(); ++i)
        m_settings.setValue(entry(kRecentSection, QStringLiteral("File%1").arg(i + 1)), files[i]);
    m_settings.sync();
}

} // namespace tabulon
