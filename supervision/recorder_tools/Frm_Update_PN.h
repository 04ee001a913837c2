#pragma once
#include "recorder_tools/firmware_update.h"

#include <QDialog>
#include <memory>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaly {

class recorder_session;

// The firmware update of one recorder: a window of the main window, which
// takes the main window's menus and area while it is open (shown, never run
// in a loop of its own; not modal, so the alarm pop-ups stay usable), over
// firmware_update_model. It closes itself when the update has ended.
class Frm_Update_PN : public QDialog {
    Q_OBJECT
public:
    Frm_Update_PN(std::unique_ptr<firmware_update_model> model, QWidget* mainWindow);
    ~Frm_Update_PN() override;

    firmware_update_model& model() { return *m_model; }

    QLabel* Label1 = nullptr;
    QGroupBox* Frame_Firmware = nullptr;
    QLineEdit* Txt_Path_Firmware = nullptr;
    QPushButton* Cmd_Parcourir = nullptr;
    QPushButton* Cmd_MAJ = nullptr;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void update_buttons();
    // The main window's menus and area, off while the window is open.
    void set_owner_input(bool enabled);

    std::unique_ptr<firmware_update_model> m_model;
};

// Opens the firmware window for recorder slot (1..20) on a copy of its
// record; a slot outside the list, or a model without the firmware update,
// opens nothing (a pause handed in is released then). The window holds the pause
// given (or one of its own) until it closes.
Frm_Update_PN* ShowFirmwareUpdate(QWidget* mainWindow, recorder_session& session, int slot,
                                  std::optional<monitoring_pause> pause = std::nullopt);

} // namespace tessaly
