#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace tabulon {

// What a command line asks for, once read and checked.
struct CommandLineRequest {
    QString settingFile;
    QString source;
    QString destination;
    int encoding = 0;       // 0 ANSI, 1 UTF-16LE with BOM, 2 UTF-8 with BOM
    bool csvOutput = false;
    bool cGiven = false;
    int milliseconds = 1;   // 0 no millisecond column, 1 a column when stored
    bool sGiven = false;
};

struct ParsedCommandLine {
    enum class Kind { Windowed, Help, Message, Convert };
    Kind kind = Kind::Windowed;
    int message = 0;        // the text number to print, for Kind::Message
    CommandLineRequest request;
};

// Reads the arguments (the program's name excluded). No argument: windowed
// mode. Checks the setting file, the source and the destination on disk.
ParsedCommandLine ParseCommandLine(const QStringList& arguments);

struct RegistrySettings;
class ConversionUi;

// Whether converting the source reads the settings store: every log but a data log
// (".dtl" by its first bytes), whose conversion uses none of its settings.
bool ConversionReadsSettings(const QString& source);

// Command-line mode: reads the arguments, prints every message on the console,
// loads the setting file (kept as the profile's last setting file), converts (the
// converters' messages through ui). The settings store is opened (loadSettings) only
// for a conversion that reads it; when it cannot be set up, text 61208 ends the run.
// Returns the process's exit code: 0 when the help was printed or the output was
// written, 1 otherwise.
int RunCommandLine(const QStringList& arguments, const std::function<bool(RegistrySettings&)>& loadSettings,
                   ConversionUi& ui);

} // namespace tabulon
