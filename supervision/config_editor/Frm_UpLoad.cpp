// The configuration window: its controls, menus and handlers' wiring.
#include "config_editor/Frm_UpLoad.h"

#include "config_editor/Frm_Planning.h"

#include "config_editor/config_report_slot.h"
#include "config_editor/editor_rules.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "platform/decimal_box.h"
#include "platform/window_owner.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// Creates a captionless group box with the given object name, which is the only setup all frames
// share.
QGroupBox* frame(QWidget* parent, const char* name)
{
    auto* g = new QGroupBox(parent);
    g->setObjectName(QLatin1String(name));
    return g;
}

// Creates any widget with its object name, so controls can be found by name with findChild.
template <typename W>
W* control(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// The window's own key of a menu item wins over the same key in its boxes
// (Ctrl+A is "Advanced" here, never "select all" of the box that has the
// keyboard): the box is not let to take it.
class menu_key_first final : public QObject {
public:
    // Parented to the window, so it lives as long as the window does, while it filters events for
    // the whole application.
    menu_key_first(QWidget* window, QAction* item) : QObject(window), m_window(window), m_item(item)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Only ShortcutOverride matters: a widget that accepts it keeps the key for itself instead
        // of letting the shortcut fire.
        if (e->type() != QEvent::ShortcutOverride)
            return false;
        auto* target = qobject_cast<QWidget*>(watched);
        // Acts only on widgets inside this window and only while the item is enabled; anywhere
        // else the key behaves as usual.
        if (!target || !m_window->isAncestorOf(target) || !m_item->isEnabled())
            return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        if (QKeySequence(key->keyCombination()) != m_item->shortcut())
            return false;
        // The override is ignored and the event filtered, so the focused box never claims the key
        // and it reaches the menu item's shortcut.
        e->ignore();
        return true;
    }

private:
    QWidget* m_window;
    QAction* m_item;
};

QSpinBox* minutesBox(QWidget* parent, const char* name)
{
    auto* s = control<QSpinBox>(parent, name);
    // Every minutes box shares this range; a caller may change the bound afterwards, as the recall
    // delay does.
    s->setRange(kMinMinutes, kMaxMinutes);
    // Without keyboard tracking the value changes on Enter, focus loss or the arrows, not on each
    // digit typed.
    s->setKeyboardTracking(false);
    return s;
}

QDoubleSpinBox* valueBox(QWidget* parent, const char* name)
{
    auto* s = control<platform::decimal_box>(parent, name);
    s->setDecimals(1);
    s->setKeyboardTracking(false);
    return s;
}

// A frame holding one input and, after it, an optional unit label.
QHBoxLayout* row(QGroupBox* g, QWidget* input, QWidget* unit = nullptr)
{
    auto* l = new QHBoxLayout(g);
    l->addWidget(input);
    if (unit)
        l->addWidget(unit);
    return l;
}

} // namespace

