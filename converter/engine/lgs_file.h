#pragma once
// Setting files (".lgs"): the channel formats chosen in the data-series dialog.
// All numbers little-endian, no padding:
//   "_lgs", uint32 channel count n, then n records of
//   uint16 L, L bytes of UTF-8 name, int32 Type, int32 WordSize, int32 Digits,
//   int32 ScalingOn, double A, double B, double C   (2 + L + 40 bytes).
#include "engine/convert_types.h"

#include <QByteArray>
#include <QString>

namespace tabulon {

// Most channels a setting file may announce.
inline constexpr quint32 kLgsMaxChannels = 4096;
// Bytes of a record besides its name.
inline constexpr qint64 kLgsRecordFixedBytes = 42;

// Reads a setting file into the list, which then holds exactly the file's channels.
// False, the list unchanged, when the file cannot be read, is not a setting file,
// announces more channels than its bytes can hold (or than kLgsMaxChannels), or ends
// inside a record.
[[nodiscard]] bool LoadLgsFile(const QString& path, ChannelSettings& channels);
// The same over the file's bytes.
[[nodiscard]] bool ParseLgsBytes(const uchar* data, qint64 size, ChannelSettings& channels);

// The bytes of a setting file holding the channels; false when a name is longer than
// 65535 bytes in UTF-8 or the list is longer than kLgsMaxChannels.
[[nodiscard]] bool LgsBytes(const ChannelSettings& channels, QByteArray& bytes);
// Writes a setting file beside the target, then renames it onto the target. False when
// the list cannot be stored or the file cannot be written; the target is then as before.
[[nodiscard]] bool SaveLgsFile(const QString& path, const ChannelSettings& channels);

// Name of a DataType code in the channel grid: 0 "16-bit BCD" ... 6 "32-bit Float",
// the text kinds 7, 8, 9 by their string-table texts, 10 "64-bit BCD" ... 16 "Boolean";
// "" for any other code.
QString DataTypeName(std::int32_t type);

} // namespace tabulon
