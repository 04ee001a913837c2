// The commands of the main window's menus: the table that every item runs
// through, and the commands the main window handles itself.
#include "main_window/Frm_Principal.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QWindow>

#include "comm_window/Frm_Choix_Comm.h"
#include "config_editor/editor_layout.h"
#include "core/Global_Connected_Devices.h"
#include "core/Global_Log.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "core/recorder_identity.h"
#include "core/Program_Info.h"
#include "live/Frm_Backup_Wizard.h"
#include "live/Frm_Syno.h"
#include "main_window/Form_Style.h"
#include "main_window/command_rules.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "program_state/global_data.h"
#include "program_state/program_devices.h"
#include "views/Frm_Num_Data.h"
#include "views/Frm_Outils.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <algorithm>

namespace tessaly {

namespace {

using platform::prompt;
using platform::prompt_answer;
using platform::prompt_buttons;
using platform::prompt_icon;

bool validSlot(int index)
{
    return index >= 1 && index <= kMaxLoggers;
}

// The synoptic's and live table's message when no recorder answers.
void noRecorderMessage()
{
    prompt().message(ResText(113) + QStringLiteral("\n") + ResText(114), ProgramTitle(), prompt_icon::Information);
}

command_id editorFor(ModelType type)
{
    return FamilyOf(type) == model_family::Talvo ? command_id::small_model_editor : command_id::config_editor;
}

} // namespace

void Frm_Principal::wire_commands()
{
    using c = command_id;
    auto action = [this](c id, void (Frm_Principal::*fn)()) {
        m_commands.set_handler(id, [this, fn](int) -> QObject* {
            (this->*fn)();
            return nullptr;
        });
    };
    action(c::open_data, &Frm_Principal::Mnu_Ouvrir);
    action(c::open_folder, &Frm_Principal::Mnu_OpenOSTData);
    action(c::clear, &Frm_Principal::Mnu_Clear);
    action(c::save_all, &Frm_Principal::Mnu_Save_All);
    action(c::save_selection, &Frm_Principal::Mnu_Save_Select);
    action(c::export_excel, &Frm_Principal::Mnu_Export_Excel);
    action(c::quit, &Frm_Principal::Mnu_Quitter);
    action(c::numeric_table, &Frm_Principal::Mnu_Num_Data_Click);
    action(c::print, &Frm_Principal::Mnu_Print_Click);
    action(c::manual, &Frm_Principal::Mnu_Doc_Click);
    action(c::tray_minimize, &Frm_Principal::mPopMinimize_Click);
    action(c::tray_restore, &Frm_Principal::RestoreForm);
    action(c::tray_exit, &Frm_Principal::mPopExit_Click);
    m_commands.set_handler(c::comm, [this](int) -> QObject* { return Mnu_Comm_Click(); });
    m_commands.set_enabled_rule(
        c::comm, [this](int) { return !m_gate.busy(); }, 1591);
    m_commands.set_handler(c::backup_wizard, [this](int) -> QObject* { return Mnu_Conf_Backup_Click(); });
    m_commands.set_handler(c::about, [this](int) -> QObject* {
        ShowAbout();
        return m_about;
    });

    // The configuration command picks the record, then hands over to the
    // editor of its model (wired by the configuration editor's folder).
    m_commands.set_handler(c::configuration, [this](int index) { return configuration_command(index); });
    m_commands.set_enabled_rule(c::configuration, [this](int index) {
        if (!validSlot(index))
            return false;
        switch (ConfigurationSource(!edits_record_shown(index), gd().LoggerList(index).Etat)) {
        case configuration_source::new_configuration:
            return m_modelChooser
                && (m_commands.has_handler(c::config_editor) || m_commands.has_handler(c::small_model_editor));
        case configuration_source::slot_record:
            return m_commands.has_handler(editorFor(gd().LoggerList(index).Type));
        case configuration_source::opened_file:
            return m_commands.has_handler(editorFor(gd().CurrentLogger.Type));
        }
        return false;
    });

    // Network analysis: expert mode only.
    m_commands.set_enabled_rule(
        c::network_analysis, [](int) { return ExpertMode(); }, 1596);

    // The synoptic and live table need supervision running; the firmware
    // window works on one slot.
    m_commands.set_prepare(c::synoptic, [this](int) {
        if (CountConnectedDevices() == 0 && !gd().SynoEditMode) {
            noRecorderMessage();
            return false;
        }
        ensure_supervision_running();
        return true;
    });
    m_commands.set_prepare(c::live_table, [this](int index) {
        if (!validSlot(index))
            return false;
        m_flows.CurrentLoggerIndex = index;
        if (gd().LoggerList(index).Etat != kEtatPresent) {
            noRecorderMessage();
            return false;
        }
        ensure_supervision_running();
        return true;
    });
    m_commands.set_prepare(c::firmware, [this](int index) {
        if (!validSlot(index))
            return false;
        m_flows.CurrentLoggerIndex = index;
        return true;
    });

    wire_windows();
}

void Frm_Principal::set_model_chooser(model_chooser chooser)
{
    m_modelChooser = std::move(chooser);
    m_menus->refresh_enabled();
}

bool Frm_Principal::editable(ModelType type) const
{
    const command_id editor = editorFor(type);
    return m_commands.has_handler(editor) && (editor != command_id::config_editor || HasConfigEditor(type));
}

QObject* Frm_Principal::configuration_command(int index)
{
    if (!validSlot(index))
        return nullptr;
    m_flows.CurrentLoggerIndex = index;
    const LoggerRecord& slot = gd().LoggerList(index);
    const configuration_source source = ConfigurationSource(!edits_record_shown(index), slot.Etat);
    // Whose editor it is: the record shown's, or the recorder's by its link
    // and serial number (the slot only says where the list holds it now).
    editor_owner owner;
    switch (source) {
    case configuration_source::opened_file:
        owner.kind = editor_kind::shown_record;
        owner.shown = m_shownCount;
        break;
    case configuration_source::slot_record:
        owner.kind = editor_kind::recorder;
        owner.recorder = IdentityOf(FindDevice(ConnectedDevices(), slot.IdSlave));
        break;
    case configuration_source::new_configuration: owner.kind = editor_kind::new_configuration; break;
    }
    // One editor each: asked again, the open one comes forward (it holds its
    // own pause; the command's ends here).
    if (QWidget* open = open_editor_of(owner)) {
        if (open->isMinimized())
            open->showNormal();
        open->raise();
        open->activateWindow();
        return nullptr;
    }
    switch (source) {
    case configuration_source::new_configuration: {
        if (!m_modelChooser)
            return nullptr;
        // The choice holds a pause of its own until it is answered, then
        // hands it to the editor; a cancel ends it.
        auto held = std::make_shared<std::optional<monitoring_pause>>(monitoring_pause {});
        QPointer<Frm_Principal> self(this);
        m_modelChooser([self, held, index, owner](std::optional<model_choice> chosen) {
            std::optional<monitoring_pause> pause = std::move(*held);
            held->reset();
            if (!chosen || !self || !pause)
                return;
            // The new configuration belongs to the slot it was asked for;
            // the record shown stays as it is.
            LoggerRecord fresh = gd().LoggerList(index);
            InitLoggerDefaults(fresh, chosen->model);
            fresh.NbVoies = static_cast<std::uint8_t>(chosen->channels);
            // A recorder the list put in that slot while the model was
            // chosen is not this configuration's: it reaches no recorder.
            fresh.Etat = kEtatNotPresent;
            self->open_editor(fresh, index, owner, std::move(*pause));
        });
        return nullptr;
    }
    case configuration_source::slot_record:
        return open_editor(slot, index, owner, std::nullopt);
    case configuration_source::opened_file:
        break;
    }
    // The file's record shown: the editor reads a copy of it (another
    // product's data: the record the start gives, with the file's channels).
    // A recorder's record downloaded since is edited as a file's: its editor
    // knows no recorder to check, so it reads and writes none (the
    // recorder's own item does).
    LoggerRecord shown = RecordToConfigure(gd().CurrentLogger);
    shown.Etat = kEtatNotPresent;
    return open_editor(shown, 0, owner, std::nullopt);
}

QObject* Frm_Principal::open_editor(const LoggerRecord& record, int slot, const editor_owner& owner,
                                    std::optional<monitoring_pause> pause)
{
    const ModelType type = record.Type;
    if (!editable(type)) {
        prompt().message(ResText(1592), ProgramTitle(), prompt_icon::Information);
        return nullptr;
    }
    m_editorRecord = record;
    m_editorSlot = slot;
    m_editorOwner = owner;
    // 21: the editor works on a copy of the record handed to it.
    const command_id editor = editorFor(type);
    if (pause) {
        m_commands.run(editor, kMaxLoggers + 1, std::move(pause));
        return nullptr;
    }
    return m_commands.call(editor, kMaxLoggers + 1);
}

QString Frm_Principal::editor_name() const
{
    return m_editorSlot != 0 ? LoggerShownName(m_editorRecord, false, m_editorSlot)
                             : LoggerDisplayName(m_editorRecord, false);
}

QWidget* Frm_Principal::open_editor_of(const editor_owner& owner) const
{
    for (const open_editor_entry& e : m_editors) {
        if (!e.window || !e.window->isVisible() || e.kind != owner.kind)
            continue;
        if (owner.kind == editor_kind::shown_record && e.shown != owner.shown)
            continue;
        if (owner.kind != editor_kind::recorder)
            return e.window;
        const recorder_identity open = e.recorder();
        if (SameRecorder(open, owner.recorder))
            return e.window;
    }
    return nullptr;
}

void Frm_Principal::follow_editors()
{
    std::vector<std::pair<QPointer<QWidget>, recorder_identity>> gone;
    for (auto e = m_editors.begin(); e != m_editors.end();) {
        if (!e->window) {
            e = m_editors.erase(e);
            continue;
        }
        const recorder_identity id = e->kind == editor_kind::recorder ? e->recorder() : recorder_identity {};
        if (!id.listed) {
            ++e;
            continue;
        }
        const int slot = FindRecorder(ConnectedDevices(), id);
        if (slot == 0) {
            gone.emplace_back(e->window, id);
            e = m_editors.erase(e);
            continue;
        }
        const DeviceRecord& entry = ConnectedDevices()(slot);
        e->follow(entry.IdSlave, IdentityOf(entry), LoggerShownName(gd().LoggerList(slot), false, slot));
        ++e;
    }
    // Its recorder is in the list no more: the window would act on no
    // recorder, or on another one.
    for (const auto& [window, id] : gone) {
        const QString text = ResText(3100).arg(RecorderText(id));
        WriteLog(QStringLiteral("Programmation de l'enregistreur : fenêtre fermée, "
                                "enregistreur absent de la liste : ")
                 + RecorderText(id));
        if (window)
            window->close();
        prompt().message(text, ProgramTitle(), prompt_icon::Exclamation);
    }
}

QWidget* Frm_Principal::Mnu_Comm_Click()
{
    comm_window_hooks hooks;
    hooks.apply_style = [](QWidget* w) { ApplyFormStyle(w); };
    hooks.apply_features = [this] { ApplyFeatures(); };
    hooks.restart_supervision = [this] { restart_after_comm(); };
    return OpenCommWindow(m_session, std::move(hooks), this);
}

QWidget* Frm_Principal::Mnu_Conf_Backup_Click()
{
    if (!m_wizard) {
        auto* wizard = new Frm_Backup_Wizard(this);
        wizard->setAttribute(Qt::WA_DeleteOnClose);
        ApplyFormStyle(wizard);
        m_wizard = wizard;
    }
    m_wizard->show();
    m_wizard->raise();
    m_wizard->activateWindow();
    return m_wizard;
}

void Frm_Principal::Mnu_Doc_Click()
{
    WriteLog(QStringLiteral("Affichage du fichier d'aide"));
    const QString manual = platform::rootPath(QStringLiteral("MANUEL TESSALY.pdf"));
    int problem = 0;
    if (!QFileInfo(manual).isFile())
        problem = 1593;
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(manual)))
        problem = 1594;
    if (problem) {
        WriteLog(ResTextPlain(problem) + manual);
        prompt().message(ResText(problem) + manual, ProgramTitle(), prompt_icon::Exclamation);
    }
}

