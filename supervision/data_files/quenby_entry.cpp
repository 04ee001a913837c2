/*
 * Wraps the recorder's open, save and folder-import functions so that each one reports a
 * file_result. Success is an empty result, and failure carries a message. A save that fails
 * without giving a cause gets a general message.
 */
#include "data_files/quenby_entry.h"

#include "data_files/Import_Export_QUENBY.h"

#include <QFileInfo>

namespace tessaly::quenby_entry {

namespace {
file_result resultOf(bool ok, const QString& what)
{
    return ok ? file_result{} : file_result::failure(what);
}
} // namespace

file_result OpenConfig(const QString& path, LoggerRecord& record)
{
    return OpenQuenbyConfigFile(path, record);
}

file_result OpenData(const QString& path, LoggerRecord& record, data_set& set)
{
    return OpenQuenbyDataFile(path, record, set);
}

file_result SaveConfig(const QString& path, const LoggerRecord& record)
{
    QString why;
    if (SaveQuenbyConfigFile(path, record, &why))
        return {};
    return file_result::failure(why.isEmpty() ? QStringLiteral("the file could not be written") : why);
}

file_result SaveData(const QString& path, const LoggerRecord& record, const data_set& set, double start, double end)
{
    file_result result;
    // SaveQuenbyDataFile fills in result itself. The general message is set only when it failed
    // without filling in an error.
    if (!SaveQuenbyDataFile(path, record, set, start, end, &result) && result.error.isEmpty())
        result = file_result::failure(QStringLiteral("the file could not be written"));
    return result;
}

file_result ImportFolder(const QString& path, LoggerRecord& record, data_set& set)
{
    // A path that is no folder is refused with its cause: nothing there, or
    // a file of no kind the program opens (a pipe or a device cannot be read).
    QString folder = path;
    // Backslashes become slashes only for these checks; ImportCopyFolder still receives the path
    // as it was passed.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo at(folder);
    // A dangling symbolic link is not treated as missing. It falls through to not_a_file below,
    // since it is neither a folder nor a file.
    if (!at.exists() && !at.isSymLink())
        return file_result::failure(QStringLiteral("nothing at the path"), file_damage::missing);
    if (!at.isDir())
        return file_result::failure(QStringLiteral("neither a file of a known kind nor a storage folder"),
            at.isFile() ? file_damage::unknown_kind : file_damage::not_a_file);
    const int code = ImportCopyFolder(path, record, set);
    // Any non-zero code counts as a failure, and the code is shown in the message.
    return resultOf(code == 0, QStringLiteral("storage-folder import failed (%1)").arg(code));
}

} // namespace tessaly::quenby_entry
