#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace tessaly {

// The n-th field (from 1) of text cut at each separator; empty fields count.
// "" when n is 0, the text has at most one character or holds fewer fields.
QString GetField(std::uint8_t n, const QString& text, QChar separator);

// Pads text to width: mode 1 left-aligned, 2 right-aligned, 3 centred (the
// front count is half the padding rounded halves to even). A longer text, or
// another mode, comes back unchanged. A pad text that is not one character is
// replaced by a blank.
QString PadText(const QString& text, std::int32_t width, const QString& pad, std::uint8_t mode);

QString ByteToHex2(std::uint8_t value);
// Upper-case hexadecimal digits without leading zeros; eight digits when negative.
QString ToHex(std::int32_t value);
// One to four digits give 0..65535, five to eight the 32-bit value; anything
// that is not one to eight hexadecimal digits gives 0.
std::int32_t HexToLong(const QString& text);
// Most significant byte first: 0xC0A80001 -> "192.168.0.1".
QString IpToText(std::uint32_t value);
// The first "x.y" (one to three digits each, any character between) as
// x * 256 + y; 256 when the text holds no such version or it does not fit.
std::int16_t ParseVersion(const QString& text);

// The general date text of a day count; a time of 00:00:00 is written out too.
QString DateTimeText(double date);
// True when day, month or year differ.
bool DateChanged(double a, double b);

// Letters, digits, blank, backspace and code 0; "-" and "+" when signAllowed.
bool IsAllowedKey(std::uint8_t key, bool signAllowed);

// Colour value (red + 256 * green + 65536 * blue) of a module's battery.
std::int32_t BatteryColour(float millivolts);
// 100 from 3600 mV, 0 below 3000, linear in between (halves to even).
int BatteryPercent(float millivolts);

// Rounds to the nearest whole number, halves to even.
double RoundHalfEven(double value);

// Splits a command line at blanks outside quotes (a double quote or an
// apostrophe toggles quoting and stays in the argument). Keeps at most 20
// arguments; entry 0 is empty. Returns them.
QStringList SplitCommandLine(const QString& text);

// The 1-based position in text of the first whole argument, outside quotes,
// equal to the switch without regard to case; 0 when absent. Unlike a
// substring search, "site-backup.pnd" does not hold "-backup".
int FindSwitch(const QString& text, const QString& switchText);
// text without the whole arguments, outside quotes, equal to one of the
// switches without regard to case; blanks at its ends cut.
QString WithoutSwitches(const QString& text, const QStringList& switches);

// "-log" as a whole argument switches expert mode on, otherwise off, and
// shows or hides the network-analysis menu through the handler below.
void ApplyLogSwitch(const QString& text);
// The main window registers how its network-analysis menu follows expert mode.
void SetExpertMenuHandler(std::function<void(bool)> handler);

// The operating system's name and kernel build, for the start log line.
QString SystemVersionText();

// True when a file or folder exists at path; false for an empty path or a
// path without any folder part. Accepts "/" and "\" as separators.
bool FileExists(const QString& path);
// Names (no folder) of the files of folder whose lower-cased name matches one
// of the ";"-separated wildcard patterns, in name order.
QStringList ListFiles(const QString& folder, const QString& patterns);
// Asks for a folder; "" when the user cancels.
QString BrowseForFolder(const QString& title);

// Numbers inside the program always use "." as decimal separator; the
// user's locale is read, never changed.
QString GetDecimalSeparator();
QString NumberText(double value, int decimals = -1);
double ParseNumber(const QString& text, bool* ok = nullptr);
// A number the user typed into a box: "." always, and "," as well when the
// program speaks French (the French decimal separator).
double ParseUserNumber(const QString& text, bool* ok = nullptr);

// A whole number as decimal text.
inline QString IntText(long long v) { return QString::number(v); }

} // namespace tessaly
