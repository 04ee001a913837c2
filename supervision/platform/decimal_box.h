#pragma once
#include <QDoubleSpinBox>

// A box for a decimal number that takes the decimal mark as the user types
// it: "." or "," are both read as the decimal mark of the box's locale (and
// shown as that mark), so "12.5" typed under French settings is 12,5, not 12.
// Digits typed past the box's decimals are taken and rounded as a value the
// box shows is, from the decimal text: with one decimal, a stored 8.35 shows
// as 8,4 and "8,35" typed is 8,4 too; a value typed with no more decimals
// than the box holds is taken as typed. A value the user enters is always signalled
// (valueChanged), also when the box showed it already: its owner then holds
// what the box shows (8,3 entered over a stored 8.25 that showed as 8,3).
// Values are rounded by platform::round_as_shown, which also gives the tenths
// sent to a recorder: what a box shows is what the recorder gets.
namespace tessaly::platform {

class decimal_box : public QDoubleSpinBox {
public:
    explicit decimal_box(QWidget* parent = nullptr);

    // The value rounded by round_as_shown first: QDoubleSpinBox::setValue
    // rounds the binary value (a stored 8.45, a Single just below the half,
    // would become 8.4). Given through a QDoubleSpinBox pointer, a value
    // must be rounded by round_as_shown by the caller.
    void setValue(double value);

    QValidator::State validate(QString& input, int& pos) const override;
    double valueFromText(const QString& text) const override;
    // The value as rounded by round_as_shown, the rule of every value the
    // program sends in tenths.
    QString textFromValue(double value) const override;
    void fixup(QString& input) const override;

private:
    // text with "." and "," made the locale's decimal mark.
    QString withLocaleMark(const QString& text) const;
    // text (with the locale's mark) without the digits past the box's
    // decimals; the same text when it has none.
    QString withoutExtraDigits(const QString& text) const;

    // The user has typed since the last value entered; the value then.
    bool m_typed = false;
    double m_before = 0;
};

} // namespace tessaly::platform
