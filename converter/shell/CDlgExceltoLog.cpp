/*
 * Collects what a workbook-to-log export needs: the log kind (data or event), a template log, an
 * import workbook or CSV file, and an export name. Each kind keeps its own template and import
 * paths, and switching the kind swaps them into the fields. For data logs, "Format ..." reads the
 * template's channel table into a data-series dialog and keeps each channel's chosen type and word
 * size. OK saves the fields, checks them in a fixed order and reports the first problem with the
 * dialog left open, accepting only once the output path is known and any overwrite is confirmed.
 */
#include "shell/CDlgExceltoLog.h"

#include "engine/conversion_ui.h"
#include "engine/dtl_format.h"
#include "engine/engine_texts.h"
#include "engine/excel_to_log.h"
#include "shell/dialog_checks.h"
#include "shell/top_level.h"
#include "shell/window_texts.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>

namespace tabulon {

namespace {

std::uint32_t readLe32(const char* p)
{
    // memcpy makes no alignment demand on p; the four bytes are taken in the machine's own byte
    // order.
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
} // namespace

CDlgExceltoLog::CDlgExceltoLog(ConversionUi& ui, QWidget* parent) : QDialog(parent), m_ui(ui)
{
    setObjectName(QStringLiteral("CDlgExceltoLog"));
    setWindowTitle(WindowText("Export Excel file to Log file"));
    auto* layout = new QVBoxLayout(this);

    auto* kindFrame = new QGroupBox(WindowText("File type"), this);
    auto* kindLayout = new QHBoxLayout(kindFrame);
    m_dataRadio = new QRadioButton(WindowText("Data logs (.dtl)"), kindFrame);
    m_dataRadio->setObjectName(QStringLiteral("1047"));
    m_eventRadio = new QRadioButton(WindowText("Event logs (.evt)"), kindFrame);
    m_eventRadio->setObjectName(QStringLiteral("1048"));
    kindLayout->addWidget(m_dataRadio);
    kindLayout->addWidget(m_eventRadio);
    kindLayout->addStretch();
    layout->addWidget(kindFrame);

    auto* sourceFrame = new QGroupBox(WindowText("Source file"), this);
    auto* sourceLayout = new QGridLayout(sourceFrame);
    m_templateEdit = new QLineEdit(sourceFrame);
    m_templateEdit->setObjectName(QStringLiteral("1051"));
    m_templateEdit->setReadOnly(true);
    m_templateEdit->setMinimumWidth(320);
    auto* chooseTemplate = NumberedButton(WindowText("Choose ..."), 1049, sourceFrame);
    m_format = NumberedButton(WindowText("Format ..."), 1056, sourceFrame);
    // Format stays off until a data template is chosen.
    m_format->setEnabled(false);
    sourceLayout->addWidget(m_templateEdit, 0, 0);
    sourceLayout->addWidget(chooseTemplate, 0, 1);
    sourceLayout->addWidget(m_format, 0, 2);
    auto* note = new QLabel(WindowText("* The format of the exported file is determined by the source file."));
    note->setWordWrap(true);
    sourceLayout->addWidget(note, 1, 0, 1, 3);
    layout->addWidget(sourceFrame);

    auto* importFrame = new QGroupBox(WindowText("Import file"), this);
    auto* importLayout = new QHBoxLayout(importFrame);
    m_importEdit = new QLineEdit(importFrame);
    m_importEdit->setObjectName(QStringLiteral("1052"));
    m_importEdit->setReadOnly(true);
    auto* chooseImport = NumberedButton(WindowText("Choose ..."), 1050, importFrame);
    importLayout->addWidget(m_importEdit, 1);
    importLayout->addWidget(chooseImport);
    layout->addWidget(importFrame);

    auto* exportFrame = new QGroupBox(WindowText("Export file"), this);
    auto* exportLayout = new QHBoxLayout(exportFrame);
    exportLayout->addWidget(new QLabel(WindowText("Export file name: ")));
    m_exportEdit = new QLineEdit(exportFrame);
    m_exportEdit->setObjectName(QStringLiteral("1053"));
    m_extension = new QLabel(QStringLiteral(".dtl"), exportFrame);
    m_extension->setObjectName(QStringLiteral("1054"));
    exportLayout->addWidget(m_exportEdit, 1);
    exportLayout->addWidget(m_extension);
    layout->addWidget(exportFrame);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(WindowText("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(WindowText("Cancel"));
    layout->addWidget(box);

    // Data logs are the starting kind, matching the ".dtl" that m_extension starts with.
    m_dataRadio->setChecked(true);
    // clicked, not toggled, so the setChecked in SelectLogKind does not call these again.
    connect(m_dataRadio, &QRadioButton::clicked, this, [this] { SelectLogKind(kExcelToLogDataLog); });
    connect(m_eventRadio, &QRadioButton::clicked, this, [this] { SelectLogKind(kExcelToLogEventLog); });
    connect(chooseTemplate, &QPushButton::clicked, this, [this] {
        // The filter follows the kind at the time of the click.
        const QString filter = m_logKind == kExcelToLogDataLog ? QStringLiteral("Data format file (*.dtl)")
                                                               : QStringLiteral("Data format file (*.evt)");
        const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), filter);
        if (!path.isEmpty())
            ChooseTemplate(path);
    });
    connect(chooseImport, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                          WindowText("Excel file (*.xls *.xlsx *.csv)"));
        if (!path.isEmpty())
            ChooseImport(path);
    });
    connect(m_format, &QPushButton::clicked, this, &CDlgExceltoLog::OnFormat);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgExceltoLog::OnOkClicked);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    PrepareTopLevel(this);
}

