/*
 * Builds the automatic-backup wizard's controls and keeps them in step with a backup_wizard_model.
 * Every control change is passed to the model, and ShowBackupOptions then rewrites all the
 * controls from the model's state. Refills run with the controls' signals blocked, so a refill
 * never feeds back into the model. The model is loaded once the controls exist and unloaded when
 * the dialog is destroyed, and its create call runs under a wait cursor. The start-time field is a
 * QTimeEdit whose arrows step by quarters of an hour.
 */
#include "live/Frm_Backup_Wizard.h"

#include "core/Global_Texts.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// Seconds in a quarter of an hour, the step of the start-time arrows.
constexpr int kQuarter = 15 * 60;
// The highest time the arrows reach; typed times may still go up to 23:59.
const QTime kLastQuarter(23, 45);

// The wait cursor while the job is written (not while its message shows).
backup_job_service withWaitCursor(backup_job_service service)
{
    // Only create is replaced: the new lambda owns the old function, and the other members of the
    // service pass through unchanged.
    service.create = [create = std::move(service.create)](
                         const BackupSchedule& schedule, const BackupSettings& settings, QString* why) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const std::int16_t result = create(schedule, settings, why);
        QApplication::restoreOverrideCursor();
        return result;
    };
    return service;
}

} // namespace

void quarter_time_edit::stepBy(int steps)
{
    // On a quarter first, then by quarters, within the day.
    const int now = QTime(0, 0).secsTo(time());
    // Rounds down to the quarter that holds the time, then moves by whole quarters. Example: 10:07
    // is 36420 s, which is quarter 40, and one step up gives 41 × 900 = 36900 s, which is 10:15.
    int next = (now / kQuarter + steps) * kQuarter;
    // Going down from a time between quarters, the rounding down already counts as one step: 10:07
    // stepped by -1 gives 39 × 900 + 900 = 36000 s, which is 10:00, not 09:45.
    if (steps < 0 && now % kQuarter != 0)
        next += kQuarter;
    // Keeps the result within 00:00 to 23:45: from 23:50 a step up would give 86400 s, and the
    // clamp brings it back to 85500 s, which is 23:45.
    next = std::clamp(next, 0, QTime(0, 0).secsTo(kLastQuarter));
    setTime(QTime(0, 0).addSecs(next));
}

QAbstractSpinBox::StepEnabled quarter_time_edit::stepEnabled() const
{
    // Matches stepBy's clamp: the down arrow is off only at exactly 00:00, and the up arrow is off
    // from 23:45 onward, so a typed 23:50 can still step down but not up.
    StepEnabled enabled = StepNone;
    if (time() > QTime(0, 0))
        enabled |= StepDownEnabled;
    if (time() < kLastQuarter)
        enabled |= StepUpEnabled;
    return enabled;
}

