/*
 * Looks up program texts by numeric id. LoadText uses a lookup function installed through
 * SetTextLookup when there is one, and otherwise the built-in English table. A mutex guards the
 * installed function, and the call to it runs under that lock. FormatText loads a text and fills
 * its first two "%s" placeholders.
 */
#include "engine/engine_texts.h"

#include <mutex>
#include <utility>

namespace tabulon {
namespace {

struct Entry {
    // The search returns the first entry with a matching id.
    int id;
    // UTF-8 text; it may hold line breaks and "%s" placeholders for FormatText.
    const char* text;
};

// The English string table of the conversion program.
constexpr Entry kEnglish[] = {
    {128, "Tabulon\n\n\n\n\nTabulon.Document\n"},
    {130, "No"},
    {131, "Name"},
    {132, "Unicode"},
    {133, "Reverse high/low byte"},
    {134, "ASCII"},
    {135, "Type"},
    {136, "Word Size"},
    {137, "Digits"},
    {138, "Scaling"},
    {139, "No"},
    {141, "Please input file name !"},
    {142, "Event"},
    {143, "Category"},
    {144, "Date"},
    {145, "Time"},
    {146, "Message"},
    {147, "Language"},
    {148, "Select language"},
    {149, "Millisecond"},
    {150, "All"},
    {151, "ID"},
    {152, "User_Name"},
    {153, "Class"},
    {154, "Window"},
    {155, "Object_Name"},
    {156, "Address"},
    {157, "Comment"},
    {158, "Action"},
    {159, "Information"},
    {160, "Choose date range"},
    {161, "IP_Address"},
    {162, "Unknown error"},
    {163, "Hostname"},
    {164, "Platform"},
    {165, "Permission denied."},
    {166, "The same file name cannot be generated under the same directory."},
    {167, "The merged file do not have a name."},
    {168, "Convert file list can't be empty."},
    {169, "Occurrence Count"},
    {170, "Elapsed Time"},
    {171, "Reading data"},
    {172, "Setting up"},
    {173, "Refreshing screen"},
    {174, "\n------Data is partially shown due to large amount.------"},
    {175, "Files cannot be merged due to oversize."},
    {300, "Not a valid Corvane log file!"},
    {301, "Arguments invalid!"},
    {302, "File does not exist!"},
    {303, "Success"},
    {304, "Fail"},
    {305, "Yes"},
    {307, "Combine to"},
    {32773, "&Multi-File...\tCtrl+M"},
    {32774, "&Export to excel\tCtrl+E"},
    {32794, "&Preferences..."},
    {32796, "Excel to &Log...\tCtrl+L"},
    {57344, "Tabulon"},
    {57345, "Ready"},
    {57601, "&Open...\tCtrl+O"},
    {57604, "Save &As...\tCtrl+S"},
    {57616, "Recent File"},
    {57634, "&Copy\tCtrl+C"},
    {57664, "&About Tabulon..."},
    {57665, "E&xit"},
    {57667, "&Help Topics"},
    {59137, "CAP"},
    {59138, "NUM"},
    {59139, "SCRL"},
    {59392, "&Toolbar"},
    {59393, "&Status Bar"},
    {61204, "Invalid date range. Please select again."},
    {61205, "Unsupported file format."},
    {61206, "Failed to open file"},
    {61207, "Failed to open the database."},
    {61208, "Failed to create registry."},
    {61209, "Source directory not found."},
    {61210, "Import directory not found."},
    {61211, "Export file name must be entered."},
    {61212, "File already exists. Do you wish to overwrite the file?"},
    {61213, "File conversion is finished.\n\nDo you wish to open the converted file?"},
    {61215, "Failed to create new worksheet."},
    {61217, "The merged file must be a *.xls or *.xlsx file."},
    {61218, "The file is currently opened, or a folder with the same name already exists."},
    {61221, "Source file format can't be converted."},
    {61223, "Format settings file not found."},
    {61224, "Incorrect format settings file."},
    {61227, "The parameter is incorrect. Please type '-h' to refer more information."},
    {61228, "The .db files can't be merged into a single sheet.\nDo you wish to continue?"},
    {61229, "You do not have sufficient privileges to access the destination file."},
    {61230, "System cannot find the path specified."},
    {61231, "Unable to create directory or file."},
    {61240, "There is not enough space on the disk."},
    {61241, "The file is too large for the destination file system."},
    {61242, "The log has more columns than an XLS sheet holds (256). Convert it to an XLSX file, which holds them."},
    {61243, "The log ends inside a record (the file is cut short): the %s whole records before it were converted."},
    {61244, "%s: %s"},
    {61250, "Line %s: %s"},
    {61251, "Sheet %s: %s"},
    {61252, "Some rows of the import file were not converted:"},
    {61253, "Blank lines skipped: %s"},
    {61254, "the date or time is not valid"},
    {61255, "a value does not fit its channel"},
    {61256, "a value is not a number"},
    {61257, "the number of fields does not match the template's channels"},
    {61258, "the event number or category is not a number from 0 to 255"},
    {61259, "The template log is not of the chosen log type."},
    {61260, "The channel formats do not match the template log."},
    {61261, "The import file cannot be read."},
    {61262, "The import file holds no rows to convert."},
    {61263, "The export file name must be a plain file name."},
    {61264, "The import file must be an XLS, XLSX or CSV file."},
    {61265, "The setting file could not be saved."},
    {61266, "the columns do not match the template's channels"},
    {61267, "it holds a formula and was passed over"},
    {61268, "%s more rows were not converted."},
    {61270, "The conversion could not be started."},
    {61271, "The conversion stopped on an unexpected error:"},
    {61272, "None of the rows shown would be written: the file was not saved."},
    {61273, "The log has changed since it was opened. Open it again, then save it."},
    {61274, "The workbook was written to %s. No application of this desktop opens it."},
};

// Guards only g_lookup, since the English table is constant.
std::mutex g_lookupMutex;
// Empty until SetTextLookup installs a function; while it is empty, English texts are used.
std::function<QString(int)> g_lookup;

} // namespace

QString LoadText(int id)
{
    {
        // The lookup runs under this non-recursive lock, so it must not call LoadText or
        // SetTextLookup on the same thread, because that would lock it a second time.
        std::lock_guard lock(g_lookupMutex);
        if (g_lookup)
            return g_lookup(id);
    }
    // Reached only without a lookup, after the lock is released.
    return EnglishText(id);
}

QString EnglishText(int id)
{
    // Linear search over the table.
    for (const Entry& e : kEnglish) {
        if (e.id == id)
            return QString::fromUtf8(e.text);
    }
    // An unknown id gives an empty string.
    return {};
}

QString FormatText(int id, const QString& text1, const QString& text2)
{
    QString text = LoadText(id);
    // Both texts are required. FormatText(61243, "12", "") returns the template with its "%s" left
    // in place.
    if (text1.isEmpty() || text2.isEmpty())
        return text;
    const qsizetype first = text.indexOf(QLatin1String("%s"));
    if (first >= 0) {
        text.replace(first, 2, text1);
        // The search resumes after text1, so a "%s" inside text1 is not filled. For "%s: %s" with
        // text1 "a%sb", the search starts at 4 and finds the placeholder at 6.
        const qsizetype second = text.indexOf(QLatin1String("%s"), first + text1.size());
        // A template with a single placeholder gets only text1, and placeholders past the second
        // stay as they are.
        if (second >= 0)
            text.replace(second, 2, text2);
    }
    return text;
}

void SetTextLookup(std::function<QString(int)> lookup)
{
    std::lock_guard lock(g_lookupMutex);
    // An empty function restores the English texts; a LoadText call already running finishes with
    // the old lookup before this lock is granted.
    g_lookup = std::move(lookup);
}

} // namespace tabulon
