#pragma once
#include "live/backup_wizard_model.h"

#include <QDialog>
#include <QTimeEdit>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaly {

// A time field whose arrows move by 15 minutes, from 00:00 to 23:45.
class quarter_time_edit : public QTimeEdit {
    Q_OBJECT
public:
    using QTimeEdit::QTimeEdit;
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
};

// The automatic-backup wizard: the schedule and options of the scheduled
// job (or the defaults), Configure and Delete. Modeless, over its owner.
class Frm_Backup_Wizard : public QDialog {
    Q_OBJECT
public:
    explicit Frm_Backup_Wizard(QWidget* owner, backup_job_service service = {});
    ~Frm_Backup_Wizard() override;

    // Puts the model's settings and schedule back into the controls.
    void ShowBackupOptions();

    void Cmd_Parse_Click();
    void Cmd_Create_Scheduled_Task_Click();
    void Cmd_Delete_Scheduled_Tasks_Click();

    backup_wizard_model& model() { return m_model; }

    QGroupBox* Frame_Exec_Freq_Backup = nullptr;
    QComboBox* Cmb_Freq_Backup = nullptr;
    quarter_time_edit* CWNE_Start_Time = nullptr;
    QLabel* Lbl_Mod = nullptr;
    QComboBox* Cmb_Mod = nullptr;
    QGroupBox* Frame_Data_Backuped = nullptr;
    QComboBox* Cmb_Data_Type = nullptr;
    QGroupBox* Frame_Time_Stamp = nullptr;
    QComboBox* Cmb_TimeStamp = nullptr;
    QGroupBox* Frame_Output_Dir = nullptr;
    QLineEdit* Txt_Path_Dir = nullptr;
    QPushButton* Cmd_Parse = nullptr;
    QPushButton* Cmd_Create_Scheduled_Task = nullptr;
    QPushButton* Cmd_Delete_Scheduled_Tasks = nullptr;

private:
    void fill(QComboBox* box, const QStringList& entries, int index);

    backup_wizard_model m_model;
};

} // namespace tessaly