// The model receives the service with create wrapped in the wait cursor; the flags give a title
// bar, a close button and a fixed-size hint.
Frm_Backup_Wizard::Frm_Backup_Wizard(QWidget* owner, backup_job_service service)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_model(withWaitCursor(std::move(service)))
{
    setModal(false);
    setWindowTitle(ResText(700));

    Frame_Exec_Freq_Backup = new QGroupBox(ResText(701), this);
    Cmb_Freq_Backup = new QComboBox(Frame_Exec_Freq_Backup);
    CWNE_Start_Time = new quarter_time_edit(Frame_Exec_Freq_Backup);
    CWNE_Start_Time->setDisplayFormat(QStringLiteral("HH:mm"));
    // The range reaches 23:59 so any typed minute is accepted, while the arrows stop at 23:45.
    CWNE_Start_Time->setTimeRange(QTime(0, 0), QTime(23, 59));
    Lbl_Mod = new QLabel(Frame_Exec_Freq_Backup);
    Cmb_Mod = new QComboBox(Frame_Exec_Freq_Backup);
    auto* label2 = new QLabel(ResText(702), Frame_Exec_Freq_Backup);
    auto* label1 = new QLabel(ResText(703), Frame_Exec_Freq_Backup);
    label2->setBuddy(Cmb_Freq_Backup);
    label1->setBuddy(CWNE_Start_Time);
    Lbl_Mod->setBuddy(Cmb_Mod);
    auto* freq = new QGridLayout(Frame_Exec_Freq_Backup);
    freq->addWidget(label2, 0, 0);
    freq->addWidget(label1, 0, 1);
    freq->addWidget(Cmb_Freq_Backup, 1, 0);
    freq->addWidget(CWNE_Start_Time, 1, 1);
    freq->addWidget(Lbl_Mod, 2, 0);
    freq->addWidget(Cmb_Mod, 3, 0);
    freq->setRowStretch(4, 1);

    Frame_Data_Backuped = new QGroupBox(ResText(704), this);
    Cmb_Data_Type = new QComboBox(Frame_Data_Backuped);
    (new QVBoxLayout(Frame_Data_Backuped))->addWidget(Cmb_Data_Type);
    Frame_Time_Stamp = new QGroupBox(ResText(705), this);
    Cmb_TimeStamp = new QComboBox(Frame_Time_Stamp);
    (new QVBoxLayout(Frame_Time_Stamp))->addWidget(Cmb_TimeStamp);

    Frame_Output_Dir = new QGroupBox(ResText(706), this);
    Txt_Path_Dir = new QLineEdit(Frame_Output_Dir);
    Txt_Path_Dir->setReadOnly(true);
    Cmd_Parse = new QPushButton(ResText(707), Frame_Output_Dir);
    auto* dir = new QHBoxLayout(Frame_Output_Dir);
    dir->addWidget(Txt_Path_Dir, 1);
    dir->addWidget(Cmd_Parse);

    Cmd_Create_Scheduled_Task = new QPushButton(ResText(708), this);
    Cmd_Delete_Scheduled_Tasks = new QPushButton(ResText(709), this);

    auto* right = new QVBoxLayout;
    right->addWidget(Frame_Data_Backuped);
    right->addWidget(Frame_Time_Stamp);
    auto* top = new QHBoxLayout;
    top->addWidget(Frame_Exec_Freq_Backup, 3);
    top->addLayout(right, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Cmd_Create_Scheduled_Task);
    buttons->addStretch(1);
    buttons->addWidget(Cmd_Delete_Scheduled_Tasks);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Frame_Output_Dir);
    layout->addLayout(buttons);

    // Each change goes to the model first, and then every control is refilled from it, since one
    // choice can change the entries, the day field or the other selections.
    connect(Cmb_Freq_Backup, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_model.chooseFrequency(i);
        ShowBackupOptions();
    });
    connect(Cmb_Mod, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_model.chooseDay(i);
        ShowBackupOptions();
    });
    connect(Cmb_Data_Type, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_model.chooseDataKind(i);
        ShowBackupOptions();
    });
    connect(Cmb_TimeStamp, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_model.choosePeriod(i);
        ShowBackupOptions();
    });
    connect(CWNE_Start_Time, &QTimeEdit::timeChanged, this, [this](QTime t) {
        m_model.chooseStartTime(t);
        ShowBackupOptions();
    });
    connect(Cmd_Parse, &QPushButton::clicked, this, &Frm_Backup_Wizard::Cmd_Parse_Click);
    connect(
        Cmd_Create_Scheduled_Task, &QPushButton::clicked, this, &Frm_Backup_Wizard::Cmd_Create_Scheduled_Task_Click);
    connect(
        Cmd_Delete_Scheduled_Tasks, &QPushButton::clicked, this, &Frm_Backup_Wizard::Cmd_Delete_Scheduled_Tasks_Click);

    // The refill that follows the load blocks the controls' signals, so filling them does not
    // report the loaded values back to the model as choices.
    m_model.load();
    ShowBackupOptions();
    // Fixed to the laid-out size, at least 500 pixels wide; later changes to the entries do not
    // resize it.
    setFixedSize(sizeHint().expandedTo(QSize(500, 0)));
}

Frm_Backup_Wizard::~Frm_Backup_Wizard()
{
    // Pairs with the load in the constructor.
    m_model.unload();
}

void Frm_Backup_Wizard::fill(QComboBox* box, const QStringList& entries, int index)
{
    // Blocked so that clearing, refilling or selecting emits no currentIndexChanged, which would
    // pass the refill back to the model.
    const QSignalBlocker block(box);
    QStringList now;
    for (int i = 0; i < box->count(); ++i)
        now << box->itemText(i);
    // The items are replaced only when their texts differ, so an unchanged list keeps its items as
    // they are.
    if (now != entries) {
        box->clear();
        box->addItems(entries);
    }
    // An index outside the entries leaves nothing selected: with three entries, an index of 3 or
    // of -2 gives -1.
    box->setCurrentIndex(index >= 0 && index < entries.size() ? index : -1);
}

void Frm_Backup_Wizard::ShowBackupOptions()
{
    fill(Cmb_Freq_Backup, m_model.frequencyEntries(), m_model.frequencyIndex());
    {
        // Blocked like the combo boxes, so setting the time does not call chooseStartTime.
        const QSignalBlocker block(CWNE_Start_Time);
        CWNE_Start_Time->setTime(m_model.schedule().StartTime);
    }
    Txt_Path_Dir->setText(m_model.settings().Folder);
    fill(Cmb_Data_Type, m_model.dataKindEntries(), m_model.dataKindIndex());
    fill(Cmb_TimeStamp, m_model.periodEntries(), m_model.periodIndex());
    Lbl_Mod->setText(m_model.dayLabel());
    fill(Cmb_Mod, m_model.dayEntries(), m_model.dayIndex());
    // The day label and its list show or hide together, as the model's dayShown decides.
    Lbl_Mod->setVisible(m_model.dayShown());
    Cmb_Mod->setVisible(m_model.dayShown());
    // Delete is available only while the model reports an existing job.
    Cmd_Delete_Scheduled_Tasks->setEnabled(m_model.jobExists());
}

void Frm_Backup_Wizard::Cmd_Parse_Click()
{
    // Each button acts through the model and then refreshes every control, since the action may
    // change the folder, the schedule or whether a job exists.
    m_model.browse();
    ShowBackupOptions();
}

void Frm_Backup_Wizard::Cmd_Create_Scheduled_Task_Click()
{
    m_model.configure();
    ShowBackupOptions();
}

void Frm_Backup_Wizard::Cmd_Delete_Scheduled_Tasks_Click()
{
    m_model.remove();
    ShowBackupOptions();
}

} // namespace tessaly
