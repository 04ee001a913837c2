#pragma once
#include "live/Global_Syno.h"
#include "live/Monitoring.h"
#include "live/syno_live.h"
#include "platform/printing.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QTimer;

namespace tessaly {

class recorder_session;

// The synoptic window: one page at a time, its picture with the value panels
// on it (refreshed every 500 ms from the live readings), the latest alarm
// events under it, page buttons, Print and Acknowledge. In edit mode the
// same window builds the pages: pages added and deleted, a picture and a
// back colour per page, panels added, moved and removed with the mouse, Save.
class Frm_Syno : public QMainWindow {
    Q_OBJECT
public:
    // pages: the table shown and edited; definition: the file loaded now and
    // written by Save. owner stays blocked while the window is open.
    Frm_Syno(QWidget* owner, syno_table& pages, const QString& definition, syno_live_source& live,
             recorder_session& session, bool editMode);
    ~Frm_Syno() override;

    // Menus.
    QAction* PrintSyno = nullptr;
    QAction* Mnu_Ack = nullptr;
    QMenu* MnuEdit = nullptr;
    QAction* ssMenu_Add_Page = nullptr;
    QAction* ssMenuLoadImage = nullptr;
    QAction* ssMenuSave = nullptr;
    QMenu* mPopContextMenuEditLabel = nullptr;
    QAction* MnuRemoveLabel = nullptr;
    QAction* MnuMoveLabel = nullptr;
    QMenu* mPopContextMenuEditPage = nullptr;
    QAction* MnuNewLabel = nullptr;
    QAction* MnuChangeBackColor = nullptr;
    QAction* MnuDelPage = nullptr;
    QAction* MnuAddTitle = nullptr;

    // Controls.
    QWidget* Area = nullptr; // the window's area under the menu
    QLabel* Background_Image = nullptr;
    std::array<QLabel*, kSynoPanelCount> PV{};
    QLabel* Lbl_Info = nullptr;
    QLabel* Lbl_Nav = nullptr;
    QPushButton* Cmd_LeftPage = nullptr;
    QPushButton* Cmd_RightPage = nullptr;
    QWidget* SB_Last_Events = nullptr;
    std::array<QLineEdit*, 3> Text_Events{};
    QScrollBar* VScroll = nullptr;
    QLabel* Lbl_Clock = nullptr;
    QTimer* Tmr_Refresh_Display = nullptr;

    int CurPage = 1;
    int SelectedPanel = 0;
    bool MovingPanel = false;
    bool AddingPanel = false;

    // The window's steps, also reached by tests.
    void ShowSynoPage(int page);
    void refresh_display();
    void refresh_events();
    void ClearPanel(int index);
    void PlacePanel(int index, int left, int top);
    void StorePagePanels();
    // A left click at a point of the window's area (pixels).
    void click_area(QPoint at);
    void acknowledge();
    void print_window();
    // The window's area as on screen, for the printout.
    QImage area_image();

    void add_page();
    void delete_page();
    void load_picture();
    void change_back_color();
    void new_panel();
    void move_panel();
    void remove_panel();
    // Writes the table; false (and a message) on failure.
    bool save();

    // Replaceable choices (tests script them): the channel choice (slot,
    // channel), the colour choice, the printer choice, the recorder
    // operation of the acknowledgement.
    using channel_chooser = std::function<std::optional<std::pair<int, int>>(QWidget* owner)>;
    void set_channel_chooser(channel_chooser fn) { m_chooseChannel = std::move(fn); }
    void set_color_chooser(std::function<std::optional<QColor>(QWidget*, QColor)> fn) { m_chooseColor = std::move(fn); }
    void set_printer_chooser(std::function<std::optional<platform::print_target>(QWidget*)> fn)
    {
        m_choosePrinter = std::move(fn);
    }
    void set_acknowledger(std::function<int(LoggerRecord&)> fn) { m_ack = std::move(fn); }
    // Brings the window back after a minimise to the tray.
    void restore();
    // What supervision waits for (the window that holds its pause), shown in
    // the title while its readings wait; empty: nothing.
    void set_waiting_notice(const QString& notice);

    // What a load of the definition dropped.
    const QStringList& load_problems() const { return m_problems; }
    bool acknowledging() const { return m_ackPause.has_value(); }

signals:
    // An acknowledgement ended (its messages shown).
    void acknowledged();
    void printed(bool ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build_menus();
    void build_area();
    void layout_picture(const QString& path);
    void layout_navigation();
    void show_page_panels();
    void page_step(int direction);
    void set_cursor_mode(bool cross);
    void cancel_pending();
    // The owner's commands blocked (false) while the window is open.
    void set_owner_input(bool enabled);
    int panel_index(QObject* o) const;
    QColor back_color() const;

    syno_table& m_pages;
    QString m_definition;
    syno_live_source& m_live;
    recorder_session& m_session;
    bool m_editMode = false;
    QPointer<QWidget> m_owner;
    QStringList m_problems;
    std::array<bool, kSynoPanelCount> m_red{};
    std::optional<monitoring_pause> m_ackPause;
    channel_chooser m_chooseChannel;
    std::function<std::optional<QColor>(QWidget*, QColor)> m_chooseColor;
    std::function<std::optional<platform::print_target>(QWidget*)> m_choosePrinter;
    std::function<int(LoggerRecord&)> m_ack;
};

// Colours as the definition file keeps them (decimal BGR: red 255).
QColor SynoColor(std::int32_t bgr);
std::int32_t SynoBgr(const QColor& color);

// Whether the synoptic window is open (also while it is minimised to the tray).
bool SynoWindowOpen();

// The synoptic window open now; nullptr when none is.
Frm_Syno* SynopticWindow();

// Opens the synoptic window over the main window: the program's page table
// and definition file, the program's records as live readings unless live
// is given, the edit mode of "-editsyno". The window deletes itself on close;
// a second call brings the open one to the front.
Frm_Syno* OpenSynoptic(QWidget* mainWindow, recorder_session& session, syno_live_source* live = nullptr);

} // namespace tessaly
