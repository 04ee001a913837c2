#pragma once
#include "engine/convert_types.h"

#include <QString>

namespace tabulon {

// Most channels a setting file may announce.
inline constexpr quint32 kLgsMaxChannels = 4096;

// Reads a setting file (".lgs": "_lgs", a channel count, then per channel a
// UTF-8 name and its format) into the list, which gets exactly as many entries
// as announced; records missing at the end of the file leave their entries as
// they were. False when the file cannot be read, is not a setting file or
// announces more than kLgsMaxChannels channels; the list is then unchanged.
bool LoadLgsFile(const QString& path, ChannelSettings& channels);
// The same over the file's bytes.
bool ParseLgsBytes(const uchar* data, qint64 size, ChannelSettings& channels);

} // namespace tabulon
