/*
 * Builds and writes the program's console text. Message 61216 (kHelpMessage) becomes the usage
 * text, joined from HelpLines, and any other number goes through FormatText with its two optional
 * texts. WriteLine adds the line feed, converts to the local 8-bit encoding and flushes after
 * every write. The usage text goes to the standard output; all other messages and free lines go to
 * the standard error.
 */
#include "shell/console.h"

#include "engine/engine_texts.h"

#include <cstdio>

namespace tabulon {

// Entries that end in "\n" print an extra blank line, because the join in ConsoleText adds a line
// feed after each of them as well.
QStringList HelpLines()
{
    return {
        QStringLiteral("Usage: "),
        QStringLiteral("[/c{a,8,u}] [/t{0,1}] [/s \"Format file\"] [\"Src file\"] [\"Dest file\"]\n"),
        QStringLiteral("Example:"),
        QStringLiteral("tabulon /ca /t1 /s \"/data/Format.lgs\" \"/data/Src.dtl\" \"/data/Dest.csv\""),
        QStringLiteral("tabulon /t1 /s \"/data/Format.lgs\" \"/data/Src.dtl\" \"/data/Dest.xls\"\n"),
        QStringLiteral("/c{a,u,8} -- (Option) Only required when exporting a CSV file."),
        QStringLiteral("  /ca, ASCII (Default)"),
        QStringLiteral("  /c8, UTF-8"),
        QStringLiteral("  /cu, Unicode\n"),
        QStringLiteral("/t{0,1} -- (Option) Select whether or not to include milliseconds."),
        QStringLiteral("  /t0, no millisecond information"),
        QStringLiteral("  /t1, have millisecond information (Default)\n"),
        QStringLiteral("/s -- (Option) To specified data format from source file."),
        QStringLiteral("  Specified /s: Need to specify \"Format file\"\n"),
        QStringLiteral("  \"Format file\", File path of the imported *.lgs file. (e.g. \"/data/Format.lgs\")\n"),
        QStringLiteral("\"Src file\" -- The path of source file.                 (e.g. \"/data/Src.dtl\")"),
        QStringLiteral("  Acceptable file type: *.dtl, *.evt, *.db\n"),
        QStringLiteral("\"Dest file\" -- (Option) The path of destination file.  (e.g. \"/data/Dest.xls\")"),
        QStringLiteral("  Determine the format of the file extension, for *.xls, *.xlsx, *.csv file."),
    };
}

QString ConsoleText(int messageNumber, const QString& text1, const QString& text2)
{
    // The usage text ignores text1 and text2.
    if (messageNumber == kHelpMessage)
        return HelpLines().join(QLatin1Char('\n'));
    return FormatText(messageNumber, text1, text2);
}

namespace {

void WriteLine(FILE* out, const QString& text)
{
    // The line feed is added before the conversion, so the text and its end of line reach the
    // stream in one fwrite.
    const QByteArray bytes = (text + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
    // Flushing after each line keeps the output in call order even when lines alternate between
    // the standard output and the standard error.
    std::fflush(out);
}

} // namespace

void ConsoleMessage(int messageNumber, const QString& text1, const QString& text2)
{
    // Only the usage text goes to the standard output, so that output can be redirected apart from
    // messages.
    WriteLine(messageNumber == kHelpMessage ? stdout : stderr, ConsoleText(messageNumber, text1, text2));
}

void ConsoleLine(const QString& text)
{
    WriteLine(stderr, text);
}

} // namespace tabulon
