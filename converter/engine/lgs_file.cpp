/*
 * Reads and writes the "_lgs" channel settings file. Its layout is the magic "_lgs", a 32-bit
 * channel count, then for each channel a 16-bit name length, the UTF-8 name and 40 bytes of fixed
 * fields (four 32-bit integers, three doubles), all little-endian. LoadLgsFile reads the whole
 * file and ParseLgsBytes decodes it into a fresh list, which replaces channels only on success.
 * LgsBytes builds the same layout, and SaveLgsFile writes it through a temporary beside the
 * target. DataTypeName gives the display name of a channel type code.
 */
#include "engine/lgs_file.h"

#include "engine/engine_texts.h"
#include "platform/file_beside.h"

#include <QFile>

#include <cstring>

namespace tabulon {

namespace {

template <typename T>
T readLe(const uchar* p)
{
    T v;
    // memcpy also avoids misaligned reads at arbitrary offsets.
    std::memcpy(&v, p, sizeof v); // the file is little-endian, like the machine
    return v;
}

template <typename T>
void appendLe(QByteArray& out, T v)
{
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    out.append(b, sizeof v);
}

} // namespace

bool LoadLgsFile(const QString& path, ChannelSettings& channels)
{
    // Read, not mapped: a file cut short meanwhile must not raise SIGBUS.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // When the file cannot be opened, channels is left as it was.
    return ParseLgsBytes(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), channels);
}

bool ParseLgsBytes(const uchar* data, qint64 size, ChannelSettings& channels)
{
    // Needs at least the magic and the count before the count is read.
    if (size < 8 || std::memcmp(data, "_lgs", 4) != 0)
        return false;
    const quint32 count = readLe<quint32>(data + 4);
    // Every record takes at least 42 bytes: a count the bytes cannot hold is refused
    // before anything is reserved.
    if (count > kLgsMaxChannels || qint64(count) * kLgsRecordFixedBytes > size - 8)
        return false;

    // Starts with count default settings that the loop overwrites in order.
    ChannelSettings result(count);
    qint64 pos = 8;
    for (ChannelSetting& c : result) {
        if (size - pos < 2)
            return false;
        const quint16 nameLength = readLe<quint16>(data + pos);
        // The name and the 40 fixed bytes must both fit before any of them is read.
        if (size - pos < 2 + qint64(nameLength) + 40)
            return false; // a record cut short: the file is damaged
        c.Name = QString::fromUtf8(reinterpret_cast<const char*>(data + pos + 2), nameLength);
        const uchar* f = data + pos + 2 + nameLength;
        c.Type = readLe<qint32>(f);
        c.WordSize = readLe<qint32>(f + 4);
        c.Digits = readLe<qint32>(f + 8);
        c.ScalingOn = readLe<qint32>(f + 12);
        c.A = readLe<double>(f + 16);
        c.B = readLe<double>(f + 24);
        c.C = readLe<double>(f + 32);
        pos += 2 + nameLength + 40;
    }
    // Bytes after the last record are not read.
    channels = std::move(result);
    return true;
}

bool LgsBytes(const ChannelSettings& channels, QByteArray& bytes)
{
    // Keeps the count within what ParseLgsBytes accepts.
    if (channels.size() > kLgsMaxChannels)
        return false;
    QByteArray out("_lgs", 4);
    appendLe<quint32>(out, static_cast<quint32>(channels.size()));
    for (const ChannelSetting& c : channels) {
        const QByteArray name = c.Name.toUtf8();
        // The length must fit the 16-bit field. On failure, bytes is left as it was.
        if (name.size() > 0xFFFF)
            return false;
        appendLe<quint16>(out, static_cast<quint16>(name.size()));
        out.append(name);
        appendLe<qint32>(out, c.Type);
        appendLe<qint32>(out, c.WordSize);
        appendLe<qint32>(out, c.Digits);
        appendLe<qint32>(out, c.ScalingOn);
        appendLe<double>(out, c.A);
        appendLe<double>(out, c.B);
        appendLe<double>(out, c.C);
    }
    bytes = std::move(out);
    return true;
}

bool SaveLgsFile(const QString& path, const ChannelSettings& channels)
{
    QByteArray bytes;
    if (!LgsBytes(channels, bytes))
        return false;
    platform::FileBeside file;  // a temporary beside the target, renamed onto it when whole
    // Each step runs only if the one before it succeeded. A failure before rename leaves the
    // target as it was.
    return file.open(QFile::encodeName(path).toStdString())
           && file.write(bytes.constData(), static_cast<std::size_t>(bytes.size())) && file.close() && file.rename();
}

QString DataTypeName(std::int32_t type)
{
    static const char* const kNames[] = {
        "16-bit BCD", "32-bit BCD", "16-bit Unsigned", "16-bit Signed", "32-bit Unsigned",
        "32-bit Signed", "32-bit Float", nullptr, nullptr, nullptr,
        "64-bit BCD", "8-bit Unsigned", "8-bit Signed", "64-bit Unsigned", "64-bit Signed",
        "64-bit Float", "Boolean",
    };
    // Codes below 0 or above kBool get an empty name.
    if (type < 0 || type > kBool)
        return {};
    // The three text types take a loaded text and fall back to an English name when that text is
    // empty. Every other code indexes kNames.
    if (type == kString || type == kUnicode || type == kReverseString) {
        const int id = type == kString ? text::kAscii : type == kUnicode ? text::kUnicode : text::kReverseHighLow;
        const QString t = LoadText(id);
        if (!t.isEmpty())
            return t;
        return QLatin1String(type == kString ? "ASCII" : type == kUnicode ? "Unicode" : "Reverse high/low byte");
    }
    return QLatin1String(kNames[type]);
}

} // namespace tabulon