Frm_UpLoad::Frm_UpLoad(std::unique_ptr<config_editor_model> model, QWidget* mainWindow)
    : QWidget(mainWindow, platform::kAboveOwnerFlags)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("Frm_UpLoad"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Not modal: the main window and the alarm pop-ups stay usable beside
    // it, and it stays above the main window while it holds supervision.
    if (mainWindow)
        setWindowIcon(mainWindow->windowIcon());
    // m_model alone owns the model; with no Qt parent it is not deleted a second time.
    m_model->setParent(nullptr);
    build_menus();
    build_recorder_frames();
    build_channel_panel();

    m_body = control<QWidget>(this, "Frm_Body");
    auto* body = new QVBoxLayout(m_body);
    auto* top = new QHBoxLayout;
    auto* periods = new QVBoxLayout;
    periods->addWidget(Frame_Per_Enreg);
    periods->addWidget(Frame_Tempo_Alm);
    top->addLayout(periods);
    top->addWidget(Frame2, 1);
    top->addWidget(Frame_Date_Time);
    body->addLayout(top);
    body->addWidget(TabStrip1);
    body->addWidget(Frm_Fond, 1);
    body->addWidget(Frame_Options);
    auto* scroll = control<QScrollArea>(this, "Scroll_Body");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_body);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    // The menu bar built by build_menus sits above the scroll area, outside the scrolled body.
    all->setMenuBar(findChild<QMenuBar*>());
    all->addWidget(scroll);

    connect_handlers();
    connect_mapping();
    // A replaced record repaints every control.
    connect(m_model.get(), &config_editor_model::record_replaced, this, &Frm_UpLoad::ShowAll);
    connect(m_model.get(), &config_editor_model::options_refreshed, this, [this] {
        show_options();
        emit shown();
    });
    connect(m_model.get(), &config_editor_model::busy_changed, this, [this](bool busy) {
        // While the model is busy, every editing area and Restore are disabled; update_commands
        // sets the remaining commands.
        Frm_Fond->setEnabled(!busy);
        Frame_Options->setEnabled(!busy);
        TabStrip1->setEnabled(!busy);
        Frame2->setEnabled(!busy);
        Frame_Date_Time->setEnabled(!busy);
        Mnu_Restaure->setEnabled(!busy);
        update_commands();
    });
    connect(m_model.get(), &config_editor_model::clock_updated, this, [this](const QDateTime& at) {
        Lbl_Date_Module->setText(QLocale().toString(at, QLocale::ShortFormat));
        Lbl_Jour->setText(WeekdayText(at.date()));
    });
    connect(m_model.get(), &config_editor_model::waiting_changed, this, [this](bool waiting) {
        // While a command waits, the title gets a suffix; otherwise the plain title comes back.
        setWindowTitle(waiting ? title() + QStringLiteral(" - ") + ResText(3221) : title());
    });
    connect(m_model.get(), &config_editor_model::close_requested, this, &QWidget::close);
    connect(m_model.get(), &config_editor_model::loaded, this, &Frm_UpLoad::CenterOnMainForm);
    connect(m_model.get(), &config_editor_model::job_ended, this, [this] {
        // Closes here only when closeEvent put off a close during a job.
        if (m_closeAfterJob && isVisible())
            close();
    });

    ShowAll();
    // The window starts in the simple view.
    set_view(false);
    // A true result from load leaves the channel panel disabled until busy_changed sets it again
    // from the busy state.
    if (m_model->load())
        Frm_Fond->setEnabled(false);
}

Frm_UpLoad::~Frm_UpLoad()
{
    // finish also runs here, for a window destroyed without going through closeEvent.
    m_model->finish();
}

void Frm_UpLoad::build_menus()
{
    auto* bar = new QMenuBar(this);
    Mnu_Fichier = bar->addMenu(QString());
    Mnu_Fichier->setObjectName(QStringLiteral("Mnu_Fichier"));
    Mnu_Fichier->setToolTipsVisible(true);
    Mnu_Restaure = Mnu_Fichier->addAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_O), this, &Frm_UpLoad::Mnu_Restaure_Click);
    Mnu_Save = Mnu_Fichier->addAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_S), this, &Frm_UpLoad::Mnu_Save_Click);
    Mnu_Send_USBKey = Mnu_Fichier->addAction(QString(), this, &Frm_UpLoad::Mnu_Send_USBKey_Click);
    Mnu_Programmer = Mnu_Fichier->addAction(QString(), this, &Frm_UpLoad::Mnu_Programmer_Click);
    Mnu_Print = Mnu_Fichier->addAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_P), this, &Frm_UpLoad::Mnu_Print_Click);
    Mnu_Fichier->addSeparator();
    Mnu_Quit = Mnu_Fichier->addAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_F), this, &Frm_UpLoad::Mnu_Quit_Click);
    Mnu_ReglagesAvances = bar->addMenu(QString());
    Mnu_ReglagesAvances->setObjectName(QStringLiteral("Mnu_ReglagesAvances"));
    Chk_Avances = Mnu_ReglagesAvances->addAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_A), this, &Frm_UpLoad::Chk_Avances_Click);
    Chk_Avances->setCheckable(true);
    // Gives Ctrl+A to the Advanced item even while a line edit has focus.
    new menu_key_first(this, Chk_Avances);
    Mnu_Plannnig = Mnu_ReglagesAvances->addAction(QString(), this, &Frm_UpLoad::Mnu_Plannnig_Click);
    // The schedules item starts hidden.
    Mnu_Plannnig->setVisible(false);
    // Object names let the items be found with findChild.
    for (auto [a, name] : {std::pair{Mnu_Restaure, "Mnu_Restaure"}, {Mnu_Save, "Mnu_Save"}, {Mnu_Send_USBKey, "Mnu_Send_USBKey"},
                           {Mnu_Programmer, "Mnu_Programmer"}, {Mnu_Print, "Mnu_Print"}, {Mnu_Quit, "Mnu_Quit"},
                           {Chk_Avances, "Chk_Avances"}, {Mnu_Plannnig, "Mnu_Plannnig"}})
        a->setObjectName(QLatin1String(name));
}

