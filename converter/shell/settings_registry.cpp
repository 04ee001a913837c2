/*
 * Opens the settings store file in the user's configuration folder, moves aside a file that cannot
 * be opened, and loads the nine conversion settings. A first start is recognised by a Language
 * value that is 0 or absent, and then the defaults are written. Otherwise the language is clamped
 * into range and the switches are read from their stored form, 3 or 2. The column switches are
 * reached by index through columnValue, in the same order as their keys in kColumnKeys.
 */
#include "shell/settings_registry.h"

#include "shell/GuiRegistry.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcSettings, "tabulon.settings")

namespace tabulon {

namespace {

const char* const kColumnKeys[] = {"EventNo", "Category", "Date", "Time", "Occurrence Count", "Elapsed Time"};

int* columnValue(RegistrySettings& v, int i)
{
    int* const cols[] = {&v.bColEventNo, &v.bColCategory, &v.bColDate, &v.bColTime, &v.bColOccurrence, &v.bColElapsed};
    // The index order matches kColumnKeys: 0 is EventNo and 5 is Elapsed Time.
    return cols[i];
}

void writeSwitchDefaults(qzn::GuiRegistry& store, RegistrySettings& v)
{
    // The defaults are export time off and every column on; they are set in both the store and v
    // so that the two agree.
    store.SetInt("Export Time", kSwitchOff);
    v.bExportTime = 0;
    for (int i = 0; i < 6; ++i) {
        store.SetInt(kColumnKeys[i], kSwitchOn);
        *columnValue(v, i) = 1;
    }
}

int readInt(qzn::GuiRegistry& store, const char* key, int fallback)
{
    int value = fallback;
    // Whatever GetInt leaves in value is used only when GetInt reports success.
    return store.GetInt(key, value) ? value : fallback;
}

// A store file that SQLite cannot use is kept aside, never deleted, so that a
// fresh store can be made in its place.
std::shared_ptr<qzn::GuiRegistry> openOrReplace(const QString& path)
{
    auto store = qzn::GuiRegistry::Open(path);
    // Nothing is renamed when the open succeeded or when there is no file to set aside.
    if (store || !QFileInfo::exists(path))
        return store;
    QString aside = path + QStringLiteral(".damaged");
    // Names are tried as ".damaged", then ".damaged1", ".damaged2" and so on, so an earlier kept
    // copy is never overwritten.
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".damaged%1").arg(n);
    // If the rename fails, no store is returned and the start-up reports failure.
    if (!QFile::rename(path, aside))
        return {};
    qCWarning(lcSettings).noquote() << "settings store unusable, kept as" << aside;
    return qzn::GuiRegistry::Open(path);
}

} // namespace

QString SettingsFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return QString();
    return base + QStringLiteral("/Dravine/Tabulon");
}

QString SettingsStorePath()
{
    const QString folder = SettingsFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/registry");
}

bool InitSettingsRegistry(QString& storePath, RegistrySettings& values)
{
    const QString folder = SettingsFolder();
    if (folder.isEmpty())
        return false;
    QDir().mkpath(folder);
    storePath = SettingsStorePath();

    const auto store = openOrReplace(storePath);
    if (!store || !QFileInfo::exists(storePath))
        return false;

    RegistrySettings v;
    const int language = readInt(*store, "Language", 0);
    // A Language of 0, including an absent key read with fallback 0, marks a first start.
    if (language == 0) {
        store->SetInt("Language", kFirstLanguage);
        store->SetInt("AskDialog", 0);
        writeSwitchDefaults(*store, v);
        values = v;
        return true;
    }

    // The language number indexes the event texts: keep it in its range.
    v.nLanguage = std::clamp(language, kFirstLanguage, kLastLanguage);
    if (v.nLanguage != language)
        store->SetInt("Language", v.nLanguage);
    v.nAskDialog = readInt(*store, "AskDialog", 0);
    // Export time is on only when it is stored as 3; any other value, 1 included, reads as off.
    v.bExportTime = readInt(*store, "Export Time", 0) == kSwitchOn ? 1 : 0;
    int stored[6];
    for (int i = 0; i < 6; ++i) {
        stored[i] = readInt(*store, kColumnKeys[i], 1);
        *columnValue(v, i) = stored[i] == kSwitchOff ? 0 : 1;
    }
    const auto valid = [](int s) { return s == kSwitchOn || s == kSwitchOff; };
    // Only EventNo and Category are checked: if either holds neither 3 nor 2, all six columns and
    // export time are reset to their defaults, both in the store and in v.
    if (!valid(stored[0]) || !valid(stored[1]))
        writeSwitchDefaults(*store, v);
    values = v;
    return true;
}

} // namespace tabulon
