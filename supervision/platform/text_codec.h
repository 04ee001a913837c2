#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tessaly::platform {

// Recorder files and Conf.ini are Windows-1252 text with CR LF line ends. A
// character the code page lacks is written as "?", never as an invisible byte.
QByteArray toWindows1252(const QString& text);
QString fromWindows1252(const QByteArray& bytes);

// Reads a Windows-1252 text file into lines (CR LF, LF or CR end a line).
// Returns false when the file cannot be opened.
[[nodiscard]] bool readTextLines(const QString& path, QStringList& lines, QString* error = nullptr);

// Writes the lines, each followed by CR LF, under a temporary name beside the
// target, flushed to disk, and renames it into place (platform/safe_write.h);
// the target is untouched on any failure, whose reason is the system's.
[[nodiscard]] bool writeTextLines(const QString& path, const QStringList& lines, QString* error = nullptr);

// Writes raw bytes the same safe way.
[[nodiscard]] bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Appends one line followed by CR LF (opens and closes the file).
[[nodiscard]] bool appendTextLine(const QString& path, const QString& line);

} // namespace tessaly::platform
