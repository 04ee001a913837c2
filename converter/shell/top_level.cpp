/*
 * Two small dialog helpers: one drops the layout size constraint on the offscreen platform, the
 * other makes push buttons whose object name is a numeric text id.
 */
#include "shell/top_level.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <QWidget>

namespace tabulon {

void PrepareTopLevel(QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen") || !window->layout())
        return;
    window->layout()->setSizeConstraint(QLayout::SetNoConstraint);
}

QPushButton* NumberedButton(const QString& text, int id, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::number(id));
    return b;
}

} // namespace tabulon
