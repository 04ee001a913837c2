#include "platform/text_codec.h"

#include "platform/safe_write.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace tessaly::platform {

namespace {
// Plain ASCII reads and writes the same in Windows-1252 and Latin-1: such
// texts (most lines of the recorder files) need no converter, and a program
// that meets no other text loads none.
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
} // namespace

QByteArray toWindows1252(const QString& text)
{
    if (isAscii(text))
        return text.toLatin1();
    QStringEncoder enc("windows-1252", QStringEncoder::Flag::Stateless);
    if (!enc.isValid())
        return text.toLatin1();
    QByteArray out = enc.encode(text);
    return out;
}

QString fromWindows1252(const QByteArray& bytes)
{
    if (isAscii(bytes.constData(), bytes.size()))
        return QString::fromLatin1(bytes);
    QStringDecoder dec("windows-1252", QStringDecoder::Flag::Stateless);
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    return dec.decode(bytes);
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
