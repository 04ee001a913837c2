#pragma once
#include "recorder_tools/talvo_programming.h"

#include <QDialog>
#include <memory>
#include <optional>

class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tessaly {

class recorder_session;

// The small model's programming dialog: a window of the main window, not
// modal, over talvo_programming_model. OK writes the set and closes; a
// failed write leaves it open with what was entered.
class Frm_Upload_Talvo : public QDialog {
    Q_OBJECT
public:
    Frm_Upload_Talvo(std::unique_ptr<talvo_programming_model> model, QWidget* mainWindow);
    ~Frm_Upload_Talvo() override;

    talvo_programming_model& model() { return *m_model; }
    // The controls as they stand.
    talvo_entries entries() const;

    void Cmd_UpLoad_Click();
    // Shows the copy (after the load).
    void ShowRecord();
    void ShowCapacity();

    QGroupBox* Frame_Id = nullptr;
    QLineEdit* Txt_Saisi_ID = nullptr;
    QGroupBox* Frame_Per_Enreg = nullptr;
    QSpinBox* CW_Per_Enreg = nullptr;
    QComboBox* Cmb_Nb_Max_Enreg = nullptr;
    QLabel* Lbl_Mem_Capacity = nullptr;
    QGroupBox* Frm_Start_Mode = nullptr;
    QRadioButton* Opt_Start_Mode_Now = nullptr;
    QRadioButton* Opt_Start_Mode_Shedule = nullptr;
    QDateTimeEdit* Msk_Start_Date = nullptr;
    QGroupBox* Frame_Sleep = nullptr;
    QRadioButton* Opt_Sleep_On = nullptr;
    QRadioButton* Opt_Sleep_Off = nullptr;
    QGroupBox* Frame_Units = nullptr;
    QComboBox* Cmb_Units = nullptr;
    QGroupBox* Frame_Alarm_High = nullptr;
    QDoubleSpinBox* CW_Alarm_High = nullptr;
    QGroupBox* Frame_Alarm_Low = nullptr;
    QDoubleSpinBox* CW_Alarm_Low = nullptr;
    QPushButton* Cmd_UpLoad = nullptr;

    // Escape closes, as the close box does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void build();
    void fill_lists();
    void identity_edited(const QString& text);
    void units_changed();

    std::unique_ptr<talvo_programming_model> m_model;
    QString m_identity;
    // Closed while a job ran: closes once its answer has been shown.
    bool m_closeAfterJob = false;
};

// Opens the dialog on a copy of record (the main window passes the record
// to configure). It holds the pause given (or one of its own) until it
// closes; a present recorder is read first. A record of another model opens
// nothing (a pause handed in is released then). recorder: the recorder it is
// (none for a file's record).
Frm_Upload_Talvo* ShowTalvoProgramming(QWidget* mainWindow, recorder_session& session, const LoggerRecord& record,
                                       std::optional<monitoring_pause> pause = std::nullopt,
                                       const recorder_identity& recorder = {});

} // namespace tessaly
