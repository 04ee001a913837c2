/*
 * Asks for the event-log language with a label, a list of eight numbered items, a "Don't ask me
 * again" box and OK/Cancel. The caller sets the public members, and the dialog copies them into
 * the controls on its first show. Each user choice writes straight back into those members, which
 * the caller reads after exec().
 */
#include "shell/CDlgLanguage.h"

#include "engine/engine_texts.h"
#include "shell/top_level.h"
#include "shell/window_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabulon {

namespace {
// The title bar's icon and buttons beside the caption.
constexpr int kTitleBarExtra = 130;
} // namespace

QStringList LanguageItems()
{
    QStringList items;
    for (int n = 1; n <= 8; ++n)
        items << LoadText(147) + QLatin1Char(' ') + QString::number(n);
    return items;
}

CDlgLanguage::CDlgLanguage(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgLanguage"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(WindowText("Select your event log language"), this));
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("language"));
    layout->addWidget(m_list);
    m_dontAsk = new QCheckBox(WindowText("Don't ask me again"), this);
    m_dontAsk->setObjectName(QStringLiteral("dontAsk"));
    layout->addWidget(m_dontAsk);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(WindowText("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(WindowText("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // activated is sent only for a user's choice, so clearing and refilling the list in
    // OnInitDialog never overwrites the stored index.
    connect(m_list, &QComboBox::activated, this, [this](int index) { m_nLanguageIndex = index; });
    // clicked, unlike toggled, is not sent by setChecked, so copying the member into the box does
    // not write back into it.
    connect(m_dontAsk, &QCheckBox::clicked, this, [this](bool on) { m_nDontAsk = on ? 1 : 0; });
    PrepareTopLevel(this);
}

void CDlgLanguage::OnInitDialog()
{
    m_initialised = true;
    setWindowTitle(LoadText(148) + QStringLiteral(" - ") + m_strCaptionSuffix);
    // Wide enough for its caption beside the title bar's icon and buttons.
    QFont titleFont = font();
    titleFont.setBold(true);
    // The caption is measured in a bold copy of the dialog font; a caption 200 pixels wide gives a
    // minimum width of 330.
    setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + kTitleBarExtra);
    m_list->clear();
    m_list->addItems(LanguageItems());
    // An index outside the list selects nothing.
    m_list->setCurrentIndex(m_nLanguageIndex >= 0 && m_nLanguageIndex < 8 ? m_nLanguageIndex : -1);
    m_dontAsk->setChecked(m_nDontAsk != 0);
}

void CDlgLanguage::showEvent(QShowEvent* event)
{
    // OnInitDialog runs on the first show only, and not at all if the caller already called it, so
    // a later show keeps the user's current choice.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

} // namespace tabulon
