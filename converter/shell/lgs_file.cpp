/*
 * Reads a channel-setting file into ChannelSettings. LoadLgsFile reads the whole file into memory,
 * and ParseLgsBytes walks its records. ParseLgsBytes fills a copy of the list, which replaces the
 * caller's only once the header is accepted.
 */
#include "shell/lgs_file.h"

#include <QFile>

#include <cstring>

namespace tabulon {

namespace {

template <typename T>
T readLe(const uchar* p)
{
    // memcpy rather than a pointer cast, so a field at an odd offset is read without an unaligned
    // access.
    T v;
    std::memcpy(&v, p, sizeof v); // the file is little-endian, like the machine
    return v;
}

} // namespace

bool LoadLgsFile(const QString& path, ChannelSettings& channels)
{
    // Read, not mapped: a file cut short meanwhile must not raise SIGBUS.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return ParseLgsBytes(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), channels);
}

bool ParseLgsBytes(const uchar* data, qint64 size, ChannelSettings& channels)
{
    if (size < 8)
        return false;
    if (std::memcmp(data, "_lgs", 4) != 0)
        return false;
    const quint32 count = readLe<quint32>(data + 4);
    if (count > kLgsMaxChannels)
        return false;

    ChannelSettings result = channels;
    result.resize(count);
    qint64 pos = 8;
    for (quint32 i = 0; i < count && pos < size; ++i) {
        if (size - pos < 2)
            break;
        const quint16 nameLength = readLe<quint16>(data + pos);
        // Each record is a 2-byte name length, the name, then 40 bytes holding four 32-bit
        // integers and three doubles; the name "Flow" makes a 46-byte record.
        if (size - pos < 2 + qint64(nameLength) + 40)
            break; // a record cut short keeps the entry as it was
        ChannelSetting& c = result[i];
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
    channels = std::move(result);
    // True even when records ran out early; entries past the last full record keep their earlier
    // value or are newly default-constructed by resize.
    return true;
}

} // namespace tabulon
