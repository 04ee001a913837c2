/*
 * Imports a storage folder of the Quenby model into a logger record and a data set.
 * ImportCopyFolder copies each source log under datalog/ (the config, one log per channel, the
 * alarms) into a job folder through folder_import, converts each copy to CSV, reads the CSV,
 * deletes it, and then removes the job folder. folder_import keeps the first failure code, so
 * later steps still run and only the first error is returned. The configuration is read first
 * because its channel count decides which channel logs are copied. The shown record and set are
 * replaced only when no step failed.
 */
#include "data_files/Import_Export_QUENBY.h"

#include "core/Global_Helpers.h"
#include "core/Global_Records.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "platform/progress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace tessaly {

namespace {

constexpr int kDataProcessingText = 1532;

// One storage-folder import: the job folder and the first failure.
class folder_import {
public:
    // Keeps the normalised source folder, which ends in '/', and the converter options. The caller
    // checks the job folder through folder().isValid() before using it.
    folder_import(const QString& source, const converter_options& converter)
        : m_source(source), m_converter(converter)
    {
    }
    job_folder& folder() { return m_folder; }
    int result() const { return m_failure; }

    // Every failure is logged, but only the first code is kept. result() stays 0 until fail is
    // called.
    void fail(int code, const QString& what)
    {
        WriteLog(what);
        if (m_failure == 0)
            m_failure = code;
    }

    // Copies source-relative "datalog/X/X.dtl" into the job folder; the copy's
    // path, or "" when the source log is absent or the copy failed.
    QString copy(const QString& relativeFolder, const QString& fileName)
    {
        WriteLog(QStringLiteral("remotefile = ") + fileName, 1);
        const QString from = m_source + relativeFolder + QLatin1Char('/') + fileName;
        // An absent source log is not a failure here: the caller just gets "" and skips that file.
        if (!QFileInfo(from).isFile())
            return {};
        // makeFolder gives "" when the subfolder cannot be made, and that counts as a failed copy.
        const QString folder = m_folder.makeFolder(relativeFolder);
        const QString to = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + fileName;
        if (to.isEmpty() || !QFile::copy(from, to)) {
            fail(kJobFileFailed, QStringLiteral("Copie impossible : ") + from);
            return {};
        }
        return to;
    }

    // Converts a copy into the CSV beside it and deletes the copy; the CSV
    // path, or "" when the conversion failed.
    QString convert(const QString& copyPath)
    {
        const QFileInfo info(copyPath);
        const QString csv = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".csv");
        const int rc = RunConverter(m_converter, copyPath, csv);
        // On failure the copy stays where it is and "" is returned.
        if (rc != 0) {
            fail(rc, QStringLiteral("Conversion impossible : ") + copyPath);
            return {};
        }
        WriteLog(QStringLiteral("Supp de ") + copyPath, 1);
        QFile::remove(copyPath);
        return csv;
    }

    void checkImport(const csv_import_result& r, const QString& csv)
    {
        // The CSV is deleted whether or not it was read.
        if (!r.read)
            fail(kJobFileFailed, QStringLiteral("Import impossible : ") + csv);
        QFile::remove(csv);
    }

private:
    QString m_source;
    converter_options m_converter;
    job_folder m_folder;
    // 0 while every step has succeeded; otherwise the code of the first failure.
    int m_failure = 0;
};

} // namespace

