#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tessaly {

// A command line handed from a second instance to the running one travels as
// UTF-8 text ended by a NUL in a buffer of at most 255 bytes (bytes that are
// not UTF-8 are read as Windows-1252).
constexpr int kHandOverBufferSize = 255;
// The data kind of a command-line hand-over; other kinds are ignored.
constexpr quint32 kHandOverKindCommandLine = 1;
// The answers: the line was taken (1); refused or ignored (0); not taken
// because a "-backup" run without a window holds the install root, and the
// start is to wait for its end before it runs as the program (2); a backup
// refused because that run is under way (3).
constexpr qint32 kHandOverTaken = 1;
constexpr qint32 kHandOverBackupUnderWay = 2;
constexpr qint32 kHandOverBackupRefused = 3;

// The program's arguments as one command line (arguments holding a blank
// are put between double quotes).
QString CommandLineText(const QStringList& arguments);

// The bytes to send for a line, NUL included; nothing when the line takes
// more than 254 bytes (it is refused rather than cut into another path).
std::optional<QByteArray> EncodeHandOverLine(const QString& line);

// The line of received data, cut at the first NUL; nothing when the data is
// larger than the hand-over buffer.
std::optional<QString> DecodeHandOverData(const QByteArray& data);

// Logs a line dropped because its sender gave up waiting for the answer.
void LogAbandonedHandOver(quint32 kind, const QByteArray& data);

} // namespace tessaly
