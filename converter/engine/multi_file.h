#pragma once
// Multi-file conversion: a list of panel logs into workbooks in one run, either one
// ".xlsx" beside each source or one merge workbook holding them all (sheets of their
// own per source, or every data and event log in the one sheet "All"). Headless: the
// questions (replace a file, date ranges of SQLite logs), progress and Cancel go
// through the context, so the run may sit on a worker thread.
#include "engine/conversion_context.h"
#include "engine/convert_types.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tabulon {

// The sum of the sources' sizes a run accepts.
inline constexpr qint64 kMultiFileSizeLimit = 33554432;

struct MultiFileRequest {
    QStringList files;                       // in the order they are converted
    std::optional<ChannelSettings> channels; // formats of the data logs; none: their own
    bool combine = false;                    // into the merge workbook
    bool singleSheet = false;                // every ".dtl" and ".evt" into the sheet "All"
    QString mergeFileName;                   // ".xls" or ".xlsx"; the caller has confirmed replacing it
};

struct MultiFileResult {
    QString report;           // what the view shows
    QStringList written;      // the workbooks this run wrote
    bool mergeSaved = false;  // the merge workbook is in place
    bool mergeAttempted = false;  // combining reached the save (the name goes into the profile)
};

// Empty when the list may be converted; otherwise the report: CR LF, the path of the
// first file that cannot be read or is empty, CR LF, text 61206; or every path and
// CR LF, then CR LF and text 175 when the sizes add up to more than the limit.
QString CheckFileListSize(const QStringList& files);

// The workbook written beside a source when not combining: its extension replaced by
// ".xlsx".
QString MultiFileWorkbookPath(const QString& source);

// Converts the list (ctx mode: multi-file; milliseconds follow the setting). Each file
// gets a report line "<path>  Success!" or "<path>  Fail!". A workbook beside a source
// that already exists is replaced only after the user confirms (61212). A merge file
// that cannot be saved turns every line to "Fail" and names the real cause; nothing
// that stood at the merge path is removed. Cancel in the progress dialog stops the run:
// the files not converted read "Fail" and no merge file is written.
MultiFileResult ConvertFileList(ConversionContext& ctx, const MultiFileRequest& request);

} // namespace tabulon
