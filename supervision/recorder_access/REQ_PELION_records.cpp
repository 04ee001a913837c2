// Pelion family: the measurement, alarm-log and usage-log record files.
#include "recorder_access/REQ_PELION_map.h"

#include "recorder_access/A_ETAGE_COMM.h"

#include <algorithm>
#include <array>

namespace tessaly::REQ_PELION {

namespace {

// Start of the record data of a one-record function-20 answer.
constexpr int kRecordData = 5;

// The first file of each record file; record i is record i % 10000 of file first + i / 10000.
constexpr std::uint16_t kMeasureFiles = 0;
// Event records start at file 160 and usage-log records at file 192.
constexpr std::uint16_t kEventFiles = 160;
constexpr std::uint16_t kUsageLogFiles = 192;

file_address fileAddress(std::uint16_t firstFile, std::int32_t index)
{
    // For example, event index 23456 is file 160 + 2 = 162, record 3456.
    return {static_cast<std::uint16_t>(firstFile + index / 10000), static_cast<std::uint16_t>(index % 10000)};
}

bool validNumber(int n)
{
    // A record has between 1 and 16 channels.
    return n >= 1 && n <= 16;
}

bool indexValid(std::int32_t index)
{
    // The quotient is capped so that 192 + index / 10000 still fits in 16 bits even for the usage
    // log, whose files start at 192. The largest quotient, 65343, gives file 65535.
    return index >= 0 && index / 10000 <= 0xFFFF - 192;
}

// End of the received data of a function-20 answer (exclusive), CRC left out.
int fileAnswerEnd(const transaction_reply& r)
{
    // Byte 2 is the reply's byte count, and the data start at byte 3.
    return 3 + r.at(2);
}

// The date of the record whose data begin at byte at.
bool recordDate(const transaction_reply& r, int at, double& date)
{
    return decodeDate(r.at(at), r.at(at + 1), r.at(at + 2), r.at(at + 3), r.at(at + 4), 0, date);
}

// Decodes the measurement record whose data begin at answer byte at.
bool decodeMeasure(const transaction_reply& r, int at, int dataEnd, std::uint8_t channels, MeasureRecord& out)
{
    const bool sixteen = channels == 16;
    const int valuesAt = sixteen ? 8 : 7;
    // Sixteen-channel records have two alarm-mask bytes, at at+6 and at+7, so their values start
    // at 8. Other records have one mask byte, and their values start at 7. Each value takes two
    // bytes. Eight channels need 7 + 16 = 23 bytes.
    if (at + valuesAt + 2 * channels > dataEnd)
        return false;
    double date = 0;
    if (!recordDate(r, at, date))
        return false;
    // Bit k-1 of the mask flags channel k. The 16-channel mask is high byte first.
    const unsigned mask = sixteen ? (unsigned(r.at(at + 6)) << 8) | r.at(at + 7) : r.at(at + 6);
    const int flagged = sixteen ? 16 : channels;
    // Only after the date has decoded is the copy assigned to out, so a record that fails keeps
    // its previous contents.
    MeasureRecord m = out;
    for (int k = 1; k <= channels; ++k) {
        m.DateVoie(k) = date;
        const int v = at + valuesAt + 2 * (k - 1);
        // Values are signed tenths. A raw 235 gives 23.5.
        m.Valeurs(k).Valeur = ToInt16(r.at(v), r.at(v + 1)) / 10.0f;
    }
    for (int k = 1; k <= flagged; ++k)
        m.Valeurs(k).Alarme = (mask >> (k - 1)) & 1u;
    out = m;
    return true;
}

transaction_reply readRecords(std::uint8_t idSlave, std::uint16_t firstFile, std::int32_t first, int count, std::uint8_t length)
{
    // Ten slots match the limit of ten records that readMeasures enforces.
    std::array<std::uint16_t, 10> files{};
    std::array<std::uint16_t, 10> records{};
    for (int j = 0; j < count; ++j) {
        // Each record is addressed on its own, so a range may cross a file. For example, first
        // 9998 with count 4 gives file 0 records 9998 and 9999, then file 1 records 0 and 1.
        const file_address a = fileAddress(firstFile, first + j);
        files[static_cast<std::size_t>(j)] = a.file;
        records[static_cast<std::size_t>(j)] = a.record;
    }
    const auto n = static_cast<std::size_t>(count);
    return ReadFileRecord(idSlave, std::span(files.data(), n), std::span(records.data(), n), length, 2000,
                          static_cast<std::int16_t>(count));
}

// count measurement records from first. A lone record is decoded up to the
// end of the answer; a block record by record.
ModbusStatus readMeasures(std::uint8_t idSlave, std::span<MeasureRecord> out, std::int32_t first, std::uint8_t channels,
                          std::int16_t count, bool lone)
{
    if (count < 1 || count > 10 || static_cast<std::size_t>(count) > out.size() || !validNumber(channels)
        || !indexValid(first) || !indexValid(first + count - 1))
        return kPelionRefused;
    // The length counts registers, since each record takes 2 * length bytes. Eight channels give
    // 12 registers, or 24 bytes.
    const std::uint8_t length = MeasureRecordLength(channels);
    const transaction_reply r = readRecords(idSlave, kMeasureFiles, first, count, length);
    if (!r.ok())
        return r.status;
    if (lone)
        return decodeMeasure(r, kRecordData, fileAnswerEnd(r), channels, out[0]) ? kMbOk : kPelionRefused;
    // The recorder sends the records one after the other behind one header.
    const int end = std::min(fileAnswerEnd(r), kMaxLinkReply);
    for (int j = 0; j < count; ++j) {
        // Record j starts 2 * length * j bytes after the header. With length 12 the starts are 5,
        // 29 and 53.
        const int at = kRecordData + 2 * length * j;
        if (at + 2 * length > end)
            return kPelionRefused;
        // Each record is decoded only within its own 2 * length bytes.
        if (!decodeMeasure(r, at, at + 2 * length, channels, out[static_cast<std::size_t>(j)]))
            return kPelionRefused;
    }
    return kMbOk;
}

} // namespace

file_address MeasureFileAddress(std::int32_t index)
{
    return fileAddress(kMeasureFiles, index);
}

file_address EventFileAddress(std::int32_t index)
{
    return fileAddress(kEventFiles, index);
}

file_address UsageLogFileAddress(std::int32_t index)
{
    return fileAddress(kUsageLogFiles, index);
}

std::uint8_t MeasureRecordLength(std::uint8_t channels)
{
    switch (channels) {
    case 1: return 5;
    case 2: return 6;
    case 5: return 9;
    case 8: return 12;
    case 16: return 20;
    // Channel counts not listed fall back to the one-channel length.
    default: return 5;
    }
}

ModbusStatus ReadMeasureRecord(std::uint8_t idSlave, MeasureRecord& record, std::int32_t index, std::uint8_t channels)
{
    return readMeasures(idSlave, std::span(&record, 1), index, channels, 1, true);
}

ModbusStatus ReadMeasureBlock(std::uint8_t idSlave, std::span<MeasureRecord> out, std::int32_t first,
                              std::uint8_t channels, std::int16_t count)
{
    return readMeasures(idSlave, out, first, channels, count, false);
}

ModbusStatus ReadEventRecord(std::uint8_t idSlave, EventRecord& event, std::int32_t index)
{
    if (!indexValid(index))
        return kPelionRefused;
    const transaction_reply r = readRecords(idSlave, kEventFiles, index, 1, 0);
    if (!r.ok())
        return r.status;
    double date = 0;
    // An event needs eight data bytes: the date from offset 0, the channel at offset 6 and the
    // code at offset 7.
    if (kRecordData + 8 > fileAnswerEnd(r) || !recordDate(r, kRecordData, date))
        return kPelionRefused;
    event.DateEvt = date;
    event.Voie = r.at(kRecordData + 6);
    event.Code = r.at(kRecordData + 7);
    return kMbOk;
}

ModbusStatus ReadUsageLogRecord(std::uint8_t idSlave, UsageLogRecord& line, std::int32_t index)
{
    if (!indexValid(index))
        return kPelionRefused;
    const transaction_reply r = readRecords(idSlave, kUsageLogFiles, index, 1, 19);
    if (!r.ok())
        return r.status;
    double date = 0;
    // Eight is the two bytes between the byte count and the record data plus the six date bytes,
    // so the text runs exactly to the end of the answer. A byte count of 48 gives 40 text
    // characters.
    const int textLength = r.at(2) - 8;
    if (textLength < 0 || kRecordData + 6 + textLength > std::min(fileAnswerEnd(r), kMaxLinkReply)
        || !recordDate(r, kRecordData, date))
        return kPelionRefused;
    QString text = bytesText(r, kRecordData + 6, textLength);
    // NULs become spaces before the text is cut to 40 characters and trailing spaces are removed.
    text.replace(QChar(0), QLatin1Char(' '));
    text.truncate(40);
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    line.DateLog = date;
    line.Texte = text;
    return kMbOk;
}

} // namespace tessaly::REQ_PELION