void Frm_Principal::ShowAbout()
{
    if (!m_about)
        m_about = new Frm_Velka(this);
    m_about->show();
    m_about->raise();
}

void Frm_Principal::UnloadAbout()
{
    if (m_about)
        m_about->close();
}

void Frm_Principal::Mnu_Quitter()
{
    WriteLog(QStringLiteral("Fin"));
    close();
}

void Frm_Principal::mPopMinimize_Click()
{
    WriteLog(QStringLiteral("Synoptique : Réduction en barre de notification"));
    // Nothing hides into a tray that is not there: the task bar instead.
    if (!m_tray->shown()) {
        showMinimized();
        return;
    }
    // The windows that stand beside or over this one (the synoptic too) go
    // out of sight with it and come back with it; pop-ups stay.
    m_hiddenWithMain.clear();
    QWidget* beside[] = {m_tools->window(), numeric_table_window(), m_liveTable.data(), SynopticWindow()};
    for (QWidget* w : beside) {
        if (w && w->isVisible()) {
            m_hiddenWithMain << w;
            w->hide();
        }
    }
    hide();
}

void Frm_Principal::hideEvent(QHideEvent* e)
{
    QMainWindow::hideEvent(e);
    // Where it stands, as the window system last told it, with its frame.
    if (!e->spontaneous()) {
        m_hiddenAt = geometry().topLeft();
        const QRect f = frameGeometry();
        const QRect g = geometry();
        m_hiddenFrame
            = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    }
}

