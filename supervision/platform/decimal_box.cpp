#include "platform/decimal_box.h"

#include "platform/shown_number.h"

#include <QLineEdit>
#include <QLocale>
#include <algorithm>

namespace tessaly::platform {

decimal_box::decimal_box(QWidget* parent)
    : QDoubleSpinBox(parent)
{
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (!m_typed)
            m_before = value();
        m_typed = true;
    });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        if (!m_typed)
            return;
        m_typed = false;
        // A change was signalled already; an entry equal to what the box
        // held is signalled here.
        if (value() == m_before)
            emit valueChanged(value());
    });
}

void decimal_box::setValue(double value)
{
    QDoubleSpinBox::setValue(round_as_shown(value, decimals()));
}

QString decimal_box::withLocaleMark(const QString& text) const
{
    const QString mark = locale().decimalPoint();
    if (mark.size() != 1)
        return text;
    QString t = text;
    for (QChar& c : t)
        if (c == QLatin1Char('.') || c == QLatin1Char(','))
            c = mark.front();
    return t;
}

QString decimal_box::withoutExtraDigits(const QString& text) const
{
    const QString mark = locale().decimalPoint();
    const qsizetype at = mark.size() == 1 ? text.indexOf(mark.front()) : -1;
    if (at < 0)
        return text;
    qsizetype end = at + 1;
    while (end < text.size() && text[end].isDigit())
        ++end;
    const qsizetype keep = at + 1 + decimals();
    if (end <= keep)
        return text;
    return text.left(keep) + text.mid(end);
}

QValidator::State decimal_box::validate(QString& input, int& pos) const
{
    // Same length: the cursor keeps its place.
    input = withLocaleMark(input);
    const QString kept = withoutExtraDigits(input);
    if (kept == input)
        return QDoubleSpinBox::validate(input, pos);
    // Judged without the extra digits (the box refuses more decimals than
    // it holds); the text stays as typed, and its value is rounded.
    QString judged = kept;
    int at = static_cast<int>(std::min<qsizetype>(pos, judged.size()));
    return QDoubleSpinBox::validate(judged, at);
}

double decimal_box::valueFromText(const QString& text) const
{
    const QString marked = withLocaleMark(text);
    if (withoutExtraDigits(marked) == marked)
        return QDoubleSpinBox::valueFromText(marked);
    QString number = marked;
    if (number.startsWith(prefix()))
        number.remove(0, prefix().size());
    if (!suffix().isEmpty() && number.endsWith(suffix()))
        number.chop(suffix().size());
    // Rounded once, from every digit typed ("8.2499999" is 8.2 with one
    // decimal), by the rule of a value the box is given and shows.
    QString plain = number.trimmed();
    plain.remove(locale().groupSeparator());
    plain.replace(locale().decimalPoint(), QStringLiteral("."));
    if (const std::optional<double> typed = round_typed_as_shown(plain.toStdString(), decimals()))
        return *typed;
    bool ok = false;
    const double typed = locale().toDouble(number.trimmed(), &ok);
    if (!ok)
        return QDoubleSpinBox::valueFromText(withoutExtraDigits(marked));
    return round_as_shown(typed, decimals());
}

QString decimal_box::textFromValue(double value) const
{
    return QDoubleSpinBox::textFromValue(round_as_shown(value, decimals()));
}

void decimal_box::fixup(QString& input) const
{
    input = withLocaleMark(input);
    QDoubleSpinBox::fixup(input);
}

} // namespace tessaly::platform