void Frm_UpLoad::build_recorder_frames()
{
    Frame_Per_Enreg = frame(this, "Frame_Per_Enreg");
    CW_Per_Enreg = minutesBox(Frame_Per_Enreg, "CW_Per_Enreg");
    row(Frame_Per_Enreg, CW_Per_Enreg, control<QLabel>(Frame_Per_Enreg, "Label1"));
    Frame_Tempo_Alm = frame(this, "Frame_Tempo_Alm");
    CW_Tempo_Alm_Gal = minutesBox(Frame_Tempo_Alm, "CW_Tempo_Alm_Gal");
    row(Frame_Tempo_Alm, CW_Tempo_Alm_Gal, control<QLabel>(Frame_Tempo_Alm, "Label2"));

    Frame2 = frame(this, "Frame2");
    Txt_Entete_Ligne1 = control<QLineEdit>(Frame2, "Txt_Entete_Ligne1");
    Txt_Entete_Ligne2 = control<QLineEdit>(Frame2, "Txt_Entete_Ligne2");
    auto* headers = new QVBoxLayout(Frame2);
    headers->addWidget(Txt_Entete_Ligne1);
    headers->addWidget(Txt_Entete_Ligne2);

    Frame_Date_Time = frame(this, "Frame_Date_Time");
    Lbl_Date_Module = control<QLabel>(Frame_Date_Time, "Lbl_Date_Module");
    Lbl_Jour = control<QLabel>(Frame_Date_Time, "Lbl_Jour");
    Cmd_Date_Time = control<QPushButton>(Frame_Date_Time, "Cmd_Date_Time");
    auto* date = new QVBoxLayout(Frame_Date_Time);
    date->addWidget(Lbl_Date_Module);
    date->addWidget(Lbl_Jour);
    date->addWidget(Cmd_Date_Time);

    Frame_Options = frame(this, "Frame_Options");
    Frm_Relais = frame(Frame_Options, "Frm_Relais");
    auto* relays = new QHBoxLayout(Frm_Relais);
    // Two relay frames, whose names carry the suffixes 0 and 1.
    for (int i = 0; i < 2; ++i) {
        Frm_Config_Relais[i] = frame(Frm_Relais, i == 0 ? "Frm_Config_Relais_0" : "Frm_Config_Relais_1");
        Cmb_Relais[i] = control<QComboBox>(Frm_Config_Relais[i], i == 0 ? "Cmb_Relais_0" : "Cmb_Relais_1");
        Cmb_Relais[i]->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        row(Frm_Config_Relais[i], Cmb_Relais[i]);
        relays->addWidget(Frm_Config_Relais[i]);
    }
    Frm_STOR_Alm_Mod_RF = frame(Frame_Options, "Frm_STOR_Alm_Mod_RF");
    Cmb_Num_STOR_Alm_Mod_RF = control<QComboBox>(Frm_STOR_Alm_Mod_RF, "Cmb_Num_STOR_Alm_Mod_RF");
    row(Frm_STOR_Alm_Mod_RF, Cmb_Num_STOR_Alm_Mod_RF);
    Chk_ImpFilDeLeau = control<QCheckBox>(Frame_Options, "Chk_ImpFilDeLeau");
    Chk_Buz_Actif = control<QCheckBox>(Frame_Options, "Chk_Buz_Actif");
    Chk_Opt_Rappel_Alm = control<QCheckBox>(Frame_Options, "Chk_Opt_Rappel_Alm");
    auto* checks = new QVBoxLayout;
    checks->addWidget(Chk_ImpFilDeLeau);
    checks->addWidget(Chk_Buz_Actif);
    checks->addWidget(Chk_Opt_Rappel_Alm);
    checks->addStretch();
    auto* options = new QHBoxLayout(Frame_Options);
    options->addWidget(Frm_Relais);
    options->addWidget(Frm_STOR_Alm_Mod_RF);
    options->addLayout(checks);
}

