#include "platform/text_codec.h"

#include "platform/safe_write.h"

#include <QFile>

#include <algorithm>
#include <iterator>

namespace tessaly::platform {

namespace {
// Plain ASCII reads and writes the same in Windows-1252 and Latin-1: such
// texts (most lines of the recorder files) take Qt's Latin-1 short way.
bool isAscii(const char* p, qsizetype n)
{
    unsigned char any = 0;
    for (qsizetype i = 0; i < n; ++i)
        any |= static_cast<unsigned char>(p[i]);
    return any < 0x80;
}
bool isAscii(const QString& text)
{
    char16_t any = 0;
    for (const QChar c : text)
        any |= c.unicode();
    return any < 0x80;
}

// What the bytes 0x80 to 0x9F stand for (the five the code page leaves
// undefined read as the C1 controls of their own number).
constexpr char16_t kHighRow[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

QByteArray toWindows1252(const QString& text)
{
    if (isAscii(text))
        return text.toLatin1();
    // A character the code page lacks becomes a visible "?" (an encoder
    // would put the invisible byte 0x1A in its place, in files and on
    // recorders' displays alike).
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isSurrogate(c)) {
            // Past the code page's reach; a pair is one character.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            out += '?';
            continue;
        }
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        const auto* at = std::find(std::begin(kHighRow), std::end(kHighRow), c);
        out += at != std::end(kHighRow) ? static_cast<char>(0x80 + (at - std::begin(kHighRow))) : '?';
    }
    return out;
}

QString fromWindows1252(const QByteArray& bytes)
{
    if (isAscii(bytes.constData(), bytes.size()))
        return QString::fromLatin1(bytes);
    // The same table both ways: every byte reads as one character, and that
    // character writes back as the byte.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *out++ = u >= 0x80 && u < 0xA0 ? QChar(kHighRow[u - 0x80]) : QChar(u);
    }
    return text;
}

bool readTextLines(const QString& path, QStringList& lines, QString* error)
{
    lines.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray all = f.readAll();
    qsizetype start = 0;
    const qsizetype n = all.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = all[i];
        if (c == '\r' || c == '\n') {
            lines.append(fromWindows1252(all.mid(start, i - start)));
            if (c == '\r' && i + 1 < n && all[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines.append(fromWindows1252(all.mid(start)));
    return true;
}

bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error)
{
    beside_file f(path);
    if (f.open() && f.write(bytes) && f.commit())
        return true;
    if (error)
        *error = f.errorString();
    return false;
}

bool writeTextLines(const QString& path, const QStringList& lines, QString* error)
{
    QByteArray bytes;
    for (const QString& l : lines) {
        bytes += toWindows1252(l);
        bytes += "\r\n";
    }
    return writeFileAtomic(path, bytes, error);
}

bool appendTextLine(const QString& path, const QString& line)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = toWindows1252(line) + "\r\n";
    return f.write(bytes) == bytes.size();
}

} // namespace tessaly::platform
