// The operation set: dispatch by the record's family (first cut, bodies follow).
#include "recorder_access/IDevices.h"

#include "recorder_access/recorder_session.h"

namespace tessaly {

namespace IDevices {

int MeasureBlockSize(const LoggerRecord&) { return 1; }
int ReadLoggerConfig(LoggerRecord&) { return 0; }
int SetLoggerClock(LoggerRecord&, double) { return kNoClockOperation; }
int ReadMeasures(LoggerRecord&, data_set&, double, double, bool, download_report*) { return 0; }
int ReadMeasureRecord(LoggerRecord&, MeasureRecord&, std::int32_t) { return 0; }
int ReadMeasureRecords(LoggerRecord&, std::span<MeasureRecord>, std::int32_t, std::int16_t, std::int16_t& read)
{
    read = 0;
    return 0;
}
int ReadEvents(LoggerRecord&, data_set&, double, double, bool, download_report*) { return 0; }
int ReadEventRecord(LoggerRecord&, EventRecord&, std::int32_t) { return 0; }
int ReadNewEvents(LoggerRecord&, std::span<EventRecord>, std::uint8_t, std::int16_t& count)
{
    count = 0;
    return 0;
}
int ReadUsageLog(LoggerRecord&, data_set&, bool, download_report*) { return 0; }
int AcknowledgeAlarms(LoggerRecord&) { return 0; }
int EraseLoggerData(LoggerRecord&) { return 0; }
int ReadChannelValue(LoggerRecord&, float&, std::uint8_t&) { return 0; }
int ReadChannelState(LoggerRecord&, std::uint8_t&, std::uint8_t&) { return 0; }
int ReadMeasureCount(LoggerRecord&, float&) { return 0; }
int ReadEventCount(LoggerRecord&, std::int16_t&) { return 0; }
int MeasureIndexForDate(double, std::int32_t&, std::uint8_t, LoggerRecord&) { return 0; }
int EventIndexForDate(double, std::int32_t&, std::uint8_t, LoggerRecord&) { return 0; }
int SearchMeasureByDate(double, std::int32_t&, std::uint8_t, LoggerRecord&) { return 0; }
int SearchEventByDate(double, std::int32_t&, std::uint8_t, LoggerRecord&) { return 0; }
config_write_result WriteLoggerConfig(LoggerRecord&, std::span<const RfModule>) { return {}; }
config_write_result WriteLoggerConfig(LoggerRecord& record) { return WriteLoggerConfig(record, {}); }

} // namespace IDevices

int download_and_swap(recorder_session& session, LoggerRecord& shownRecord, data_set& shownSet, data_parts parts,
                      const std::function<int(LoggerRecord&, data_set&)>& op)
{
    data_set_load load(shownRecord, shownSet);
    int result = kMbLinkUnusable;
    session.run(QStringLiteral("download"), [&] { result = op(load.record(), load.set()); });
    if (result == 0)
        load.commit(parts);
    return result;
}

} // namespace tessaly