void Frm_UpLoad::build_channel_panel()
{
    TabStrip1 = control<QTabBar>(this, "TabStrip1");
    TabStrip1->setExpanding(false);
    // The tabs take the width of the frames below and scroll when there is
    // not room for all: sixteen tabs do not widen the window.
    TabStrip1->setUsesScrollButtons(true);
    TabStrip1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    Frm_Fond = control<QWidget>(this, "Frm_Fond");

    Opt_Valide_Voie = control<QRadioButton>(Frm_Fond, "Opt_Valide_Voie");
    Opt_Non_Valide_Voie = control<QRadioButton>(Frm_Fond, "Opt_Non_Valide_Voie");
    auto* validity = new QVBoxLayout;
    validity->addWidget(Opt_Valide_Voie);
    validity->addWidget(Opt_Non_Valide_Voie);
    Frm_NomVoie = frame(Frm_Fond, "Frm_NomVoie");
    Txt_Nom_Voie = control<QLineEdit>(Frm_NomVoie, "Txt_Nom_Voie");
    // Under the box, shown for a stored name longer than the recorder
    // keeps: what Configure will write of it.
    Lbl_Nom_Coupe = control<QLabel>(Frm_NomVoie, "Lbl_Nom_Coupe");
    Lbl_Nom_Coupe->setWordWrap(true);
    // Hidden until a stored name is too long.
    Lbl_Nom_Coupe->hide();
    auto* nameRows = new QVBoxLayout(Frm_NomVoie);
    nameRows->addWidget(Txt_Nom_Voie);
    nameRows->addWidget(Lbl_Nom_Coupe);
    Frame_Chan_Per_Enreg = frame(Frm_Fond, "Frame_Chan_Per_Enreg");
    CW_Chan_Per_Enreg = minutesBox(Frame_Chan_Per_Enreg, "CW_Chan_Per_Enreg");
    row(Frame_Chan_Per_Enreg, CW_Chan_Per_Enreg, control<QLabel>(Frame_Chan_Per_Enreg, "Label3"));

    Frame_Alarme = frame(Frm_Fond, "Frame_Alarme");
    Opt_Valide_Alrm = control<QRadioButton>(Frame_Alarme, "Opt_Valide_Alrm");
    Opt_Non_Valide_Alrm = control<QRadioButton>(Frame_Alarme, "Opt_Non_Valide_Alrm");
    Frame_Seuil_Haut = frame(Frame_Alarme, "Frame_Seuil_Haut");
    CW_SeuilHaut = valueBox(Frame_Seuil_Haut, "CW_SeuilHaut");
    Lbl_Unit_SH = control<QLabel>(Frame_Seuil_Haut, "Lbl_Unit_SH");
    row(Frame_Seuil_Haut, CW_SeuilHaut, Lbl_Unit_SH);
    Frame_Seuil_Bas = frame(Frame_Alarme, "Frame_Seuil_Bas");
    CW_SeuilBas = valueBox(Frame_Seuil_Bas, "CW_SeuilBas");
    Lbl_Unit_SB = control<QLabel>(Frame_Seuil_Bas, "Lbl_Unit_SB");
    row(Frame_Seuil_Bas, CW_SeuilBas, Lbl_Unit_SB);
    Frm_Tempo = frame(Frame_Alarme, "Frm_Tempo");
    CW_Tempo = minutesBox(Frm_Tempo, "CW_Tempo");
    row(Frm_Tempo, CW_Tempo, control<QLabel>(Frm_Tempo, "Lbl_Unit_TAlm"));
    Frame_Num_STOR = frame(Frame_Alarme, "Frame_Num_STOR");
    Cmb_Num_STOR = control<QComboBox>(Frame_Num_STOR, "Cmb_Num_STOR");
    row(Frame_Num_STOR, Cmb_Num_STOR);
    Frm_Tempo_Rappel_Alm = frame(Frame_Alarme, "Frm_Tempo_Rappel_Alm");
    CW_Tempo_Rappel_Alm = minutesBox(Frm_Tempo_Rappel_Alm, "CW_Tempo_Rappel_Alm");
    // The recall delay keeps the shared minimum but gets its own maximum.
    CW_Tempo_Rappel_Alm->setMaximum(kMaxRecallMinutes);
    row(Frm_Tempo_Rappel_Alm, CW_Tempo_Rappel_Alm, control<QLabel>(Frm_Tempo_Rappel_Alm, "Lbl_Unit_TRappelAlm"));
    auto* alarm = new QGridLayout(Frame_Alarme);
    alarm->addWidget(Opt_Valide_Alrm, 0, 0);
    alarm->addWidget(Opt_Non_Valide_Alrm, 0, 1);
    alarm->addWidget(Frame_Seuil_Haut, 1, 0);
    alarm->addWidget(Frame_Seuil_Bas, 1, 1);
    alarm->addWidget(Frm_Tempo, 2, 0);
    alarm->addWidget(Frame_Num_STOR, 2, 1);
    alarm->addWidget(Frm_Tempo_Rappel_Alm, 3, 0);

    // Every advanced channel control sits in this one widget, so set_view can hide them all at
    // once.
    Channel_Advanced = control<QWidget>(Frm_Fond, "Channel_Advanced");
    Frm_NatureCapteur = frame(Channel_Advanced, "Frm_NatureCapteur");
    Cmb_NatureCapteur = control<QComboBox>(Frm_NatureCapteur, "Cmb_NatureCapteur");
    Lbl_Unite = control<QLabel>(Frm_NatureCapteur, "Lbl_Unite");
    Cmb_Unite = control<QComboBox>(Frm_NatureCapteur, "Cmb_Unite");
    auto* sensor = row(Frm_NatureCapteur, Cmb_NatureCapteur, Lbl_Unite);
    sensor->addWidget(Cmb_Unite);
    Frm_Offset = frame(Channel_Advanced, "Frm_Offset");
    Lbl_Offset = control<QLabel>(Frm_Offset, "Lbl_Offset");
    row(Frm_Offset, Lbl_Offset);
    Frm_EchelleBasse = frame(Channel_Advanced, "Frm_EchelleBasse");
    CW_EchelleBasse = valueBox(Frm_EchelleBasse, "CW_EchelleBasse");
    row(Frm_EchelleBasse, CW_EchelleBasse);
    Frm_EchelleHaute = frame(Channel_Advanced, "Frm_EchelleHaute");
    CW_EchelleHaute = valueBox(Frm_EchelleHaute, "CW_EchelleHaute");
    row(Frm_EchelleHaute, CW_EchelleHaute);
    Frm_NeutralAlarm = frame(Channel_Advanced, "Frm_NeutralAlarm");
    Frm_EtorNeutralisation = frame(Frm_NeutralAlarm, "Frm_EtorNeutralisation");
    Cmb_EtorNeutralisation = control<QComboBox>(Frm_EtorNeutralisation, "Cmb_EtorNeutralisation");
    row(Frm_EtorNeutralisation, Cmb_EtorNeutralisation);
    row(Frm_NeutralAlarm, Frm_EtorNeutralisation);
    Frm_NeutralEnr = frame(Channel_Advanced, "Frm_NeutralEnr");
    Frm_EtorNeutralEnr = frame(Frm_NeutralEnr, "Frm_EtorNeutralEnr");
    Cmb_EtorNeutEnr = control<QComboBox>(Frm_EtorNeutralEnr, "Cmb_EtorNeutEnr");
    row(Frm_EtorNeutralEnr, Cmb_EtorNeutEnr);
    row(Frm_NeutralEnr, Frm_EtorNeutralEnr);
    Frm_Mapping_Rf_Mb_Dev = frame(Channel_Advanced, "Frm_Mapping_Rf_Mb_Dev");
    Mapping_Panel = control<QWidget>(Frm_Mapping_Rf_Mb_Dev, "Mapping_Panel");
    build_mapping_panel();
    row(Frm_Mapping_Rf_Mb_Dev, Mapping_Panel);
    auto* advanced = new QGridLayout(Channel_Advanced);
    advanced->setContentsMargins(0, 0, 0, 0);
    advanced->addWidget(Frm_NatureCapteur, 0, 0, 1, 2);
    advanced->addWidget(Frm_Offset, 1, 0);
    advanced->addWidget(Frm_EchelleBasse, 2, 0);
    advanced->addWidget(Frm_EchelleHaute, 2, 1);
    advanced->addWidget(Frm_NeutralAlarm, 3, 0);
    advanced->addWidget(Frm_NeutralEnr, 3, 1);
    // The mapping frame takes the third column across all four rows.
    advanced->addWidget(Frm_Mapping_Rf_Mb_Dev, 0, 2, 4, 1);

    auto* left = new QVBoxLayout;
    left->addLayout(validity);
    left->addWidget(Frm_NomVoie);
    left->addWidget(Frame_Chan_Per_Enreg);
    left->addStretch();
    auto* panel = new QGridLayout(Frm_Fond);
    panel->addLayout(left, 0, 0);
    panel->addWidget(Frame_Alarme, 0, 1);
    panel->addWidget(Channel_Advanced, 1, 0, 1, 2);
}