void CDlgExceltoLog::SelectLogKind(int kind)
{
    // Any kind other than the event kind is taken as the data kind; the fields are refilled from
    // the paths saved for that kind, and the export name is cleared when the kind has no template,
    // else derived anew from it over whatever was typed.
    m_logKind = kind == kExcelToLogEventLog ? kExcelToLogEventLog : kExcelToLogDataLog;
    const bool data = m_logKind == kExcelToLogDataLog;
    (data ? m_dataRadio : m_eventRadio)->setChecked(true);
    const QString& tmpl = data ? m_dataTemplate : m_eventTemplate;
    m_templateEdit->setText(tmpl);
    m_importEdit->setText(data ? m_dataImport : m_eventImport);
    m_extension->setText(data ? QStringLiteral(".dtl") : QStringLiteral(".evt"));
    // Format applies to data logs only.
    m_format->setEnabled(data && !tmpl.isEmpty());
    if (tmpl.isEmpty())
        m_exportEdit->clear();
    else
        DeriveExportName();
}

void CDlgExceltoLog::ChooseTemplate(const QString& path)
{
    m_templateEdit->setText(path);
    if (m_logKind == kExcelToLogDataLog) {
        m_dataTemplate = path;
        m_format->setEnabled(true);
    } else {
        m_eventTemplate = path;
    }
    // A name is derived only when the field is empty, so a typed export name survives a new
    // template.
    if (m_exportEdit->text().isEmpty())
        DeriveExportName();
}

void CDlgExceltoLog::ChooseImport(const QString& path)
{
    m_importEdit->setText(path);
    (m_logKind == kExcelToLogDataLog ? m_dataImport : m_eventImport) = path;
}

void CDlgExceltoLog::DeriveExportName()
{
    // The qualifier calls the free function of the same name instead of this member.
    m_exportEdit->setText(tabulon::DeriveExportName(m_templateEdit->text()));
}

