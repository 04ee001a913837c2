/*
 * Builds and drives the cooking-value panel: a choice column (pasteurisation, sterilisation, or a
 * custom recipe with its number and name) beside three coefficient boxes with Calculate and Reset.
 * The radio buttons and the recipe list fill the boxes, either with fixed coefficients (boxes and
 * recipe locked) or with the selected recipe's stored ones (unlocked). prepare loads the recipes
 * into the shared data before the list is used. Calculate parses the boxes, stores a custom
 * recipe, then asks the actions to compute; Reset removes the resulting curve and hides curve 2.
 */
#include "views/Frm_Outils_cooking.h"

#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "data_files/Import_Export_TALVO.h"
#include "platform/prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// A coefficient box with centred text, at most 70 pixels wide, named so it can be found by its
// object name.
QLineEdit* CentredBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setAlignment(Qt::AlignCenter);
    box->setMaximumWidth(70);
    return box;
}

} // namespace

cooking_panel::cooking_panel(tools_actions& actions, std::function<void()> twoChannels, std::function<void()> reset,
                             QWidget* parent)
    : QWidget(parent), m_actions(actions), m_twoChannels(std::move(twoChannels)), m_reset(std::move(reset))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    Frame_Choix_Calcul = new QGroupBox(this);
    auto* choice = new QVBoxLayout(Frame_Choix_Calcul);
    Opt_Pasteurisation = new QRadioButton(Frame_Choix_Calcul);
    Opt_Sterilisation = new QRadioButton(Frame_Choix_Calcul);
    Opt_Personalise = new QRadioButton(Frame_Choix_Calcul);
    Cmb_Recette = new QComboBox(Frame_Choix_Calcul);
    Txt_Recette = new QLineEdit(Frame_Choix_Calcul);
    Opt_Pasteurisation->setObjectName(QStringLiteral("Opt_Pasteurisation"));
    Opt_Sterilisation->setObjectName(QStringLiteral("Opt_Sterilisation"));
    Opt_Personalise->setObjectName(QStringLiteral("Opt_Personalise"));
    Cmb_Recette->setObjectName(QStringLiteral("Cmb_Recette"));
    Txt_Recette->setObjectName(QStringLiteral("Txt_Recette"));
    choice->addWidget(Opt_Pasteurisation);
    choice->addWidget(Opt_Sterilisation);
    choice->addWidget(Opt_Personalise);
    auto* recipeRow = new QHBoxLayout;
    recipeRow->addWidget(Cmb_Recette);
    recipeRow->addWidget(Txt_Recette, 1);
    choice->addLayout(recipeRow);
    layout->addWidget(Frame_Choix_Calcul, 1);

    auto* right = new QVBoxLayout;
    Frame_Coefficient_calcul = new QGroupBox(this);
    auto* grid = new QGridLayout(Frame_Coefficient_calcul);
    Lbl_Temp_Ref = new QLabel(Frame_Coefficient_calcul);
    Lbl_Valeur_Z = new QLabel(Frame_Coefficient_calcul);
    Lbl_Temp_Depart = new QLabel(Frame_Coefficient_calcul);
    Txt_Temp_Ref = CentredBox(Frame_Coefficient_calcul, "Txt_Temp_Ref");
    Txt_Valeur_Z = CentredBox(Frame_Coefficient_calcul, "Txt_Valeur_Z");
    Txt_Temp_Dep = CentredBox(Frame_Coefficient_calcul, "Txt_Temp_Dep");
    int row = 0;
    // Each label's buddy is its box, so the access key that ApplyLanguage puts on the label moves
    // focus into the box; every row ends with a °C unit label.
    for (auto [label, box] : {std::pair{Lbl_Temp_Ref, Txt_Temp_Ref}, {Lbl_Valeur_Z, Txt_Valeur_Z},
                              {Lbl_Temp_Depart, Txt_Temp_Dep}}) {
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("°C"), Frame_Coefficient_calcul), row, 2);
        ++row;
    }
    right->addWidget(Frame_Coefficient_calcul);
    auto* buttons = new QHBoxLayout;
    Cmd_OK = new QPushButton(this);
    Cmd_Reset = new QPushButton(this);
    Cmd_OK->setObjectName(QStringLiteral("Cmd_OK"));
    Cmd_Reset->setObjectName(QStringLiteral("Cmd_Reset"));
    buttons->addWidget(Cmd_OK);
    buttons->addWidget(Cmd_Reset);
    right->addLayout(buttons);
    layout->addLayout(right, 1);

    // A choice made from code runs the same handling as the user's.
    connect(Opt_Pasteurisation, &QRadioButton::toggled, this, [this](bool on) {
        // toggled fires for the button turning off as well; only the one turning on runs its
        // handling, so one switch runs one handler.
        if (on)
            Opt_Fixed_Click(cooking_choice::pasteurisation);
    });
    connect(Opt_Sterilisation, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Opt_Fixed_Click(cooking_choice::sterilisation);
    });
    connect(Opt_Personalise, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Opt_Personalise_Click();
    });
    // Clearing the list fires this with index -1, which Cmb_Recette_Click ignores; adding the
    // first entry fires it with index 0.
    connect(Cmb_Recette, &QComboBox::currentIndexChanged, this, [this] { Cmb_Recette_Click(); });
    connect(Cmd_OK, &QPushButton::clicked, this, [this] { Cmd_OK_Click(); });
    connect(Cmd_Reset, &QPushButton::clicked, this, [this] { Cmd_Reset_Click(); });
    // Reset stays off until a calculation has gone through Cmd_OK_Click.
    Cmd_Reset->setEnabled(false);
}

