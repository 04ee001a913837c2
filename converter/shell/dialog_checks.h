#pragma once
// Checks of the multi-file and Excel-to-log dialogs that need no window.
#include <QString>
#include <QStringList>

namespace tabulon {

// How many paths have the extension "DB" (any case).
int CountDbFiles(const QStringList& paths);
// True when two paths are equal once each has lost everything from its last "." on
// (a path without "." becomes empty); exact comparison, case included.
bool HasDuplicateOutputNames(const QStringList& paths);
// True for a log the multi-file list takes: it ends in "evt", "dtl" or "db", any case.
bool IsMultiFileLogName(const QString& path);
// The merge path chosen through "...": ".xlsx" appended unless it ends in ".xls" or
// ".xlsx" (any case).
QString MergePathWithExtension(const QString& path);

// Whether a workbook can be written at the merge path, without touching what stands
// there: a temporary file is made in the path's folder and removed again. False with
// the errno of the failure (EISDIR when the path is a folder).
bool ProbeMergePath(const QString& path, int& error);

// The export name of a template path: its file name less its last four characters.
QString DeriveExportName(const QString& templatePath);
// The import kind of a spreadsheet path: 5 for XLS and XLSX, 6 for CSV; the given
// value for any other extension.
int ImportKindOf(const QString& path, int current);

} // namespace tabulon
