/*
 * Reads the program's arguments into a conversion request and runs that conversion without the
 * window. ParseCommandLine consumes the leading options, then the setting file when /s was given,
 * then the source log and an optional destination. It checks each one on disk and returns Help, a
 * Message carrying a text number, or a Convert request. RunCommandLine prints the help or the
 * message, loads the settings store only when the source is not a data log, and reads the setting
 * file into channel settings. It then hands everything to ConversionDriver::ConvertFiles and turns
 * that result into the exit code.
 */
#include "shell/command_line.h"

#include "shell/console.h"
#include "shell/conversion_driver.h"
#include "engine/conversion_helpers.h"
#include "engine/engine_texts.h"
#include "engine/lgs_file.h"
#include "shell/path_helpers.h"
#include "shell/profile.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace tabulon {

namespace {

using text::kFileDoesNotExist;
using text::kParameterIncorrect;
using text::kSettingFileIncorrect;
using text::kSettingFileNotFound;

// An argument is an option when it begins with "/" or "\" and the rest holds
// no further separator and no ".": such a text can never name a log file, so
// "/home/me/a.dtl" or "/a.dtl" stays a path while "/cu", "/T0" or "/cx" are
// read (and checked) as options.
bool looksLikeOption(const QString& arg)
{
    if (arg.isEmpty() || (arg[0] != QLatin1Char('/') && arg[0] != QLatin1Char('\\')))
        return false;
    const QStringView rest = QStringView(arg).mid(1);
    return !rest.contains(QLatin1Char('/')) && !rest.contains(QLatin1Char('\\')) && !rest.contains(QLatin1Char('.'));
}

// Returns 0 when the option is good, else the message number.
int readOption(const QString& arg, CommandLineRequest& r)
{
    // A bare "/" or "\" passes looksLikeOption, because its rest is empty, and is refused here.
    if (arg.size() < 2)
        return kParameterIncorrect;
    // The letter is lowered, so "/C", "/S" and "/T" act like their lower-case forms.
    const QChar letter = arg[1].toLower();
    const QStringView rest = QStringView(arg).mid(2);
    // Every /c asks for CSV output, and its suffix picks the encoding: none or "a" gives 0, "8"
    // gives 2, "u" gives 1 (e.g. "/c8" gives 2); with repeated /c options the last one wins.
    if (letter == QLatin1Char('c')) {
        r.cGiven = true;
        r.csvOutput = true;
        r.encoding = 0;
        if (rest.isEmpty() || rest.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0)
            r.encoding = 0;
        else if (rest == QLatin1String("8"))
            r.encoding = 2;
        else if (rest.compare(QLatin1String("u"), Qt::CaseInsensitive) == 0)
            r.encoding = 1;
        else
            return kParameterIncorrect;
        return 0;
    }
    if (letter == QLatin1Char('s')) {
        // Only "/s" itself: "/srv" is not a setting-file switch.
        if (arg.size() != 2)
            return kParameterIncorrect;
        r.sGiven = true;
        return 0;
    }
    if (letter == QLatin1Char('t')) {
        // "/t" and "/t1" set 1, "/t0" sets 0, and anything longer or different, such as "/t2" or
        // "/t10", is refused.
        r.milliseconds = 1;
        if (arg.size() == 2)
            return 0;
        if (arg.size() == 3 && (arg[2] == QLatin1Char('0') || arg[2] == QLatin1Char('1'))) {
            r.milliseconds = arg[2] == QLatin1Char('0') ? 0 : 1;
            return 0;
        }
        return kParameterIncorrect;
    }
    return kParameterIncorrect;
}

bool isFolderDestination(const QString& d)
{
    return d.endsWith(QLatin1Char('/')) || d.endsWith(QLatin1Char('\\'));
}

// Builds a Message result whose request keeps its defaults.
ParsedCommandLine message(int number)
{
    ParsedCommandLine p;
    p.kind = ParsedCommandLine::Kind::Message;
    p.message = number;
    return p;
}

} // namespace