// Walks the text for the first letter whose lower case is not in used, marks it with & and adds it
// to used; with no free letter the text comes back unchanged. Example: used "ab", text "Abort":
// 'a' and 'b' are taken, 'o' is free, giving "Ab&ort" and used "abo".
QString WithAccessKey(const QString& text, QString& used)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar key = out[i].toLower();
        if (out[i].isLetter() && !used.contains(key)) {
            used += key;
            out.insert(i, QLatin1Char('&'));
            break;
        }
    }
    return out;
}

// The order of these calls decides the keys: earlier captions get first pick of their letters.
// Group titles take no key.
void cooking_panel::ApplyLanguage(QString& used)
{
    Frame_Choix_Calcul->setTitle(ResText(1414));
    Cmd_OK->setText(WithAccessKey(ResText(1422), used));
    Opt_Pasteurisation->setText(WithAccessKey(ResText(1415), used));
    Opt_Sterilisation->setText(WithAccessKey(ResText(1416), used));
    Opt_Personalise->setText(WithAccessKey(ResText(1417), used));
    Cmd_Reset->setText(WithAccessKey(ResText(1423), used));
    Frame_Coefficient_calcul->setTitle(ResText(1418));
    Lbl_Temp_Ref->setText(WithAccessKey(ResText(1419), used));
    Lbl_Valeur_Z->setText(WithAccessKey(ResText(1420), used));
    Lbl_Temp_Depart->setText(WithAccessKey(ResText(1421), used));
}

void cooking_panel::prepare()
{
    // A recipe file that cannot be read leaves the recipes as they were; the
    // user of the panel is told so, with the reason.
    const file_result loaded = LoadRecipes(m_actions.data().RecipeList);
    // The recipes serve the panel alone: without it, nothing is said.
    if (m_shown && !loaded)
        tell(ResText(1436) + RecipeFilePath() + QStringLiteral("\n") + loaded.error, true);
    else if (m_shown && !loaded.warnings.isEmpty())
        tell(ResText(1436) + RecipeFilePath() + QStringLiteral("\n") + loaded.warnings.join(QLatin1Char('\n')), false);
    Cmb_Recette->clear();
    // Entry i shows the number i+1 and stands for recipe i+1, as Cmb_Recette_Click reads it.
    for (int i = 1; i <= kMaxRecipes; ++i)
        Cmb_Recette->addItem(QString::number(i));
    // The first entry added is selected, and its handling fills the boxes.
    Cmb_Recette->setCurrentIndex(0);
    // The list has just filled the boxes with recipe 1. If pasteurisation is already checked,
    // setChecked would not toggle, so its handling is called directly to put the fixed values
    // back.
    if (Opt_Pasteurisation->isChecked())
        Opt_Fixed_Click(cooking_choice::pasteurisation);
    else
        Opt_Pasteurisation->setChecked(true);
}

