/*
 * Builds the tools window that stands beside the graph. It holds the cursor and pan toggles, the
 * zoom reset, the date-range boxes, the scale boxes, the threshold display, a check box and colour
 * button per channel, and the cooking panel. The widgets only read and show values; every decision
 * goes through m_actions, which works on the Graphique and the global data. tools_window_host
 * creates a fresh window on each Mnu_Tools call, after closing the previous one. It remembers
 * where the user moved the window, and tools_room_watch reports the window's frame to a room
 * keeper. A window must be handed its logger before Load lays it out for the record's model.
 */
#include "views/Frm_Outils.h"

#include "platform/window_owner.h"

#include "core/Global_Records.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "core/screen_dates.h"
#include "platform/clock.h"
#include "platform/prompt.h"
#include "views/Frm_Graph_readout.h"
#include "views/Frm_Outils_cooking.h"
#include "views/tools_rules.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tessaly {

namespace {

QGroupBox* Frame(QWidget* parent, const char* name)
{
    // Frames are found by object name; their captions come later, from ApplyToolsLanguage.
    auto* f = new QGroupBox(parent);
    f->setObjectName(QLatin1String(name));
    return f;
}

// A box in a small captioned frame of its own.
template <typename Box>
Box* BoxInFrame(QWidget* parent, QGroupBox*& frame, const char* frameName, const char* boxName)
{
    // The frame is handed back through the reference, and the caller places it in its own layout;
    // the box is the frame's child.
    frame = Frame(parent, frameName);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(4, 2, 4, 4);
    auto* box = new Box(frame);
    box->setObjectName(QLatin1String(boxName));
    layout->addWidget(box);
    return box;
}

} // namespace

// A tool window with a title and a close button only.
Frm_Outils::Frm_Outils(Graphique& graph, QWidget* owner, global_data& data)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_actions(graph, data)
{
    setObjectName(QStringLiteral("Frm_Outils"));
    // Closing deletes the window, so the host reaches it through a pointer that clears itself.
    setAttribute(Qt::WA_DeleteOnClose);
    // By default, colours are picked with the standard colour dialog. An invalid result, which is
    // what a cancelled dialog returns, becomes no choice.
    m_chooseColour = [this](const QColor& current, const QString& title) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(current, this, title);
        if (!c.isValid())
            return std::nullopt;
        return c;
    };
    build();
}

