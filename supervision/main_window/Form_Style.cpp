/*
 * Gives windows a shared look: one process-wide icon for every window but the main one, and one
 * font family on each control.
 */
#include "main_window/Form_Style.h"

#include <QWidget>

namespace tessaly {

QIcon& MainIcon()
{
    // A function-local static, created empty on the first call; callers set it through the
    // returned reference.
    static QIcon icon;
    return icon;
}

void ApplyFormStyle(QWidget* window, bool isMainWindow)
{
    if (!window)
        return;
    if (!isMainWindow && !MainIcon().isNull())
        window->setWindowIcon(MainIcon());
    QFont f = window->font();
    f.setFamily(QStringLiteral("SegoeUI"));
    window->setFont(f);
    // findChildren searches recursively by default, so controls nested in inner widgets get the
    // family too.
    for (QWidget* child : window->findChildren<QWidget*>()) {
        QFont cf = child->font();
        cf.setFamily(QStringLiteral("SegoeUI"));
        child->setFont(cf);
    }
}

} // namespace tessaly
