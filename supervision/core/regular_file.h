#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// Every file the program reads, its own settings as much as a recorder's
// data, is taken only when it is a regular file no larger than its format can
// hold: a pipe, a device, a socket or a folder is refused at once, without
// waiting on it, and so is a file above its bound.
//
//   QByteArray bytes;
//   QString why;
//   if (!ReadRegularFile(path, 1 << 20, bytes, &why)) ... log why ...;
//   qsizetype cut = 0;
//   const QStringList lines = SplitTextLines(bytes, 4096, &cut);
namespace tessaly {

enum class file_refusal {
    none,        // a regular file within its bound
    missing,     // nothing at the path
    not_regular, // a folder, a pipe, a device or a socket
    too_large,   // more bytes than the format can hold
    unreadable,  // could not be opened or read (rights, I/O error)
};

// Why the path is no regular file of at most maxBytes (any size when
// maxBytes is negative), judged without opening it; an empty text when it is
// one. A missing path gives text 2064 ("File not found") and the path.
QString RegularFileProblem(const QString& path, qint64 maxBytes = -1, file_refusal* kind = nullptr);

// Opens the path read-only without waiting (a pipe would hold an open until a
// writer comes) and judges what was opened: the descriptor of a regular file
// of at most maxBytes, else -1 with why and kind.
[[nodiscard]] int OpenRegularFile(const QString& path, qint64 maxBytes, QString* why = nullptr,
                                  file_refusal* kind = nullptr);

// The whole content of a regular file of at most maxBytes (a file that grows
// past its bound while it is read is refused too).
[[nodiscard]] bool ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* why = nullptr,
                                   file_refusal* kind = nullptr);

// The lines of Windows-1252 text: a line ends at CR, LF or CR LF. A line
// longer than maxLineBytes keeps its first maxLineBytes bytes; cutLines (when
// given) gets how many were cut.
QStringList SplitTextLines(const QByteArray& bytes, qsizetype maxLineBytes, qsizetype* cutLines = nullptr);

} // namespace tessaly