void Frm_Outils::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);

    // Close is the menu bar's only entry, given to the layout as its menu bar; its caption comes
    // with the language.
    menu = new QMenuBar(this);
    Mnu_Fermer = menu->addAction(QString());
    Mnu_Fermer->setObjectName(QStringLiteral("Mnu_Fermer"));
    connect(Mnu_Fermer, &QAction::triggered, this, [this] { Mnu_Fermer_Click(); });
    layout->setMenuBar(menu);

    auto* strip = new QHBoxLayout;
    Chk_Curseur = new QCheckBox(this);
    Chk_Pan = new QCheckBox(this);
    Cmd_Zoom_Init = new QPushButton(this);
    Chk_Curseur->setObjectName(QStringLiteral("Chk_Curseur"));
    Chk_Pan->setObjectName(QStringLiteral("Chk_Pan"));
    Cmd_Zoom_Init->setObjectName(QStringLiteral("Cmd_Zoom_Init"));
    strip->addWidget(Chk_Curseur);
    strip->addWidget(Chk_Pan);
    strip->addStretch(1);
    strip->addWidget(Cmd_Zoom_Init);
    layout->addLayout(strip);

    Frame_Echelle_Date = Frame(this, "Frame_Echelle_Date");
    auto* dates = new QHBoxLayout(Frame_Echelle_Date);
    Msk_Date_Deb = BoxInFrame<QDateTimeEdit>(Frame_Echelle_Date, Frame_Ech_Date_Deb, "Frame_Ech_Date_Deb", "Msk_Date_Deb");
    Msk_Date_Fin = BoxInFrame<QDateTimeEdit>(Frame_Echelle_Date, Frame_Ech_Date_Fin, "Frame_Ech_Date_Fin", "Msk_Date_Fin");
    for (QDateTimeEdit* box : {Msk_Date_Deb, Msk_Date_Fin}) {
        // The recorders' calendar: every clock time, none skipped or doubled
        // by this machine's summer time.
        box->setTimeSpec(Qt::UTC);
        // The argument false is passed through to screen_date_time_format, the same format for
        // both boxes.
        box->setDisplayFormat(screen_date_time_format(false));
        box->setCalendarPopup(true);
    }
    dates->addWidget(Frame_Ech_Date_Deb);
    dates->addWidget(Frame_Ech_Date_Fin);
    layout->addWidget(Frame_Echelle_Date);

    buildScales(layout);
    buildChannels(layout);

    m_cooking = new cooking_panel(
        m_actions,
        [this] {
            // The second channel (the cooking value) gets its box and button.
            m_actions.record().NbVoies = 2;
            LayoutToolsByModel();
            Chk_Voie[1]->setChecked(true);
        },
        [this] { Chk_Voie[1]->setChecked(false); }, this);
    m_cooking->setObjectName(QStringLiteral("cooking_panel"));
    layout->addWidget(m_cooking);
    layout->addStretch(1);

    // Values set from code run the same handling as the user's changes.
    connect(Chk_Curseur, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            // Unchecking pan runs its own handler first, which sets zoom mode; cursor mode is
            // switched on after it, so cursor mode is the one left.
            Chk_Pan->setChecked(false);
            m_actions.graph().SetCursorMode(true);
        } else {
            m_actions.graph().SetCursorMode(false);
        }
    });
    connect(Chk_Pan, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            // Unchecking the cursor box first turns cursor mode off through its handler, before
            // pan mode is set.
            Chk_Curseur->setChecked(false);
            m_actions.graph().canvas().setMode(graph_mode::pan);
        } else {
            m_actions.graph().canvas().setMode(graph_mode::zoom);
        }
    });
    connect(Cmd_Zoom_Init, &QPushButton::clicked, this, [this] { Cmd_Zoom_Init_Click(); });
    connect(Msk_Date_Deb, &QDateTimeEdit::dateTimeChanged, this, [this] {
        // Both boxes go to the actions. When the range has to be corrected, only the other box is
        // rewritten, with its signals blocked so no second change runs.
        const date_box_outcome o = m_actions.StartDateChanged(dateOf(Msk_Date_Deb), dateOf(Msk_Date_Fin));
        if (o.what == date_box_outcome::action::correct_other_box)
            setDate(Msk_Date_Fin, o.value);
    });
    connect(Msk_Date_Fin, &QDateTimeEdit::dateTimeChanged, this, [this] {
        const date_box_outcome o = m_actions.EndDateChanged(dateOf(Msk_Date_Deb), dateOf(Msk_Date_Fin));
        if (o.what == date_box_outcome::action::correct_other_box)
            setDate(Msk_Date_Deb, o.value);
    });
}

