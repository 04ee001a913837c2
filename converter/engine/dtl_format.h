#pragma once
// The ".dtl" data log of the operator panel: header check, channel names, records and
// value decoding. All integers little-endian.
//   0  "_dtl"   4 version   8 (unused)   12 channel count n   16 words per record W
//   20 n x (int32 DataType, int32 word count)
//   version 0x10000: header of 84 bytes (room for 8 channels);
//   other versions: 20 + 8n, then for 0x11100 and 0x12000 an optional name block:
//   "name", then per channel uint16 length L and L bytes of UTF-8.
//   Records: uint32 time, [uint8 hundredths, 0x12000 only], 2W bytes of values.
#include "engine/conversion_helpers.h"
#include "engine/conversion_ui.h"
#include "engine/convert_types.h"
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tabulon {

inline constexpr std::uint32_t kDtlVersion10000 = 0x10000;
inline constexpr std::uint32_t kDtlVersion11000 = 0x11000;
inline constexpr std::uint32_t kDtlVersion11100 = 0x11100;
inline constexpr std::uint32_t kDtlVersion12000 = 0x12000;

// Checks the header against the bytes present: magic, a known version, a channel
// count and a words-per-record count that are not 0, channel type codes from 0 to 16,
// channel word counts from 1 to 65535 that add up to the words per record, a channel table and a name block that lie
// inside the file (a version 0x10000 file holds at most 8 channels), and a header that
// ends inside the file. False: the bytes are not a data log.
[[nodiscard]] bool DtlCheckHeader(const std::uint8_t* bytes, std::size_t size, std::size_t& headerLength,
                    std::size_t& recordLength, std::optional<std::size_t>& firstNamePos);

// Wall-clock fields of one record.
struct DtlRecordTime : WallClock {
    int millisecond = 0;  // hundredths byte x 10, version 0x12000 only
};

// A checked data log over bytes owned by the caller (they must outlive it).
class DtlLog {
public:
    // Nothing when the bytes are not a data log (20 bytes or less, or a failed check).
    static std::optional<DtlLog> Parse(const std::uint8_t* bytes, std::size_t size);

    std::uint32_t Version() const { return m_version; }
    bool HasMilliseconds() const { return m_version == kDtlVersion12000; }
    int ChannelCount() const { return static_cast<int>(m_types.size()); }
    std::uint32_t WordsPerRecord() const { return m_words; }
    std::size_t HeaderLength() const { return m_headerLength; }
    std::size_t RecordLength() const { return m_recordLength; }
    // Whole records present; a trailing part shorter than a record is ignored.
    std::size_t RecordCount() const { return m_recordCount; }
    // The file ends inside a record: bytes after the whole records, not all zero.
    bool EndsInsideRecord() const { return m_cutRecord; }
    bool HasNames() const { return m_firstNamePos.has_value(); }
    std::optional<std::size_t> FirstNamePos() const { return m_firstNamePos; }
    // Channel names of the name block ("" for a name of length 0; empty list without one).
    const QStringList& Names() const { return m_names; }
    std::int32_t Type(int channel) const { return m_types[static_cast<std::size_t>(channel)]; }
    std::int32_t WordCount(int channel) const { return m_wordCounts[static_cast<std::size_t>(channel)]; }
    // The file's channel layout (type and word count per channel, names when present).
    ChannelSettings Layout() const;

    const std::uint8_t* RecordBytes(std::size_t record) const
    {
        return m_bytes + m_headerLength + record * m_recordLength;
    }
    DtlRecordTime RecordTime(std::size_t record) const;
    // Bytes of channel's value in the record: 2 x its word count.
    const std::uint8_t* ValueBytes(std::size_t record, int channel) const
    {
        return RecordBytes(record) + m_valueOffsets[static_cast<std::size_t>(channel)];
    }
    std::size_t ValueSize(int channel) const { return 2u * static_cast<std::size_t>(WordCount(channel)); }

    // The channel's value as a number (codes 0 to 6; with scaling applied when the
    // setting has it on).
    double NumericValue(std::size_t record, int channel, const ChannelSetting* setting = nullptr) const;
    // The channel's value as text, decoded as the given type (7, 8, 9; others as 7).
    QString StringValue(std::size_t record, int channel, std::int32_t type) const;

private:
    const std::uint8_t* m_bytes = nullptr;
    std::size_t m_size = 0;
    std::uint32_t m_version = 0;
    std::uint32_t m_words = 0;
    std::size_t m_headerLength = 0;
    std::size_t m_recordLength = 0;
    std::size_t m_recordCount = 0;
    bool m_cutRecord = false;
    std::optional<std::size_t> m_firstNamePos;
    std::vector<std::int32_t> m_types;
    std::vector<std::int32_t> m_wordCounts;
    std::vector<std::size_t> m_valueOffsets;  // from the start of a record
    QStringList m_names;
};

// True for the codes the converters decode as numbers (0 to 6).
inline bool IsNumericType(std::int32_t type) { return type >= 0 && type <= 6; }

// Fills the data-series dialog with the channels of a checked header (names from the
// name block at firstNamePos when there is one), appends ,"name" per channel to
// headerText when there is a name block, then shows the dialog. True on OK.
[[nodiscard]] bool DtlReadChannelNames(DataSeriesDialog& dialog, const std::uint8_t* bytes, std::size_t size,
                         std::optional<std::size_t> firstNamePos, QString& headerText);

// BCD of 2 or 4 bytes, lowest pair first; false for another length or a nibble above 9.
[[nodiscard]] bool BcdDecode(const std::uint8_t* bytes, std::size_t length, std::uint32_t& value);

// One numeric value from byteCount bytes: 2 bytes for codes 0, 2, 3; 4 bytes for 1, 4,
// 5, 6; fewer bytes than the type needs read as zero bytes. Invalid BCD and other
// codes give 0.
double DtlDecodeValue(const std::uint8_t* bytes, std::size_t byteCount, std::int32_t type);

// Scaling of a setting: ((value + A) x B) + C when its switch is on.
double ApplyScaling(double value, const ChannelSetting& setting);

// Text of a string channel: code 8 UTF-16LE, code 9 bytes swapped in pairs then UTF-8,
// other codes UTF-8; each up to the first zero.
QString ChannelStringText(const std::uint8_t* bytes, std::size_t byteCount, std::int32_t type);

} // namespace tabulon
