/*
 * Maps a path's last four characters, lower-cased, to the reader or writer of each recorder
 * format. OpenFileByExtension reads into a scratch record and scratch tables and hands them over
 * only on success, then sorts and de-duplicates when its table row asks for it.
 * SaveFileByExtension picks a writer by the same key, and for two models also writes a twin ".pnc"
 * configuration, moving path to it. SaveFileChecked wraps the save. It refuses keys without a
 * writer and sets with nothing datable, writes beside the target, reads that copy back through
 * OpenFileByExtension, and renames it onto the target only when the read-back passes.
 */
#include "data_files/File_Dispatch.h"

#include "core/Global_Data_Routines.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "data_files/Import_Export_PN.h"
#include "data_files/Import_Export_QV8.h"
#include "data_files/Import_Export_SORVEX.h"
#include "data_files/Import_Export_TALVO.h"
#include "data_files/hex_lines.h"
#include "data_files/quenby_entry.h"
#include "platform/progress.h"
#include "platform/safe_write.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

namespace tessaly {

QString FileKey(const QString& path)
{
    // No dot is checked: "data.xlsx" gives "xlsx", and a path shorter than four characters gives
    // the whole path, lower-cased.
    return path.right(4).toLower();
}

namespace {

// Every reader as one shape: the path, the record, the set and the tables.
using reader = file_result (*)(const QString&, LoggerRecord&, data_set&, pelion_tables&);

// Adapts a two-argument configuration reader to the common reader shape; the set and the tables
// are ignored.
template <file_result (*F)(const QString&, LoggerRecord&)>
file_result config_only(const QString& path, LoggerRecord& record, data_set&, pelion_tables&)
{
    return F(path, record);
}

// Adapts a three-argument data reader to the common shape; the tables are ignored.
template <file_result (*F)(const QString&, LoggerRecord&, data_set&)>
file_result data_only(const QString& path, LoggerRecord& record, data_set& set, pelion_tables&)
{
    return F(path, record, set);
}

// The radio-capable configuration is the only configuration reader that also fills the tables.
file_result pelion_config(const QString& path, LoggerRecord& record, data_set&, pelion_tables& tables)
{
    return OpenPelionConfigFile(path, record, tables);
}

// One row per format. keys holds one or two extensions, and nullptr marks an unused slot; sort
// asks OpenFileByExtension to sort and de-duplicate afterwards.
struct open_row {
    const char* keys[2];
    ModelType type;
    reader read;
    bool sort;
    // A data file is a whole data set: its reader starts from an empty record,
    // so nothing of the record shown before (a count, a serial number) stays.
    // A configuration or usage-log file is read into the record its caller
    // gives.
    bool fresh;
};

// Configuration rows are neither sorted nor fresh. ".pnl" is sorted but read into the caller's
// record. The Talvo row starts fresh but is not sorted. ".so2" can be opened but has no writer.
const open_row kOpenTable[] = {
    {{".pnc", nullptr}, ModelType::Pelion, pelion_config, false, false},
    {{".soc", nullptr}, ModelType::Sorvex, config_only<OpenSorvexConfigFile>, false, false},
    {{".quc", nullptr}, ModelType::Quenby, config_only<quenby_entry::OpenConfig>, false, false},
    {{".qvc", nullptr}, ModelType::QV8, config_only<OpenQv8ConfigFile>, false, false},
    {{".pnd", nullptr}, ModelType::Pelion, OpenPelionDataFile, true, true},
    {{".sod", ".so2"}, ModelType::Sorvex, data_only<OpenSorvexDataFile>, true, true},
    {{".qud", nullptr}, ModelType::Quenby, data_only<quenby_entry::OpenData>, true, true},
    {{".qvd", nullptr}, ModelType::QV8, data_only<OpenQv8DataFile>, true, true},
    {{".pnl", nullptr}, ModelType::Pelion, OpenPelionLogFile, true, false},
    {{".tad", ".txt"}, ModelType::TalvoT, data_only<OpenTalvoDataFile>, false, true},
};

} // namespace

file_result OpenFileByExtension(const QString& path, LoggerRecord& record, data_set& set, pelion_tables* tables)
{
    // Reading goes into a copy of the tables, so the caller's tables change only after a success;
    // when none are given, what is read is dropped.
    pelion_tables read;
    if (tables)
        read = *tables;
    const QString key = FileKey(path);
    const open_row* row = nullptr;
    for (const open_row& r : kOpenTable)
        for (const char* k : r.keys)
            if (k && key == QLatin1String(k))
                row = row ? row : &r;
    // The record is a copy (or empty), so a failed read leaves the caller's record as it was.
    LoggerRecord work = !row || row->fresh ? LoggerRecord{} : record;
    file_result result;
    bool sort = true;
    // Any unlisted extension is taken as a copied Quenby storage folder, and sorting stays on for
    // it.
    if (!row) {
        set_model(work, ModelType::Quenby);
        result = quenby_entry::ImportFolder(path, work, set);
    } else {
        set_model(work, row->type);
        result = row->read(path, work, set, read);
        sort = row->sort;
    }
    if (!result)
        return result;
    record = std::move(work);
    if (tables)
        *tables = std::move(read);
    // Sorting runs on the committed record and set together, after the tables are handed back.
    if (sort) {
        SortLoadedData(record, set);
        RemoveDuplicateEvents(record, set);
        RemoveDuplicateMeasures(record, set);
    }
    return result;
}

file_result SaveFileByExtension(QString& path, const LoggerRecord& record, const data_set& set,
                                const pelion_tables& tables, double start, double end)
{
    // No branch returns early, so the caption set here is always cleared at the end.
    auto& progress = platform::progress();
    progress.set_caption(ResText(180));
    const QString key = FileKey(path);
    const ModelType type = model_of(record);
    file_result result;
    // Only a SorvexN record saved as ".soc" and a DunmarkN record saved as ".qvc" get a twin.
    ModelType twin = ModelType::None;
    if (key == QLatin1String(".pnc")) {
        result = SavePelionConfigFile(path, record, tables);
    } else if (key == QLatin1String(".soc")) {
        result = SaveSorvexConfigFile(path, record);
        if (type == ModelType::SorvexN)
            twin = ModelType::PelionSorvexN;
    } else if (key == QLatin1String(".quc")) {
        result = quenby_entry::SaveConfig(path, record);
    } else if (key == QLatin1String(".qvc")) {
        result = SaveQv8ConfigFile(path, record);
        if (type == ModelType::DunmarkN)
            twin = ModelType::PelionDunmarkN;
    } else if (key == QLatin1String(".pnd")) {
        result = SavePelionDataFile(path, record, set, tables, start, end);
    } else if (key == QLatin1String(".sod")) {
        result = SaveSorvexDataFile(path, record, set, start, end);
    } else if (key == QLatin1String(".qud")) {
        result = quenby_entry::SaveData(path, record, set, start, end);
    } else if (key == QLatin1String(".qvd")) {
        result = SaveQv8DataFile(path, record, set, start, end);
    } else if (key == QLatin1String(".pnl")) {
        result = SavePelionLogFile(path, record, set, tables);
    } else if (key == QLatin1String(".tad") || key == QLatin1String(".txt")) {
        result = SaveTalvoDataFile(path, record, set, start, end);
    } else {
        result = file_result::failure(QStringLiteral("no writer for the extension \"%1\"").arg(key));
    }
    if (result && twin != ModelType::None) {
        // Only the final extension changes: "x.soc/cfg.soc" gives "x.soc/cfg.pnc".
        const QString twinPath = path.left(path.size() - 4) + QStringLiteral(".pnc");
        // The record is const, so the twin's model is set on a copy.
        LoggerRecord copy = record;
        set_model(copy, twin);
        file_result second = SavePelionConfigFile(twinPath, copy, tables);
        // If the twin fails, the result becomes its failure even though the first file was
        // written.
        if (second)
            path = twinPath;
        else
            result = second;
    }
    progress.set_caption(QString());
    return result;
}

namespace {

// The keys a save writes.
bool hasWriter(const QString& key)
{
    // This list must match the branches of SaveFileByExtension; ".so2" is deliberately absent.
    static const QStringList keys = {".pnc", ".soc", ".quc", ".qvc", ".pnd", ".sod",
                                     ".qud", ".qvd", ".pnl", ".tad", ".txt"};
    return keys.contains(key);
}

QString systemCause(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Puts written in place of target; the system's cause when it failed.
QString replace(const QString& written, const QString& target)
{
    QString why;
    // An empty string means the replacement succeeded.
    return platform::replaceWith(written, target, &why) ? QString() : why;
}

} // namespace

bool NoMeasureToDate(const QString& key, const LoggerRecord& record, const data_set& set)
{
    const std::size_t counted = countInArray(record.NbMesures, kMaxMeasures);
    // A record counting no rows, or a usage log, is never refused here.
    if (counted == 0 || key == QLatin1String(".pnl"))
        return false;
    // The packed formats need a date that dateToPacked accepts; the others accept any non-zero
    // date.
    const bool packed = key == QLatin1String(".pnd") || key == QLatin1String(".qud");
    const auto dated = [packed](double date) {
        std::uint32_t bits = 0;
        return date != 0 && (!packed || hex_lines::dateToPacked(date, bits));
    };
    // One usable date in any channel of any counted row is enough. A cleared screen's single row
    // of zero dates returns true.
    for (const MeasureRecord& m : set.MeasureData.first(counted))
        if (std::any_of(m.DateVoie.items.begin(), m.DateVoie.items.end(), dated))
            return false;
    return true;
}

file_result SaveFileChecked(QString& path, const LoggerRecord& record, const data_set& set,
                            const pelion_tables& tables, double start, double end, save_outcome* outcome)
{
    // how records how far the save got, and failed reports it: not_written until the writer
    // succeeds, not_read_back after.
    save_outcome how = save_outcome::not_written;
    const auto failed = [&](const QString& reason, const QString& detail) {
        WriteLog(QStringLiteral("Enregistrement impossible ") + LogOutsideText(path) + QStringLiteral(" : ")
                 + LogOutsideText(detail));
        if (outcome)
            *outcome = how;
        return file_result::failure(reason);
    };
    const QString key = FileKey(path);
    if (!hasWriter(key))
        return failed(ResText(1587), QStringLiteral("no writer for the extension \"%1\"").arg(key));
    // Nothing the format can date (the cleared screen's single empty row):
    // said as it is, and nothing is written.
    if (NoMeasureToDate(key, record, set))
        return failed(ResText(3021), QStringLiteral("no measurement with a date the file can hold"));
    const QString target = platform::replacedFile(path);
    const QFileInfo existing(target);
    // A folder or a read-only file at the target is refused before anything is written, with
    // strerror's text for EISDIR or EACCES.
    if (existing.exists() && (existing.isDir() || !existing.isWritable()))
        return failed(systemCause(existing.isDir() ? EISDIR : EACCES),
                      QStringLiteral("the file there cannot be replaced"));

    // Written and read back beside the target; a twin configuration beside it too.
    const QString temporary = platform::temporaryBeside(target);
    // Mirrors the twin path SaveFileByExtension derives from temporary. When temporary already
    // ends in ".pnc" both names match, hence the check before removing.
    const QString twinTemporary = temporary.left(temporary.size() - 4) + QStringLiteral(".pnc");
    const auto removeWritten = [&] {
        QFile::remove(temporary);
        if (twinTemporary != temporary)
            QFile::remove(twinTemporary);
    };
    quiet_file_messages quiet;
    // written starts as temporary and becomes the twin's path when a twin is written, which is
    // what the later test compares.
    QString written = temporary;
    file_result result = SaveFileByExtension(written, record, set, tables, start, end);
    if (!result) {
        removeWritten();
        return failed(result.error, result.error);
    }

    how = save_outcome::not_read_back;
    QString unread;
    {
        LoggerRecord back;
        data_set backSet;
        // The read-back uses a scratch record and set without tables, so the caller's data is
        // untouched.
        const file_result read = OpenFileByExtension(temporary, back, backSet);
        // Only a whole save (both bounds -1.0) must keep measurements; a date window may rightly
        // hold none.
        const bool whole = start == -1.0 && end == -1.0;
        if (!read)
            unread = read.error;
        else if (!read.warnings.isEmpty())
            unread = read.warnings.join(QStringLiteral("; "));
        else if (whole && key != QLatin1String(".pnl") && countInArray(record.NbMesures, kMaxMeasures) > 0
                 && countInArray(back.NbMesures, kMaxMeasures) == 0)
            unread = QStringLiteral("the file holds no measurement");
        // The read-back's progress window goes with its reading.
        platform::progress().set_caption(QString());
    }
    if (!unread.isEmpty()) {
        removeWritten();
        return failed(ResText(1586), QStringLiteral("the file written does not read back: ") + unread);
    }

    // The main file is renamed first, and how goes back to not_written if that fails.
    if (const QString why = replace(temporary, target); !why.isEmpty()) {
        how = save_outcome::not_written;
        removeWritten();
        return failed(why, why);
    }
    if (written != temporary) {
        // With target "/d/a.soc" the twin lands at "/d/a.pnc", and path reports that file.
        const QString twin = target.left(target.size() - 4) + QStringLiteral(".pnc");
        if (const QString why = replace(written, twin); !why.isEmpty()) {
            how = save_outcome::not_written;
            QFile::remove(written);
            return failed(why, why);
        }
        path = twin;
    }
    if (outcome)
        *outcome = save_outcome::saved;
    // The writer's own result is returned, with its warnings and leftOut.
    return result;
}

QString SaveFailureText(const QString& path, const file_result& failed)
{
    return ResText(1590) + path + QLatin1Char('\n') + failed.error;
}

} // namespace tessaly