int ImportCopyFolder(const QString& path, LoggerRecord& record, data_set& set, const converter_options& converter)
{
    // Backslashes become '/' and a trailing '/' is added, so "C:\\data\\job" becomes
    // "C:/data/job/" and sub-paths can be appended directly.
    QString source = path;
    source.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!source.endsWith(QLatin1Char('/')))
        source += QLatin1Char('/');
    if (!QFileInfo(source).isDir()) {
        WriteLog(QStringLiteral("Dossier de copie absent : ") + source);
        return kJobFileFailed;
    }
    folder_import run(source, converter);
    if (!run.folder().isValid())
        return kJobFileFailed;
    // The folder's record and data are built apart from the shown ones, from a
    // fresh panel record (what its configuration log starts from: nothing of
    // the file shown before), and replace them only when the whole import
    // succeeded.
    LoggerRecord work;
    InitLoggerDefaults(work, ModelType::Quenby);
    data_set fresh;
    // Rows of the converted logs that could not be read or did not fit.
    left_out_entries left;
    WriteLog(QStringLiteral("Dossier de copie : ") + source, 1);
    platform::progress_sink& progress = platform::progress();
    progress.set_percent(0);

    // A missing config.dtl leaves the channel count from the defaults, which is checked next.
    const QString config = run.copy(QStringLiteral("datalog/config"), QStringLiteral("config.dtl"));
    if (!config.isEmpty()) {
        const QString csv = run.convert(config);
        if (!csv.isEmpty())
            run.checkImport(ImportConfigCsv(csv, work), csv);
    }
    // An out-of-range count stops the import before any channel log is copied. The code returned
    // is the first failure, which may be an earlier one.
    if (work.NbVoies < 1 || work.NbVoies > kMaxChannels) {
        run.fail(kJobFileFailed, QStringLiteral("Nombre de voies refusé : %1").arg(work.NbVoies));
        return run.result();
    }
    const int channels = work.NbVoies;
    // Folder and file stem, zero-padded to two digits: channel 3 gives "V03", so the log is
    // datalog/V03/V03.dtl.
    auto name = [](int ch) { return QStringLiteral("V%1").arg(ch, 2, 10, QLatin1Char('0')); };

    QStringList copies;
    for (int ch = 1; ch <= channels; ++ch) {
        const QString copy = run.copy(QStringLiteral("datalog/") + name(ch), name(ch) + QStringLiteral(".dtl"));
        if (!copy.isEmpty())
            copies << copy;
        // Percent of channels copied: with 4 channels, 25, 50, 75, 100.
        progress.set_percent(100.0f * ch / channels);
    }
    WriteLog(QStringLiteral("Conversion des fichiers"), 1);
    progress.set_caption(ResText(kDataProcessingText));
    progress.set_percent(0);
    // Results are not used here. The CSVs are found by listing each channel folder below, and
    // convert has already recorded any failure.
    for (const QString& copy : copies)
        run.convert(copy);

    for (int ch = 1; ch <= channels; ++ch) {
        ChannelRecord& channel = work.Voies(ch);
        channel.NbMesuresVoie = 0;
        const QString folder = run.folder().inside(QStringLiteral("datalog/") + name(ch));
        // A channel may have several CSVs. Each one is given the measure count reached so far, and
        // a successful read replaces the channel count with r.count.
        for (const QString& csvName : ListFiles(folder, name(ch).toLower() + QStringLiteral("*.csv"))) {
            const QString csv = folder + QLatin1Char('/') + csvName;
            WriteLog(QStringLiteral("OpenDataCsvFile(") + csv + QLatin1Char(')'), 1);
            const csv_import_result r =
                OpenDataCsvFile(csv, fresh, ch, -1, -1, static_cast<int>(channel.NbMesuresVoie));
            if (r.read)
                channel.NbMesuresVoie = static_cast<float>(r.count);
            left.rows += r.badRows;
            left.rowsPast += r.cutRows;
            // NbMesures ends as the largest channel count: channels with 120 and 95 measures give
            // 120.
            work.NbMesures = std::max(work.NbMesures, channel.NbMesuresVoie);
            run.checkImport(r, csv);
        }
        progress.set_percent(100.0f * ch / channels);
    }
    // Channels above the configured count are zeroed so that no count from the defaults stays in
    // the record.
    for (int ch = channels + 1; ch <= kMaxChannels; ++ch)
        work.Voies(ch).NbMesuresVoie = 0;

    const QString alarms = run.copy(QStringLiteral("datalog/Alarmes"), QStringLiteral("Alarmes.dtl"));
    if (!alarms.isEmpty()) {
        const QString csv = run.convert(alarms);
        if (!csv.isEmpty()) {
            const csv_import_result r = ImportAlarmCsv(csv, fresh.EventData, -1, -1);
            if (r.read)
                work.NbAlarmes = static_cast<std::int16_t>(r.count);
            left.events += r.badRows;
            left.eventsPast += r.cutRows;
            run.checkImport(r, csv);
        }
    }
    run.folder().remove();
    // On any failure the record and set stay as they were, and the left-out rows are not reported.
    if (run.result() == 0) {
        record = std::move(work);
        set.swap(fresh);
        TellLeftOutEntries(left);
    }
    return run.result();
}

} // namespace tessaly