ParsedCommandLine ParseCommandLine(const QStringList& args)
{
    ParsedCommandLine result;
    if (args.isEmpty())
        return result;

    const QString& first = args.first();
    // Help is recognised only as the first argument; a later "/h" is read as an option and refused
    // by readOption.
    if (first == QLatin1String("-h") || first == QLatin1String("/h") || first == QLatin1String("\\h")) {
        result.kind = ParsedCommandLine::Kind::Help;
        return result;
    }

    CommandLineRequest r;
    qsizetype i = 0;
    // Options are read only at the start: the first argument that does not look like an option
    // ends the loop, and the first bad option ends parsing with its message.
    for (; i < args.size() && looksLikeOption(args[i]); ++i) {
        if (const int m = readOption(args[i], r))
            return message(m);
    }

    // The setting file must exist and end in ".lgs" in any case: "a.LGS" passes, "a.lgs.bak" or a
    // name with no dot gets kSettingFileIncorrect.
    if (r.sGiven && i < args.size()) {
        r.settingFile = args[i++];
        if (r.settingFile.isEmpty() || !SplitPath(r.settingFile))
            return message(kParameterIncorrect);
        if (!QFileInfo(r.settingFile).isFile())
            return message(kSettingFileNotFound);
        const qsizetype dot = r.settingFile.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || r.settingFile.mid(dot + 1).toUpper() != QLatin1String("LGS"))
            return message(kSettingFileIncorrect);
    }

    // When /s took the last argument, the source stays empty and is reported below as a wrong
    // parameter.
    if (i < args.size())
        r.source = args[i++];
    if (r.source.isEmpty() || !SplitPath(r.source))
        return message(kParameterIncorrect);
    if (!QFileInfo(r.source).isFile())
        return message(kFileDoesNotExist);
    const QString sourceKind = UpperExtension(r.source);
    // Any other extension gets text::kNotConvertible before any destination is looked at.
    if (sourceKind != QLatin1String("DTL") && sourceKind != QLatin1String("EVT") && sourceKind != QLatin1String("DB"))
        return message(text::kNotConvertible);

    if (i < args.size()) {
        QString d = args[i++];
        if (d.isEmpty())
            return message(kParameterIncorrect);
        if (d.endsWith(QLatin1Char('"'))) {
            // A quoted Windows folder "C:\out\" arrives with its last quote.
            d.chop(1);
            d.append(QLatin1Char('/'));
        } else if (!isFolderDestination(d)) {
            if (MergeFileHasNoName(d))
                return message(kParameterIncorrect);
            if (!HasNoForbiddenNameChars(d, QStringLiteral(":\\/")))
                return message(kParameterIncorrect);
            const QString ext = UpperExtension(d);
            const bool workbook = ext == QLatin1String("XLS") || ext == QLatin1String("XLSX");
            // With /c the output must be CSV: "out" becomes "out.csv" and "out.xlsx" is refused;
            // without /c, a ".csv" name switches to CSV, XLS or XLSX stays, and any other name
            // gets ".xlsx", so "out.txt" becomes "out.txt.xlsx".
            if (r.cGiven) {
                if (workbook)
                    return message(kParameterIncorrect);
                if (ext != QLatin1String("CSV"))
                    d += QStringLiteral(".csv");
            } else if (ext == QLatin1String("CSV")) {
                r.csvOutput = true;
            } else if (!workbook) {
                d += QStringLiteral(".xlsx");
            }
        }
        r.destination = d;
    }
    // This runs after the trailing quote was removed, so any quote left elsewhere in the
    // destination is refused.
    if (r.destination.contains(QLatin1Char('"')))
        return message(kParameterIncorrect);

    // Arguments after the destination are not read.
    result.kind = ParsedCommandLine::Kind::Convert;
    result.request = r;
    return result;
}

bool ConversionReadsSettings(const QString& source)
{
    QFile f(source);
    char magic[4] = {};
    // True unless the file opens, yields four bytes and they are "_dtl"; a file that cannot be
    // opened or is shorter counts as one that reads settings.
    return !(f.open(QIODevice::ReadOnly) && f.read(magic, 4) == 4 && std::memcmp(magic, "_dtl", 4) == 0);
}

int RunCommandLine(const QStringList& arguments, const std::function<bool(RegistrySettings&)>& loadSettings,
                   ConversionUi& ui)
{
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    switch (parsed.kind) {
    // An empty argument list gives Windowed, which ends here with exit code 1.
    case ParsedCommandLine::Kind::Windowed:
        return 1;
    case ParsedCommandLine::Kind::Help:
        ConsoleMessage(kHelpMessage);
        return 0;
    case ParsedCommandLine::Kind::Message:
        ConsoleMessage(parsed.message);
        return 1;
    case ParsedCommandLine::Kind::Convert:
        break;
    }
    const CommandLineRequest& r = parsed.request;
    // Opening the store is a good part of a short run: only a conversion that reads a
    // setting opens it.
    RegistrySettings settings;
    // When the source is a data log, loadSettings is never called and settings keep their
    // defaults.
    if (ConversionReadsSettings(r.source) && !loadSettings(settings)) {
        ConsoleMessage(text::kRegistryFailed);
        return 1;
    }

    ChannelSettings channels;
    if (!r.settingFile.isEmpty()) {
        // A setting file that fails to load ends the run before any conversion; a loaded one is
        // recorded in the profile under Settings, SETTING FILE NAME.
        if (!LoadLgsFile(r.settingFile, channels)) {
            ConsoleMessage(text::kArgumentsInvalid);
            return 1;
        }
        Profile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("SETTING FILE NAME"), r.settingFile);
    }
    ConversionDriver driver(ui, settings);
    // channels is passed only when a setting file was given, and null otherwise; encoding (0 to 2)
    // and milliseconds (0 or 1) fit in uint8_t as readOption sets them.
    const bool written = driver.ConvertFiles(r.source, r.settingFile.isEmpty() ? nullptr : &channels,
                                             r.csvOutput ? kOutputCsv : kOutputWorkbook,
                                             static_cast<std::uint8_t>(r.encoding), r.destination,
                                             static_cast<std::uint8_t>(r.milliseconds), kModeCommandLine);
    return written ? 0 : 1;
}

} // namespace tabulon