void Frm_Outils::buildScales(QVBoxLayout* column)
{
    using pair = tools_actions::scale_pair;
    auto* scales = new QHBoxLayout;
    // Builds one captioned pair: a frame holding a minimum box and a maximum box, each in its own
    // small frame.
    auto makePair = [this](QGroupBox*& frame, const char* name, QGroupBox*& minFrame, QGroupBox*& maxFrame,
                           QLineEdit*& minBox, QLineEdit*& maxBox, const char* minName, const char* maxName,
                           const char* minFrameName, const char* maxFrameName) {
        frame = Frame(this, name);
        auto* row = new QHBoxLayout(frame);
        minBox = BoxInFrame<QLineEdit>(frame, minFrame, minFrameName, minName);
        maxBox = BoxInFrame<QLineEdit>(frame, maxFrame, maxFrameName, maxName);
        row->addWidget(minFrame);
        row->addWidget(maxFrame);
    };
    makePair(Frame_Echelles_Temp, "Frame_Echelles_Temp", Frame_Ech_T_Mini, Frame_Ech_T_Max, Txt_E_T_Mini,
             Txt_E_T_Maxi, "Txt_E_T_Mini", "Txt_E_T_Maxi", "Frame_Ech_T_Mini", "Frame_Ech_T_Max");
    makePair(Frame_Echelles_Hygro, "Frame_Echelles_Hygro", Frame_Ech_H_Mini, Frame_Ech_H_Max, Txt_E_H_Mini,
             Txt_E_H_Maxi, "Txt_E_H_Mini", "Txt_E_H_Maxi", "Frame_Ech_H_Mini", "Frame_Ech_H_Max");
    scales->addWidget(Frame_Echelles_Temp);
    scales->addWidget(Frame_Echelles_Hygro);
    column->addLayout(scales);

    // A box applies once its edit ends (Enter, or the box is left), so that
    // "-40" does not pass through "-4" on the way; a box that holds no number
    // is refused with a message.
    const auto edited = [this](QLineEdit* box, pair which, pair_box end) {
        if (boxHoldsNumber(box))
            scaleChanged(which, end);
    };
    connect(Txt_E_T_Mini, &QLineEdit::editingFinished, this,
            [=, this] { edited(Txt_E_T_Mini, pair::temperature, pair_box::minimum); });
    connect(Txt_E_T_Maxi, &QLineEdit::editingFinished, this,
            [=, this] { edited(Txt_E_T_Maxi, pair::temperature, pair_box::maximum); });
    connect(Txt_E_H_Mini, &QLineEdit::editingFinished, this,
            [=, this] { edited(Txt_E_H_Mini, pair::humidity, pair_box::minimum); });
    connect(Txt_E_H_Maxi, &QLineEdit::editingFinished, this,
            [=, this] { edited(Txt_E_H_Maxi, pair::humidity, pair_box::maximum); });

    Frame_Display_Alarms = Frame(this, "Frame_Display_Alarms");
    auto* alarms = new QGridLayout(Frame_Display_Alarms);
    Cmb_SelectSeuils = new QComboBox(Frame_Display_Alarms);
    Cmb_SelectSeuils->setObjectName(QStringLiteral("Cmb_SelectSeuils"));
    alarms->addWidget(Cmb_SelectSeuils, 0, 0, 1, 2);
    Txt_Alm_Min_Talvo = BoxInFrame<QLineEdit>(Frame_Display_Alarms, Frame_Alm_Mini, "Frame_Alm_Mini", "Txt_Alm_Min_Talvo");
    Txt_Alm_Max_Talvo = BoxInFrame<QLineEdit>(Frame_Display_Alarms, Frame_Alm_Maxi, "Frame_Alm_Maxi", "Txt_Alm_Max_Talvo");
    // These two frames keep their fixed captions.
    Frame_Alm_Mini->setTitle(QStringLiteral("Mini"));
    Frame_Alm_Maxi->setTitle(QStringLiteral("Maxi"));
    alarms->addWidget(Frame_Alm_Mini, 1, 0);
    alarms->addWidget(Frame_Alm_Maxi, 1, 1);
    column->addWidget(Frame_Display_Alarms);

    // Combo index 0 is the first entry, and channel k sits at index k, as LayoutToolsByModel fills
    // it.
    connect(Cmb_SelectSeuils, &QComboBox::currentIndexChanged, this, [this](int k) { Affiche_Seuils(k); });
    for (QLineEdit* box : {Txt_Alm_Min_Talvo, Txt_Alm_Max_Talvo})
        connect(box, &QLineEdit::editingFinished, this, [this, box] {
            if (boxHoldsNumber(box))
                thresholdBoxChanged();
        });
}

void Frm_Outils::scaleChanged(tools_actions::scale_pair which, pair_box end)
{
    using pair = tools_actions::scale_pair;
    QLineEdit* low = which == pair::temperature ? Txt_E_T_Mini : Txt_E_H_Mini;
    QLineEdit* high = which == pair::temperature ? Txt_E_T_Maxi : Txt_E_H_Maxi;
    // Both boxes of the pair are passed, whichever of them changed, so the actions see the whole
    // range.
    m_actions.ScaleBoxChanged(which, end, low->text(), high->text());
}

