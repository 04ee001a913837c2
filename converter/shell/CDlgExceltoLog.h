#pragma once
// The Excel-to-log dialog: the kind of log, a template log of that kind, the
// spreadsheet or CSV file, the name of the log to write and, for data logs, the text
// kind of each string channel.
#include "engine/excel_to_log_rows.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tabulon {

class ConversionUi;

class CDlgExceltoLog : public QDialog {
    Q_OBJECT
public:
    explicit CDlgExceltoLog(ConversionUi& ui, QWidget* parent = nullptr);

    // Results after OK.
    int GetLogKind() const { return m_logKind; }
    int GetImportKind() const { return m_importKind; }
    QString GetTemplatePath() const { return m_templatePath; }
    QString GetImportPath() const { return m_importPath; }
    QString GetExportName() const { return m_exportName; }
    ChannelFormats GetColumnDefinitions() const { return m_columns; }
    // The log the command writes: the spreadsheet's folder, the export name, the extension.
    QString OutputPath() const;

    // What the controls do once their file dialog has answered.
    void SelectLogKind(int kind);
    void ChooseTemplate(const QString& path);
    void ChooseImport(const QString& path);
    void OnFormat();
    void OnOkClicked();

    QLineEdit* ExportNameEdit() const { return m_exportEdit; }
    QPushButton* FormatButton() const { return m_format; }

private:
    void DeriveExportName();

    ConversionUi& m_ui;
    int m_logKind = 0;
    QString m_dataTemplate, m_dataImport, m_eventTemplate, m_eventImport;
    QString m_templatePath, m_importPath, m_exportName;
    int m_importKind = 0;
    ChannelFormats m_columns;

    QRadioButton* m_dataRadio = nullptr;
    QRadioButton* m_eventRadio = nullptr;
    QLineEdit* m_templateEdit = nullptr;
    QLineEdit* m_importEdit = nullptr;
    QLineEdit* m_exportEdit = nullptr;
    QLabel* m_extension = nullptr;
    QPushButton* m_format = nullptr;
};

} // namespace tabulon
