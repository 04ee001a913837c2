#pragma once
#include "core/records.h"
#include "data_files/Pelion_Config_Sections.h"

#include <QDateTime>
#include <QString>

// The configuration files of the editor: their extensions by model, the
// names and folder it proposes, the dialog filters, and the open and save of
// its copy (record and radio tables) without touching the program's tables
// unless asked to.
namespace tessaly {

// What an extension is asked for.
enum class config_file_use { save, open, usb };

// ".soc", ".quc", ".qvc" or ".pnc" by model and use.
QString ConfigExtension(ModelType type, config_file_use use);
// "Sauvegardes/Configurations/" under the install root, made when missing,
// with its final "/".
QString ConfigFolder();
// Text 2062 followed by day_month_year_hourhminute (no leading zeros).
QString ConfigTimestampName(const QDateTime& at);
// The copy written before every programming: "LOG-" and the timestamp name.
QString AutomaticCopyPath(ModelType type, const QDateTime& at);
// "CONFIG" and the model's extension in the drive's root folder.
QString UsbConfigPath(const QString& driveRoot, ModelType type);
// Dialog filters (Qt form: "Description (*.ext);;...").
QString SaveConfigFilter(ModelType type);
QString OpenConfigFilter();

// The radio-module, gateway and slave tables of an editor.
using editor_tables = pelion_tables;
// A copy of the tables of the data shown (an editor reads them, never
// writes them).
editor_tables ProgramTables();

struct config_open_result {
    bool ok = false;
    bool notFound = false;
    QString error;
    LoggerRecord record;
    editor_tables tables;
};
// Reads a configuration file (".pnc", ".soc", ".qvc", ".quc") into a copy of
// the record given, with the file's own tables (none when it holds no such
// section); on any failure the result holds the record and tables given.
config_open_result OpenConfigFile(const QString& path, const LoggerRecord& record, const editor_tables& tables);

// Writes the record and tables to path (its extension chooses the format; an
// "N" model also gets its twin ".pnc", and path then names that file).
file_result SaveConfigFile(QString& path, const LoggerRecord& record, const editor_tables& tables);

} // namespace tessaly
