#pragma once
#include "core/records.h"

// The data downloaded from one recorder or read from one file: measurements,
// alarm log and usage log. Their counts live in the recorder record that goes
// with the set (NbMesures, NbMesuresVoie, NbAlarmes, NbLogs). A download or a
// file read fills a fresh set and swaps it in only when it succeeded, so a
// failure never leaves a half-filled set in place of the one shown.
namespace tessaly {

struct data_set {
    OneBasedVector<MeasureRecord> MeasureData{kMaxMeasures};
    OneBasedVector<EventRecord> EventData{kMaxEvents};
    OneBasedVector<UsageLogRecord> UsageLogData{kMaxUsageLogs};

    // Drops every entry and releases the memory.
    void release()
    {
        MeasureData.release();
        EventData.release();
        UsageLogData.release();
    }
    void swap(data_set& other) noexcept
    {
        MeasureData.swap(other.MeasureData);
        EventData.swap(other.EventData);
        UsageLogData.swap(other.UsageLogData);
    }
};

} // namespace tessaly
