/*
 * Checks and reads files, and splits their text into lines. RegularFileProblem looks at a path
 * with stat and never opens it. OpenRegularFile opens the path and then judges the descriptor it
 * got with fstat. ReadRegularFile builds on OpenRegularFile to read the whole file within a bound,
 * and SplitTextLines cuts the bytes it returns into lines of Windows-1252 text. Every refusal goes
 * through refuse, which fills the optional kind and reason outputs and also returns the reason.
 */
#include "core/regular_file.h"

#include "core/Global_Texts.h"
#include "platform/text_codec.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly {

namespace {

// Either output pointer may be null. RegularFileProblem passes no whyOut and returns the reason
// text directly.
QString refuse(file_refusal* kind, file_refusal k, QString why, QString* whyOut = nullptr)
{
    if (kind)
        *kind = k;
    if (whyOut)
        *whyOut = why;
    return why;
}

// What a file of this mode is, when it is not a regular file.
QString notRegular(const QString& path, mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("%1 is a folder, not a file").arg(path);
    const char* what = S_ISFIFO(mode) ? "a pipe"
                       : S_ISSOCK(mode) ? "a socket"
                       : (S_ISCHR(mode) || S_ISBLK(mode)) ? "a device"
                                                          : "of an unknown kind";
    return QStringLiteral("%1 is not a regular file (%2)").arg(path, QLatin1String(what));
}

QString tooLarge(const QString& path, qint64 size, qint64 maxBytes)
{
    return QStringLiteral("%1 holds %2 bytes, more than its format can hold (%3)").arg(path).arg(size).arg(maxBytes);
}

QString systemError(const QString& path, int err)
{
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err)));
}

QString missing(const QString& path)
{
    return ResText(2064) + QStringLiteral(" : ") + path;
}

} // namespace

QString RegularFileProblem(const QString& path, qint64 maxBytes, file_refusal* kind)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        const int err = errno;
        // ENOTDIR counts as missing: a path that goes through a file as if it were a folder names
        // nothing.
        if (err == ENOENT || err == ENOTDIR)
            return refuse(kind, file_refusal::missing, missing(path));
        return refuse(kind, file_refusal::unreadable, systemError(path, err));
    }
    if (!S_ISREG(st.st_mode))
        return refuse(kind, file_refusal::not_regular, notRegular(path, st.st_mode));
    if (maxBytes >= 0 && st.st_size > maxBytes)
        return refuse(kind, file_refusal::too_large, tooLarge(path, st.st_size, maxBytes));
    if (kind)
        *kind = file_refusal::none;
    return {};
}

int OpenRegularFile(const QString& path, qint64 maxBytes, QString* why, file_refusal* kind)
{
    // O_NONBLOCK keeps an open of a pipe with no writer from blocking. O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            refuse(kind, file_refusal::missing, missing(path), why);
        else
            refuse(kind, file_refusal::unreadable, systemError(path, err), why);
        return -1;
    }
    // Judged by what was opened, not by a second look at the path.
    struct stat st = {};
    // Each refusal after a successful open closes the descriptor before returning -1.
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        refuse(kind, file_refusal::unreadable, systemError(path, err), why);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        refuse(kind, file_refusal::not_regular, notRegular(path, st.st_mode), why);
        return -1;
    }
    if (maxBytes >= 0 && st.st_size > maxBytes) {
        ::close(fd);
        refuse(kind, file_refusal::too_large, tooLarge(path, st.st_size, maxBytes), why);
        return -1;
    }
    // Reads of a regular file never wait: the flag only mattered for the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (kind)
        *kind = file_refusal::none;
    return fd;
}

bool ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* why, file_refusal* kind)
{
    bytes.clear();
    const int fd = OpenRegularFile(path, maxBytes, why, kind);
    if (fd < 0)
        return false;
    struct stat st = {};
    (void)::fstat(fd, &st);
    // One byte past the bound tells a file that grew while it was read.
    const qint64 limit = maxBytes >= 0 ? maxBytes + 1 : std::numeric_limits<qint64>::max();
    QByteArray out;
    // The reserve is the stated size capped at limit. For example, a 10-byte file with maxBytes 4
    // reserves 5; the loop reads 5 bytes, room becomes 0, and the check after the loop refuses the
    // file.
    out.reserve(static_cast<qsizetype>(std::min<qint64>(st.st_size, limit)));
    char chunk[65536];
    for (;;) {
        const qint64 room = std::min<qint64>(static_cast<qint64>(sizeof chunk), limit - out.size());
        if (room <= 0)
            break;
        const ssize_t n = ::read(fd, chunk, static_cast<std::size_t>(room));
        // An interrupted read is retried, not reported as an error.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            refuse(kind, file_refusal::unreadable, systemError(path, err), why);
            return false;
        }
        if (n == 0)
            break;
        out.append(chunk, static_cast<qsizetype>(n));
    }
    ::close(fd);
    // Holding more than maxBytes means the file had at least one byte past its bound when read,
    // even if fstat said it fit.
    if (maxBytes >= 0 && out.size() > maxBytes) {
        refuse(kind, file_refusal::too_large, tooLarge(path, out.size(), maxBytes), why);
        return false;
    }
    bytes = std::move(out);
    return true;
}

QStringList SplitTextLines(const QByteArray& bytes, qsizetype maxLineBytes, qsizetype* cutLines)
{
    // Windows-1252 gives one character a byte: the text is decoded once (a
    // decoder made per line costs more than the line) and cut by position.
    const QString all = platform::fromWindows1252(bytes);
    // When decoding changes the character count, positions in all no longer match byte offsets, so
    // each line is decoded on its own from its bytes.
    const bool whole = all.size() == bytes.size();
    QStringList lines;
    qsizetype cut = 0;
    const auto take = [&](qsizetype from, qsizetype length) {
        // Length counts raw bytes. A negative maxLineBytes keeps every line whole.
        if (maxLineBytes >= 0 && length > maxLineBytes) {
            length = maxLineBytes;
            ++cut;
        }
        lines.append(whole ? all.mid(from, length)
                           : platform::fromWindows1252(QByteArray::fromRawData(bytes.constData() + from, length)));
    };
    const qsizetype n = bytes.size();
    const char* data = bytes.constData();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        take(start, i - start);
        // CR LF is one break, while CR CR or LF LF each end a line. For example, "a\r\n\nb" gives
        // "a", "" and "b".
        if (c == '\r' && i + 1 < n && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A last line with no break after it is kept, while a trailing break adds no empty line: "a\n"
    // gives one line.
    if (start < n)
        take(start, n - start);
    if (cutLines)
        *cutLines = cut;
    return lines;
}

} // namespace tessaly
