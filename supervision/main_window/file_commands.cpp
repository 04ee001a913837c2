/*
 * Builds the file names, extensions and filter strings of the main window's open, save and export
 * commands. OpenKindOf sorts a path by its last four characters. SaveFormatFor pairs a model with
 * its data extension and description text, and SaveFilter uses that pair. Filters are first built
 * as description|patterns pairs joined by '|', and DialogFilter turns them into the ';;' form that
 * Qt file dialogs take.
 */
#include "main_window/file_commands.h"

#include "core/Global_Texts.h"
#include "platform/paths.h"

#include <QStringList>

namespace tessaly {

namespace {

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

QString dateName(const QDateTime& now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    // Fields are not zero-padded: hour 9 and minute 7 end the name as _9h7.
    return QStringLiteral("%1_%2_%3_%4h%5").arg(d.day()).arg(d.month()).arg(d.year()).arg(t.hour()).arg(t.minute());
}

const QStringList& dataKeys()
{
    static const QStringList keys = {".pnd", ".sod", ".so2", ".qud", ".qvd", ".tad", ".txt"};
    return keys;
}

const QStringList& configKeys()
{
    static const QStringList keys = {".pnc", ".soc", ".qvc", ".quc"};
    return keys;
}

} // namespace

QString StripPathQuotes(const QString& path)
{
    QString p = path;
    // The end quote is tested on the original path, so a lone quote character is removed only
    // once: p is empty after the first removal, and the chop is skipped. Quotes need not match:
    // 'a" gives a.
    const bool quotedEnd = !path.isEmpty() && isQuote(path.back());
    if (!p.isEmpty() && isQuote(p.front()))
        p.remove(0, 1);
    if (quotedEnd && !p.isEmpty())
        p.chop(1);
    return p;
}

open_kind OpenKindOf(const QString& path)
{
    // Only the last four characters count, case-insensitively: DATA.PND is a data file, and .txt
    // counts as data, but a name ending in .pndx matches no extension.
    const QString key = path.right(4).toLower();
    if (dataKeys().contains(key))
        return open_kind::DataFile;
    if (key == QLatin1String(".pnl"))
        return open_kind::UsageLog;
    if (key == QLatin1String(".xls"))
        return open_kind::UmbrinXls;
    if (key == QLatin1String(".csv"))
        return open_kind::UmbrinCsv;
    if (configKeys().contains(key))
        return open_kind::Config;
    // A path with no known extension is a folder when platform::pathExists accepts it; an empty
    // path opens nothing.
    if (!path.isEmpty() && platform::pathExists(path))
        return open_kind::Folder;
    return open_kind::Nothing;
}

QString DefaultDataFolder()
{
    const QString folder = platform::rootPath(QStringLiteral("Sauvegardes/Donnees"));
    (void)platform::ensureFolder(folder); // a folder that cannot be made fails the save, which says so
    return folder + QLatin1Char('/');
}

QString DefaultSaveName(const QDateTime& now)
{
    return ResText(1549) + dateName(now);
}

QString DefaultExportName(const QDateTime& now)
{
    // Unlike the save name, this name ends with the seconds, e.g. _9h7_42.
    return ResText(1567) + dateName(now) + QStringLiteral("_") + QString::number(now.time().second());
}

save_format SaveFormatFor(ModelType type)
{
    switch (type) {
    case ModelType::Sorvex:
    case ModelType::SorvexN:
        return {QStringLiteral(".sod"), 1539};
    case ModelType::Quenby:
        return {QStringLiteral(".qud"), 1539};
    case ModelType::QV8:
    case ModelType::DunmarkN:
        return {QStringLiteral(".qvd"), 1540};
    case ModelType::TalvoT:
    case ModelType::TalvoTH:
        return {QStringLiteral(".tad"), 1541};
    // Pelion and every model not listed above save as .pnd.
    default:
        return {QStringLiteral(".pnd"), 1538};
    }
}

QString OpenFilter(bool expert)
{
    const QStringList all = {".pnd", ".sod", ".so2", ".qud", ".qvd", ".tad", ".txt",
                             ".pnc", ".soc", ".qvc", ".csv", ".xls"};
    QStringList entries;
    // The first entry covers every listed type: desc(*.pnd;*.sod;…)|*.pnd;*.sod;…
    entries << ResText(1537) + QStringLiteral("(*") + all.join(QStringLiteral(";*")) + QStringLiteral(")|*")
            + all.join(QStringLiteral(";*"));
    // For example, entry(d, ".sod", ".so2") gives d(*.sod, *.so2)|*.sod; *.so2. The space after
    // ';' does no harm, because DialogFilter simplifies whitespace.
    auto entry = [&](const QString& description, const QString& e1, const QString& e2 = QString()) {
        QString s = description + QStringLiteral("(*") + e1;
        if (!e2.isEmpty())
            s += QStringLiteral(", *") + e2;
        s += QStringLiteral(")|*") + e1;
        if (!e2.isEmpty())
            s += QStringLiteral("; *") + e2;
        entries << s;
    };
    entry(ResText(1538), QStringLiteral(".pnd"));
    entry(ResText(1539), QStringLiteral(".sod"), QStringLiteral(".so2"));
    entry(ResText(1569), QStringLiteral(".qud"));
    entry(ResText(1540), QStringLiteral(".qvd"));
    entry(ResText(1541), QStringLiteral(".tad"), QStringLiteral(".txt"));
    entry(ResText(1542), QStringLiteral(".pnc"));
    entry(ResText(1543), QStringLiteral(".soc"));
    entry(ResText(1544), QStringLiteral(".qvc"));
    entries << ResText(1545) + QStringLiteral("(*.csv, *.xls)|*.csv;*.xls");
    if (expert)
        entries << QStringLiteral("Log Pelion (*.pnl)|*.pnl");
    // Joining with '|' keeps description and pattern fields alternating across all the entries.
    return entries.join(QLatin1Char('|'));
}

QString SaveFilter(ModelType type, bool expert)
{
    const save_format f = SaveFormatFor(type);
    QString filter = ResText(f.descriptionId) + QStringLiteral("(*") + f.extension + QStringLiteral(")|*") + f.extension;
    if (expert)
        filter += QStringLiteral("|Log Pelion (*.pnl)|*.pnl");
    return filter;
}

QString DialogFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are read two at a time, description then patterns, and an unpaired last part is
    // dropped. For example, Data(*.sod, *.so2)|*.sod; *.so2 becomes Data (*.sod *.so2).
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString description = parts[i];
        const qsizetype paren = description.indexOf(QLatin1Char('('));
        if (paren >= 0)
            description = description.left(paren).trimmed();
        out << description + QStringLiteral(" (") + patterns.simplified() + QStringLiteral(")");
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace tessaly