void Frm_UpLoad::build_mapping_panel()
{
    Frm_Mft = frame(Mapping_Panel, "Frm_Mft");
    Cmb_Mft = control<QComboBox>(Frm_Mft, "Cmb_Mft");
    row(Frm_Mft, Cmb_Mft);
    Frm_Mdl = frame(Mapping_Panel, "Frm_Mdl");
    Cmb_Mdl = control<QComboBox>(Frm_Mdl, "Cmb_Mdl");
    row(Frm_Mdl, Cmb_Mdl);
    Frm_Num_Module_RF = frame(Mapping_Panel, "Frm_Num_Module_RF");
    Cmb_Adr_Module_RF_Mb_Dev = control<QComboBox>(Frm_Num_Module_RF, "Cmb_Adr_Module_RF_Mb_Dev");
    CW_Adr_MB_Slave = control<QSpinBox>(Frm_Num_Module_RF, "CW_Adr_MB_Slave");
    // The slave address box accepts 0 to 255 and, like the other boxes, reports finished edits
    // only.
    CW_Adr_MB_Slave->setRange(0, 255);
    CW_Adr_MB_Slave->setKeyboardTracking(false);
    row(Frm_Num_Module_RF, Cmb_Adr_Module_RF_Mb_Dev, CW_Adr_MB_Slave);
    Frm_Num_Voie = frame(Mapping_Panel, "Frm_Num_Voie");
    Cmb_Num_Voie_RF_Mb_Dev = control<QComboBox>(Frm_Num_Voie, "Cmb_Num_Voie_RF_Mb_Dev");
    row(Frm_Num_Voie, Cmb_Num_Voie_RF_Mb_Dev);
    for (QComboBox* box : {Cmb_Mft, Cmb_Mdl, Cmb_Adr_Module_RF_Mb_Dev, Cmb_Num_Voie_RF_Mb_Dev})
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* panel = new QVBoxLayout(Mapping_Panel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(Frm_Mft);
    panel->addWidget(Frm_Mdl);
    panel->addWidget(Frm_Num_Module_RF);
    panel->addWidget(Frm_Num_Voie);
    panel->addStretch();
}

void Frm_UpLoad::Mnu_Plannnig_Click()
{
    // The schedules window is a child window of this one; it blocks input here while open and
    // deletes itself when closed.
    auto* planning = new Frm_Planning(WeeklySchedules(), this);
    planning->show();
}

void Frm_UpLoad::closeEvent(QCloseEvent* e)
{
    // A command that waits for the job under way elsewhere is given up.
    m_model->cancel_waiting();
    // While the recorder is read or configured the window stays until the
    // job's answer is shown (a failed programming asks whether to save).
    if (m_model->busy()) {
        // The close is remembered and carried out by the job_ended handler, and this close event
        // is refused.
        m_closeAfterJob = true;
        set_recorder_name(m_recorderName);
        e->ignore();
        return;
    }
    // Every way out ends the editor: its pause goes and supervision starts again.
    m_model->finish();
    QWidget::closeEvent(e);
}

void Frm_UpLoad::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Only the first show made by the program centres the window; later shows, and spontaneous
    // ones from the window system, keep the position.
    if (!m_placedShown && !e->spontaneous()) {
        m_placedShown = true;
        CenterOnMainForm();
    }
}

