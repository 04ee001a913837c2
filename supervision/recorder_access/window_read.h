#pragma once
#include "recorder_access/B_FONCTIONS_MODBUS.h"

#include <cstdint>

// Reads of record windows: registers that hand out the next record on every
// read. Such a read is never repeated blindly: once the request has left,
// a reply that does not come (or does not pass the checks) may have carried
// a record the recorder will not give again, so the read makes one attempt
// and says so instead of returning the following record as the one asked for.
namespace tessaly {

// The request went out and no good reply came back: the record it asked for
// may be lost, and the next read gives the one after it.
constexpr ModbusStatus kWindowReplyLost = 70;

// One function-3 read of count registers at start, one attempt. A reply
// that failed the checks gives kWindowReplyLost; an exception reply its code
// (the recorder refused, so handed nothing out); a request that could not be
// sent 68.
transaction_reply ReadWindowOnce(std::uint8_t idSlave, std::uint16_t start, std::uint16_t count, std::int16_t timeoutMs);

} // namespace tessaly

#include "core/Global_Log.h"
#include "core/one_based.h"

#include <QString>
#include <functional>

namespace tessaly {

struct window_download;

// Reads count records through readNext into into(1...), at most its
// capacity (the rest is logged as cut). Undecodable records (3) are skipped;
// a lost reply is counted and reading goes on; any other failure ends it.
// kWindowReplyLost when a reply was lost, else the status.
template <typename Record, typename Report>
[[nodiscard]] ModbusStatus DownloadWindow(long long count, one_based_vector<Record>& into, Report& report,
                            const std::function<ModbusStatus(Record&)>& readNext, const QString& what)
{
    report = Report{};
    const auto capacity = static_cast<long long>(into.capacity());
    if (count < 0)
        count = 0;
    if (count > capacity) {
        report.cut = static_cast<int>(count - capacity);
        WriteLog(QStringLiteral("%1 : %2 enregistrements annoncés, limités à %3").arg(what).arg(count).arg(capacity), 0);
        count = capacity;
    }
    for (long long i = 0; i < count; ++i) {
        ++report.asked;
        Record r{};
        const ModbusStatus st = readNext(r);
        if (st == kMbOk) {
            into(++report.stored) = r;
        } else if (st == 3) {
            ++report.skipped;
        } else if (st == kWindowReplyLost) {
            ++report.lost;
        } else {
            return st;
        }
    }
    return report.lost > 0 ? kWindowReplyLost : kMbOk;
}

} // namespace tessaly
