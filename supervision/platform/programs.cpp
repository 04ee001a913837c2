/*
 * Resolves a program name or path to a file that can be executed before any process is started.
 * The file must exist, be a regular file and carry execute permission, and a script's interpreter
 * must pass the same checks. Each failure returns an empty string and sets the optional reason.
 */
#include "platform/programs.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tessaly::platform {

namespace {

// Why the file cannot be run as a program, or an empty text.
QString runProblem(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("%1 does not exist").arg(path);
    if (!info.isFile())
        return QStringLiteral("%1 is not a file").arg(path);
    if (!info.isExecutable())
        return QStringLiteral("%1 is not executable").arg(path);
    return {};
}

// The interpreter named by a script's first line ("#!/bin/sh -e" gives
// "/bin/sh"); empty for any other file.
QString interpreterOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A bounded read of the first line only, with surrounding whitespace trimmed.
    const QByteArray first = f.readLine(256).trimmed();
    if (!first.startsWith("#!"))
        return {};
    const QByteArray rest = first.mid(2).trimmed();
    // Only the first word after "#!" is kept: "#!/usr/bin/env python3" gives /usr/bin/env, and
    // python3 itself is not checked.
    const qsizetype blank = rest.indexOf(' ');
    return QFile::decodeName(blank < 0 ? rest : rest.left(blank));
}

} // namespace

QString runnableProgram(const QString& nameOrPath, QString* why)
{
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return QString();
    };
    if (nameOrPath.isEmpty())
        return fail(QStringLiteral("no program named"));
    QString path = nameOrPath;
    // A name with any slash, relative or absolute, is used as given instead of being searched on
    // PATH.
    if (!nameOrPath.contains(QLatin1Char('/'))) {
        path = QStandardPaths::findExecutable(nameOrPath);
        if (path.isEmpty())
            return fail(QStringLiteral("%1 is not installed (not found on PATH)").arg(nameOrPath));
    }
    if (const QString problem = runProblem(path); !problem.isEmpty())
        return fail(problem);
    if (const QString interpreter = interpreterOf(path); !interpreter.isEmpty()) {
        if (const QString problem = runProblem(interpreter); !problem.isEmpty())
            return fail(QStringLiteral("the interpreter of %1: %2").arg(path, problem));
    }
    // Success clears a reason left in *why by an earlier call.
    if (why)
        why->clear();
    return path;
}

} // namespace tessaly::platform
