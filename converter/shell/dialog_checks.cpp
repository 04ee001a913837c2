/*
 * Path and name checks for the multi-file and Excel-to-log dialogs. Each function takes strings
 * and returns a count, a flag, a name or a kind without any window. Only ProbeMergePath touches
 * the file system, by making and dropping a temporary file.
 */
#include "shell/dialog_checks.h"

#include "shell/path_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <set>

namespace tabulon {

int CountDbFiles(const QStringList& paths)
{
    int n = 0;
    for (const QString& p : paths)
        if (UpperExtension(p) == QLatin1String("DB"))
            ++n;
    return n;
}

bool HasDuplicateOutputNames(const QStringList& paths)
{
    std::set<QString> seen;
    for (const QString& p : paths) {
        const qsizetype dot = p.lastIndexOf(u'.');
        // insert reports false for a stem already in the set, so the first repeat ends the scan;
        // "a.evt" and "a.dtl" both give "a" and count as duplicates.
        if (!seen.insert(dot < 0 ? QString() : p.left(dot)).second)
            return true;
    }
    return false;
}

bool IsMultiFileLogName(const QString& path)
{
    return path.endsWith(QLatin1String("evt"), Qt::CaseInsensitive)
           || path.endsWith(QLatin1String("dtl"), Qt::CaseInsensitive)
           || path.endsWith(QLatin1String("db"), Qt::CaseInsensitive);
}

QString MergePathWithExtension(const QString& path)
{
    const QString ext = UpperExtension(path);
    if (ext == QLatin1String("XLS") || ext == QLatin1String("XLSX"))
        return path;
    return path + QStringLiteral(".xlsx");
}

bool ProbeMergePath(const QString& path, int& error)
{
    error = 0;
    const QFileInfo info(path);
    if (info.isDir()) {
        error = EISDIR;
        return false;
    }
    const QDir folder = info.absoluteDir();
    if (!folder.exists()) {
        error = ENOENT;
        return false;
    }
    // QTemporaryFile replaces XXXXXX with a unique suffix, so the file at the merge path itself is
    // not opened.
    QTemporaryFile probe(folder.filePath(QStringLiteral(".tabulon-probe-XXXXXX")));
    errno = 0;
    if (!probe.open()) {
        // errno is cleared just before the open, so an older value is not reported; when the
        // failed open left it zero, EACCES is reported.
        error = errno ? errno : EACCES;
        return false;
    }
    return true;  // the probe is removed as it goes out of scope
}

QString DeriveExportName(const QString& templatePath)
{
    const QString name = FileNameOfPath(templatePath);
    // For "run.dtl" the name has 7 characters and 3 are kept, giving "run"; a name of four
    // characters or fewer gives an empty string.
    return name.left(std::max<qsizetype>(0, name.size() - 4));
}

int ImportKindOf(const QString& path, int current)
{
    const QString ext = UpperExtension(path);
    if (ext == QLatin1String("XLS") || ext == QLatin1String("XLSX"))
        return 5;
    if (ext == QLatin1String("CSV"))
        return 6;
    return current;
}

} // namespace tabulon
