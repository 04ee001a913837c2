// The windows of the other folders behind the main window's commands: each
// is one handler of the command table.
#include "main_window/Frm_Principal.h"

#include "config_editor/Frm_Nb_Voies.h"
#include "config_editor/Frm_UpLoad.h"
#include "core/Global_Texts.h"
#include "live/Frm_Syno.h"
#include "live/Global_Syno.h"
#include "program_state/global_data.h"
#include "recorder_tools/Frm_Sniffer.h"
#include "recorder_tools/Frm_Update_PN.h"
#include "recorder_tools/Frm_Upload_Talvo.h"
#include "views/Frm_Outils.h"

namespace tessaly {

void Frm_Principal::wire_windows()
{
    using c = command_id;

    // The configuration window: the model choice of a new configuration,
    // then the editor on the current record (index 21).
    m_modelChooser = [this](std::function<void(std::optional<model_choice>)> done) {
        ChooseNewConfiguration(this, [done = std::move(done)](ModelType model, int channels) {
            if (model == ModelType::None || channels <= 0)
                done(std::nullopt);
            else
                done(model_choice {model, channels});
        });
    };
    // Each editor holds the configuration command's pause itself: its close
    // restarts supervision from the configuration pass. A recorder's editor
    // starts without radio tables (its read brings the recorder's); the
    // editor of the record shown starts from a copy of the file's. Its title
    // names the recorder.
    m_commands.set_handler(c::config_editor, [this](int) -> QObject* {
        std::optional<editor_tables> tables;
        if (m_editorSlot != 0)
            tables.emplace();
        Frm_UpLoad* editor = ShowConfigEditor(this, m_session, m_editorRecord, m_commands.take_pause(), tables);
        if (editor)
            editor->set_recorder_name(editor_name());
        remember_editor(editor);
        return editor;
    });

    // The small model's own programming dialog, on the record handed to it.
    m_commands.set_handler(c::small_model_editor, [this](int) -> QObject* {
        Frm_Upload_Talvo* dialog = ShowTalvoProgramming(this, m_session, m_editorRecord, m_commands.take_pause());
        if (dialog && !editor_name().isEmpty())
            dialog->setWindowTitle(ResText(2100) + QStringLiteral(" - ") + editor_name());
        remember_editor(dialog);
        return dialog;
    });
    // The firmware update of a slot's recorder.
    m_commands.set_handler(c::firmware,
                           [this](int slot) -> QObject* { return ShowFirmwareUpdate(this, m_session, slot); });
    // The radio network analysis (its window opens the gateway settings).
    m_commands.set_handler(c::network_analysis,
                           [this](int) -> QObject* { return ShowNetworkAnalysis(this, m_session); });

    // The live table of a slot's recorder: a new window for each command.
    m_commands.set_handler(c::live_table, [this](int slot) -> QObject* {
        if (m_liveTable) {
            m_liveTable->close();
            m_liveTable = nullptr;
        }
        return ShowLiveTable(slot);
    });

    // The synoptic over this window: the program's records as supervision
    // writes them and supervision's latest events.
    m_synoLive.set_events_source([this] {
        QList<syno_event> events;
        for (const LatestEvent& e : m_supervision.machine().events().entries())
            events.push_back({e.Idx_Logger, e.Event});
        return events;
    });
    m_commands.set_handler(c::synoptic, [this](int) -> QObject* {
        Frm_Syno* syno = OpenSynoptic(this, m_session, &m_synoLive);
        show_waiting();
        return syno;
    });
    m_synoLoader = [](const QString& path) {
        syno_table pages;
        return LoadSynoDef(path, pages);
    };
    m_synopticRestorer = [] {
        if (Frm_Syno* syno = SynopticWindow())
            syno->restore();
    };

    // The graph's tools window, beside this one.
    m_commands.set_handler(c::tools, [this](int) -> QObject* { return Mnu_Tools_Click(); });
}

QWidget* Frm_Principal::Mnu_Tools_Click()
{
    return m_tools->Mnu_Tools(CurrentLoggerIndex());
}

} // namespace tessaly
