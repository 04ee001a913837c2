#pragma once
// The event-log language question: a list of the eight languages and "Don't ask me
// again". The caller sets the members before running it and reads them after OK.
#include <QDialog>

class QCheckBox;
class QComboBox;

namespace tabulon {

class CDlgLanguage : public QDialog {
    Q_OBJECT
public:
    explicit CDlgLanguage(QWidget* parent = nullptr);

    int m_nLanguageIndex = 0;  // 0-based
    int m_nDontAsk = 0;
    QString m_strCaptionSuffix;

    int GetLanguageIndex() const { return m_nLanguageIndex; }
    int GetDontAskAgain() const { return m_nDontAsk; }

    // Fills the controls from the members (done when the dialog is shown).
    void OnInitDialog();
    QComboBox* LanguageList() const { return m_list; }
    QCheckBox* DontAskBox() const { return m_dontAsk; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* m_list;
    QCheckBox* m_dontAsk;
    bool m_initialised = false;
};

// The items of a language list: "Language 1" to "Language 8".
QStringList LanguageItems();

} // namespace tabulon
