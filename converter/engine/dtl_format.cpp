/*
 * Reads DTL data logs held in memory. DtlCheckHeader checks the "_dtl" tag, the version, the
 * channel table and an optional name block, and derives the header and record lengths;
 * DtlLog::Parse builds on it to index channel types, word counts, value offsets and names. Records
 * follow the header at a fixed length: a 32-bit time, one more byte in version-12000 logs, then
 * each channel's words in table order. Value accessors decode those bytes through DtlDecodeValue
 * and ChannelStringText, with ApplyScaling for numbers, while DtlReadChannelNames fills the
 * data-series dialog from the same table without rejecting a short file.
 */
#include "engine/dtl_format.h"

#include "engine/conversion_helpers.h"

#include <cstring>

namespace tabulon {

namespace {

// A version-10000 header holds the table of at most 8 channels: 20 + 8 × 8 = 84.
constexpr std::size_t kFixedHeaderOf10000 = 84;
constexpr std::size_t kMaxChannelsOf10000 = 8;
constexpr std::size_t kTableStart = 20;
// The last type code of the format (16, Boolean).
constexpr std::int32_t kLastDataType = 16;
// A channel value holds at most this many words (128 KiB): a larger count, such as
// 0x7fffffff, is a damaged header, not a value.
constexpr std::int32_t kMaxChannelWords = 0xFFFF;

bool KnownVersion(std::uint32_t v)
{
    return v == kDtlVersion10000 || v == kDtlVersion11000 || v == kDtlVersion11100 || v == kDtlVersion12000;
}

QString Utf8UpToZero(const std::uint8_t* p, std::size_t n)
{
    // Text ends at the first zero byte; invalid UTF-8 reads as U+FFFD in QString::fromUtf8.
    const void* zero = std::memchr(p, 0, n);
    if (zero)
        n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - p);
    return QString::fromUtf8(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
}

} // namespace

bool DtlCheckHeader(const std::uint8_t* bytes, std::size_t size, std::size_t& headerLength,
                    std::size_t& recordLength, std::optional<std::size_t>& firstNamePos)
{
    // Layout, all little-endian: "_dtl" at 0, version at 4, channel count at 12, total words at
    // 16, then 8 bytes per channel from 20, type then word count.
    firstNamePos.reset();
    if (!bytes || size < kTableStart || std::memcmp(bytes, "_dtl", 4) != 0)
        return false;
    const std::uint32_t version = ReadLe32(bytes + 4);
    // Held in 64 bits so 20 + 8 × n cannot overflow for any 32-bit count.
    const std::uint64_t n = ReadLe32(bytes + 12);
    const std::uint64_t words = ReadLe32(bytes + 16);
    if (n == 0 || words == 0 || !KnownVersion(version))
        return false;
    // The channel table must lie inside the file (and, for 0x10000, inside its fixed header).
    const std::uint64_t tableEnd = kTableStart + 8 * n;
    if (tableEnd > size)
        return false;
    if (version == kDtlVersion10000 && n > kMaxChannelsOf10000)
        return false;
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        // A type code or a word count outside the format is damage: read anyway, the
        // values would come out as cells of raw bytes.
        const std::int32_t type = static_cast<std::int32_t>(ReadLe32(bytes + kTableStart + 8 * i));
        const std::int32_t count = static_cast<std::int32_t>(ReadLe32(bytes + kTableStart + 8 * i + 4));
        if (type < 0 || type > kLastDataType || count < 1 || count > kMaxChannelWords)
            return false;
        sum += static_cast<std::uint64_t>(count);
    }
    // The total at offset 16 must equal the sum of the channel word counts, since it fixes the
    // record length.
    if (sum != words)
        return false;

    std::uint64_t header = version == kDtlVersion10000 ? kFixedHeaderOf10000 : tableEnd;
    // In versions 11100 and 12000 an optional block tagged "name" holds one entry per channel, a
    // 16-bit length and that many bytes. Every entry must lie inside size or the log is rejected,
    // and the header ends after the last entry.
    if ((version == kDtlVersion11100 || version == kDtlVersion12000) && header + 4 <= size &&
        std::memcmp(bytes + header, "name", 4) == 0) {
        std::uint64_t pos = header + 4;
        firstNamePos = static_cast<std::size_t>(pos);
        for (std::uint64_t i = 0; i < n; ++i) {
            if (pos + 2 > size) {
                firstNamePos.reset();
                return false;
            }
            pos += 2 + static_cast<std::uint64_t>(ReadLe16(bytes + pos));
            if (pos > size) {
                firstNamePos.reset();
                return false;
            }
        }
        header = pos;
    }
    // Needed for version 10000, whose fixed 84 bytes can exceed a short file.
    if (header > size)
        return false;
    headerLength = static_cast<std::size_t>(header);
    // Example: three channels of 1, 2 and 2 words give 2 × 5 + 4 = 14 bytes a record, 15 in a
    // version-12000 log.
    recordLength = static_cast<std::size_t>(2 * words + 4 + (version == kDtlVersion12000 ? 1 : 0));
    return true;
}

