// How the main window opens the configuration window.
#include "config_editor/Frm_UpLoad.h"

#include "core/Global_Records.h"
#include "core/IDevices_Models.h"
#include "program_state/global_data.h"

#include <memory>

namespace tessaly {

Frm_UpLoad* ShowConfigEditor(QWidget* mainWindow, recorder_session& session, const LoggerRecord& record,
    std::optional<monitoring_pause> pause, std::optional<editor_tables> tables, const recorder_identity& recorder)
{
    monitoring_pause held = pause ? std::move(*pause) : monitoring_pause{};
    auto model
        = std::make_unique<config_editor_model>(session, record, tables ? *tables : ProgramTables(), std::move(held));
    model->set_recorder(recorder);
    auto* window = new Frm_UpLoad(std::move(model), mainWindow);
    window->set_recorder_name(LoggerDisplayName(record, false));
    window->show();
    return window;
}

Frm_UpLoad* ShowOpenedConfiguration(QWidget* mainWindow, recorder_session& session)
{
    // The editor reads a copy of the record shown; it never writes it back.
    if (!HasConfigEditor(gd().CurrentLogger.Type))
        return nullptr;
    return ShowConfigEditor(mainWindow, session, gd().CurrentLogger);
}

} // namespace tessaly
