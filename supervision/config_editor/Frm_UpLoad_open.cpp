// How the main window opens the configuration window.
#include "config_editor/Frm_Nb_Voies.h"
#include "config_editor/Frm_UpLoad.h"

#include "core/Global_Records.h"
#include "program_state/global_data.h"

#include <QPointer>
#include <memory>

namespace tessaly {

Frm_UpLoad* ShowConfigEditor(QWidget* mainWindow, recorder_session& session, const LoggerRecord& record,
                             std::optional<monitoring_pause> pause)
{
    monitoring_pause held = pause ? std::move(*pause) : monitoring_pause{};
    auto model = std::make_unique<config_editor_model>(session, record, ProgramTables(), std::move(held));
    auto* window = new Frm_UpLoad(std::move(model), mainWindow);
    window->show();
    return window;
}

void ConfigureRecorderSlot(QWidget* mainWindow, recorder_session& session, int slot)
{
    if (!gd().LoggerList.valid(slot))
        return;
    monitoring_pause pause;
    const LoggerRecord& record = gd().LoggerList(slot);
    if (record.Etat == kEtatPresent && HasConfigEditor(record.Type)) {
        gd().CurrentLogger = record;
        ShowConfigEditor(mainWindow, session, gd().CurrentLogger, std::move(pause));
        return;
    }
    // The pause lives until the choice is made; a cancel releases it.
    auto held = std::make_shared<monitoring_pause>(std::move(pause));
    QPointer<QWidget> owner(mainWindow);
    recorder_session* s = &session;
    ChooseNewConfiguration(mainWindow, [owner, s, held, slot](ModelType model, int channels) {
        if (!HasConfigEditor(model) || channels <= 0 || !owner)
            return;
        // The new configuration belongs to the slot it was asked for.
        LoggerRecord fresh = gd().LoggerList(slot);
        InitLoggerDefaults(fresh, model);
        fresh.NbVoies = static_cast<std::uint8_t>(channels);
        gd().CurrentLogger = fresh;
        ShowConfigEditor(owner, *s, fresh, std::move(*held));
    });
}

Frm_UpLoad* ShowOpenedConfiguration(QWidget* mainWindow, recorder_session& session)
{
    if (!HasConfigEditor(gd().CurrentLogger.Type))
        return nullptr;
    return ShowConfigEditor(mainWindow, session, gd().CurrentLogger);
}

} // namespace tessaly
