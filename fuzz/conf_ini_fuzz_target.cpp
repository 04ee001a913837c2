// Fuzzing entry over the supervision program's Conf.ini reader: settings, the
// connection list and the recorder records, from any bytes.
#include "program_state/Global_Conf_Ini.h"
#include "program_state/program_devices.h"
#include "core/Global_Connected_Devices.h"
#include "program_state/global_data.h"
#include "platform/clock.h"
#include "platform/prompt.h"
#include "scratch_file.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

extern "C" int ConfIniFuzzOne(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaly;
    // The clock, the prompt script and the root folder are static, so they are shared by every
    // input in the run; only the settings read are reset each time.
    static platform::manual_clock clock(QDateTime(QDate(2026, 2, 13), QTime(10, 0, 0)));
    static platform::scripted_prompt answers;
    static const QString root = [] {
        const QString r = QString::fromStdString(tabulon::fuzz::ScratchFolder()) + QStringLiteral("/root");
        QDir().mkpath(r);
        return r;
    }();
    // Points the program's root at the scratch folder, so Conf.ini and the logs are written there.
    qputenv("TESSALY_ROOT", QFile::encodeName(root));
    platform::set_app_clock(&clock);
    platform::set_prompt(&answers);
    // Settings and devices are cleared before reading, so each input starts from the same empty
    // state whatever the previous input loaded.
    gd().resetSettings();
    ClearAllDevices();

    QFile file(ConfIniPath());
    // Failing to write the input file means the fuzzing environment is broken, not that the reader
    // has a fault, so the target stops.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        __builtin_trap();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    (void)ReadConfIni();

    // The daily log would grow with every input.
    QDir(root + QStringLiteral("/logs")).removeRecursively();
    // The prompt, clock, environment and global state are undone after the read, so the next input
    // starts from an unchanged setup.
    answers.clear();
    platform::set_prompt(nullptr);
    platform::set_app_clock(nullptr);
    qunsetenv("TESSALY_ROOT");
    gd().resetSettings();
    ClearAllDevices();
    return 0;
}
