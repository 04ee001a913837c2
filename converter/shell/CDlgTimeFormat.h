#pragma once
// "Time Format Setting": how milliseconds would be shown, and "Don't ask me again".
// No Cancel button; Escape closes it as Cancel.
#include <QDialog>

class QCheckBox;
class QLabel;
class QRadioButton;

namespace tabulon {

class CDlgTimeFormat : public QDialog {
    Q_OBJECT
public:
    explicit CDlgTimeFormat(QWidget* parent = nullptr);

    int m_nTimeFormat = 0;  // 0 to 3
    int m_nDontAsk = 0;

    void OnInitDialog();
    QRadioButton* FormatButton(int format) const { return m_formats[format]; }
    QString ExampleText() const;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showExample(int format);
    QRadioButton* m_formats[4];
    QLabel* m_example;
    QCheckBox* m_dontAsk;
    bool m_initialised = false;
};

} // namespace tabulon
