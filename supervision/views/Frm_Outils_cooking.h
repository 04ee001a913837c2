#pragma once
// The moc cannot read the data set's headers; the compiler gets them all.
#ifndef Q_MOC_RUN
#include "views/tools_actions.h"
#endif

#include <QWidget>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The cooking-value panel of the tools window (small temperature recorder
// with the cooking option): pasteurisation, sterilisation or one of the 99
// stored recipes, the three coefficients, Calculate and Reset. It lives inside
// Frm_Outils, which lays it out and hands it its actions:
//   panel->prepare();          // at the window's load: recipes, first entry, pasteurisation
//   panel->setPanelVisible(b); // LayoutCalculation
namespace tessaly {

// A caption with its keyboard access on its first letter that is not in used
// (lower case letters taken by the window's other captions); adds it there.
QString WithAccessKey(const QString& text, QString& used);

class cooking_panel : public QWidget {
    Q_OBJECT
public:
    // twoChannels: what the window does on Calculate before computing (lay
    // itself out for two channels and show the second); reset: what it does
    // on Reset (the second channel's box unchecked).
    cooking_panel(tools_actions& actions, std::function<void()> twoChannels, std::function<void()> reset,
                  QWidget* parent = nullptr);

    // Captions; the keys already in used (lower case) are left to others.
    void ApplyLanguage(QString& used);
    // Loads the recipes (creating the file with the defaults when missing),
    // fills the list, selects recipe 1 and pasteurisation. A recipe file that
    // cannot be read is told only where the panel is shown: the other
    // recorders have no use for recipes.
    void prepare();
    void setPanelVisible(bool visible);

    // The controls, by their names in the window.
    QGroupBox* Frame_Choix_Calcul = nullptr;
    QRadioButton* Opt_Pasteurisation = nullptr;
    QRadioButton* Opt_Sterilisation = nullptr;
    QRadioButton* Opt_Personalise = nullptr;
    QComboBox* Cmb_Recette = nullptr;
    QLineEdit* Txt_Recette = nullptr;
    QGroupBox* Frame_Coefficient_calcul = nullptr;
    QLabel* Lbl_Temp_Ref = nullptr;
    QLabel* Lbl_Valeur_Z = nullptr;
    QLabel* Lbl_Temp_Depart = nullptr;
    QLineEdit* Txt_Temp_Ref = nullptr;
    QLineEdit* Txt_Valeur_Z = nullptr;
    QLineEdit* Txt_Temp_Dep = nullptr;
    QPushButton* Cmd_OK = nullptr;
    QPushButton* Cmd_Reset = nullptr;

    // The handlers, as the controls run them.
    void Opt_Fixed_Click(cooking_choice choice);
    void Opt_Personalise_Click();
    void Cmb_Recette_Click();
    void Cmd_OK_Click();
    void Cmd_Reset_Click();

private:
    void setBoxes(const coefficient_texts& texts);
    void setLocked(bool locked);
    // Tells the user, over this panel's window.
    void tell(const QString& text, bool error);

    tools_actions& m_actions;
    std::function<void()> m_twoChannels;
    std::function<void()> m_reset;
    bool m_shown = false;
};

} // namespace tessaly
