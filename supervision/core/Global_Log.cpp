#include "core/Global_Log.h"

#include "core/Global_Helpers.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/text_codec.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <mutex>

namespace tessaly {

QString LogFolder()
{
    return platform::rootPath(QStringLiteral("logs"));
}

QString LogFilePath(const QDate& day)
{
    return LogFolder() + QStringLiteral("/Log_%1-%2-%3.txt")
                             .arg(day.day())
                             .arg(day.month())
                             .arg(day.year(), 4, 10, QLatin1Char('0'));
}

namespace {

// Every control character as "\xNN", but for tab and line ends in our own
// text (outside is false).
QString escaped(const QString& text, bool outside)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool kept = !outside && (u == u'\t' || u == u'\r' || u == u'\n');
        if ((u < 0x20 && !kept) || u == 0x7F)
            out += QStringLiteral("\\x") + QStringLiteral("%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

} // namespace

QString LogSafeText(const QString& text)
{
    return escaped(text, false);
}

QString LogOutsideText(const QString& text)
{
    return escaped(text, true);
}

namespace {
std::atomic<bool> g_expertMode{false};
std::mutex g_logMutex;
} // namespace

bool ExpertMode()
{
    return g_expertMode.load();
}

void SetExpertMode(bool on)
{
    g_expertMode = on;
}

void WriteLog(const QString& text, std::uint8_t level)
{
    if (level == 1 && !ExpertMode())
        return;
    const QDateTime now = platform::app_clock().now();
    // One fixed format whatever the locale, so that every run (desktop or
    // scheduled) writes the same lines into the same file.
    const QString line = now.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral(" , ") + LogSafeText(text);
    const QString path = LogFilePath(now.date());
    // The window's thread and the recorder session's both write: one line at a time.
    std::lock_guard lock(g_logMutex);
    if (!platform::appendTextLine(path, line)) {
        // The folder may be missing: create it and try once more; errors stay silent.
        (void)platform::ensureFolder(LogFolder());
        (void)platform::appendTextLine(path, line); // the log has nowhere to report its own failure
    }
}

void PurgeLogs()
{
    const QDir dir(LogFolder());
    if (!dir.exists())
        return;
    const QDateTime limit = platform::app_clock().now().addDays(-90);
    for (const QString& name : ListFiles(dir.path(), QStringLiteral("Log_*.txt"))) {
        const QFileInfo fi(dir.filePath(name));
        if (fi.lastModified() < limit)
            QFile::remove(fi.absoluteFilePath());
    }
}

daily_log_purge::daily_log_purge()
    : m_day(platform::app_clock().now().date())
{
}

bool daily_log_purge::check()
{
    const QDate today = platform::app_clock().now().date();
    if (today == m_day)
        return false;
    m_day = today;
    PurgeLogs();
    return true;
}

} // namespace tessaly
