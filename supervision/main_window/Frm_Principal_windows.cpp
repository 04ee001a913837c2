// The windows of the other folders behind the main window's commands: each
// is one handler of the command table.
#include "main_window/Frm_Principal.h"

#include "config_editor/Frm_Nb_Voies.h"
#include "config_editor/Frm_UpLoad.h"
#include "core/Global_Texts.h"
#include "live/Frm_Syno.h"
#include "live/Global_Syno.h"
#include "platform/window_owner.h"
#include "program_state/global_data.h"
#include "recorder_tools/Frm_Sniffer.h"
#include "recorder_tools/Frm_Update_PN.h"
#include "recorder_tools/Frm_Upload_Talvo.h"
#include "views/Frm_Outils.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <utility>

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
        const recorder_identity recorder = m_editorOwner.kind == editor_kind::recorder ? m_editorOwner.recorder
                                                                                       : recorder_identity {};
        Frm_UpLoad* editor
            = ShowConfigEditor(this, m_session, m_editorRecord, m_commands.take_pause(), tables, recorder);
        if (editor)
            editor->set_recorder_name(editor_name());
        remember_editor(editor);
        return editor;
    });

    // The small model's own programming dialog, on the record handed to it.
    m_commands.set_handler(c::small_model_editor, [this](int) -> QObject* {
        const recorder_identity recorder = m_editorOwner.kind == editor_kind::recorder ? m_editorOwner.recorder
                                                                                       : recorder_identity {};
        Frm_Upload_Talvo* dialog
            = ShowTalvoProgramming(this, m_session, m_editorRecord, m_commands.take_pause(), recorder);
        if (dialog && !editor_name().isEmpty())
            dialog->setWindowTitle(ResText(2100) + QStringLiteral(" - ") + editor_name());
        remember_editor(dialog);
        return dialog;
    });
    // The firmware update of a slot's recorder.
    m_commands.set_handler(c::firmware,
                           [this](int slot) -> QObject* { return ShowFirmwareUpdate(this, m_session, slot); });
    // The radio network analysis (its window opens the gateway settings).
    // Each pauses supervision only during its own exchanges, and is named
    // while it does.
    m_commands.set_handler(c::network_analysis, [this](int) -> QObject* {
        return ShowNetworkAnalysis(this, m_session, [this](QWidget* w) { m_commands.hold_window(w); });
    });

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

namespace {

void nameEditor(Frm_UpLoad* editor, const QString& name)
{
    editor->set_recorder_name(name);
}

void nameEditor(Frm_Upload_Talvo* dialog, const QString& name)
{
    dialog->setWindowTitle(ResText(2100) + QStringLiteral(" - ") + name);
}

} // namespace

template <typename Editor>
void Frm_Principal::remember_editor(Editor* editor)
{
    const editor_owner owner = std::exchange(m_editorOwner, editor_owner {});
    if (!editor || owner.kind == editor_kind::none)
        return;
    QPointer<Editor> window(editor);
    open_editor_entry entry;
    entry.window = editor;
    entry.kind = owner.kind;
    entry.shown = owner.shown;
    entry.recorder = [window] { return window ? window->model().recorder() : recorder_identity {}; };
    entry.follow = [window](std::uint8_t idSlave, const recorder_identity& now, const QString& name) {
        if (!window)
            return;
        window->model().follow_recorder(idSlave, now);
        nameEditor(window.data(), name);
    };
    m_editors.push_back(std::move(entry));
}

QWidget* Frm_Principal::Mnu_Tools_Click()
{
    return m_tools->Mnu_Tools(CurrentLoggerIndex());
}

void Frm_Principal::show_waiting()
{
    QString notice = m_commands.pausing_notice();
    // The start with a file holds its pause until Comm's Close (or the
    // synoptic or live table) starts supervision.
    if (notice.isEmpty() && m_filePause && m_filePause->held())
        notice = ResText(3030);
    m_waitPanel->setText(notice);
    m_waitPanel->setToolTip(notice);
    fit_wait_notice();
    m_waitPanel->setVisible(!notice.isEmpty());
    if (Frm_Syno* syno = SynopticWindow())
        syno->set_waiting_notice(notice);
}

void Frm_Principal::fit_wait_notice()
{
    const QWidget* line = m_waitPanel->parentWidget();
    int room = line->width();
    // The band the notice's line takes at the foot of this window: from the
    // comment box down to the status line.
    const QPoint left = line->mapToGlobal(QPoint(0, Txt_Commentaire->y()));
    const QRect band(left, QSize(line->width(), height() - line->mapTo(this, QPoint(0, Txt_Commentaire->y())).y()));
    const QWidget* tools = m_tools->window();
    if (tools && tools->isVisible() && !tools->isMinimized()) {
        const QRect over = tools->geometry().marginsAdded(platform::frame_margins(tools, this));
        if (over.intersects(band) && over.left() > band.left())
            room = std::min(room, over.left() - band.left() - 8);
    }
    m_waitPanel->setMaximumWidth(std::max(room, 160));
}

void Frm_Principal::refit_notice_later()
{
    if (m_noticeFitDue || !m_waitPanel->isVisible())
        return;
    m_noticeFitDue = true;
    // Once the window system has placed the windows.
    QTimer::singleShot(0, this, [this] {
        m_noticeFitDue = false;
        fit_wait_notice();
    });
}

void Frm_Principal::watch_notice_room()
{
    // An application-wide look at the geometry of two windows: the Tools
    // window is made anew by each Tools command.
    class room_watch final : public QObject {
    public:
        explicit room_watch(Frm_Principal* w) : m_window(w) { qApp->installEventFilter(this); }

    protected:
        bool eventFilter(QObject* o, QEvent* e) override
        {
            switch (e->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                if (o == m_window || (o->isWidgetType() && o == m_window->m_tools->window()))
                    m_window->refit_notice_later();
                break;
            default:
                break;
            }
            return false;
        }

    private:
        Frm_Principal* m_window;
    };
    m_noticeWatch = std::make_unique<room_watch>(this);
}

} // namespace tessaly
