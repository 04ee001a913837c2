/*
 * Holds the program's records, tables and settings in one object reached through gd(). The
 * constructor runs resetSettings, so a new object and a reset one start from the same values. The
 * radio and MODBUS-slave tables can be taken out and put back together as one pelion_tables value.
 */
#include "program_state/global_data.h"

namespace tessaly {

global_data::global_data()
{
    resetSettings();
}

void global_data::resetSettings()
{
    for (auto& l : LoggerList)
        l = LoggerRecord{};
    CurrentLogger = LoggerRecord{};
    for (auto& r : RecipeList)
        r = RecipeRecord{};
    for (auto& m : RfModules)
        m = RfModule{};
    for (auto& g : RfGateways)
        g = RfGateway{};
    for (auto& s : MbSlaves)
        s = MbSlave{};
    for (auto& c : CurveColours)
        c = 0;
    for (auto& v : CurveVisible)
        v = true;
    YScaleMin = -30;
    YScaleMax = 30;
    ConfComPort = 1;
    ConfModbusAddress = 1;
    SynoEditMode = false;
    // Entry 0 is an empty string so that the arguments keep their 1-based positions.
    CommandArgs = QStringList{QString()};
    SavedDecimalSeparator.clear();
    LastFilePath.clear();
}

pelion_tables global_data::PelionTables() const
{
    pelion_tables t;
    t.RfGateways = RfGateways;
    t.RfModules = RfModules;
    t.MbSlaves = MbSlaves;
    return t;
}

void global_data::SetPelionTables(const pelion_tables& tables)
{
    RfGateways = tables.RfGateways;
    RfModules = tables.RfModules;
    MbSlaves = tables.MbSlaves;
}

global_data& gd()
{
    // Never deleted, so other statics can still reach it while the program exits.
    static global_data* instance = new global_data();  // lives to the end of the process
    return *instance;
}

} // namespace tessaly
