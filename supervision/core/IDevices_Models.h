#pragma once
#include "core/records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace tessaly {

// What the program offers for a recorder model.
struct LoggerFeatures {
    bool MeasuresByDate = false;  // measurements between two dates, found by a search by date
    bool EventsByDate = false;    // the same for the alarm log
    bool EventLog = false;        // alarm-log download
    bool UsageLog = false;        // usage-log download
    bool FirmwareUpdate = false;  // firmware update
    bool LiveTable = false;       // live measurement table

    bool operator==(const LoggerFeatures&) const = default;
};

LoggerFeatures FeaturesOfModel(std::uint8_t modelType);
LoggerFeatures GetLoggerFeatures(const LoggerRecord& record);

// Display name of a model code; empty for an unknown code.
QString ModelName(std::uint8_t modelType);

// The header line of a recorder, with its second line after " - " when set
// (for the Talvo models only when includeSecondLine is true).
QString LoggerDisplayName(const LoggerRecord& record, bool includeSecondLine);

// The models offered when a link is added or a configuration created: rows
// "name;code", filled by FillModelList and kept for the whole run.
QStringList& ModelList();
void FillModelList();

// One row of ModelList as a window shows it.
struct ModelChoice {
    QString name;
    std::uint8_t code = 0;
    bool operator==(const ModelChoice&) const = default;
};
// The rows of ModelList that carry a code, in list order.
QList<ModelChoice> ModelChoices();

// The code of the row whose name is exactly name; 0 when none.
std::uint8_t ModelTypeFromName(const QString& name);

// The row of the model in ModelList (9 and 10 count as 4 and 5, and the
// caller's variable is changed so); the row count when the model has no row.
int ModelListIndex(std::uint8_t& modelType);

} // namespace tessaly
