/*
 * Builds the Preferences dialog: three CSV-encoding radio buttons, an event-log group with an
 * export-time box and six column boxes, and a language list with a don't-show box. The caller
 * fills the public int members before showing it. The first showEvent runs OnInitDialog, which
 * copies those members into the controls and reads the stored CSV encoding from the profile. The
 * radio buttons, language list and don't-show box write their members as soon as the user clicks,
 * so those values stay changed even after Cancel. The export-time and column boxes are read back
 * only in accept, which also writes the encoding to the profile.
 */
#include "shell/CDlgPropertyPage.h"

#include "shell/CDlgLanguage.h"
#include "shell/profile.h"
#include "shell/top_level.h"
#include "shell/window_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tabulon {

namespace {
// Profile section and key under which the chosen CSV encoding index is stored and read back.
const QString kExportCsv = QStringLiteral("EXPORT CSV");
const QString kFileType = QStringLiteral("FILE TYPE");
} // namespace

CDlgPropertyPage::CDlgPropertyPage(Profile* profile, QWidget* parent) : QDialog(parent), m_profile(profile)
{
    setObjectName(QStringLiteral("CDlgPropertyPage"));
    setWindowTitle(WindowText("Preferences"));
    auto* layout = new QVBoxLayout(this);

    auto* csv = new QGroupBox(WindowText("Format of Exporting CSV File"), this);
    auto* csvRow = new QHBoxLayout(csv);
    const char* names[3] = {"ANSI", "Unicode", "UTF-8"};
    // Button i stands for encoding i (0 ANSI, 1 Unicode, 2 UTF-8). The buttons share one parent,
    // so they are mutually exclusive. A click stores i at once, without waiting for OK.
    for (int i = 0; i < 3; ++i) {
        m_encoding[i] = new QRadioButton(QString::fromLatin1(names[i]), csv);
        m_encoding[i]->setObjectName(QStringLiteral("encoding%1").arg(i));
        csvRow->addWidget(m_encoding[i]);
        connect(m_encoding[i], &QRadioButton::clicked, this,
                [this, i] { m_nCsvEncoding = static_cast<std::uint8_t>(i); });
    }
    layout->addWidget(csv);

    m_eventGroup = new QGroupBox(WindowText("Included in Exporting Event Log File"), this);
    auto* events = new QVBoxLayout(m_eventGroup);
    m_exportTime = new QCheckBox(WindowText("Add export time in the beginning of the document."), m_eventGroup);
    events->addWidget(m_exportTime);
    const char* columns[6] = {"Event No.", "Category", "Date", "Time", "Occurrence Count", "Elapsed Time"};
    auto* grid = new QGridLayout;
    // The six boxes sit two to a row: box i goes to row i / 2, column i % 2, so Occurrence Count
    // (4) lands at row 2, column 0. Their order matches the member order used in OnInitDialog and
    // accept.
    for (int i = 0; i < 6; ++i) {
        m_columns[i] = new QCheckBox(WindowText(columns[i]), m_eventGroup);
        grid->addWidget(m_columns[i], i / 2, i % 2);
    }
    events->addLayout(grid);
    layout->addWidget(m_eventGroup);

    m_sqliteGroup = new QGroupBox(WindowText("SQLite Event Log Setting"), this);
    auto* sqlite = new QVBoxLayout(m_sqliteGroup);
    sqlite->addWidget(new QLabel(WindowText("Choose your event log language"), m_sqliteGroup));
    m_language = new QComboBox(m_sqliteGroup);
    sqlite->addWidget(m_language);
    m_dontShow = new QCheckBox(WindowText("Don't show event log language dialog everytime"), m_sqliteGroup);
    sqlite->addWidget(m_dontShow);
    layout->addWidget(m_sqliteGroup);
    // activated fires only on a user choice, not on the setCurrentIndex in OnInitDialog, so
    // opening the dialog leaves m_nLanguageIndex as the caller set it.
    connect(m_language, &QComboBox::activated, this, [this](int index) { m_nLanguageIndex = index; });
    connect(m_dontShow, &QCheckBox::clicked, this, [this](bool on) { m_nDontShow = on ? 1 : 0; });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(WindowText("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(WindowText("Cancel"));
    // OK goes to the overriding accept so that the check boxes are read back before the dialog
    // closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgPropertyPage::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    PrepareTopLevel(this);
}

void CDlgPropertyPage::OnInitDialog()
{
    // Set first so that a later show of the same dialog does not overwrite what the user left in
    // the controls.
    m_initialised = true;
    m_language->clear();
    m_language->addItems(LanguageItems());
    // Only indices 0 to 7 select an item; anything else, such as 8 or -1, leaves the list with no
    // selection.
    m_language->setCurrentIndex(m_nLanguageIndex >= 0 && m_nLanguageIndex < 8 ? m_nLanguageIndex : -1);
    m_dontShow->setChecked(m_nDontShow != 0);
    m_exportTime->setChecked(m_nExportTime != 0);
    const int values[6] = {m_nEventNo, m_nCategory, m_nDate, m_nTime, m_nOccurrence, m_nElapsed};
    for (int i = 0; i < 6; ++i)
        m_columns[i]->setChecked(values[i] != 0);
    m_eventGroup->setVisible(m_nShowEventGroup != 0);
    // The occurrence and elapsed boxes are enabled only while m_bOccurrence is nonzero. Their
    // checked state is still set here and read back in accept.
    m_columns[4]->setEnabled(m_bOccurrence != 0);
    m_columns[5]->setEnabled(m_bOccurrence != 0);
    m_sqliteGroup->setVisible(m_nShowSqliteGroup != 0);
    // With no profile the encoding is 0. A stored value outside 0 to 2 leaves every radio button
    // unchecked.
    const int stored = m_profile ? m_profile->GetProfileInt(kExportCsv, kFileType, 0) : 0;
    m_nCsvEncoding = static_cast<std::uint8_t>(stored);
    for (int i = 0; i < 3; ++i)
        m_encoding[i]->setChecked(stored == i);
}

void CDlgPropertyPage::accept()
{
    // Each box becomes 1 when checked and 0 when not, whatever nonzero value the caller passed in.
    m_nExportTime = m_exportTime->isChecked() ? 1 : 0;
    int* values[6] = {&m_nEventNo, &m_nCategory, &m_nDate, &m_nTime, &m_nOccurrence, &m_nElapsed};
    for (int i = 0; i < 6; ++i)
        *values[i] = m_columns[i]->isChecked() ? 1 : 0;
    // The encoding is written on every OK, changed or not.
    if (m_profile)
        m_profile->WriteProfileInt(kExportCsv, kFileType, m_nCsvEncoding);
    QDialog::accept();
}

void CDlgPropertyPage::showEvent(QShowEvent* event)
{
    // OnInitDialog runs only on the first show of each dialog object.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

} // namespace tabulon
