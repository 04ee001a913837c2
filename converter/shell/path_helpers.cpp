/*
 * Splits a path at its last "/" or "\" to get its folder, file name or extension, and replaces
 * extensions. Other helpers test whether a file can be opened for writing, reject names with
 * reserved characters, and create a chain of folders one level at a time with mkdir. The functions
 * share no state. CreateFolderPath reports the errno of its last level through an optional
 * out-parameter.
 */
#include "shell/path_helpers.h"

#include <cerrno>

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace tabulon {

namespace {

qsizetype lastSeparator(const QString& path)
{
    // lastIndexOf gives -1 for an absent character, so the result is -1 only when neither
    // separator occurs; with both present the later one wins, e.g. "a\b/c" gives 3.
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

} // namespace

QString ReplaceExtension(const QString& path, const QString& extension)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    QString result = path;
    // dot > 0 keeps a dot at the very start of the path as part of the name, and the separator
    // test ignores dots in folder names: "dir.v2/log" with ".csv" gives "dir.v2/log.csv".
    if (dot > 0 && dot > lastSeparator(path))
        result.truncate(dot);
    return result + extension;
}

QString DirectoryOfPath(const QString& path)
{
    const qsizetype sep = lastSeparator(path);
    // For "C:\logs\a.evt" this gives "C:\logs"; for "/a.evt" the separator is at 0, so the result
    // is empty.
    return sep < 0 ? path : path.left(sep);
}

QString FileNameOfPath(const QString& path)
{
    const qsizetype sep = lastSeparator(path);
    return sep < 0 ? path : path.mid(sep + 1);
}

QString UpperExtension(const QString& path)
{
    const QString name = FileNameOfPath(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toUpper();
}

bool IsFileFreeOrAbsent(const QString& path)
{
    QFileInfo info(path);
    if (!info.exists())
        return true;
    if (!info.isFile())
        return false;
    QFile f(path);
    // Opening for reading and writing is the test itself, and the QFile closes when it goes out of
    // scope; a folder or any other non-file that exists counts as not free.
    return f.open(QIODevice::ReadWrite);
}

bool HasNoForbiddenNameChars(const QString& text, const QString& allowed)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : text) {
        // An allowed character is skipped even when it is also in the forbidden set, so passing
        // ":" as allowed lets a drive-letter colon through.
        if (allowed.contains(c))
            continue;
        if (forbidden.contains(c))
            return false;
    }
    return true;
}

bool CreateFolderPath(const QString& folder, int* errorCode)
{
    QString text = folder;
    // Backslashes become "/" and a trailing "/" is added, so the loop meets one separator after
    // every level, the last one included.
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!text.endsWith(QLatin1Char('/')))
        text.append(QLatin1Char('/'));
    int lastError = 0;
    bool lastOk = false;
    for (qsizetype i = text.indexOf(QLatin1Char('/')); i >= 0; i = text.indexOf(QLatin1Char('/'), i + 1)) {
        const QString level = text.left(i);
        // For "/a//b/" the levels tried are "/a" and "/a//b"; the empty text before the leading
        // "/" and "/a/" are skipped.
        if (level.isEmpty() || level.endsWith(QLatin1Char('/')))
            continue; // the root, or a doubled separator
        const QByteArray native = QFile::encodeName(level);
        if (::mkdir(native.constData(), 0777) == 0) {
            lastOk = true;
            lastError = 0;
        } else {
            lastError = errno;
            struct stat st {};
            // An existing level counts as success only when stat shows a directory, and an
            // existing file there is reported as ENOTDIR. Each level overwrites lastOk, so only
            // the last level decides the result.
            lastOk = lastError == EEXIST && ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
            if (lastError == EEXIST && !lastOk)
                lastError = ENOTDIR;
        }
    }
    if (!lastOk && errorCode)
        *errorCode = lastError ? lastError : ENOENT;
    return lastOk;
}

bool MergeFileHasNoName(const QString& path)
{
    const QString name = FileNameOfPath(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The name starts with its last dot only when dot is 0, as in ".csv"; "a.csv" gives 1 and a
    // name without a dot gives -1, and both are false.
    return dot == 0;
}

} // namespace tabulon
