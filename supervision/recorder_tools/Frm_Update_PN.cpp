/*
 * Builds the firmware update dialog over firmware_update_model, which owns the file path, the busy
 * state and the end of the update. While the dialog is shown it holds input to the main window off
 * through platform::hold_owner_input, and it releases that hold on a close and in its destructor.
 * It will not close while the model is busy. The model drives the dialog: path_changed fills the
 * path field, busy_changed refreshes the buttons, and close_requested closes the window.
 * ShowFirmwareUpdate opens nothing for an invalid slot or for a model without the feature.
 */
#include "recorder_tools/Frm_Update_PN.h"

#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "platform/window_owner.h"
#include "program_state/global_data.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

Frm_Update_PN::Frm_Update_PN(std::unique_ptr<firmware_update_model> model, QWidget* mainWindow)
    : QDialog(mainWindow)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("Frm_Update_PN"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The main window takes no command while the update window is open; the
    // pop-ups keep theirs.
    platform::set_blocks_owner(this);
    setWindowTitle(ResText(1900));
    auto* root = new QVBoxLayout(this);
    QStringList notice;
    // The five notice texts are joined one per line and word-wrapped under a minimum width.
    for (int id = 1909; id <= 1913; ++id)
        notice << ResText(id);
    Label1 = new QLabel(notice.join(QLatin1Char('\n')), this);
    Label1->setWordWrap(true);
    Label1->setMinimumWidth(460);
    root->addWidget(Label1);
    Frame_Firmware = new QGroupBox(ResText(1901), this);
    auto* row = new QHBoxLayout(Frame_Firmware);
    Txt_Path_Firmware = new QLineEdit(Frame_Firmware);
    Cmd_Parcourir = new QPushButton(ResText(1902), Frame_Firmware);
    row->addWidget(Txt_Path_Firmware, 1);
    row->addWidget(Cmd_Parcourir);
    root->addWidget(Frame_Firmware);
    Cmd_MAJ = new QPushButton(ResText(1903), this);
    root->addWidget(Cmd_MAJ, 0, Qt::AlignRight);

    firmware_update_model* m = m_model.get();
    connect(Cmd_Parcourir, &QPushButton::clicked, m, &firmware_update_model::browse);
    connect(Cmd_MAJ, &QPushButton::clicked, m, &firmware_update_model::start_update);
    // textEdited fires only when the user types, not on setText, so a path set from path_changed
    // below is not sent back to set_path.
    connect(Txt_Path_Firmware, &QLineEdit::textEdited, m, &firmware_update_model::set_path);
    connect(m, &firmware_update_model::path_changed, this, [this](const QString& path) {
        // The path is compared first so that text equal to the field is not set again, because
        // setText would move the caret to the end while the user is typing.
        if (Txt_Path_Firmware->text() != path)
            Txt_Path_Firmware->setText(path);
    });
    connect(m, &firmware_update_model::busy_changed, this, &Frm_Update_PN::update_buttons);
    connect(m, &firmware_update_model::close_requested, this, &QWidget::close);
    // This sets the buttons for the model's starting state, before any busy_changed arrives.
    update_buttons();
}

Frm_Update_PN::~Frm_Update_PN()
{
    // The hold is also released here, so it ends even if the window is destroyed without going
    // through closeEvent.
    set_owner_input(true);
}

void Frm_Update_PN::set_owner_input(bool enabled)
{
    // One hold among those of the live table and the synoptic: the main
    // window takes commands again once none holds it.
    platform::hold_owner_input(parentWidget(), this, !enabled);
}

void Frm_Update_PN::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The hold is taken when the window is shown, not in the constructor, so the main window is
    // blocked only while this window is visible.
    set_owner_input(false);
}

void Frm_Update_PN::update_buttons()
{
    // update_enabled() alone decides the update button, while browsing and editing the path follow
    // busy().
    Cmd_MAJ->setEnabled(m_model->update_enabled());
    Cmd_Parcourir->setEnabled(!m_model->busy());
    Txt_Path_Firmware->setReadOnly(m_model->busy());
}

void Frm_Update_PN::reject()
{
    // No way out while the recorder is being written.
    if (!m_model->busy())
        close();
}

void Frm_Update_PN::closeEvent(QCloseEvent* e)
{
    // An ignored event keeps the window open and skips both finish() and the release of the hold,
    // which happen only when the window closes while idle.
    if (m_model->busy()) {
        e->ignore();
        return;
    }
    m_model->finish();
    e->accept();
    set_owner_input(true);
}

Frm_Update_PN* ShowFirmwareUpdate(QWidget* mainWindow, recorder_session& session, int slot,
                                  std::optional<monitoring_pause> pause)
{
    // Only a model that takes a firmware file is offered the update.
    if (!gd().LoggerList.valid(slot) || !GetLoggerFeatures(gd().LoggerList(slot)).FirmwareUpdate)
        return nullptr;
    // The model receives either the pause passed in or a fresh monitoring_pause, so it always gets
    // one. On the early return above, the pause argument is destroyed along with the parameters.
    auto model = std::make_unique<firmware_update_model>(session, gd().LoggerList(slot),
                                                         pause ? std::move(*pause) : monitoring_pause());
    auto* w = new Frm_Update_PN(std::move(model), mainWindow);
    w->show();
    return w;
}

} // namespace tessaly
