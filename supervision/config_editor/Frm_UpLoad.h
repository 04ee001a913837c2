#pragma once
#include "config_editor/config_editor_model.h"

#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabBar;

namespace tessaly {

class recorder_session;

// The configuration window of the recorder models 1, 2, 3, 4, 5, 8, 9 and 10:
// a window of the main window, modal to it while open, over the editor's
// view-model. Every control writes into the model's copy at once through its
// handler; showing a channel only shows. The window opens in its basic view.
class Frm_UpLoad : public QWidget {
    Q_OBJECT
public:
    Frm_UpLoad(std::unique_ptr<config_editor_model> model, QWidget* mainWindow);
    ~Frm_UpLoad() override;

    config_editor_model& model() { return *m_model; }

    // The menu commands.
    void Mnu_Restaure_Click();
    void Mnu_Save_Click();
    void Mnu_Send_USBKey_Click();
    void Mnu_Programmer_Click();
    void Mnu_Print_Click();
    void Mnu_Quit_Click();
    void Chk_Avances_Click();
    void Cmd_Date_Time_Click();
    // Opens the weekly schedules over this window.
    void Mnu_Plannnig_Click();

    // Shows the whole copy again (after a read or an open).
    void ShowAll();
    // The recorder the window edits, named in its title.
    void set_recorder_name(const QString& name);
    // Sizes the window to its content within the available area of its
    // owner's screen (the content scrolls beyond) and puts it over its owner,
    // or, once the user has moved it, where the user left it, inside that area.
    void CenterOnMainForm();
    // The size of the whole content (menu bar and body), scrolling aside.
    QSize sizeHint() const override;

    QMenu* Mnu_Fichier = nullptr;
    QAction* Mnu_Restaure = nullptr;
    QAction* Mnu_Save = nullptr;
    QAction* Mnu_Send_USBKey = nullptr;
    QAction* Mnu_Programmer = nullptr;
    QAction* Mnu_Print = nullptr;
    QAction* Mnu_Quit = nullptr;
    QMenu* Mnu_ReglagesAvances = nullptr;
    QAction* Chk_Avances = nullptr;
    // The weekly schedules; the item is hidden, so no menu offers it.
    QAction* Mnu_Plannnig = nullptr;

    // Recorder-wide.
    QGroupBox* Frame_Per_Enreg = nullptr;
    QSpinBox* CW_Per_Enreg = nullptr;
    QGroupBox* Frame_Tempo_Alm = nullptr;
    QSpinBox* CW_Tempo_Alm_Gal = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLineEdit* Txt_Entete_Ligne1 = nullptr;
    QLineEdit* Txt_Entete_Ligne2 = nullptr;
    QGroupBox* Frame_Date_Time = nullptr;
    QLabel* Lbl_Date_Module = nullptr;
    QLabel* Lbl_Jour = nullptr;
    QPushButton* Cmd_Date_Time = nullptr;
    QGroupBox* Frame_Options = nullptr;
    QGroupBox* Frm_Relais = nullptr;
    std::array<QGroupBox*, 2> Frm_Config_Relais{};
    std::array<QComboBox*, 2> Cmb_Relais{};
    QGroupBox* Frm_STOR_Alm_Mod_RF = nullptr;
    QComboBox* Cmb_Num_STOR_Alm_Mod_RF = nullptr;
    QCheckBox* Chk_ImpFilDeLeau = nullptr;
    QCheckBox* Chk_Buz_Actif = nullptr;
    QCheckBox* Chk_Opt_Rappel_Alm = nullptr;

