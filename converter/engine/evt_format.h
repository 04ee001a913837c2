#pragma once
// The ".evt" event log of the operator panel. All integers little-endian.
//   0 "_evt"   4 version   8 eight bytes not read   16 records back to back up to the end
//   version 0x10020 (layout A): uint32 time, uint8 event number, uint8 category,
//                               uint8 n, n bytes of UTF-8 message
//   version 0x10030 (layout B): uint32 time, uint8 event number, 2 bytes not read,
//                               uint8 category, uint32 occurrence count,
//                               uint32 elapsed time, uint8 n, n bytes of UTF-8 message
// No record count is stored: the records run to the end of the file, and a last
// record that passes the end is dropped.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tabulon {

inline constexpr std::uint32_t kEvtVersionA = 0x10020;
inline constexpr std::uint32_t kEvtVersionB = 0x10030;
inline constexpr std::size_t kEvtHeaderLength = 16;

// The event columns, in their output order.
enum EvtColumn : int {
    kEvtColEventNo = 0,
    kEvtColCategory = 1,
    kEvtColDate = 2,
    kEvtColTime = 3,
    kEvtColMessage = 4,     // always present
    kEvtColOccurrence = 5,  // layout B only
    kEvtColElapsed = 6,     // layout B only
};

// Which event columns the user switched on (settings "EventNo", "Category", "Date",
// "Time", "Occurrence Count", "Elapsed Time"); the message is always written.
struct EvtColumnSwitches {
    bool eventNo = true;
    bool category = true;
    bool date = true;
    bool time = true;
    bool occurrence = true;
    bool elapsed = true;
};

// Title of event column 0 to 6 from the string table, its fallback when the table
// gives none; "" for any other index.
QString EvtColumnTitle(int column);

// The switched-on columns of a log of this version, in their output order: the
// message always, occurrence and elapsed time only for layout B.
std::vector<int> EvtShownColumns(std::uint32_t version, const EvtColumnSwitches& columns);

// The CSV header line of a log of this version: the switched-on titles in double
// quotes, separated by commas, ended by CR LF; occurrence and elapsed time only for
// layout B. columnCount (when given) receives the number of columns, message included.
QString EvtHeaderLine(std::uint32_t version, const EvtColumnSwitches& columns, int* columnCount = nullptr);

// One record, its message pointing into the log's bytes.
struct EvtRecord {
    std::uint32_t time = 0;
    std::uint8_t eventNo = 0;
    std::uint8_t category = 0;
    std::uint32_t occurrence = 0;  // layout B only
    std::uint32_t elapsed = 0;     // layout B only
    const std::uint8_t* message = nullptr;
    std::size_t messageLength = 0;
    std::size_t stride = 0;        // bytes of the whole record
};

// A recognised event log over bytes owned by the caller (they must outlive it).
class EvtLog {
public:
    // Nothing when the bytes are not an event log: 16 bytes or less, another magic,
    // or a version other than 0x10020 and 0x10030.
    static std::optional<EvtLog> Parse(const std::uint8_t* bytes, std::size_t size);

    std::uint32_t Version() const { return m_version; }
    bool IsNewLayout() const { return m_version == kEvtVersionB; }
    std::size_t Size() const { return m_size; }

    // Reads the record that starts at pos. False when its fixed part, its length byte
    // or its message would pass the end of the bytes: the walk ends there.
    bool RecordAt(std::size_t pos, EvtRecord& record) const;
    // Where the walk ended at pos: true when the bytes from there on are a record cut
    // short (not nothing, not zero padding).
    bool EndsInsideRecordAt(std::size_t pos) const;

private:
    const std::uint8_t* m_bytes = nullptr;
    std::size_t m_size = 0;
    std::uint32_t m_version = 0;
};

// The message as text: UTF-8 up to the first NUL byte.
QString EvtMessageText(const EvtRecord& record);

} // namespace tabulon
