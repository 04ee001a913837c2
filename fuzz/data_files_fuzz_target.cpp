// Fuzzing entry over every recorder-file reader and import: the first byte
// picks the kind, the rest is the file. A crash, an overrun, undefined
// behaviour or a failure that changed the record or the data set is a finding.
#include "program_state/global_data.h"
#include "data_files/File_Dispatch.h"
#include "data_files/Global_Import_Export.h"
#include "scratch_file.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <cstddef>
#include <cstdint>

extern "C" int DataFilesFuzzOne(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaly;
    static const char* const kinds[] = {".pnc", ".pnd", ".pnl", ".soc", ".sod", ".so2", ".qvc",
                                        ".qvd", ".tad", ".csv", ".xls", ".quc", ".qud", ".txt"};
    static const QString root = [] {
        const QString r = QString::fromStdString(tabulon::fuzz::ScratchFolder()) + QStringLiteral("/data_files_root");
        QDir().mkpath(r);
        return r;
    }();
    if (size == 0)
        return 0;
    // The readers' refusals are expected here: they are not worth a line each.
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("tessaly.data_files.warning=false"));
        return true;
    }();
    (void)quiet;
    // Whatever the readers log goes under the scratch folder.
    qputenv("TESSALY_ROOT", QFile::encodeName(root));
    const char* kind = kinds[data[0] % (sizeof kinds / sizeof kinds[0])];
    const QString file = root + QStringLiteral("/input") + QLatin1String(kind);
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
    }
    LoggerRecord record;
    record.NbVoies = 2;
    record.Commentaire = QStringLiteral("before");
    data_set set;
    set.MeasureData(1).Valeurs(1).Valeur = 123.f;
    const LoggerRecord before = record;
    bool ok = false;
    if (QLatin1String(kind) == QLatin1String(".csv"))
        ok = OpenUmbrinCsvFile(file, record, set) != 0;
    else if (QLatin1String(kind) == QLatin1String(".xls"))
        ok = !OpenUmbrinXlsFile(file, record, set);
    else
        ok = static_cast<bool>(OpenFileByExtension(file, record, set));
    if (!ok && (!(record == before) || set.MeasureData(1).Valeurs(1).Valeur != 123.f))
        __builtin_trap();
    if (record.NbVoies > kMaxChannels)
        __builtin_trap();
    QDir(root + QStringLiteral("/logs")).removeRecursively();
    qunsetenv("TESSALY_ROOT");
    return 0;
}
