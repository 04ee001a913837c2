#include "core/Hand_Over.h"

#include "platform/text_codec.h"

namespace tessaly {

QString CommandLineText(const QStringList& arguments)
{
    QStringList parts;
    for (const QString& a : arguments) {
        const bool quoted = a.startsWith(QLatin1Char('"')) || a.startsWith(QLatin1Char('\''));
        if (!quoted && (a.contains(QLatin1Char(' ')) || a.isEmpty()))
            parts.append(QLatin1Char('"') + a + QLatin1Char('"'));
        else
            parts.append(a);
    }
    return parts.join(QLatin1Char(' '));
}

std::optional<QByteArray> EncodeHandOverLine(const QString& line)
{
    QByteArray bytes = platform::toWindows1252(line);
    if (bytes.size() > kHandOverBufferSize - 1)
        return std::nullopt;
    bytes.append('\0');
    return bytes;
}

std::optional<QString> DecodeHandOverData(const QByteArray& data)
{
    if (data.size() > kHandOverBufferSize)
        return std::nullopt;
    const qsizetype nul = data.indexOf('\0');
    return platform::fromWindows1252(nul < 0 ? data : data.left(nul));
}

} // namespace tessaly
