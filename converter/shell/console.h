#pragma once
#include <QString>
#include <QStringList>

namespace tabulon {

inline constexpr int kHelpMessage = 61216;

// The command-line usage text, one entry per printed line.
QStringList HelpLines();

// Writes a text of the string table (or, for 61216, the usage text) to the
// console as plain lines: the usage text to the standard output, every other
// message to the standard error. When both texts are given the table's text is
// a format whose "%s" places take them in turn. Touches no other console state.
void ConsoleMessage(int messageNumber, const QString& text1 = QString(), const QString& text2 = QString());

// Writes a line of text of its own (no string-table entry) to the standard error.
void ConsoleLine(const QString& text);

// The text ConsoleMessage writes, without the final line feed.
QString ConsoleText(int messageNumber, const QString& text1 = QString(), const QString& text2 = QString());

} // namespace tabulon
