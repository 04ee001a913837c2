#include "recorder_tools/firmware_file.h"

#include "core/Global_Texts.h"
#include "platform/text_codec.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly {

namespace {

bool lineEnd(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

bool blank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

firmware_fields faultAt(firmware_fields out, firmware_fault fault, int at)
{
    out.fault = fault;
    out.at = at;
    return out;
}

} // namespace

bool HasFirmwareExtension(const QString& path)
{
    return path.right(4).compare(QLatin1String(".bsa"), Qt::CaseInsensitive) == 0;
}

firmware_fields ReadFirmwareFields(const QByteArray& bytes)
{
    const QString text = platform::fromWindows1252(bytes);
    const qsizetype n = text.size();
    firmware_fields out;
    qsizetype i = 0;
    // True right after a comma: the line has a field to come, even an empty one.
    bool afterComma = false;
    while (i < n) {
        while (i < n && blank(text[i]))
            ++i;
        if (i < n && lineEnd(text[i])) {
            // A line end after a comma closes an empty field; a blank line holds none.
            if (afterComma)
                return faultAt(out, firmware_fault::empty_field, static_cast<int>(out.fields.size()) + 1);
            ++i;
            continue;
        }
        if (i >= n)
            break;
        QString field;
        const int number = static_cast<int>(out.fields.size()) + 1;
        if (text[i] == QLatin1Char('"')) {
            const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0)
                return faultAt(out, firmware_fault::open_quote, number);
            field = text.mid(i + 1, close - i - 1);
            // Whatever follows the closing quote up to the delimiter is not part of the field.
            i = close + 1;
            while (i < n && text[i] != QLatin1Char(',') && !lineEnd(text[i]))
                ++i;
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != QLatin1Char(',') && !lineEnd(text[i]))
                ++i;
            field = text.mid(start, i - start);
            while (!field.isEmpty() && blank(field.back()))
                field.chop(1);
        }
        if (field.isEmpty())
            return faultAt(out, firmware_fault::empty_field, number);
        if (field.size() > kMaxFirmwareFieldChars)
            return faultAt(out, firmware_fault::field_too_long, number);
        if (number >= kMaxFirmwareFields)
            return faultAt(out, firmware_fault::too_many_fields, 0);
        out.fields.append(field);
        afterComma = i < n && text[i] == QLatin1Char(',');
        if (i < n)
            ++i; // the comma or the first character of the line end
    }
    if (afterComma)
        return faultAt(out, firmware_fault::empty_field, static_cast<int>(out.fields.size()) + 1);
    if (out.fields.isEmpty())
        return faultAt(out, firmware_fault::empty, 0);
    return out;
}

firmware_fields ReadFirmwareFile(const QString& path)
{
    if (!HasFirmwareExtension(path))
        return faultAt({}, firmware_fault::extension, 0);
    // Opened without waiting (a pipe would hold the open until a writer
    // comes), then judged by what was opened.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return faultAt({}, firmware_fault::unreadable, 0);
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return faultAt({}, firmware_fault::unreadable, 0);
    }
    if (st.st_size > kMaxFirmwareFileBytes) {
        ::close(fd);
        return faultAt({}, firmware_fault::too_large, 0);
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return faultAt({}, firmware_fault::unreadable, 0);
    }
    // The size found, and one byte more to see a file that grew since (it is
    // being written: not a firmware to send).
    const QByteArray bytes = f.read(qint64(st.st_size) + 1);
    if (f.error() != QFileDevice::NoError || bytes.size() > st.st_size)
        return faultAt({}, firmware_fault::unreadable, 0);
    return ReadFirmwareFields(bytes);
}

int FirstOversizedField(const QStringList& fields, int largestBytes)
{
    for (int k = 0; k < fields.size(); ++k) {
        qsizetype bytes = platform::toWindows1252(fields[k]).size();
        bytes += bytes % 2;
        if (bytes > largestBytes)
            return k + 1;
    }
    return 0;
}

QString FirmwareFaultText(const firmware_fields& checked, const QString& path)
{
    const QString field = QString::number(checked.at);
    switch (checked.fault) {
    case firmware_fault::none:
        return QString();
    case firmware_fault::extension:
        return ResText(1919) + path;
    case firmware_fault::unreadable:
        return ResText(1920) + path;
    case firmware_fault::too_large:
        return ResText(1930) + path;
    case firmware_fault::empty:
        return ResText(1921) + path;
    case firmware_fault::empty_field:
        return ResText(1922) + field;
    case firmware_fault::open_quote:
        return ResText(1923) + field;
    case firmware_fault::field_too_long:
        return ResText(1924) + field;
    case firmware_fault::too_many_fields:
        return ResText(1925) + path;
    case firmware_fault::frame_too_large:
        return ResText(1926) + field;
    }
    return QString();
}

} // namespace tessaly
