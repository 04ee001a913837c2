#include "shell/CAboutDlg.h"

#include "shell/window_texts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tabulon {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(WindowText("About Tabulon"));
    auto* layout = new QVBoxLayout(this);
    auto* version = new QLabel(QString::fromLatin1(kVersionLine), this);
    // The object name lets the version label be looked up by name with findChild.
    version->setObjectName(QStringLiteral("version"));
    layout->addWidget(version);
    layout->addWidget(new QLabel(QStringLiteral("Copyright (C) Dravine"), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

} // namespace tabulon
