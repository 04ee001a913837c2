// Fuzzing entry over the supervision program's own settings files read through
// the profile layer: the synoptic pages ("syno.def") and the cooking recipes
// ("recettes.ini"). The first byte chooses the file (even: syno.def, odd:
// recettes.ini), the rest is its content.
#include "core/private_profile.h"
#include "data_files/Import_Export_TALVO.h"
#include "live/Global_Syno.h"
#include "platform/clock.h"
#include "platform/prompt.h"
#include "scratch_file.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

extern "C" int SettingsFilesFuzzOne(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaly;
    if (size == 0)
        return 0;
    static platform::manual_clock clock(QDateTime(QDate(2026, 2, 13), QTime(10, 0, 0)));
    static platform::scripted_prompt answers;
    static const QString root = [] {
        const QString r = QString::fromStdString(tabulon::fuzz::ScratchFolder()) + QStringLiteral("/settings");
        QDir().mkpath(r + QStringLiteral("/syno"));
        // Every dropped value is a warning: they would flood the output.
        QLoggingCategory::setFilterRules(
            QStringLiteral("tessaly.live.syno.warning=false\ntessaly.data_files.warning=false"));
        return r;
    }();
    qputenv("TESSALY_ROOT", QFile::encodeName(root));
    platform::set_app_clock(&clock);
    platform::set_prompt(&answers);

    const bool synoptic = data[0] % 2 == 0;
    const QString path = synoptic ? SynoDefPath() : RecipeFilePath();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        __builtin_trap();
    file.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
    file.close();

    if (synoptic) {
        syno_table pages;
        InitSynoPages(pages);
        QStringList problems;
        QString why;
        // Page 1 is always in use after a load; the list stays short.
        if (LoadSynoDef(path, pages, &problems, &why) && (!pages(1).visible || problems.size() > 21))
            __builtin_trap();
        (void)ReadSynoKey(SynoSectionName(1), QStringLiteral("imagepath"), path, QString());
    } else {
        recipe_table recipes;
        DefaultRecipes(recipes, 70.0f, 10.0f, 55.0f);
        (void)LoadRecipes(recipes);
    }

    // The daily log would grow with every input.
    QDir(root + QStringLiteral("/logs")).removeRecursively();
    answers.clear();
    platform::set_prompt(nullptr);
    platform::set_app_clock(nullptr);
    qunsetenv("TESSALY_ROOT");
    return 0;
}