void Frm_UpLoad::Mnu_Quit_Click()
{
    WriteLog(QStringLiteral("Programmation de l'enregistreur : Fermeture de la fenêtre"));
    close();
}

void Frm_UpLoad::Mnu_Print_Click()
{
    const config_report_entry& report = config_report();
    // Nothing prints when no report function is registered or while a job runs.
    if (!report || m_model->busy())
        return;
    report(this, m_model->record(), m_model->tables());
}

void Frm_UpLoad::Chk_Avances_Click()
{
    set_view(Chk_Avances->isChecked());
}

void Frm_UpLoad::set_view(bool advanced)
{
    // The model learns the view first; the check mark follows so that a call from the constructor
    // shows it too.
    m_model->set_advanced(advanced);
    Chk_Avances->setChecked(advanced);
    Channel_Advanced->setVisible(advanced);
    Frame_Options->setVisible(advanced);
    // The window size changes with the view, so the window is placed again.
    CenterOnMainForm();
}

QSize Frm_UpLoad::sizeHint() const
{
    // The body's own hint plus the menu bar: the layout has no margins and the scroll area no
    // frame, so nothing else adds to it.
    QSize want = m_body->sizeHint();
    if (const QMenuBar* bar = findChild<QMenuBar*>())
        want.rheight() += bar->sizeHint().height();
    return want;
}

