#include "main_window/Frm_Patientez.h"

#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "main_window/Form_Style.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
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
}

void Frm_Patientez::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // Takes the focus back from the main window only, so that two windows of
    // the program never take it from each other in turn.
    if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && parentWidget()
        && QApplication::activeWindow() == parentWidget()->window())
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                activateWindow();
        });
}

} // namespace tessaly
