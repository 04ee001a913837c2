// Fuzzing entry over the configuration files the configuration window opens
// (every model's extension, through the window's own open): the first byte
// picks the extension, the rest is the file. A crash, an overrun, undefined
// behaviour, a failure that changed the editor's copy or a success outside
// the record's bounds is a finding.
#include "config_editor/config_files.h"
#include "platform/prompt.h"
#include "scratch_file.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <cstddef>
#include <cstdint>

extern "C" int ConfigFilesFuzzOne(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaly;
    static const char* const kinds[] = {".pnc", ".soc", ".qvc", ".quc", ".PNC", ".SOC", ".QVC", ".QUC"};
    static platform::scripted_prompt answers;
    static const QString root = [] {
        const QString r = QString::fromStdString(tabulon::fuzz::ScratchFolder()) + QStringLiteral("/config_files_root");
        QDir().mkpath(r);
        QLoggingCategory::setFilterRules(QStringLiteral("tessaly.data_files.warning=false"));
        return r;
    }();
    if (size == 0)
        return 0;
    qputenv("TESSALY_ROOT", QFile::encodeName(root));
    platform::set_prompt(&answers);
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
    editor_tables tables;
    tables.RfGateways(1).PanId = QStringLiteral("keep");
    const config_open_result r = OpenConfigFile(file, record, tables);
    if (!r.ok && (!(r.record == record) || r.tables.RfGateways(1).PanId != QStringLiteral("keep") || r.error.isEmpty()))
        __builtin_trap();
    if (r.ok && (r.record.NbVoies > kMaxChannels || r.record.NbModulesRf > kMaxRfModules
                 || r.record.NbPasserelles > kMaxRfGateways || r.record.NbEsclavesMb > kMaxMbSlaves))
        __builtin_trap();
    QDir(root + QStringLiteral("/logs")).removeRecursively();
    answers.clear();
    platform::set_prompt(nullptr);
    qunsetenv("TESSALY_ROOT");
    return 0;
}