void cooking_panel::setPanelVisible(bool visible)
{
    // prepare reads this flag to decide whether a recipe-file problem is told to the user.
    m_shown = visible;
    Frame_Choix_Calcul->setVisible(visible);
    Frame_Coefficient_calcul->setVisible(visible);
    Cmd_OK->setVisible(visible);
    Cmd_Reset->setVisible(visible);
    setVisible(visible);
}

void cooking_panel::setBoxes(const coefficient_texts& texts)
{
    Txt_Temp_Ref->setText(texts.tref);
    Txt_Valeur_Z->setText(texts.z);
    Txt_Temp_Dep->setText(texts.tstart);
}

void cooking_panel::setLocked(bool locked)
{
    // Fixed choices lock the coefficient boxes, the recipe list and the recipe name; the custom
    // choice unlocks them.
    Frame_Coefficient_calcul->setEnabled(!locked);
    Cmb_Recette->setEnabled(!locked);
    Txt_Recette->setEnabled(!locked);
}

void cooking_panel::Opt_Fixed_Click(cooking_choice choice)
{
    setLocked(true);
    setBoxes(FixedCoefficients(choice));
}

void cooking_panel::Opt_Personalise_Click()
{
    setLocked(false);
    Cmb_Recette_Click();
}

void cooking_panel::Cmb_Recette_Click()
{
    // An empty list gives index -1, so n is 0 and the boxes are left as they are.
    const int n = Cmb_Recette->currentIndex() + 1;
    if (n < 1 || n > kMaxRecipes)
        return;
    const RecipeRecord& r = m_actions.data().RecipeList(n);
    setBoxes(RecipeCoefficients(r));
    Txt_Recette->setText(r.Nom);
}

void cooking_panel::tell(const QString& text, bool error)
{
    // Errors show a critical icon, warnings an exclamation, both under the program title with an
    // OK button only.
    platform::prompt().message(text, ProgramTitle(),
                               error ? platform::prompt_icon::Critical : platform::prompt_icon::Exclamation,
                               platform::prompt_buttons::Ok);
}

void cooking_panel::Cmd_OK_Click()
{
    // Nothing is stored nor computed from boxes that cannot be used.
    const parsed_coefficients parsed = ParseCoefficients({Txt_Temp_Ref->text(), Txt_Valeur_Z->text(),
                                                          Txt_Temp_Dep->text()});
    if (!parsed.coefficients) {
        // The parser picks the text number that explains the refusal.
        tell(ResText(parsed.refusalText), false);
        return;
    }
    // Runs before the computation so the window is already laid out for two channels when the
    // curve arrives.
    if (m_twoChannels)
        m_twoChannels();
    Cmd_Reset->setEnabled(true);
    if (Opt_Personalise->isChecked()) {
        // A custom recipe is saved under the selected number with the name typed in Txt_Recette; a
        // failed save is told, but the computation below still runs.
        const int n = Cmb_Recette->currentIndex() + 1;
        if (const file_result saved = m_actions.StoreRecipe(n, Txt_Recette->text(), *parsed.coefficients); !saved)
            tell(ResText(1432) + RecipeFilePath() + QStringLiteral("\n") + saved.error, true);
    }
    m_actions.CalculateCookingValue(*parsed.coefficients);
}

void cooking_panel::Cmd_Reset_Click()
{
    // The curve goes first, then curve 2 is hidden on the graph, then the window's own reset
    // unchecks its box; Cmd_Reset itself stays enabled.
    m_actions.RemoveCookingValueCurve();
    m_actions.graph().SetCurveVisible(2, 0);
    if (m_reset)
        m_reset();
}

} // namespace tessaly
