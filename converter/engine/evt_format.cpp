/*
 * Reads the panel's event log in place. Parse checks the magic and version and keeps a view of the
 * caller's bytes, and RecordAt decodes one record at a given offset. A caller walks the log by
 * adding each record's stride until RecordAt fails, then asks EndsInsideRecordAt whether the
 * leftover bytes are a cut record. The column helpers turn the user's switches into the fixed
 * output order that the CSV and sheet writers share, and give each column its title.
 */
#include "engine/evt_format.h"

#include "engine/conversion_helpers.h"
#include "engine/engine_texts.h"

#include <cstring>

namespace tabulon {

namespace {

// Pairs a string-table number with the English title used when the table gives an empty text.
struct TitleEntry {
    int textId;
    const char* fallback;
};

constexpr TitleEntry kTitles[] = {
    {142, "Event No."}, {143, "Category"},         {144, "Date"},         {145, "Time"},
    {146, "Message"},   {169, "Occurrence Count"}, {170, "Elapsed Time"},
};

// Fixed part of a record, up to and including the message length byte.
constexpr std::size_t kFixedA = 7;
// Layout A is 4+1+1+1 = 7 bytes and layout B is 4+1+2+1+4+4+1 = 17 bytes; in both, the last fixed
// byte is the message length.
constexpr std::size_t kFixedB = 17;

} // namespace

QString EvtColumnTitle(int column)
{
    if (column < 0 || column >= static_cast<int>(std::size(kTitles)))
        return {};
    const QString text = LoadText(kTitles[column].textId);
    return text.isEmpty() ? QString::fromLatin1(kTitles[column].fallback) : text;
}

std::vector<int> EvtShownColumns(std::uint32_t version, const EvtColumnSwitches& columns)
{
    const bool layoutB = version == kEvtVersionB;
    // The array is indexed by EvtColumn, so the list comes out in output order; e.g. layout A with
    // every switch on gives 0 to 4, five columns.
    const bool on[] = {columns.eventNo, columns.category, columns.date, columns.time, true,
                       layoutB && columns.occurrence, layoutB && columns.elapsed};
    std::vector<int> shown;
    for (int c = 0; c < static_cast<int>(std::size(on)); ++c) {
        if (on[c])
            shown.push_back(c);
    }
    return shown;
}

QString EvtHeaderLine(std::uint32_t version, const EvtColumnSwitches& columns, int* columnCount)
{
    const std::vector<int> shown = EvtShownColumns(version, columns);
    QString line;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += CsvField(EvtColumnTitle(shown[i]));
    }
    line += QLatin1String("\r\n");
    if (columnCount)
        *columnCount = static_cast<int>(shown.size());
    return line;
}

std::optional<EvtLog> EvtLog::Parse(const std::uint8_t* bytes, std::size_t size)
{
    if (!bytes || size <= kEvtHeaderLength || std::memcmp(bytes, "_evt", 4) != 0)
        return std::nullopt;
    const std::uint32_t version = ReadLe32(bytes + 4);
    if (version != kEvtVersionA && version != kEvtVersionB)
        return std::nullopt;
    EvtLog log;
    log.m_bytes = bytes;
    log.m_size = size;
    log.m_version = version;
    return log;
}

bool EvtLog::RecordAt(std::size_t pos, EvtRecord& record) const
{
    if (pos < kEvtHeaderLength || pos >= m_size)
        return false;
    const std::size_t left = m_size - pos;
    const std::uint8_t* p = m_bytes + pos;
    const bool b = IsNewLayout();
    const std::size_t fixed = b ? kFixedB : kFixedA;
    // The length byte is read only when it lies inside the file.
    if (left < fixed)
        return false;
    // n is 0 to 255. E.g. layout A at pos 16 in a 30-byte file: left is 14, n = p[6] = 5 fits the
    // 7 bytes after the fixed part, stride is 12, and the next call at 28 fails with 2 bytes left.
    const std::size_t n = p[fixed - 1];
    if (left - fixed < n)
        return false;
    record.time = ReadLe32(p);
    record.eventNo = p[4];
    if (b) {
        record.category = p[7];
        record.occurrence = ReadLe32(p + 8);
        record.elapsed = ReadLe32(p + 12);
    } else {
        record.category = p[5];
        record.occurrence = 0;
        record.elapsed = 0;
    }
    record.message = p + fixed;
    record.messageLength = n;
    record.stride = fixed + n;
    return true;
}

bool EvtLog::EndsInsideRecordAt(std::size_t pos) const
{
    // Trailing zero bytes count as padding, so only a non-zero byte after the last whole record
    // reports a cut record.
    return pos < m_size && !AllZero(m_bytes + pos, m_size - pos);
}

QString EvtMessageText(const EvtRecord& record)
{
    if (!record.message || record.messageLength == 0)
        return {};
    // A message may carry NUL padding inside its n bytes; only the bytes before the first NUL are
    // decoded.
    const void* nul = std::memchr(record.message, 0, record.messageLength);
    const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - record.message)
                              : record.messageLength;
    return QString::fromUtf8(reinterpret_cast<const char*>(record.message), static_cast<qsizetype>(n));
}

} // namespace tabulon
