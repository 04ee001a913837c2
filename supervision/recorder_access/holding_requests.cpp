/*
 * Carries out the requests the two holding-register families share, each against the
 * register_entry the caller takes from its own map. Reads go through register_table::read_raw with
 * an empty firmware gate. reply_data then takes the data bytes from offset 3 of the reply frame,
 * and the holding_codec functions decode them. read_version also records the firmware number in
 * the session. download_events reads a count and then runs DownloadWindow, using the count and
 * record readers each family passes in as function pointers.
 */
#include "recorder_access/holding_requests.h"

#include "recorder_access/holding_codec.h"
#include "recorder_access/recorder_session.h"
#include "recorder_access/window_read.h"

namespace tessaly::holding_requests {

namespace {

// An empty firmware_of, given as the gate of every read and write below.
const firmware_of kNoGate{};

} // namespace

std::span<const std::uint8_t> reply_data(const transaction_reply& r, int bytes)
{
    // Data starts at byte 3 of the frame, so a reply must hold 3 + bytes bytes; for the 32-byte
    // header that is 35. A shorter reply yields an empty span rather than one running past the
    // frame.
    if (r.size() < 3 + bytes)
        return {};
    return std::span<const std::uint8_t>(r.frame.data() + 3, static_cast<std::size_t>(bytes));
}

ModbusStatus read_version(std::uint8_t idSlave, model_family family, const register_entry& e, QString& versionText,
                          std::int16_t& version)
{
    const transaction_reply r = register_table::read_raw(idSlave, e, 0, kNoGate);
    if (!r.ok())
        return r.status;
    // Bytes 3 and 4 give the two parts: 2 and 5 give "V 2.5" and version 2 * 256 + 5 = 517.
    versionText = QStringLiteral("V %1.%2").arg(r.at(3)).arg(r.at(4));
    version = static_cast<std::int16_t>(r.at(3) * 256 + r.at(4));
    session().set_module_firmware(static_cast<int>(family), idSlave, version);
    return kMbOk;
}

ModbusStatus write_channel_name(std::uint8_t idSlave, const register_entry& e, const QString& name,
                                std::uint8_t& channel)
{
    // check_index may correct n in place; the corrected value is copied back into channel as well
    // as used for the write, so the caller sees which channel was written.
    int n = channel;
    register_table::check_index(e, n);
    channel = static_cast<std::uint8_t>(n);
    return register_table::write_bytes(idSlave, e, holding_codec::encodeName(name), n, kNoGate);
}

ModbusStatus read_header(std::uint8_t idSlave, const register_entry& e, QString& header1, QString& header2)
{
    const transaction_reply r = register_table::read_raw(idSlave, e, 0, kNoGate);
    // Cleared before the status is checked, so a failed read leaves both lines empty rather than
    // holding earlier text.
    header1.clear();
    header2.clear();
    if (r.ok())
        holding_codec::decodeHeader(reply_data(r, 32), header1, header2);
    return r.status;
}

ModbusStatus read_clock(std::uint8_t idSlave, const register_entry& e, double& date, std::uint8_t& weekday,
                        int weekdayOffset, bool* unset)
{
    const transaction_reply r = register_table::read_raw(idSlave, e, 0, kNoGate);
    if (!r.ok())
        return r.status;
    double d = 0;
    std::uint8_t w = 0;
    const auto bytes = reply_data(r, 6);
    // A reply too short for 6 data bytes is refused outright. A full block that does not decode
    // goes to register_table::undated_clock, whose status is returned; on success the date becomes
    // 0.
    if (!holding_codec::decodeClock(bytes, d, w)) {
        // A whole answer without a date: a clock not set, when the caller takes one.
        const ModbusStatus st = bytes.empty() ? kRegisterRefused : register_table::undated_clock(r, 3, 6, unset);
        if (st == kMbOk)
            date = 0;
        return st;
    }
    // unset is optional; when given, it is cleared on a good date.
    if (unset)
        *unset = false;
    date = d;
    // The weekday byte is shifted by weekdayOffset, so with offset 1 a byte of 0 becomes 1.
    weekday = static_cast<std::uint8_t>(w + weekdayOffset);
    return kMbOk;
}

ModbusStatus read_count(std::uint8_t idSlave, const register_entry& e, int& count)
{
    const transaction_reply r = register_table::read_raw(idSlave, e, 0, kNoGate);
    // Taken before the status is looked at, high byte first: bytes 0x01 and 0x2C give 300.
    count = r.at(3) * 256 + r.at(4);
    return r.status;
}

ModbusStatus read_event_record(std::uint8_t idSlave, model_family family, const register_entry& window,
                               EventRecord& event)
{
    // The window hands out one record per read, so each call takes the next event; the address,
    // count and timeout all come from the window entry.
    const transaction_reply r = ReadWindowOnce(idSlave, window.address, window.count, window.timeout_ms);
    if (!r.ok())
        return r.status;
    // A reply that arrived but is too short or does not decode is reported as kRegisterRefused
    // rather than as the transport's status.
    if (!holding_codec::decodeEvent(family, reply_data(r, 6), event))
        return kRegisterRefused;
    return kMbOk;
}

ModbusStatus download_events(std::uint8_t idSlave, LoggerRecord& record, data_set& set, window_download& report,
                             ModbusStatus (*readCount)(std::uint8_t, std::int16_t&),
                             ModbusStatus (*readEvent)(std::uint8_t, EventRecord&), const QString& label)
{
    std::int16_t count = 0;
    const ModbusStatus st = readCount(idSlave, count);
    if (st != kMbOk)
        return st;
    // The lambda binds idSlave, so DownloadWindow only supplies the record to fill.
    const ModbusStatus result = DownloadWindow<EventRecord>(
        static_cast<std::uint16_t>(count), set.EventData, report, [&](EventRecord& e) { return readEvent(idSlave, e); },
        label);
    // NbAlarmes takes the number of records stored, not the count read, and is set even when
    // result is an error.
    record.NbAlarmes = static_cast<std::int16_t>(report.stored);
    return result;
}

} // namespace tessaly::holding_requests
