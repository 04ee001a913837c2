/*
 * Holds the window-free rules of the data-series dialog. One part shortens and formats numbers and
 * builds the scaling-formula label from A, B and C. Another parses the leading integer or decimal
 * number of typed text. The rest maps text-kind names and gives the Yes/No labels, with English
 * fallbacks. A process-wide atomic holds the millisecond switch, which the profile functions load
 * and store under "Settings"/"Output.Millisecond".
 */
#include "shell/data_series_rules.h"

#include "engine/engine_texts.h"
#include "engine/lgs_file.h"
#include "shell/profile.h"

#include <QRegularExpression>

#include <atomic>
#include <cmath>

namespace tabulon {

namespace {
// The switch is on until LoadOutputMillisecond reads the profile.
std::atomic<bool> g_outputMillisecond{true};
const QString kSettings = QStringLiteral("Settings");
const QString kMillisecondKey = QStringLiteral("Output.Millisecond");

// Falls back to the English literal when the string table gives an empty text for the id.
QString textOr(int id, const char* english)
{
    const QString t = LoadText(id);
    return t.isEmpty() ? QString::fromLatin1(english) : t;
}
} // namespace

void TrimTrailingZeros(QString& text)
{
    const qsizetype dot = text.indexOf(u'.');
    // Returns when there is no "." or when "." comes first, so "100" and ".500" stay as they are.
    if (text.isEmpty() || dot <= 0)
        return;
    qsizetype end = text.size();
    // For "2.50000000" the end moves back to just after "5", giving "2.5"; for "3.00000000" the
    // "." is removed too, giving "3".
    while (end > 0 && text[end - 1] == u'0')
        --end;
    if (end > 0 && text[end - 1] == u'.')
        --end;
    text.truncate(end);
}

QString ScalingNumberText(double value, QChar decimalMark)
{
    // The value is rounded to eight decimals, so 1/3 gives "0.33333333" and 1e-9 gives "0" after
    // trimming.
    QString t = QString::asprintf("%.8f", value);
    TrimTrailingZeros(t);
    t.replace(QLatin1Char('.'), decimalMark);
    return t;
}

QString ScalingFormulaText(double a, double b, double c, const QString& valueWord, QChar decimalMark)
{
    const QString v = valueWord;
    // With B equal to 1, A and C merge into one addend: a = 2 and c = -4 give "= value + -2", and
    // a = -c gives "= value".
    if (b == 1.0) {
        if (a + c != 0.0)
            return QStringLiteral("= %1 + ").arg(v) + ScalingNumberText(a + c, decimalMark);
        return QStringLiteral("= ") + v;
    }
    const QString A = ScalingNumberText(a, decimalMark), B = ScalingNumberText(b, decimalMark),
                  C = ScalingNumberText(c, decimalMark);
    // For example, a = 1, b = 2 and c = 3 give "= (( value + 1 ) x 2 ) + 3".
    if (a != 0.0 && c != 0.0)
        return QStringLiteral("= (( %1 + %2 ) x %3 ) + %4").arg(v, A, B, C);
    if (a != 0.0)
        return QStringLiteral("= ( %1 + %2 ) x %3").arg(v, A, B);
    if (c != 0.0)
        return QStringLiteral("= ( %1 x %2 ) + %3").arg(v, B, C);
    // With A and C both zero only the factor remains: b = 2.5 gives "= value x 2.5".
    return QStringLiteral("= %1 x ").arg(v) + B;
}

long long LeadingInteger(const QString& text)
{
    // The regex accepts only leading blanks, an optional sign and digits, so "42abc" gives 42 and
    // "abc" gives 0.
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const long long v = m.captured(1).toLongLong(&ok);
    if (ok)
        return v;
    // Digits beyond the long long range give -1 or 16 (kMaxDigits + 1); for example,
    // "99999999999999999999" gives 16.
    return m.captured(1).startsWith(u'-') ? -1 : kMaxDigits + 1;  // far out of range either way
}

double LeadingNumber(const QString& text)
{
    // The regex accepts forms such as "2.", ".5", ",5" and "2.5e3", with at most one decimal mark
    // and an optional exponent.
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?(?:\\d+[.,]?\\d*|[.,]\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return 0.0;
    // A "," becomes "." before the conversion, and a result that is not finite, such as from
    // "1e999", becomes 0.
    const double v = m.captured(1).replace(u',', u'.').toDouble();
    return std::isfinite(v) ? v : 0.0;
}

int StringTypeFromName(const QString& name)
{
    // The kinds are tried in this order, and the first whose name matches is returned.
    for (int type : {kString, kUnicode, kReverseString})
        if (DataTypeName(type) == name)
            return type;
    return -1;
}

QString ScalingYesText()
{
    return textOr(305, "Yes");
}

QString ScalingNoText()
{
    return textOr(139, "No");
}

bool OutputMillisecond()
{
    return g_outputMillisecond.load();
}

void SetOutputMillisecond(bool on)
{
    g_outputMillisecond.store(on);
}

void LoadOutputMillisecond(const Profile& profile)
{
    // A missing key reads as 1, so the switch stays on.
    SetOutputMillisecond(profile.GetProfileInt(kSettings, kMillisecondKey, 1) != 0);
}

void StoreOutputMillisecond(Profile& profile, bool on)
{
    // The in-memory switch changes before the profile is written, so readers see the new value at
    // once.
    SetOutputMillisecond(on);
    profile.WriteProfileInt(kSettings, kMillisecondKey, on ? 1 : 0);
}

} // namespace tabulon
