/*
 * Loads the text table once, on first use, from a tab-separated resource into a hash keyed by
 * number, and answers lookups in the current language. The language is a module-level value taken
 * from the system locale at start, which SetTextLanguage and ResetTextLanguage change. An empty
 * French cell falls back to English, and an unknown number gives an empty string. PlainText
 * removes the menu "&" marks from a looked-up caption.
 */
#include "core/Global_Texts.h"

#include <QFile>
#include <QHash>
#include <QLocale>

// The table is compiled into this static library; register it before first use.
static void initTextResources()
{
    Q_INIT_RESOURCE(tessaly);
}

namespace tessaly {

namespace {

struct Entry {
    QString english;
    QString french;
};

// The table is a tab-separated resource: id, English, French. "\n" in a text
// stands for a line break.
const QHash<int, Entry>& table()
{
    // The lambda runs once, on the first call. If the resource won't open, the table stays empty
    // and every lookup gives an empty string.
    static const QHash<int, Entry> t = [] {
        QHash<int, Entry> h;
        initTextResources();
        QFile f(QStringLiteral(":/tessaly/tessaly-strings.tsv"));
        if (!f.open(QIODevice::ReadOnly))
            return h;
        const QList<QByteArray> lines = f.readAll().split('\n');
        // Starts at 1, so the file's first line is never read as an entry.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            // Removes the CR that CRLF line endings leave, so the French column doesn't end with
            // it.
            if (line.endsWith('\r'))
                line.chop(1);
            const QList<QByteArray> cols = line.split('\t');
            // Lines with fewer than three columns are passed over, including the empty piece after
            // a final newline; extra columns are ignored.
            if (cols.size() < 3)
                continue;
            bool ok = false;
            const int id = cols[0].toInt(&ok);
            if (!ok)
                continue;
            auto unescape = [](const QByteArray& b) {
                QString s = QString::fromUtf8(b);
                // The two characters backslash and n become CR LF.
                s.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
                return s;
            };
            // insert replaces any earlier entry, so for a repeated number the last line wins.
            h.insert(id, Entry{unescape(cols[1]), unescape(cols[2])});
        }
        return h;
    }();
    return t;
}

text_language systemLanguage()
{
    return QLocale::system().language() == QLocale::French ? text_language::French : text_language::English;
}

text_language g_language = systemLanguage();

} // namespace

QString ResText(int id)
{
    const auto it = table().constFind(id);
    if (it == table().constEnd())
        return QString();
    if (g_language == text_language::French && !it->french.isEmpty())
        return it->french;
    return it->english;
}

bool HasResText(int id)
{
    return table().contains(id);
}

QString PlainText(const QString& caption)
{
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skips the "&" and keeps the character after it: "&File" gives "File" and "&&" gives "&".
        // A lone "&" at the end is kept.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        plain += caption[i];
    }
    return plain;
}

QString ResTextPlain(int id)
{
    return PlainText(ResText(id));
}

QString ResTextCount(int pluralId, int singularId, long long n)
{
    // With n = 0, French takes singularId and English takes pluralId.
    const bool singular = g_language == text_language::French ? (n == 0 || n == 1) : n == 1;
    return ResText(singular ? singularId : pluralId);
}

text_language CurrentTextLanguage()
{
    return g_language;
}

void SetTextLanguage(text_language language)
{
    g_language = language;
}

void ResetTextLanguage()
{
    g_language = systemLanguage();
}

} // namespace tessaly