void Frm_Principal::show_main_window()
{
    const bool wasHidden = !isVisible();
    // Back where it stood, not where the window manager would place a new
    // window: the place is the program's own before the window is shown
    // again (a window the manager placed at the start would otherwise be
    // placed anew). Its frame kept inside the screen, should that have
    // changed.
    if (wasHidden && m_hiddenAt) {
        QRect frame = QRect(*m_hiddenAt, size()).marginsAdded(m_hiddenFrame);
        const QScreen* screen = QGuiApplication::screenAt(frame.center());
        if (!screen)
            screen = this->screen();
        if (screen) {
            const QRect room = screen->availableGeometry();
            frame.moveLeft(std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width())));
            frame.moveTop(std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height())));
        }
        const QPoint at = frame.marginsRemoved(m_hiddenFrame).topLeft();
        if (QWindow* handle = windowHandle())
            handle->setPosition(at);
        else
            move(at);
    }
    showNormal();
    for (const QPointer<QWidget>& w : std::as_const(m_hiddenWithMain))
        if (w)
            w->show();
    m_hiddenWithMain.clear();
    raise();
    activateWindow();
}

void Frm_Principal::RestoreForm()
{
    if (Mnu_Syno->isVisible() && SynoWindowOpen() && m_synopticRestorer) {
        WriteLog(QStringLiteral("Synoptique : Retour au premier plan"));
        show_main_window();
        m_synopticRestorer();
        return;
    }
    // The synoptic's menu without its window: the program comes back as the
    // main window, never left out of sight.
    WriteLog(QStringLiteral("Fenêtre Principale : Retour au premier plan"));
    show_main_window();
}

void Frm_Principal::restore_from_tray()
{
    show_main_window();
    // A synoptic minimised into the tray comes back over it.
    if (SynoWindowOpen() && m_synopticRestorer)
        m_synopticRestorer();
}

void Frm_Principal::mPopExit_Click()
{
    if (prompt().message(ResText(1550), ProgramTitle(), prompt_icon::Question, prompt_buttons::YesNo)
        == prompt_answer::Yes)
        close();
}

} // namespace tessaly
