#include "data_files/File_Dispatch.h"

#include "core/Global_Data_Routines.h"
#include "core/Global_Texts.h"
#include "data_files/Import_Export_PN.h"
#include "data_files/Import_Export_QV8.h"
#include "data_files/Import_Export_SORVEX.h"
#include "data_files/Import_Export_TALVO.h"
#include "data_files/quenby_entry.h"
#include "platform/progress.h"

#include <functional>

namespace tessaly {

QString FileKey(const QString& path)
{
    return path.right(4).toLower();
}

namespace {

using config_reader = file_result (*)(const QString&, LoggerRecord&);
using data_reader = file_result (*)(const QString&, LoggerRecord&, data_set&);

struct open_row {
    const char* keys[2];
    ModelType type;
    config_reader config;
    data_reader data;
    bool sort;
};

const open_row kOpenTable[] = {
    {{".pnc", nullptr}, ModelType::Pelion, OpenPelionConfigFile, nullptr, false},
    {{".soc", nullptr}, ModelType::Sorvex, OpenSorvexConfigFile, nullptr, false},
    {{".quc", nullptr}, ModelType::Quenby, quenby_entry::OpenConfig, nullptr, false},
    {{".qvc", nullptr}, ModelType::QV8, OpenQv8ConfigFile, nullptr, false},
    {{".pnd", nullptr}, ModelType::Pelion, nullptr, OpenPelionDataFile, true},
    {{".sod", ".so2"}, ModelType::Sorvex, nullptr, OpenSorvexDataFile, true},
    {{".qud", nullptr}, ModelType::Quenby, nullptr, quenby_entry::OpenData, true},
    {{".qvd", nullptr}, ModelType::QV8, nullptr, OpenQv8DataFile, true},
    {{".pnl", nullptr}, ModelType::Pelion, nullptr, OpenPelionLogFile, true},
    {{".tad", ".txt"}, ModelType::TalvoT, nullptr, OpenTalvoDataFile, false},
};

} // namespace

file_result OpenFileByExtension(const QString& path, LoggerRecord& record, data_set& set)
{
    const QString key = FileKey(path);
    const open_row* row = nullptr;
    for (const open_row& r : kOpenTable)
        for (const char* k : r.keys)
            if (k && key == QLatin1String(k))
                row = row ? row : &r;
    LoggerRecord work = record;
    file_result result;
    bool sort = true;
    if (!row) {
        set_model(work, ModelType::Quenby);
        result = quenby_entry::ImportFolder(path, work, set);
    } else {
        set_model(work, row->type);
        result = row->config ? row->config(path, work) : row->data(path, work, set);
        sort = row->sort;
    }
    if (!result)
        return result;
    record = std::move(work);
    if (sort) {
        SortLoadedData(record, set);
        RemoveDuplicateEvents(record, set);
        RemoveDuplicateMeasures(record, set);
    }
    return result;
}

file_result SaveFileByExtension(QString& path, const LoggerRecord& record, const data_set& set, double start,
                                double end)
{
    auto& progress = platform::progress();
    progress.set_caption(ResText(180));
    const QString key = FileKey(path);
    const ModelType type = model_of(record);
    file_result result;
    ModelType twin = ModelType::None;
    if (key == QLatin1String(".pnc")) {
        result = SavePelionConfigFile(path, record);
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
        result = SavePelionDataFile(path, record, set, start, end);
    } else if (key == QLatin1String(".sod")) {
        result = SaveSorvexDataFile(path, record, set, start, end);
    } else if (key == QLatin1String(".qud")) {
        result = quenby_entry::SaveData(path, record, set, start, end);
    } else if (key == QLatin1String(".qvd")) {
        result = SaveQv8DataFile(path, record, set, start, end);
    } else if (key == QLatin1String(".pnl")) {
        result = SavePelionLogFile(path, record, set);
    } else if (key == QLatin1String(".tad") || key == QLatin1String(".txt")) {
        result = SaveTalvoDataFile(path, record, set, start, end);
    } else {
        result = file_result::failure(QStringLiteral("no writer for the extension \"%1\"").arg(key));
    }
    if (result && twin != ModelType::None) {
        // Only the final extension changes: "x.soc/cfg.soc" gives "x.soc/cfg.pnc".
        const QString twinPath = path.left(path.size() - 4) + QStringLiteral(".pnc");
        LoggerRecord copy = record;
        set_model(copy, twin);
        file_result second = SavePelionConfigFile(twinPath, copy);
        if (second)
            path = twinPath;
        else
            result = second;
    }
    progress.set_caption(QString());
    return result;
}

} // namespace tessaly
