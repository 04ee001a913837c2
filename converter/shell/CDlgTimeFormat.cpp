/*
 * Builds a dialog that picks one of four millisecond formats, with a live example line and a
 * "Don't ask me again" box. The caller sets m_nTimeFormat and m_nDontAsk, and the first show runs
 * OnInitDialog to copy them into the controls. A click on a format updates m_nTimeFormat and the
 * example at once. accept then re-reads the checked button and the box.
 */
#include "shell/CDlgTimeFormat.h"

#include "shell/top_level.h"
#include "shell/window_texts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tabulon {

namespace {
// The example for each format index, in the same order as the radio buttons.
const char* const kExamples[4] = {"HH:MM:SS", "HH:MM:SS,###", "HH:MM:SS.###", "HH:MM:SS(###)"};
}

CDlgTimeFormat::CDlgTimeFormat(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgTimeFormat"));
    setWindowTitle(WindowText("Time Format Setting"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(WindowText("&Display Milliseconds"), this);
    auto* radios = new QVBoxLayout(group);
    // The group gives each button the id of its index, 0 to 3, and keeps only one checked.
    auto* buttons = new QButtonGroup(this);
    const char* names[4] = {"No millisecond information", "Separated by a COMMA sign", "Separated by a DOT sign",
                            "Parenthesized"};
    for (int i = 0; i < 4; ++i) {
        m_formats[i] = new QRadioButton(WindowText(names[i]), group);
        buttons->addButton(m_formats[i], i);
        radios->addWidget(m_formats[i]);
        // The example follows the selection before OK is pressed.
        connect(m_formats[i], &QRadioButton::clicked, this, [this, i] {
            m_nTimeFormat = i;
            showExample(i);
        });
    }
    layout->addWidget(group);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(WindowText("Ex :"), this));
    m_example = new QLabel(this);
    row->addWidget(m_example, 1);
    layout->addLayout(row);
    m_dontAsk = new QCheckBox(WindowText("Don't ask me again"), this);
    layout->addWidget(m_dontAsk);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    box->button(QDialogButtonBox::Ok)->setText(WindowText("OK"));
    connect(box, &QDialogButtonBox::accepted, this, &CDlgTimeFormat::accept);
    layout->addWidget(box);
    PrepareTopLevel(this);
}

void CDlgTimeFormat::showExample(int format)
{
    m_example->setText(QString::fromLatin1(kExamples[format]));
}

QString CDlgTimeFormat::ExampleText() const { return m_example->text(); }

void CDlgTimeFormat::OnInitDialog()
{
    m_initialised = true;
    // A stored value outside 0 to 3 leaves every button unchecked.
    for (int i = 0; i < 4; ++i)
        m_formats[i]->setChecked(m_nTimeFormat == i);
    m_dontAsk->setChecked(m_nDontAsk != 0);
    // The value is clamped only after the buttons are set. For example, a stored 7 checks no
    // button, becomes 0 and shows "HH:MM:SS".
    if (m_nTimeFormat < 1 || m_nTimeFormat > 3)
        m_nTimeFormat = 0;
    showExample(m_nTimeFormat);
}

void CDlgTimeFormat::accept()
{
    // If no button is checked, m_nTimeFormat keeps the value OnInitDialog or the last click gave
    // it.
    for (int i = 0; i < 4; ++i)
        if (m_formats[i]->isChecked())
            m_nTimeFormat = i;
    m_nDontAsk = m_dontAsk->isChecked() ? 1 : 0;
    QDialog::accept();
}

void CDlgTimeFormat::showEvent(QShowEvent* event)
{
    // OnInitDialog runs once per dialog object, on its first show.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

} // namespace tabulon
