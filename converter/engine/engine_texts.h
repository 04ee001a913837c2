#pragma once
#include <QString>
#include <functional>

namespace tabulon {

// The conversion program's string table: the text of a number ("" when unknown).
// English by default; the shell may install another lookup (a language library).
QString LoadText(int id);

// The text of a number whose two "%s" take text1 and text2 in order; the text as it
// is unless both are given.
QString FormatText(int id, const QString& text1, const QString& text2);

// The built-in English text of a number ("" when unknown), whatever lookup is installed.
QString EnglishText(int id);

// Replaces the lookup; an empty function restores the built-in English table.
void SetTextLookup(std::function<QString(int)> lookup);

// Text numbers the program uses.
namespace text {
inline constexpr int kUnicode = 132, kReverseHighLow = 133, kAscii = 134;
inline constexpr int kDate = 144, kTime = 145, kMillisecond = 149;
inline constexpr int kUnknownError = 162, kPermissionDenied = 165;
inline constexpr int kReadingData = 171, kSettingUp = 172, kRefreshingScreen = 173;
inline constexpr int kPartiallyShown = 174;
inline constexpr int kNotALog = 300, kArgumentsInvalid = 301, kFileDoesNotExist = 302;
inline constexpr int kInvalidDateRange = 61204;
inline constexpr int kFailedToOpen = 61206;
inline constexpr int kSourceNotFound = 61209, kImportNotFound = 61210, kExportNameMissing = 61211;
inline constexpr int kFileExists = 61212, kConversionFinished = 61213;
inline constexpr int kRegistryFailed = 61208;
inline constexpr int kFailedNewWorksheet = 61215;
inline constexpr int kFileInUse = 61218;
inline constexpr int kMergeNotWorkbook = 61217, kDbNotSingleSheet = 61228;
inline constexpr int kNotConvertible = 61221;
inline constexpr int kSettingFileNotFound = 61223, kSettingFileIncorrect = 61224;
inline constexpr int kParameterIncorrect = 61227;
inline constexpr int kNoPrivileges = 61229;
inline constexpr int kPathNotFound = 61230;
inline constexpr int kCannotCreate = 61231;
// Texts of this program's own (no number of the original table fits them).
inline constexpr int kDiskFull = 61240, kFileTooLarge = 61241, kTooManyColumns = 61242;
inline constexpr int kEndsInsideRecord = 61243, kFileAndReason = 61244;
// Excel to Log and setting files.
inline constexpr int kRowLine = 61250, kSheetLine = 61251, kRowsNotConverted = 61252, kBlankLinesSkipped = 61253;
inline constexpr int kRowBadTime = 61254, kRowOutOfRange = 61255, kRowNotANumber = 61256, kRowFieldCount = 61257;
inline constexpr int kRowBadEventField = 61258;
inline constexpr int kTemplateKindMismatch = 61259, kChannelFormatsMismatch = 61260, kImportUnreadable = 61261;
inline constexpr int kNoRowsToConvert = 61262, kExportNameInvalid = 61263, kImportKindUnknown = 61264;
inline constexpr int kSettingFileNotSaved = 61265, kSheetColumnsMismatch = 61266, kSheetHasFormula = 61267;
inline constexpr int kMoreRowsNotConverted = 61268;
// The window's worker thread.
inline constexpr int kWorkerNotStarted = 61270, kWorkerFailed = 61271;
// Save As and Export of the log shown.
inline constexpr int kNoRowsSaved = 61272, kLogChanged = 61273, kWorkbookNotOpened = 61274;
inline constexpr int kUnsupportedFormat = 61205, kDbOpenFailed = 61207;
inline constexpr int kAppTitle = 57344;
} // namespace text

} // namespace tabulon
