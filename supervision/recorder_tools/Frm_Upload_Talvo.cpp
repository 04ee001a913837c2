/*
 * Builds the programming dialog for a recorder of the Talvo family and moves values between its
 * fields and talvo_programming_model. When record_loaded fires, ShowRecord fills the fields from
 * the model's record. entries() gathers the fields back for program(), and busy_changed disables
 * the whole dialog while a read or a programming runs. The programmed signal closes the window. A
 * close asked for while the model is busy is remembered and carried out on job_ended.
 * ShowTalvoProgramming creates the dialog, shows it, and only then calls load().
 */
#include "recorder_tools/Frm_Upload_Talvo.h"

#include "core/Global_Texts.h"
#include "core/screen_dates.h"
#include "platform/clock.h"
#include "platform/decimal_box.h"
#include "platform/shown_number.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tessaly {

Frm_Upload_Talvo::Frm_Upload_Talvo(std::unique_ptr<talvo_programming_model> model, QWidget* mainWindow)
    : QDialog(mainWindow)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("Frm_Upload_Talvo"));
    // Qt deletes the dialog on close, and the model is deleted with it through m_model.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // build() creates every widget that ShowRecord, ShowCapacity and the lambdas below use, before
    // any model signal is connected.
    build();
    connect(m_model.get(), &talvo_programming_model::record_loaded, this, &Frm_Upload_Talvo::ShowRecord);
    connect(m_model.get(), &talvo_programming_model::busy_changed, this, [this](bool busy) { setEnabled(!busy); });
    // If the model is still busy when programmed arrives, closeEvent only marks the close, and
    // job_ended carries it out.
    connect(m_model.get(), &talvo_programming_model::programmed, this, &QWidget::close);
    connect(m_model.get(), &talvo_programming_model::job_ended, this, [this] {
        // The dialog closes only if a close was asked for during the job and it is still shown; a
        // job that ends with no pending close leaves it open.
        if (m_closeAfterJob && isVisible())
            close();
    });
}

Frm_Upload_Talvo::~Frm_Upload_Talvo() = default;

