#pragma once
#include "core/model_type.h"
#include "data_files/file_common.h"

#include <QDateTime>
#include <QString>

// What the main window's file commands decide without a window: the kind of
// a path to open, the dialogs' filters and default names, and a save that is
// checked by reading the written file back.
namespace tessaly {

// One leading double quote or apostrophe is removed; when the path as given
// ends in one, the last character of the (shortened) path is removed too.
QString StripPathQuotes(const QString& path);

enum class open_kind {
    DataFile,   // a recorder data file
    UsageLog,   // ".pnl"
    UmbrinXls,  // ".xls"
    UmbrinCsv,  // ".csv"
    Config,     // a configuration file
    Folder,     // another name that exists: a copied storage folder
    Nothing,    // another name that does not exist
};

// The kind by the last four characters, lower-cased; only a path with an
// unknown extension is tested for existence.
open_kind OpenKindOf(const QString& path);

// The folder every file dialog of the main window starts in, made when missing.
QString DefaultDataFolder();

// "Data_13_12_2026_9h5" (text 1549 first): the save dialog's proposal.
QString DefaultSaveName(const QDateTime& now);
// "Export_13_12_2026_9h5_7": the export dialog's proposal.
QString DefaultExportName(const QDateTime& now);

// The data-file extension a model saves to, with its description's text id.
struct save_format {
    QString extension;
    int descriptionId = 1538;
};
save_format SaveFormatFor(ModelType type);

// The filters of the open and save dialogs ("description (*.ext)|*.ext|...");
// expert mode adds the usage-log entry.
QString OpenFilter(bool expert);
QString SaveFilter(ModelType type, bool expert);
// The same filter in the file dialog's own form ("description (*.ext);;...").
QString DialogFilter(const QString& filter);

// Reads a file just written back into a scratch set: fails when it does not
// read, or holds no measurement where the whole set had some.
file_result VerifySavedFile(const QString& path, const LoggerRecord& record, double start, double end);

// Writes the record and data set in the format the extension names, within
// the date window, then reads the written file back into a scratch set: the
// result fails when the write failed or the file does not read back.
// path may change as SaveFileByExtension says.
file_result SaveVerified(QString& path, const LoggerRecord& record, const data_set& set, const pelion_tables& tables,
                         double start, double end);

} // namespace tessaly