bool Frm_Outils::boxHoldsNumber(QLineEdit* box)
{
    // An empty or blank box passes, as does any text that WholeNumberOf can read; anything else is
    // refused with message 1435.
    if (box->text().trimmed().isEmpty() || WholeNumberOf(box->text()))
        return true;
    platform::prompt().message(ResText(1435), ProgramTitle(), platform::prompt_icon::Exclamation,
                               platform::prompt_buttons::Ok);
    return false;
}

void Frm_Outils::buildChannels(QVBoxLayout* column)
{
    Frame_Display_Charts = Frame(this, "Frame_Display_Charts");
    auto* grid = new QGridLayout(Frame_Display_Charts);
    grid->setVerticalSpacing(2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    QFont bold = font();
    bold.setBold(true);
    // Channels are numbered from 1; the arrays hold channel i at index i - 1.
    for (int i = 1; i <= kMaxChannels; ++i) {
        auto* box = new QCheckBox(Frame_Display_Charts);
        box->setObjectName(QStringLiteral("Chk_Voie_%1").arg(i));
        box->setFont(bold);
        box->setAutoFillBackground(true);
        QPalette p = box->palette();
        p.setColor(QPalette::Window, Qt::white);
        box->setPalette(p);
        auto* colour = new QPushButton(Frame_Display_Charts);
        colour->setObjectName(QStringLiteral("Cmd_Color_%1").arg(i));
        colour->setFixedSize(18, 18);
        colour->setToolTip(ResText(1426));
        // Channels 1 to 8 in the left column, 9 to 16 in the right one.
        const int row = (i - 1) % 8;
        const int col = i <= 8 ? 0 : 2;
        grid->addWidget(colour, row, col);
        grid->addWidget(box, row, col + 1);
        Chk_Voie[static_cast<std::size_t>(i - 1)] = box;
        Cmd_Color[static_cast<std::size_t>(i - 1)] = colour;
        connect(box, &QCheckBox::toggled, this,
                [this, i](bool on) { m_actions.ChannelBoxChanged(i, on, Chk_Curseur->isChecked()); });
        connect(colour, &QPushButton::clicked, this, [this, i] { Cmd_Color_Click(i); });
    }
    column->addWidget(Frame_Display_Charts);
}

void Frm_Outils::ApplyToolsLanguage()
{
    setWindowTitle(ResText(1400));
    // Collects the access keys already taken, so each later caption gets a different one; the
    // cooking panel continues with the same set.
    QString used;
    Mnu_Fermer->setText(WithAccessKey(ResText(1401), used));
    Cmd_Zoom_Init->setText(WithAccessKey(ResText(1402), used));
    Chk_Curseur->setText(WithAccessKey(ResText(1403), used));
    Chk_Pan->setText(WithAccessKey(ResText(1404), used));
    Frame_Echelle_Date->setTitle(ResText(1405));
    Frame_Ech_Date_Deb->setTitle(ResText(1406));
    Frame_Ech_Date_Fin->setTitle(ResText(1407));
    Frame_Echelles_Temp->setTitle(ResText(1408));
    Frame_Ech_T_Mini->setTitle(ResText(1409));
    // The two minimum frames share caption 1409, and the two maximum frames share caption 1410.
    Frame_Ech_H_Mini->setTitle(ResText(1409));
    Frame_Ech_T_Max->setTitle(ResText(1410));
    Frame_Ech_H_Max->setTitle(ResText(1410));
    Frame_Echelles_Hygro->setTitle(ResText(1411));
    Frame_Display_Alarms->setTitle(ResText(1412));
    Frame_Display_Charts->setTitle(ResText(1413));
    m_cooking->ApplyLanguage(used);
}

void Frm_Outils::ChangeCurrentLogger(int index)
{
    m_actions.ChangeCurrentLogger(index);
}

void Frm_Outils::Load()
{
    ApplyToolsLanguage();
    WriteLog(QStringLiteral("Outils : Lancement"));
    // Checking the box runs its handler, which turns cursor mode on and pan off, so the box and
    // the graph agree.
    if (m_actions.graph().canvas().mode() == graph_mode::cursors)
        Chk_Curseur->setChecked(true);
    // The language is applied before the layout, so that adjustSize measures the final captions.
    LayoutToolsByModel();
    Efface_Seuils();
    m_cooking->prepare();
}

void Frm_Outils::LayoutToolsByModel()
{
    const LoggerRecord& r = m_actions.record();
    graph_canvas& canvas = m_actions.graph().canvas();
    global_data& data = m_actions.data();
    // The date boxes are refreshed from the time axis, with their signals blocked.
    ReadAxisDates();
    // All channels are hidden first; only the record's channels are shown again below.
    for (int i = 0; i < kMaxChannels; ++i) {
        Chk_Voie[static_cast<std::size_t>(i)]->hide();
        Cmd_Color[static_cast<std::size_t>(i)]->hide();
    }
    // The cooking value's reset stays at hand while its curve is drawn.
    m_cooking->Cmd_Reset->setEnabled(m_actions.graph().CookingValueCurveShown());

    // The boxes show the axes' scale and apply it back as whole numbers, as
    // the user's entry would.
    using pair = tools_actions::scale_pair;
    Txt_E_T_Maxi->setText(ScaleText(canvas.axisMax(graph_axis::value)));
    // Each box is applied as soon as it is set, so the maximum goes through while the minimum box
    // still holds its earlier text.
    scaleChanged(pair::temperature, pair_box::maximum);
    Txt_E_T_Mini->setText(ScaleText(canvas.axisMin(graph_axis::value)));
    scaleChanged(pair::temperature, pair_box::minimum);

    // The Talvo T and Talvo TH models use the threshold boxes; only Talvo TH has a humidity axis
    // and its scale pair.
    const bool small = r.Type == ModelType::TalvoT || r.Type == ModelType::TalvoTH;
    Frame_Echelles_Hygro->setVisible(r.Type == ModelType::TalvoTH);
    Frame_Alm_Mini->setVisible(small);
    Frame_Alm_Maxi->setVisible(small);
    if (small) {
        if (r.Type == ModelType::TalvoTH) {
            Txt_E_H_Maxi->setText(ScaleText(canvas.axisMax(graph_axis::second_value)));
            scaleChanged(pair::humidity, pair_box::maximum);
            Txt_E_H_Mini->setText(ScaleText(canvas.axisMin(graph_axis::second_value)));
            scaleChanged(pair::humidity, pair_box::minimum);
        }
        Txt_Alm_Min_Talvo->setText(QStringLiteral("0"));
        // Applied after each box, so the minimum 0 is first tested against the earlier maximum
        // text and then the pair 0 to 100 is tested together.
        thresholdBoxChanged();
        Txt_Alm_Max_Talvo->setText(QStringLiteral("100"));
        thresholdBoxChanged();
    }
    LayoutCalculation(CookingPanelShown(r, CookingOption()));

    Cmb_SelectSeuils->clear();
    Cmb_SelectSeuils->addItem(ResText(1427));
    // Clamped to the number of boxes that exist; a count of zero or less shows no channel.
    const int count = std::min<int>(r.NbVoies, kMaxChannels);
    for (int i = 1; i <= count; ++i) {
        QCheckBox* box = Chk_Voie[static_cast<std::size_t>(i - 1)];
        QPushButton* colour = Cmd_Color[static_cast<std::size_t>(i - 1)];
        // Beside the cooking panel, channel 2's curve is the computed value.
        const bool cookingPanel = CookingPanelShown(r, CookingOption());
        // Beside the cooking panel, channel 2 reads as shown only while the cooking value's curve
        // is drawn.
        const bool shown = canvas.curveVisible(i)
                           && (!cookingPanel || i != 2 || m_actions.graph().CookingValueCurveShown());
        const channel_box_state s = ChannelBoxState(r, i, CookingOption(), shown);
        box->show();
        colour->show();
        box->setEnabled(s.enabled);
        colour->setEnabled(s.enabled);
        box->setChecked(s.checked);
        box->setText(s.caption);
        box->setToolTip(s.toolTip);
        // Adds the channel at combo index i, after the first entry, which is ResText(1427).
        Cmb_SelectSeuils->addItem(r.Voies(i).Nom);
        setChannelColour(i, data.CurveColours(i));
    }
    // Resetting the combo to its first entry runs Affiche_Seuils with index 0 through its signal.
    Cmb_SelectSeuils->setCurrentIndex(0);
    adjustSize();
}

void Frm_Outils::LayoutCalculation(bool visible)
{
    m_cooking->setPanelVisible(visible);
}

void Frm_Outils::setChannelColour(int channel, std::int32_t colour)
{
    // Curve colours are kept in their stored form; the box, the button and the canvas all take the
    // same value.
    const QColor c = ColourOfStored(colour);
    QCheckBox* box = Chk_Voie[static_cast<std::size_t>(channel - 1)];
    QPalette p = box->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    box->setPalette(p);
    Cmd_Color[static_cast<std::size_t>(channel - 1)]->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #606060;").arg(c.name()));
    m_actions.graph().canvas().setCurveColour(channel, colour);
}

double Frm_Outils::dateOf(QDateTimeEdit* box) const
{
    // Date values are day counts, the same unit as the time axis.
    return platform::toOleDate(box->dateTime());
}

void Frm_Outils::setDate(QDateTimeEdit* box, double date)
{
    // Dates set from code (the axis' range, the 7-day correction) do not run
    // the box's handling: the axis already holds them, or stays as it is.
    const QSignalBlocker block(box);
    const QDateTime t = platform::fromOleDate(date);
    // A date that gives no valid date-time leaves the box as it is.
    if (t.isValid())
        box->setDateTime(t);
}

void Frm_Outils::ReadAxisDates()
{
    const graph_canvas& canvas = m_actions.graph().canvas();
    setDate(Msk_Date_Deb, canvas.axisMin(graph_axis::time));
    setDate(Msk_Date_Fin, canvas.axisMax(graph_axis::time));
}

void Frm_Outils::Efface_Seuils()
{
    m_actions.Efface_Seuils();
}

void Frm_Outils::Affiche_Seuils(int k)
{
    // The actions return true when they moved the time axis; the date boxes are then read again
    // from it.
    if (m_actions.Affiche_Seuils(k, Txt_Alm_Min_Talvo->text(), Txt_Alm_Max_Talvo->text(), dateOf(Msk_Date_Deb),
                                 dateOf(Msk_Date_Fin)))
        ReadAxisDates();
}

void Frm_Outils::thresholdBoxChanged()
{
    // The selected threshold is shown again only when the two boxes' texts pass the actions' test.
    if (tools_actions::ThresholdBoxApplies(Txt_Alm_Min_Talvo->text(), Txt_Alm_Max_Talvo->text()))
        Affiche_Seuils(Cmb_SelectSeuils->currentIndex());
}

void Frm_Outils::Cmd_Color_Click(int channel)
{
    const QColor current = Chk_Voie[static_cast<std::size_t>(channel - 1)]->palette().color(QPalette::WindowText);
    const std::optional<QColor> chosen = m_chooseColour(current, ResText(1426));
    // A cancelled choice keeps the current colour; it is still stored and reported, as a chosen
    // colour would be.
    const std::int32_t colour = StoredOfColour(chosen ? *chosen : current);
    setChannelColour(channel, colour);
    m_actions.ColourChosen(channel, colour);
}

void Frm_Outils::Cmd_Zoom_Init_Click()
{
    m_actions.ResetZoom();
    // The selected threshold is drawn again on the reset axes, then the boxes are read back from
    // them.
    Affiche_Seuils(Cmb_SelectSeuils->currentIndex());
    LayoutToolsByModel();
}

void Frm_Outils::Mnu_Fermer_Click()
{
    WriteLog(QStringLiteral("Outils : Fermeture"));
    close();
}

void Frm_Outils::closeEvent(QCloseEvent* e)
{
    // Cursors do not outlive the window. The host's callback then records where the window was
    // moved.
    m_actions.graph().SetCursorMode(false);
    if (m_closing)
        m_closing(*this);
    QWidget::closeEvent(e);
}

void Frm_Outils::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The place it was given; a window shown again (after the tray) keeps it.
    if (!m_shownAt)
        m_shownAt = pos();
}