void Frm_Upload_Talvo::build()
{
    setWindowTitle(ResText(2100));
    auto* root = new QVBoxLayout(this);

    Frame_Id = new QGroupBox(ResText(2101), this);
    // At most 8 characters typed: the key rule refuses more (a longer name
    // from the recorder or the defaults is shown whole).
    Txt_Saisi_ID = new QLineEdit(Frame_Id);
    (new QVBoxLayout(Frame_Id))->addWidget(Txt_Saisi_ID);
    root->addWidget(Frame_Id);

    Frame_Per_Enreg = new QGroupBox(ResText(2102), this);
    auto* per = new QGridLayout(Frame_Per_Enreg);
    CW_Per_Enreg = new QSpinBox(Frame_Per_Enreg);
    // A period outside kTalvoPeriodMin to kTalvoPeriodMax is clamped by the spin box, including
    // one from the record in ShowRecord.
    CW_Per_Enreg->setRange(kTalvoPeriodMin, kTalvoPeriodMax);
    Cmb_Nb_Max_Enreg = new QComboBox(Frame_Per_Enreg);
    Lbl_Mem_Capacity = new QLabel(Frame_Per_Enreg);
    per->addWidget(new QLabel(ResText(2103), Frame_Per_Enreg), 0, 0);
    per->addWidget(CW_Per_Enreg, 0, 1);
    per->addWidget(new QLabel(ResText(2104), Frame_Per_Enreg), 1, 0);
    per->addWidget(Cmb_Nb_Max_Enreg, 1, 1);
    // The capacity label spans both columns under the period and point count.
    per->addWidget(Lbl_Mem_Capacity, 2, 0, 1, 2);
    root->addWidget(Frame_Per_Enreg);

    Frm_Start_Mode = new QGroupBox(ResText(2105), this);
    auto* start = new QHBoxLayout(Frm_Start_Mode);
    Opt_Start_Mode_Now = new QRadioButton(ResText(2106), Frm_Start_Mode);
    Opt_Start_Mode_Shedule = new QRadioButton(ResText(2107), Frm_Start_Mode);
    Msk_Start_Date = new QDateTimeEdit(Frm_Start_Mode);
    // The recorder's calendar: every clock time, none skipped or doubled by
    // this machine's summer time.
    Msk_Start_Date->setTimeSpec(Qt::UTC);
    Msk_Start_Date->setDisplayFormat(screen_date_time_format(false));
    Msk_Start_Date->setCalendarPopup(true);
    // The width leaves room for the shown date plus a margin for the calendar button.
    Msk_Start_Date->setMinimumWidth(Msk_Start_Date->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00")) + 48);
    start->addWidget(Opt_Start_Mode_Now);
    start->addWidget(Opt_Start_Mode_Shedule);
    start->addWidget(Msk_Start_Date);
    root->addWidget(Frm_Start_Mode);

    auto* row = new QHBoxLayout;
    Frame_Sleep = new QGroupBox(ResText(2108), this);
    auto* sleep = new QHBoxLayout(Frame_Sleep);
    // Both radios have Frame_Sleep as parent, so Qt keeps them mutually exclusive; the start
    // radios work the same way in Frm_Start_Mode.
    Opt_Sleep_On = new QRadioButton(ResText(170), Frame_Sleep);
    Opt_Sleep_Off = new QRadioButton(ResText(171), Frame_Sleep);
    sleep->addWidget(Opt_Sleep_On);
    sleep->addWidget(Opt_Sleep_Off);
    row->addWidget(Frame_Sleep);
    Frame_Units = new QGroupBox(ResText(2109), this);
    Cmb_Units = new QComboBox(Frame_Units);
    (new QVBoxLayout(Frame_Units))->addWidget(Cmb_Units);
    row->addWidget(Frame_Units);
    root->addLayout(row);

    auto* alarms = new QHBoxLayout;
    const auto alarm = [this, alarms](QGroupBox*& frame, QDoubleSpinBox*& box, int caption) {
        frame = new QGroupBox(ResText(caption), this);
        // The platform::decimal_box is used through its QDoubleSpinBox interface: one decimal,
        // steps of 0.1, range kTalvoAlarmMin to kTalvoAlarmMax.
        box = new platform::decimal_box(frame);
        box->setDecimals(1);
        box->setSingleStep(0.1);
        box->setRange(kTalvoAlarmMin, kTalvoAlarmMax);
        (new QVBoxLayout(frame))->addWidget(box);
        alarms->addWidget(frame);
    };
    alarm(Frame_Alarm_High, CW_Alarm_High, 2110);
    alarm(Frame_Alarm_Low, CW_Alarm_Low, 2111);
    root->addLayout(alarms);

    // Enter in a field does not program the recorder: only the button does.
    Cmd_UpLoad = new QPushButton(ResText(162), this);
    Cmd_UpLoad->setAutoDefault(false);
    root->addWidget(Cmd_UpLoad, 0, Qt::AlignRight);

    const QDateTime now = platform::app_clock().now();
    // The default start is the present date and time, passed through calendar_date_time into the
    // UTC field.
    Msk_Start_Date->setDateTime(platform::calendar_date_time(now.date(), now.time()));
    // The lists are filled from the record type the model holds when the dialog opens; ShowRecord
    // fills them again after a read.
    fill_lists();

    connect(CW_Per_Enreg, &QSpinBox::valueChanged, this, &Frm_Upload_Talvo::ShowCapacity);
    // editingFinished also refreshes the capacity text, in addition to each valueChanged.
    connect(CW_Per_Enreg, &QSpinBox::editingFinished, this, &Frm_Upload_Talvo::ShowCapacity);
    connect(Cmb_Nb_Max_Enreg, &QComboBox::currentIndexChanged, this, &Frm_Upload_Talvo::ShowCapacity);
    connect(Cmb_Units, &QComboBox::currentIndexChanged, this, &Frm_Upload_Talvo::units_changed);
    connect(Opt_Start_Mode_Now, &QRadioButton::toggled, this, [this](bool on) { Msk_Start_Date->setEnabled(!on); });
    // Each alarm moves the other's limit so the gap between them stays at least kTalvoAlarmGap. If
    // the gap were 1.0, setting high to 30.0 would cap low at 29.0.
    connect(CW_Alarm_High, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { CW_Alarm_Low->setMaximum(v - kTalvoAlarmGap); });
    connect(CW_Alarm_Low, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { CW_Alarm_High->setMinimum(v + kTalvoAlarmGap); });
    // textEdited fires only on typing, so the setText calls in identity_edited and ShowRecord do
    // not come back into it.
    connect(Txt_Saisi_ID, &QLineEdit::textEdited, this, &Frm_Upload_Talvo::identity_edited);
    connect(Cmd_UpLoad, &QPushButton::clicked, this, &Frm_Upload_Talvo::Cmd_UpLoad_Click);
}

void Frm_Upload_Talvo::fill_lists()
{
    // Units and point choices depend on the record type. setCurrentText selects the default count
    // only if it matches an item.
    const ModelType type = m_model->record().Type;
    Cmb_Units->clear();
    Cmb_Units->addItems(TalvoUnitTexts(type));
    Cmb_Nb_Max_Enreg->clear();
    Cmb_Nb_Max_Enreg->addItems(TalvoPointChoices(type));
    Cmb_Nb_Max_Enreg->setCurrentText(TalvoDefaultPoints(type));
}

void Frm_Upload_Talvo::ShowRecord()
{
    const LoggerRecord& r = m_model->record();
    // The read may have told the type (humidity or not): the lists follow it.
    fill_lists();
    // m_identity holds the last accepted name, which identity_edited puts back when a key is
    // refused. It is set here because setText does not go through identity_edited.
    m_identity = r.Identite;
    Txt_Saisi_ID->setText(r.Identite);
    CW_Per_Enreg->setValue(r.PeriodeTalvo);
    // If the unit text is not in the list, the selection stays unchanged.
    Cmb_Units->setCurrentText(r.UniteTexte);
    // units_changed is called directly because currentIndexChanged does not fire when the index
    // stays the same.
    units_changed();
    Cmb_Nb_Max_Enreg->setCurrentText(QString::number(r.CapaciteTalvo));
    // Both limits open first, so that neither value is cut by the other's old limit.
    CW_Alarm_High->setRange(kTalvoAlarmMin, kTalvoAlarmMax);
    CW_Alarm_Low->setRange(kTalvoAlarmMin, kTalvoAlarmMax);
    // Values are rounded to the shown decimals, so the gap limits below are computed from what the
    // fields display.
    CW_Alarm_High->setValue(platform::round_as_shown(r.SeuilHautTalvo, CW_Alarm_High->decimals()));
    CW_Alarm_Low->setValue(platform::round_as_shown(r.SeuilBasTalvo, CW_Alarm_Low->decimals()));
    // The limits are set again explicitly because valueChanged does not fire when setValue keeps
    // the old value, and then the handlers would not run.
    CW_Alarm_Low->setMaximum(CW_Alarm_High->value() - kTalvoAlarmGap);
    CW_Alarm_High->setMinimum(CW_Alarm_Low->value() + kTalvoAlarmGap);
    // ModeDepart 1 selects start now; any other value selects a scheduled start.
    if (r.ModeDepart == 1)
        Opt_Start_Mode_Now->setChecked(true);
    else
        Opt_Start_Mode_Shedule->setChecked(true);
    Msk_Start_Date->setEnabled(Opt_Start_Mode_Shedule->isChecked());
    // Unchecking one exclusive radio does not check the other, so Off is checked explicitly when
    // standby is off.
    Opt_Sleep_On->setChecked(r.VeilleAuto);
    if (!r.VeilleAuto)
        Opt_Sleep_Off->setChecked(true);
    ShowCapacity();
}

void Frm_Upload_Talvo::ShowCapacity()
{
    // toInt() gives 0 for text that is not a number, such as an empty point list.
    Lbl_Mem_Capacity->setText(
        TalvoCapacityText(CW_Per_Enreg->value(), Cmb_Nb_Max_Enreg->currentText().toInt(), m_model->record().Type));
}

void Frm_Upload_Talvo::units_changed()
{
    Frame_Alarm_High->setTitle(TalvoHighAlarmCaption(Cmb_Units->currentText()));
    Frame_Alarm_Low->setTitle(TalvoLowAlarmCaption(Cmb_Units->currentText()));
}

void Frm_Upload_Talvo::identity_edited(const QString& text)
{
    // An accepted text becomes the name to restore later.
    if (TalvoIdentityAllowed(text)) {
        m_identity = text;
        return;
    }
    // A refused key: the previous name back, the caret where it was before the key.
    const int caret = Txt_Saisi_ID->cursorPosition();
    Txt_Saisi_ID->setText(m_identity);
    // Example: a refused key typed at position 3 leaves the caret at 4, and it goes back to 3. The
    // value is never below 0.
    Txt_Saisi_ID->setCursorPosition(std::max(0, caret - 1));
}

talvo_entries Frm_Upload_Talvo::entries() const
{
    talvo_entries e;
    e.identity = Txt_Saisi_ID->text();
    e.period = CW_Per_Enreg->value();
    // The point count is passed as the list text; ShowCapacity turns it into a number, but here it
    // stays text.
    e.points = Cmb_Nb_Max_Enreg->currentText();
    e.startNow = Opt_Start_Mode_Now->isChecked();
    e.startDate = Msk_Start_Date->dateTime();
    e.standby = Opt_Sleep_On->isChecked();
    e.unitText = Cmb_Units->currentText();
    e.high = CW_Alarm_High->value();
    e.low = CW_Alarm_Low->value();
    return e;
}

void Frm_Upload_Talvo::Cmd_UpLoad_Click()
{
    // Focus goes to the name only when program() refused at once without starting a job, because a
    // job in progress disables the dialog.
    if (!m_model->program(entries()) && !m_model->busy())
        Txt_Saisi_ID->setFocus();
}

void Frm_Upload_Talvo::reject()
{
    close();
}

void Frm_Upload_Talvo::closeEvent(QCloseEvent* e)
{
    // While the recorder is read or programmed the dialog stays until the
    // job's answer has been shown, then closes.
    if (m_model->busy()) {
        // The close is remembered and carried out by the job_ended handler. finish() is not called
        // until then.
        m_closeAfterJob = true;
        e->ignore();
        return;
    }
    // finish() runs only when the dialog really closes while idle.
    m_model->finish();
    e->accept();
}

Frm_Upload_Talvo* ShowTalvoProgramming(QWidget* mainWindow, recorder_session& session, const LoggerRecord& record,
                                       std::optional<monitoring_pause> pause, const recorder_identity& recorder)
{
    // A record of any other family opens nothing, and the pause argument is destroyed along with
    // the parameters.
    if (FamilyOf(record.Type) != model_family::Talvo)
        return nullptr;
    auto model = std::make_unique<talvo_programming_model>(session, record, pause ? std::move(*pause) : monitoring_pause());
    // The recorder identity is given to the model before the window exists and before load() runs.
    model->set_recorder(recorder);
    auto* w = new Frm_Upload_Talvo(std::move(model), mainWindow);
    w->show();
    // load() starts only after show(), so busy_changed and record_loaded reach a visible, fully
    // connected window.
    w->model().load();
    return w;
}

} // namespace tessaly
