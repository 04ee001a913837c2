#pragma once
#ifdef TESSALY_NO_PROGRAM_STATE
#error "recorder and file code never reach the program's state: take copies in, return values"
#endif
#include "core/data_set.h"
#include "core/records.h"

#include <QStringList>

namespace tessaly {

// The process-wide records, arrays and settings of the supervision program.
// Created before the main window loads and kept to the end. Only the
// window's thread touches it: recorder jobs and file routines get copies and
// return values, which their callers put here.
struct global_data {
    global_data();

    one_based<LoggerRecord, kMaxLoggers> LoggerList;
    LoggerRecord CurrentLogger;

    // The data set on screen: the last download or the last file opened.
    data_set DataSet;

    one_based<RecipeRecord, kMaxRecipes> RecipeList;
    one_based<RfModule, kMaxRfModules> RfModules;
    one_based<RfGateway, kMaxRfGateways> RfGateways;
    one_based<MbSlave, kMaxMbSlaves> MbSlaves;

    one_based<std::int32_t, kMaxChannels> CurveColours;
    one_based<bool, kMaxChannels> CurveVisible;
    std::int32_t YScaleMin = -30;
    std::int32_t YScaleMax = 30;
    std::uint8_t ConfComPort = 1;
    std::uint8_t ConfModbusAddress = 1;
    bool SynoEditMode = false;
    // Entry 0 stays empty; arguments are 1..n, n at most 20.
    QStringList CommandArgs{QString()};
    QString SavedDecimalSeparator;
    QString LastFilePath;

    // Puts the small records and settings back to their start values; the data
    // set is kept (its counts live in CurrentLogger).
    void resetSettings();

    // The radio and MODBUS-slave tables as one value, and back.
    pelion_tables PelionTables() const;
    void SetPelionTables(const pelion_tables& tables);
};

// The one instance of the program (created on first use).
global_data& gd();

} // namespace tessaly
