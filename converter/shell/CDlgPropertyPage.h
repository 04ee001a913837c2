#pragma once
// "Preferences": the CSV encoding (kept in the profile by the dialog itself), the
// event-log columns, the export-time line and the event-log language. The caller
// sets the other members before running it and reads them after OK.
#include <QDialog>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;

namespace tabulon {

class Profile;

class CDlgPropertyPage : public QDialog {
    Q_OBJECT
public:
    CDlgPropertyPage(Profile* profile, QWidget* parent = nullptr);

    int m_nLanguageIndex = 0;
    int m_nDontShow = 0;
    int m_nExportTime = 0;
    int m_nEventNo = 1, m_nCategory = 1, m_nDate = 1, m_nTime = 1, m_nOccurrence = 1, m_nElapsed = 1;
    int m_nShowSqliteGroup = 1;
    int m_nShowEventGroup = 1;
    std::uint8_t m_bOccurrence = 1;
    std::uint8_t m_nCsvEncoding = 0;

    int GetLanguageIndex() const { return m_nLanguageIndex; }
    int GetDontShow() const { return m_nDontShow; }

    void OnInitDialog();

    // The controls, by role.
    QRadioButton* EncodingButton(int encoding) const { return m_encoding[encoding]; }
    QCheckBox* ExportTimeBox() const { return m_exportTime; }
    QCheckBox* ColumnBox(int column) const { return m_columns[column]; }  // 0 event no ... 5 elapsed
    QComboBox* LanguageList() const { return m_language; }
    QCheckBox* DontShowBox() const { return m_dontShow; }
    QGroupBox* EventGroup() const { return m_eventGroup; }
    QGroupBox* SqliteGroup() const { return m_sqliteGroup; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Profile* m_profile;
    QRadioButton* m_encoding[3];
    QCheckBox* m_exportTime;
    QCheckBox* m_columns[6];
    QComboBox* m_language;
    QCheckBox* m_dontShow;
    QGroupBox* m_eventGroup;
    QGroupBox* m_sqliteGroup;
    bool m_initialised = false;
};

} // namespace tabulon