void CDlgExceltoLog::OnFormat()
{
    // Reads the whole data template; a file of four bytes or less, or one failing the header
    // check, ends here without a message.
    QFile file(m_dataTemplate);
    if (!file.open(QIODevice::ReadOnly)) {
        m_ui.MessageBox(text::kFailedToOpen);
        return;
    }
    QByteArray bytes = file.readAll();
    if (bytes.size() <= 4)
        return;
    if (!bytes.startsWith("_dtl")) {
        m_ui.MessageBox(text::kNotALog);
        return;
    }
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    const auto size = static_cast<std::size_t>(bytes.size());
    std::size_t headerLength = 0, recordLength = 0;
    std::optional<std::size_t> names;
    // Channel entries start at byte 20, so the file must be longer than that; a header without a
    // name table also ends here.
    if (size <= 20 || !DtlCheckHeader(data, size, headerLength, recordLength, names) || !names)
        return;
    // The channel count is the 32-bit value at byte 12.
    const std::uint32_t count = readLe32(bytes.constData() + 12);
    std::unique_ptr<DataSeriesDialog> dialog = m_ui.CreateDataSeriesDialog(static_cast<int>(count), true);
    // Text kinds kept from an earlier "Format ..." are shown again, on text channels
    // only and never past this template's channel table.
    for (std::size_t i = 0; i < m_columns.size() && i < count; ++i) {
        // Each channel entry is 8 bytes long from byte 20, its type in the first four; only the
        // copy in memory is patched.
        char* entry = bytes.data() + 20 + 8 * i;
        const auto type = static_cast<std::int32_t>(readLe32(entry));
        // A kept kind is written over only when both the template's type and the kept type are at
        // or above kString.
        if (type >= kString && m_columns[i].type >= kString) {
            const std::uint32_t kind = static_cast<std::uint32_t>(m_columns[i].type);
            std::memcpy(entry, &kind, 4);
        }
    }
    // Cleared before the read, so a failed read leaves no kinds behind.
    m_columns.clear();
    QString titles;
    if (!DtlReadChannelNames(*dialog, data, size, names, titles))
        return;
    // The channels as the dialog leaves them are kept as type and word size, in channel order.
    const ChannelSettings chosen = dialog->GetChannels();
    for (const ChannelSetting& c : chosen)
        m_columns.push_back({c.Type, c.WordSize});
}

QString CDlgExceltoLog::OutputPath() const
{
    // Built from the values saved by the last OK, not from the current fields.
    ExcelToLogParams params;
    params.LogType = m_logKind;
    params.ImportPath = m_importPath;
    params.ExportName = m_exportName;
    return ExcelToLogOutputPath(params);
}

void CDlgExceltoLog::OnOkClicked()
{
    // The fields are saved before any check, so OutputPath and the other readers see them even
    // when a check fails and the dialog stays open.
    const bool data = m_logKind == kExcelToLogDataLog;
    m_templatePath = data ? m_dataTemplate : m_eventTemplate;
    m_importPath = m_importEdit->text();
    // The kind is worked out from the path together with the previous kind.
    m_importKind = ImportKindOf(m_importPath, m_importKind);
    m_exportName = m_exportEdit->text();
    if (m_templatePath.isEmpty()) {
        m_ui.MessageBox(text::kSourceNotFound);
        return;
    }
    if (m_importPath.isEmpty()) {
        m_ui.MessageBox(text::kImportNotFound);
        return;
    }
    if (m_exportName.isEmpty()) {
        m_ui.MessageBox(text::kExportNameMissing);
        return;
    }
    // Only a workbook or a CSV file is accepted as import.
    if (m_importKind != kImportWorkbook && m_importKind != kImportCsv) {
        m_ui.MessageBox(text::kImportKindUnknown);
        return;
    }
    const QString output = OutputPath();
    if (output.isEmpty()) {
        m_ui.MessageBox(text::kExportNameInvalid);
        return;
    }
    // An existing output is overwritten only after OK; any other answer keeps the dialog open.
    if (QFileInfo::exists(output)
        && m_ui.MessageBox(text::kFileExists, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    accept();
}

} // namespace tabulon