    // The channel tabs and the shown channel.
    QTabBar* TabStrip1 = nullptr;
    QWidget* Frm_Fond = nullptr;
    QRadioButton* Opt_Valide_Voie = nullptr;
    QRadioButton* Opt_Non_Valide_Voie = nullptr;
    QGroupBox* Frm_NomVoie = nullptr;
    QLineEdit* Txt_Nom_Voie = nullptr;
    QLabel* Lbl_Nom_Coupe = nullptr;
    QGroupBox* Frame_Alarme = nullptr;
    QRadioButton* Opt_Valide_Alrm = nullptr;
    QRadioButton* Opt_Non_Valide_Alrm = nullptr;
    QGroupBox* Frame_Seuil_Haut = nullptr;
    QDoubleSpinBox* CW_SeuilHaut = nullptr;
    QLabel* Lbl_Unit_SH = nullptr;
    QGroupBox* Frame_Seuil_Bas = nullptr;
    QDoubleSpinBox* CW_SeuilBas = nullptr;
    QLabel* Lbl_Unit_SB = nullptr;
    QGroupBox* Frm_Tempo = nullptr;
    QSpinBox* CW_Tempo = nullptr;
    QGroupBox* Frame_Num_STOR = nullptr;
    QComboBox* Cmb_Num_STOR = nullptr;
    QGroupBox* Frm_Tempo_Rappel_Alm = nullptr;
    QSpinBox* CW_Tempo_Rappel_Alm = nullptr;
    QGroupBox* Frame_Chan_Per_Enreg = nullptr;
    QSpinBox* CW_Chan_Per_Enreg = nullptr;
    // The advanced part of a channel.
    QWidget* Channel_Advanced = nullptr;
    QGroupBox* Frm_NatureCapteur = nullptr;
    QComboBox* Cmb_NatureCapteur = nullptr;
    QLabel* Lbl_Unite = nullptr;
    QComboBox* Cmb_Unite = nullptr;
    QGroupBox* Frm_Offset = nullptr;
    QLabel* Lbl_Offset = nullptr;
    QGroupBox* Frm_EchelleBasse = nullptr;
    QDoubleSpinBox* CW_EchelleBasse = nullptr;
    QGroupBox* Frm_EchelleHaute = nullptr;
    QDoubleSpinBox* CW_EchelleHaute = nullptr;
    QGroupBox* Frm_NeutralAlarm = nullptr;
    QGroupBox* Frm_EtorNeutralisation = nullptr;
    QComboBox* Cmb_EtorNeutralisation = nullptr;
    QGroupBox* Frm_NeutralEnr = nullptr;
    QGroupBox* Frm_EtorNeutralEnr = nullptr;
    QComboBox* Cmb_EtorNeutEnr = nullptr;
    // The wireless-module and controller mapping of the shown channel: a
    // wireless module (by address or serial number) and its input, or a
    // controller (maker, model, MODBUS address) and its value.
    QGroupBox* Frm_Mapping_Rf_Mb_Dev = nullptr;
    QWidget* Mapping_Panel = nullptr;
    QGroupBox* Frm_Mft = nullptr;
    QComboBox* Cmb_Mft = nullptr;
    QGroupBox* Frm_Mdl = nullptr;
    QComboBox* Cmb_Mdl = nullptr;
    QGroupBox* Frm_Num_Module_RF = nullptr;
    QComboBox* Cmb_Adr_Module_RF_Mb_Dev = nullptr;
    QSpinBox* CW_Adr_MB_Slave = nullptr;
    QGroupBox* Frm_Num_Voie = nullptr;
    QComboBox* Cmb_Num_Voie_RF_Mb_Dev = nullptr;

signals:
    // The window has been shown again after a change of the copy (tests).
    void shown();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void build_menus();
    void build_recorder_frames();
    void build_channel_panel();
    void build_mapping_panel();
    void connect_mapping();
    void show_mapping();
    void apply_mapping_captions();
    void connect_handlers();
    void apply_captions();
    void apply_layout();
    void show_options();
    void show_channel();
    void update_commands();
    void set_view(bool advanced);
    void check_header_line();
    // "Recorder parameters", then the recorder's name.
    QString title() const;
    void choose_sensor(int index);

    std::unique_ptr<config_editor_model> m_model;
    // Everything under the menu bar, in a scroll area.
    QWidget* m_body = nullptr;
    // Closed while a job ran: the window goes once the job's answer is shown.
    bool m_closeAfterJob = false;
    // Placed again once shown, with the style's real sizes.
    bool m_placedShown = false;
    // Where the window was last put, and whether the user has moved it since:
    // a window the user moved keeps its place when it is sized again.
    std::optional<QPoint> m_placedAt;
    bool m_userPlaced = false;
    // The recorder the window edits, named in its title.
    QString m_recorderName;
};

// Opens the configuration window over the main window on a copy of record
// and of tables (by default the radio tables of the data shown), titled with
// the record's name. The window holds the pause given (or one of its own)
// until it closes; a present recorder is read first. Nothing it does reaches
// the record or the data shown. recorder: the recorder it is, by its link and
// serial number (none for a file's record or a new configuration).
Frm_UpLoad* ShowConfigEditor(QWidget* mainWindow, recorder_session& session, const LoggerRecord& record,
    std::optional<monitoring_pause> pause = std::nullopt, std::optional<editor_tables> tables = std::nullopt,
    const recorder_identity& recorder = {});

// The configuration just opened from a file (the program's current record).
Frm_UpLoad* ShowOpenedConfiguration(QWidget* mainWindow, recorder_session& session);

} // namespace tessaly
