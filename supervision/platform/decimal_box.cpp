#include "platform/decimal_box.h"

#include <QLocale>

namespace tessaly::platform {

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

QValidator::State decimal_box::validate(QString& input, int& pos) const
{
    // Same length: the cursor keeps its place.
    input = withLocaleMark(input);
    return QDoubleSpinBox::validate(input, pos);
}

double decimal_box::valueFromText(const QString& text) const
{
    return QDoubleSpinBox::valueFromText(withLocaleMark(text));
}

void decimal_box::fixup(QString& input) const
{
    input = withLocaleMark(input);
    QDoubleSpinBox::fixup(input);
}

} // namespace tessaly::platform
