#pragma once
#include <QDoubleSpinBox>

// A box for a decimal number that takes the decimal mark as the user types
// it: "." or "," are both read as the decimal mark of the box's locale (and
// shown as that mark), so "12.5" typed under French settings is 12,5, not 12.
namespace tessaly::platform {

class decimal_box : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

    QValidator::State validate(QString& input, int& pos) const override;
    double valueFromText(const QString& text) const override;
    void fixup(QString& input) const override;

private:
    // text with "." and "," made the locale's decimal mark.
    QString withLocaleMark(const QString& text) const;
};

} // namespace tessaly::platform
