#pragma once
// What a reader of files must refuse at once, never waiting on it nor reading
// it whole: a pipe with no writer, a device that never ends (a link to
// /dev/zero), a folder, and a file larger than its format can hold (sparse:
// it takes no room on the disk). A cut file is made by each test from a sound
// one of its own format.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/stat.h>

namespace tessaly::testing {

enum class hostile_kind { pipe, device, folder, oversized };

struct hostile_case {
    hostile_kind kind;
    const char* name;
    const char* said; // what the refusal says
};

// The four kinds with the words of their refusal.
inline constexpr hostile_case kHostileCases[] = {
    {hostile_kind::pipe, "pipe", "is not a regular file (a pipe)"},
    {hostile_kind::device, "device", "is not a regular file (a device)"},
    {hostile_kind::folder, "folder", "is a folder, not a file"},
    {hostile_kind::oversized, "oversized", "more than its format can hold"},
};

// Puts a file of that kind at path (whatever was there goes); an oversized
// one holds bytes + 1 bytes. False when it could not be made.
inline bool MakeHostileFile(const QString& path, hostile_kind kind, qint64 bytes)
{
    QFileInfo old(path);
    if (old.isDir() && !old.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
    switch (kind) {
    case hostile_kind::pipe: return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case hostile_kind::device: return QFile::link(QStringLiteral("/dev/zero"), path);
    case hostile_kind::folder: return QDir().mkpath(path);
    case hostile_kind::oversized: {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.resize(bytes + 1);
    }
    }
    return false;
}

} // namespace tessaly::testing
