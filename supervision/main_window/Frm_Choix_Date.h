#pragma once
#include <QDialog>
#include <optional>
#include <utility>

class QDateTimeEdit;
class QPushButton;
class QLabel;

namespace tessaly {

// The date-range dialog of the downloads between two dates: a start and an
// end, day and minute. OK closes it only when the end is not before the start.
class Frm_Choix_Date : public QDialog {
    Q_OBJECT
public:
    explicit Frm_Choix_Date(QWidget* parent = nullptr);

    double start_date = 0;
    double end_date = 0;
    // True only when OK closed the dialog with a valid range.
    bool Saisie_Date = false;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QDateTimeEdit* Msk_Start_Date = nullptr;
    QDateTimeEdit* Msk_End_Date = nullptr;
    QPushButton* Cmd_OK = nullptr;
    QPushButton* Cmd_Cancel = nullptr;

    // OK pressed: closes with a valid range, else says why and stays open.
    void Cmd_OK_Click();

    // Shows the dialog modally: the dates, or nothing when cancelled.
    static std::optional<std::pair<double, double>> choose(QWidget* owner);
};

} // namespace tessaly