std::optional<QPoint> Frm_Outils::moved_to() const
{
    // No place is reported for a window never shown, one that is hidden, or one standing where it
    // was put.
    if (!m_shownAt || !isVisible() || pos() == *m_shownAt)
        return std::nullopt;
    return pos();
}

namespace {

// Tells the keeper where the tools window stands each time it or its owner
// moves, and that it has gone when it is hidden or deleted.
class tools_room_watch final : public QObject {
public:
    tools_room_watch(QWidget* tools, QWidget* owner, tools_window_host::room_keeper keeper)
        : m_tools(tools), m_keeper(std::move(keeper))
    {
        tools->installEventFilter(this);
        if (owner)
            owner->installEventFilter(this);
        // A deleted window reports that it has gone. Because this watch is the connection's
        // context, no report is made once the watch is itself deleted.
        connect(tools, &QObject::destroyed, this, [this] { m_keeper(std::nullopt); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            // A move or resize of the owner is reported as well, since the tools window's frame is
            // what the keeper is given.
            tell();
            break;
        case QEvent::Hide:
            // Only the tools window's own hiding counts; a hidden owner is ignored.
            if (watched == m_tools)
                m_keeper(std::nullopt);
            break;
        default:
            break;
        }
        // Events are only observed, never consumed.
        return false;
    }

private:
    void tell()
    {
        // The guarded pointer is null once the window is deleted, so a late event reports nothing.
        if (m_tools && m_tools->isVisible())
            m_keeper(m_tools->frameGeometry());
        else
            m_keeper(std::nullopt);
    }

    QPointer<QWidget> m_tools;
    tools_window_host::room_keeper m_keeper;
};

} // namespace

tools_window_host::tools_window_host(Graphique& graph, QWidget* owner, global_data& data)
    : m_graph(graph), m_owner(owner), m_data(data)
{
}

tools_window_host::~tools_window_host()
{
    // The watch goes first, so deleting the window makes no further report to the keeper.
    m_watch.reset();
    // The window goes with its host, before the graph it draws on.
    delete m_window.data();
}

void tools_window_host::set_room_keeper(room_keeper keeper)
{
    m_keeper = std::move(keeper);
}

Frm_Outils* tools_window_host::Mnu_Tools(int currentLoggerIndex)
{
    // Any earlier window is closed and deleted; each call builds a new one.
    close();
    auto* w = new Frm_Outils(m_graph, m_owner, m_data);
    if (m_chooser)
        w->set_colour_chooser(m_chooser);
    m_window = w;
    // The logger is handed before Load, so that Load lays the window out for this record's model;
    // it is handed again once the window is loaded.
    w->ChangeCurrentLogger(currentLoggerIndex);
    if (m_style)
        m_style(w);
    w->Load();
    w->ChangeCurrentLogger(currentLoggerIndex);

    w->set_closing([this](Frm_Outils& closing) { remember_place(closing); });
    if (m_keeper)
        m_watch = std::make_unique<tools_room_watch>(w, m_owner, m_keeper);

    // The window is sized before it is placed, so the placement uses its final size.
    w->adjustSize();
    // A place the user chose earlier wins over the default spot beside the owner.
    if (m_userPlace)
        platform::show_at(w, *m_userPlace);
    else
        platform::show_beside_owner(w);
    return w;
}

void tools_window_host::remember_place(const Frm_Outils& w)
{
    // An unmoved window leaves the remembered place unchanged.
    if (const std::optional<QPoint> at = w.moved_to())
        m_userPlace = at;
}

void tools_window_host::rangeChanged()
{
    // The window may have been closed and deleted; the guarded pointer is then empty.
    if (m_window)
        m_window->ReadAxisDates();
}

void tools_window_host::close()
{
    // The watch is dropped before closing, so the close does not send reports; the keeper is told
    // once, directly, that the room is free.
    m_watch.reset();
    if (m_keeper)
        m_keeper(std::nullopt);
    if (m_window) {
        // Closing runs closeEvent, which turns the cursors off and remembers the window's place;
        // the window is then deleted at once rather than through the deferred delete that
        // WA_DeleteOnClose schedules.
        m_window->close();
        delete m_window.data();
    }
}

} // namespace tessaly
