#pragma once
// The moc cannot read the data set's headers; the compiler gets them all.
#ifndef Q_MOC_RUN
#include "views/tools_actions.h"
#endif

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QVBoxLayout;

// The tools window beside the main window: the time range by two dates, the
// temperature and humidity scales, the threshold lines of one channel, which
// curves are shown and in which colour, cursor and pan modes, the zoom reset,
// and for the small temperature recorder with the cooking option the
// cooking-value panel. It works on its own copy of the recorder record and
// draws through the graph routines.
//
// The main window reaches it through a tools_window_host (below).
namespace tessaly {

class cooking_panel;

class Frm_Outils : public QWidget {
    Q_OBJECT
public:
    // owner: the main window it belongs to (it stays above it, has no entry
    // of its own in the task list).
    Frm_Outils(Graphique& graph, QWidget* owner, global_data& data = gd());

    // Copies CurrentLogger into the window's record when index is 1..20.
    void ChangeCurrentLogger(int index);
    // The load: captions, the cursor box from the graph's mode, the layout
    // from the record, the threshold lines erased, the cooking panel ready.
    void Load();

    // The threshold lines of channel k (0 or out of 1..16: erased).
    void Affiche_Seuils(int k);
    void Efface_Seuils();
    // The date boxes take the time axis' range (their handling does not run).
    void ReadAxisDates();

    tools_actions& actions() { return m_actions; }
    cooking_panel* cooking() const { return m_cooking; }

    // The colour dialog; tests replace it. Answers the colour chosen, or
    // nothing when the user cancels.
    using colour_chooser = std::function<std::optional<QColor>(const QColor& current, const QString& title)>;
    void set_colour_chooser(colour_chooser c) { m_chooseColour = std::move(c); }

    // The controls, by their names.
    QMenuBar* menu = nullptr;
    QAction* Mnu_Fermer = nullptr;
    QCheckBox* Chk_Curseur = nullptr;
    QCheckBox* Chk_Pan = nullptr;
    QPushButton* Cmd_Zoom_Init = nullptr;
    QGroupBox* Frame_Echelle_Date = nullptr;
    QGroupBox* Frame_Ech_Date_Deb = nullptr;
    QGroupBox* Frame_Ech_Date_Fin = nullptr;
    QDateTimeEdit* Msk_Date_Deb = nullptr;
    QDateTimeEdit* Msk_Date_Fin = nullptr;
    QGroupBox* Frame_Echelles_Temp = nullptr;
    QGroupBox* Frame_Ech_T_Mini = nullptr;
    QGroupBox* Frame_Ech_T_Max = nullptr;
    QLineEdit* Txt_E_T_Mini = nullptr;
    QLineEdit* Txt_E_T_Maxi = nullptr;
    QGroupBox* Frame_Echelles_Hygro = nullptr;
    QGroupBox* Frame_Ech_H_Mini = nullptr;
    QGroupBox* Frame_Ech_H_Max = nullptr;
    QLineEdit* Txt_E_H_Mini = nullptr;
    QLineEdit* Txt_E_H_Maxi = nullptr;
    QGroupBox* Frame_Display_Alarms = nullptr;
    QComboBox* Cmb_SelectSeuils = nullptr;
    QGroupBox* Frame_Alm_Mini = nullptr;
    QGroupBox* Frame_Alm_Maxi = nullptr;
    QLineEdit* Txt_Alm_Min_Talvo = nullptr;
    QLineEdit* Txt_Alm_Max_Talvo = nullptr;
    QGroupBox* Frame_Display_Charts = nullptr;
    std::array<QCheckBox*, kMaxChannels> Chk_Voie{};
    std::array<QPushButton*, kMaxChannels> Cmd_Color{};

    // The handlers, as the controls run them.
    void Cmd_Color_Click(int channel);
    void Cmd_Zoom_Init_Click();
    void Mnu_Fermer_Click();

    // Where the user moved the window since it was shown (its frame's
    // top-left corner), or nothing while it stands where it was put.
    std::optional<QPoint> moved_to() const;
    // Told when the window closes, before it goes.
    void set_closing(std::function<void(Frm_Outils&)> closing) { m_closing = std::move(closing); }

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void ApplyToolsLanguage();
    void LayoutToolsByModel();
    void LayoutCalculation(bool visible);
    void build();
    void buildScales(QVBoxLayout* column);
    void buildChannels(QVBoxLayout* column);
    void setChannelColour(int channel, std::int32_t colour);
    double dateOf(QDateTimeEdit* box) const;
    void setDate(QDateTimeEdit* box, double date);
    void thresholdBoxChanged();
    // Applies the scale pair's box as the scale rule says.
    void scaleChanged(tools_actions::scale_pair which, pair_box end);
    // True when the box holds a number or nothing; a message otherwise.
    bool boxHoldsNumber(QLineEdit* box);

    tools_actions m_actions;
    cooking_panel* m_cooking = nullptr;
    colour_chooser m_chooseColour;
    std::function<void(Frm_Outils&)> m_closing;
    // Where the window was put when it was first shown.
    std::optional<QPoint> m_shownAt;
};

// How the main window keeps its tools window: the Tools command opens a new
// one for the current record (closing any other) beside the main window, or
// where the user last moved one; the graph's zoom, pan and scrollbar put the
// new range in its date boxes.
class tools_window_host {
public:
    tools_window_host(Graphique& graph, QWidget* owner, global_data& data = gd());
    ~tools_window_host();
    tools_window_host(const tools_window_host&) = delete;
    tools_window_host& operator=(const tools_window_host&) = delete;

    // The Tools command: closes the open tools window, makes a new one from
    // CurrentLogger (currentLoggerIndex 1..20 copies it; another index keeps
    // an empty record), loads it and shows it beside the owner (where it
    // hides neither the menu bar nor the graph's value axis), or, once the
    // user has moved a tools window, where the user left it.
    Frm_Outils* Mnu_Tools(int currentLoggerIndex);
    // The graph's time range changed: an open tools window shows it.
    void rangeChanged();
    // Closes the tools window (program shutdown).
    void close();
    Frm_Outils* window() const { return m_window; }

    // Applied to every new tools window before its load (the program's
    // window style).
    void set_style(std::function<void(QWidget*)> style) { m_style = std::move(style); }
    // Colour dialog for the windows made from now on (tests).
    void set_colour_chooser(Frm_Outils::colour_chooser c) { m_chooser = std::move(c); }
    // Told the tools window's frame (on the screen) whenever it is shown, moved
    // or resized, or the owner is, and nothing when it goes: the graph leaves
    // room for the window where it stands over the newest samples.
    using room_keeper = std::function<void(const std::optional<QRect>& toolsFrame)>;
    void set_room_keeper(room_keeper keeper);

private:
    // Keeps the place of a window the user moved.
    void remember_place(const Frm_Outils& w);

    Graphique& m_graph;
    QWidget* m_owner;
    std::optional<QPoint> m_userPlace;
    global_data& m_data;
    QPointer<Frm_Outils> m_window;
    std::function<void(QWidget*)> m_style;
    Frm_Outils::colour_chooser m_chooser;
    room_keeper m_keeper;
    std::unique_ptr<QObject> m_watch;
};

} // namespace tessaly
