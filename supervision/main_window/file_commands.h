#pragma once
#include "core/model_type.h"

#include <QDateTime>
#include <QString>

// What the main window's file commands decide without a window: the kind of
// a path to open, the dialogs' filters and default names.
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

} // namespace tessaly
