/*
 * Builds the fixed-size wait box: a centred label showing resource text textId under the program's
 * title, styled like every window and shown without taking keyboard focus from the window in use.
 */
#include "main_window/Frm_Patientez.h"

#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "main_window/Form_Style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tessaly {

Frm_Patientez::Frm_Patientez(QWidget* parent, int textId)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label1);
    ApplyFormStyle(this);
    setWindowTitle(ProgramTitle());
    Label1->setText(ResText(textId));
    setFixedSize(320, 90);
    // Nothing to type in it: it never takes the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
}

} // namespace tessaly