std::optional<DtlLog> DtlLog::Parse(const std::uint8_t* bytes, std::size_t size)
{
    DtlLog log;
    if (size <= kTableStart ||
        !DtlCheckHeader(bytes, size, log.m_headerLength, log.m_recordLength, log.m_firstNamePos))
        return std::nullopt;
    // The log keeps the caller's pointer, not a copy, so the bytes must outlive it.
    log.m_bytes = bytes;
    log.m_size = size;
    log.m_version = ReadLe32(bytes + 4);
    log.m_words = ReadLe32(bytes + 16);
    const std::size_t n = ReadLe32(bytes + 12);
    log.m_types.resize(n);
    log.m_wordCounts.resize(n);
    log.m_valueOffsets.resize(n);
    // Offsets count from the record start: for words 1, 2 and 2 they are 4, 6 and 10, one more
    // each when HasMilliseconds().
    std::size_t offset = log.HasMilliseconds() ? 5 : 4;
    for (std::size_t i = 0; i < n; ++i) {
        log.m_types[i] = static_cast<std::int32_t>(ReadLe32(bytes + kTableStart + 8 * i));
        log.m_wordCounts[i] = static_cast<std::int32_t>(ReadLe32(bytes + kTableStart + 8 * i + 4));
        log.m_valueOffsets[i] = offset;
        offset += 2 * static_cast<std::size_t>(log.m_wordCounts[i]);
    }
    if (log.m_firstNamePos) {
        // DtlCheckHeader has already bounded every entry, so this walk reads without checks.
        std::size_t pos = *log.m_firstNamePos;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t len = ReadLe16(bytes + pos);
            log.m_names.push_back(Utf8UpToZero(bytes + pos + 2, len));
            pos += 2 + len;
        }
    }
    // recordLength is at least 6, as words is at least 1. With size 103, header 44 and 14-byte
    // records, 4 records fit and 3 bytes are left; those mark a cut record only when they are not
    // AllZero.
    log.m_recordCount = (size - log.m_headerLength) / log.m_recordLength;
    const std::size_t tail = log.m_headerLength + log.m_recordCount * log.m_recordLength;
    log.m_cutRecord = !AllZero(bytes + tail, size - tail);
    return log;
}

ChannelSettings DtlLog::Layout() const
{
    // Digits and scaling keep their defaults; names are set only when the log has a name block.
    ChannelSettings out(m_types.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].Type = m_types[i];
        out[i].WordSize = m_wordCounts[i];
        if (i < static_cast<std::size_t>(m_names.size()))
            out[i].Name = m_names[static_cast<qsizetype>(i)];
    }
    return out;
}

DtlRecordTime DtlLog::RecordTime(std::size_t record) const
{
    const std::uint8_t* r = RecordBytes(record);
    // The byte after the time counts tens of milliseconds: 37 gives 370.
    return {LogTimeFields(ReadLe32(r)), HasMilliseconds() ? r[4] * 10 : 0};
}

double DtlLog::NumericValue(std::size_t record, int channel, const ChannelSetting* setting) const
{
    const double v = DtlDecodeValue(ValueBytes(record, channel), ValueSize(channel), Type(channel));
    return setting ? ApplyScaling(v, *setting) : v;
}

QString DtlLog::StringValue(std::size_t record, int channel, std::int32_t type) const
{
    return ChannelStringText(ValueBytes(record, channel), ValueSize(channel), type);
}

bool DtlReadChannelNames(DataSeriesDialog& dialog, const std::uint8_t* bytes, std::size_t size,
                         std::optional<std::size_t> firstNamePos, QString& headerText)
{
    const std::size_t n = ReadLe32(bytes + 12);
    std::size_t pos = firstNamePos.value_or(0);
    // Stops at the end of the bytes instead of failing: table entries past size are skipped and a
    // name that runs past size is cut. Each named channel adds a CSV field to headerText, an empty
    // name reaches the dialog as null, and the result is DoModal's.
    for (std::size_t j = 0; j < n && kTableStart + 8 * j + 8 <= size; ++j) {
        const int type = static_cast<std::int32_t>(ReadLe32(bytes + kTableStart + 8 * j));
        const int words = static_cast<std::int32_t>(ReadLe32(bytes + kTableStart + 8 * j + 4));
        if (firstNamePos && pos + 2 <= size) {
            std::size_t len = ReadLe16(bytes + pos);
            if (pos + 2 + len > size)
                len = size - pos - 2;
            const QString name = Utf8UpToZero(bytes + pos + 2, len);
            dialog.SetChannel(static_cast<int>(j), len > 0 ? &name : nullptr, type, words);
            AppendCsvField(headerText, name);
            pos += 2 + len;
        } else {
            dialog.SetChannel(static_cast<int>(j), nullptr, type, words);
        }
    }
    return dialog.DoModal();
}

