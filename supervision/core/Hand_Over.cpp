/*
 * Builds and reads the command line that a second start hands to the running one. The arguments
 * are joined into one line and encoded as UTF-8 with a closing NUL that must fit the buffer. On
 * receipt the line is decoded up to the first NUL, and bytes that aren't UTF-8 are read as
 * Windows-1252. A line whose sender stopped waiting is logged, decoded if it is a command line.
 */
#include "core/Hand_Over.h"

#include <QStringDecoder>

#include "core/Global_Log.h"
#include "platform/text_codec.h"

namespace tessaly {

QString CommandLineText(const QStringList& arguments)
{
    QStringList parts;
    for (const QString& a : arguments) {
        // An argument that already starts with a quote is left unchanged. An empty one becomes ""
        // so it still counts as an argument.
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
    // UTF-8, so that any file name survives the trip.
    QByteArray bytes = line.toUtf8();
    // 254 bytes plus the NUL fill the 255-byte buffer; 255 bytes of text are refused.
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
    // With no NUL, all the data is the line.
    const QByteArray text = nul < 0 ? data : data.left(nul);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(text);
    // Bytes that are not UTF-8 come from an older sender: Windows-1252.
    return utf8.hasError() ? platform::fromWindows1252(text) : decoded;
}

} // namespace tessaly

namespace tessaly {

void LogAbandonedHandOver(quint32 kind, const QByteArray& data)
{
    // Only the command-line kind is decoded; data of other kinds is logged by its size.
    const std::optional<QString> line = kind == kHandOverKindCommandLine ? DecodeHandOverData(data) : std::nullopt;
    WriteLog(QStringLiteral("Réception Message abandonnée, l'autre démarrage n'attend plus de réponse, data : ")
             + (line ? LogOutsideText(*line) : QStringLiteral("(%1 octets)").arg(data.size())));
}

} // namespace tessaly
