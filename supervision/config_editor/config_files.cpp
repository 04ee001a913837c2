/*
 * Builds the extensions, folders, names, dialog filters and paths of configuration files for each
 * recorder model, and opens and saves those files through the extension-based readers and writers.
 * ConfigExtension picks the extension from the model and its use, and the save, automatic-copy and
 * USB paths and the save filter all follow from it. descriptionOf and configKeys tie extensions to
 * their texts and to the keys a file may be opened with. OpenConfigFile reads into copies, so the
 * caller's record and tables come back unchanged unless the whole file was read.
 */
#include "config_editor/config_files.h"

#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "program_state/global_data.h"
#include "data_files/File_Dispatch.h"
#include "platform/paths.h"

#include <QFileInfo>

namespace tessaly {

namespace {

// The text describing an extension in a filter; any extension not listed here, .pnc included, gets
// the general text 1542.
int descriptionOf(const QString& ext)
{
    if (ext == QLatin1String(".soc"))
        return 1543;
    if (ext == QLatin1String(".quc"))
        return 1568;
    if (ext == QLatin1String(".qvc"))
        return 1544;
    return 1542;
}

QString filterEntry(int textId, const QString& patterns)
{
    return ResText(textId).trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

const QStringList& configKeys()
{
    static const QStringList keys{QStringLiteral(".pnc"), QStringLiteral(".soc"), QStringLiteral(".qvc"),
                                  QStringLiteral(".quc")};
    return keys;
}

} // namespace

QString ConfigExtension(ModelType type, config_file_use use)
{
    switch (type) {
    case ModelType::Sorvex:
    case ModelType::SorvexN:
        return QStringLiteral(".soc");
    case ModelType::Quenby:
        // A Quenby configuration is saved as .quc but opened and exported to a drive as .soc.
        return use == config_file_use::save ? QStringLiteral(".quc") : QStringLiteral(".soc");
    case ModelType::QV8:
    case ModelType::DunmarkN:
        return QStringLiteral(".qvc");
    default:
        return QStringLiteral(".pnc");
    }
}

QString ConfigFolder()
{
    const QString folder = platform::rootPath(QStringLiteral("Sauvegardes/Configurations"));
    (void)platform::ensureFolder(folder); // a folder that cannot be made fails the save, which says so
    return folder + QLatin1Char('/');
}

QString ConfigTimestampName(const QDateTime& at)
{
    // Only the year is padded, to four digits: day 5, month 3, hour 9, minute 7 give
    // 5_3_<year>_9h7 after text 2062.
    const QDate d = at.date();
    const QTime t = at.time();
    return ResText(2062)
           + QStringLiteral("%1_%2_%3_%4h%5").arg(d.day()).arg(d.month()).arg(d.year(), 4, 10, QLatin1Char('0'))
                 .arg(t.hour()).arg(t.minute());
}

QString AutomaticCopyPath(ModelType type, const QDateTime& at)
{
    return ConfigFolder() + QStringLiteral("LOG-") + ConfigTimestampName(at)
           + ConfigExtension(type, config_file_use::save);
}

QString UsbConfigPath(const QString& driveRoot, ModelType type)
{
    QString root = driveRoot;
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root + QStringLiteral("CONFIG") + ConfigExtension(type, config_file_use::usb);
}

QString SaveConfigFilter(ModelType type)
{
    const QString ext = ConfigExtension(type, config_file_use::save);
    return filterEntry(descriptionOf(ext), QLatin1Char('*') + ext);
}

QString OpenConfigFilter()
{
    QStringList patterns;
    for (const QString& k : configKeys())
        patterns << QLatin1Char('*') + k;
    // The first entry accepts all four extensions at once, followed by one entry for each
    // extension, separated by ";;".
    QStringList entries{filterEntry(1537, patterns.join(QLatin1Char(' ')))};
    for (const QString& k : configKeys())
        entries << filterEntry(descriptionOf(k), QLatin1Char('*') + k);
    return entries.join(QStringLiteral(";;"));
}

editor_tables ProgramTables()
{
    return gd().PelionTables();
}

config_open_result OpenConfigFile(const QString& path, const LoggerRecord& record, const editor_tables& tables)
{
    config_open_result out;
    out.record = record;
    out.tables = tables;
    // An unknown key returns text 1563 as the error with notFound false; the editor compares the
    // error against that text to decide whether to show it.
    if (!configKeys().contains(FileKey(path))) {
        out.error = ResText(1563);
        return out;
    }
    if (!QFileInfo(path).isFile()) {
        out.notFound = true;
        out.error = ResText(2064);
        return out;
    }
    // The reader fills a copy, so a failed read leaves out.record as the caller's record.
    LoggerRecord work = record;
    // The file's own tables: none when it holds no such section.
    editor_tables read;
    data_set scratch;
    const file_result r = OpenFileByExtension(path, work, scratch, &read);
    if (!r) {
        out.error = r.error;
        return out;
    }
    out.ok = true;
    out.record = std::move(work);
    // On success the tables are the file's own, even when the file holds no such section, not the
    // caller's.
    out.tables = std::move(read);
    return out;
}

file_result SaveConfigFile(QString& path, const LoggerRecord& record, const editor_tables& tables)
{
    // Saves with an empty data set and -1.0 for both trailing values; path stays a non-const
    // reference all the way to the writer.
    const data_set none;
    return SaveFileByExtension(path, record, none, tables, -1.0, -1.0);
}

} // namespace tessaly
