#pragma once
#include "config_editor/model_choice.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tessaly {

// The model and channel count of a new configuration. Modal to its owner;
// OK is possible only with a model and a count; Cancel, Esc and the close
// box all cancel.
class Frm_Nb_Voies : public QDialog {
    Q_OBJECT
public:
    explicit Frm_Nb_Voies(QWidget* owner);

    const model_choice_state& choice() const { return m_choice; }
    // After OK: true, with the model and the count.
    bool Saisie() const { return result() == QDialog::Accepted && m_choice.ok_enabled(); }

    QLabel* Lbl_Question = nullptr;
    QGroupBox* Frame_Model = nullptr;
    QComboBox* Cmb_Model = nullptr;
    QGroupBox* Frame_Nb_Voies = nullptr;
    QComboBox* Cmb_Nb_Voies = nullptr;
    QPushButton* Cmd_OK = nullptr;
    QPushButton* Cmd_Cancel = nullptr;

private:
    void show_counts();
    model_choice_state m_choice;
};

// Opens the dialog over owner without waiting; done runs with the model and
// count after OK, or with ModelType::None and 0 after a cancel.
void ChooseNewConfiguration(QWidget* owner, std::function<void(ModelType model, int channels)> done);

} // namespace tessaly