// Two digits per byte, low byte first: bytes 34 12 give 34 + 12 × 100 = 1234, and any nibble above
// 9 fails.
bool BcdDecode(const std::uint8_t* bytes, std::size_t length, std::uint32_t& value)
{
    if (length != 2 && length != 4)
        return false;
    std::uint32_t v = 0;
    std::uint32_t weight = 1;
    for (std::size_t k = 0; k < length; ++k) {
        const unsigned lo = bytes[k] & 0x0F;
        const unsigned hi = bytes[k] >> 4;
        if (lo > 9 || hi > 9)
            return false;
        v += (hi * 10 + lo) * weight;
        weight *= 100;
    }
    value = v;
    return true;
}

double DtlDecodeValue(const std::uint8_t* bytes, std::size_t byteCount, std::int32_t type)
{
    std::size_t need = 0;
    switch (type) {
    case kBcd16: case kUint16: case kInt16: need = 2; break;
    case kBcd32: case kUint32: case kInt32: case kReal32: need = 4; break;
    default: return 0.0;
    }
    // A value shorter than its type reads as zero-padded; type codes other than these seven give
    // 0.0.
    std::uint8_t b[4] = {0, 0, 0, 0};
    std::memcpy(b, bytes, byteCount < need ? byteCount : need);
    std::uint32_t bcd = 0;
    switch (type) {
    case kBcd16:
    case kBcd32:
        // Invalid BCD reads as 0.
        return BcdDecode(b, need, bcd) ? static_cast<double>(bcd) : 0.0;
    case kUint16:
        return ReadLe16(b);
    case kInt16:
        return static_cast<std::int16_t>(ReadLe16(b));
    case kUint32:
        return ReadLe32(b);
    case kInt32:
        return static_cast<std::int32_t>(ReadLe32(b));
    case kReal32: {
        // The bits are copied, not converted, to read the IEEE single.
        const std::uint32_t bits = ReadLe32(b);
        float f;
        std::memcpy(&f, &bits, 4);
        return static_cast<double>(f);
    }
    default:
        return 0.0;
    }
}

double ApplyScaling(double value, const ChannelSetting& setting)
{
    if (!setting.ScalingOn)
        return value;
    // Example: A 10, B 2 and C 1 turn 5 into (5 + 10) × 2 + 1 = 31.
    return ((value + setting.A) * setting.B) + setting.C;
}

QString ChannelStringText(const std::uint8_t* bytes, std::size_t byteCount, std::int32_t type)
{
    if (type == kUnicode) {
        // An odd last byte is ignored, and a zero unit ends the text.
        const std::size_t units = byteCount / 2;
        const auto unit = [bytes](std::size_t i) {
            return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        };
        QString s;
        s.reserve(static_cast<qsizetype>(units));
        for (std::size_t i = 0; i < units; ++i) {
            const char16_t c = unit(i);
            if (c == 0)
                break;
            // A surrogate without its partner is no character: it reads as U+FFFD, as
            // invalid UTF-8 does, so that every output encoding can hold the text.
            if (QChar::isHighSurrogate(c) && i + 1 < units && QChar::isLowSurrogate(unit(i + 1))) {
                s.append(QChar(c));
                s.append(QChar(unit(++i)));
            } else if (QChar::isSurrogate(c)) {
                s.append(QChar(QChar::ReplacementCharacter));
            } else {
                s.append(QChar(c));
            }
        }
        return s;
    }
    if (type == kReverseString) {
        // Two zero bytes after the value, as the swap of an odd count reaches one of them.
        std::vector<std::uint8_t> swapped(bytes, bytes + byteCount);
        swapped.push_back(0);
        swapped.push_back(0);
        for (std::size_t i = 0; i < byteCount; i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        return Utf8UpToZero(swapped.data(), swapped.size());
    }
    // Any other type code reads as UTF-8 up to the first zero byte.
    return Utf8UpToZero(bytes, byteCount);
}

} // namespace tabulon