void Frm_UpLoad::CenterOnMainForm()
{
    // Screen choice: the owner's screen, else this window's, else the primary one; with none,
    // nothing is placed.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = owner ? owner->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The window manager's frame is known once the window is shown; before,
    // a title bar's worth is kept free.
    QSize frame = frameGeometry().size() - size();
    // Example: before the first show the frame is empty and becomes 16 x 40.
    if (!isVisible() || frame.isEmpty())
        frame = frame.expandedTo(QSize(2 * 8, 40));
    // The body keeps the size its content asks for: where the window cannot
    // show it all, it scrolls rather than squeezing the tabs away.
    m_body->setMinimumSize(0, 0);
    TabStrip1->setMinimumHeight(TabStrip1->minimumSizeHint().height());
    m_body->layout()->activate();
    // Clearing the minimum first lets the layout compute a fresh hint, which then becomes the
    // minimum the scroll area cannot shrink below.
    m_body->setMinimumSize(m_body->sizeHint());
    QSize want = sizeHint();
    const QSize most = room.size() - frame;
    // A scroll bar in one direction takes room in the other. Example: with 1904 x 1000 free and a
    // body wanting 900 x 1100, the vertical bar appears and the width grows by its extent, and the
    // height is then bounded to 1000.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (want.height() > most.height())
        want.rwidth() += bar;
    if (want.width() > most.width())
        want.rheight() += bar;
    resize(want.boundedTo(most));

    QRect placed(QPoint(), size() + frame);
    // A visible window found away from where it was last placed was moved by the user; from then
    // on it keeps its own position instead of being centred.
    if (isVisible() && m_placedAt && pos() != *m_placedAt)
        m_userPlaced = true;
    if (m_userPlaced)
        placed.moveTopLeft(pos());
    else
        placed.moveCenter(owner && owner->isVisible() ? owner->frameGeometry().center() : room.center());
    // Each side is clamped onto the available area. Example: with room from 0 to 1919, a 1000 px
    // window at 1200 moves to min(1200, 920) = 920.
    placed.moveLeft(std::max(room.left(), std::min(placed.left(), room.right() - placed.width() + 1)));
    placed.moveTop(std::max(room.top(), std::min(placed.top(), room.bottom() - placed.height() + 1)));
    move(placed.topLeft());
    // Kept so that the next call can tell whether the user moved the window.
    m_placedAt = placed.topLeft();
}

} // namespace tessaly
