#pragma once
#include "config_editor/removable_drives.h"

#include <QDialog>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace tessaly {

// The choice among several removable drives for the configuration export.
// Modal to its owner; OK needs a line chosen; the close box is Cancel.
class Frm_Select_Rem_Drive : public QDialog {
    Q_OBJECT
public:
    Frm_Select_Rem_Drive(const std::vector<removable_drive>& drives, QWidget* owner);

    // The chosen drive after OK.
    const removable_drive* chosen() const;

    QLabel* Label1 = nullptr;
    QListWidget* List_Str_Rem_Drives = nullptr;
    QPushButton* Cmd_OK = nullptr;
    QPushButton* Cmd_Cancel = nullptr;

private:
    std::vector<removable_drive> m_drives;
};

// No drive: nothing (the caller has said so). One: taken at once, without a
// dialog. Several: the dialog, opened over owner without waiting; chosen
// runs after OK only.
void ChooseRemovableDrive(QWidget* owner, const std::vector<removable_drive>& drives,
                          std::function<void(const removable_drive&)> chosen);

} // namespace tessaly
