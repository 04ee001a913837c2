#pragma once
// The rules of the data-series dialog that need no window: number texts, the scaling
// formula, the text kinds, and the program's millisecond switch.
#include "engine/convert_types.h"

#include <QString>

namespace tabulon {

class Profile;

// Shortens a number text: without a "." (or with "." first) it stays; otherwise
// trailing "0"s go, and a "." left last goes too ("2.50000000" -> "2.5",
// "3.00000000" -> "3", "-0.00000000" -> "-0", "100" -> "100").
void TrimTrailingZeros(QString& text);
// "%.8f" shortened by TrimTrailingZeros, with decimalMark in place of "." (the
// window's mark: "2,5" in the French window).
QString ScalingNumberText(double value, QChar decimalMark = u'.');
// The formula label of a channel's A, B and C ("= value x 2.5", "= value + -2"...),
// with valueWord in place of "value" ("valeur" in the French window) and the
// numbers written with decimalMark.
QString ScalingFormulaText(double a, double b, double c, const QString& valueWord = QStringLiteral("value"),
                           QChar decimalMark = u'.');

// The leading decimal integer of a text (blanks, a sign, digits); 0 without one.
long long LeadingInteger(const QString& text);
// The leading decimal number of a text ("2.5e3x" -> 2500), with "." or "," as the
// decimal mark ("2,5" -> 2.5) as the user types it; 0 without one.
double LeadingNumber(const QString& text);
// Digits a channel accepts.
inline constexpr int kMaxDigits = 15;

// The text kind (7, 8 or 9) whose name equals the text; -1 when none does.
int StringTypeFromName(const QString& name);
// The names of "Yes" and "No" in the Scaling cells.
QString ScalingYesText();
QString ScalingNoText();

// The program-wide "Include millisecond information" switch: read from the profile
// ("Settings", "Output.Millisecond", default 1) at start-up and whenever the
// data-series dialog opens; each click of its box sets it and writes the profile.
bool OutputMillisecond();
void SetOutputMillisecond(bool on);
void LoadOutputMillisecond(const Profile& profile);
void StoreOutputMillisecond(Profile& profile, bool on);

} // namespace tabulon
