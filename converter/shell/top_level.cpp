#include "shell/top_level.h"

#include <QGuiApplication>
#include <QLayout>
#include <QWidget>

namespace tabulon {

void PrepareTopLevel(QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen") || !window->layout())
        return;
    window->layout()->setSizeConstraint(QLayout::SetNoConstraint);
}

} // namespace tabulon
