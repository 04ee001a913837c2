#pragma once
// Reads a PDF back with poppler's pdftotext (-layout keeps the columns) and
// turns its pages into PNGs with pdftoppm, for the printout tests.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tessaly::testing {

// The text of every page, in order ("" and no page when pdftotext failed).
inline QStringList pdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The lines of every page of a fixed-pitch printout, each character in its
// column and blank lines where the page leaves them: pdftotext's word boxes
// (-bbox) place every word at the column its left edge stands at, counted in
// the width of one character from the page's leftmost text, and on the line
// its height stands at. (-layout spreads the blanks between words by its own
// estimate, which may be a column off.) Empty when pdftotext failed.
inline QStringList pdfGridLines(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
    struct word {
        double x, y, width;
        QString text;
    };
    QList<QList<word>> pages;
    static const QRegularExpression wordAt(QStringLiteral(
        R"re(<page |<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="[-0-9.]+">(.*?)</word>)re"));
    for (auto m = wordAt.globalMatch(xml); m.hasNext();) {
        const QRegularExpressionMatch w = m.next();
        if (w.captured(0) == QLatin1String("<page ")) {
            pages.append(QList<word>());
            continue;
        }
        QString text = w.captured(4);
        text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&apos;"), QLatin1String("'"))
            .replace(QLatin1String("&#39;"), QLatin1String("'"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        if (!pages.isEmpty() && !text.isEmpty())
            pages.last().append({w.captured(1).toDouble(), w.captured(2).toDouble(),
                w.captured(3).toDouble() - w.captured(1).toDouble(), text});
    }
    QStringList lines;
    for (QList<word>& words : pages) {
        if (words.isEmpty())
            continue;
        // The width of a character: the median of the words' own.
        double left = words.first().x;
        std::vector<double> pitches;
        for (const word& w : words) {
            left = std::min(left, w.x);
            pitches.push_back(w.width / static_cast<double>(w.text.size()));
        }
        std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
        const double pitch = pitches[pitches.size() / 2];
        std::stable_sort(words.begin(), words.end(), [](const word& a, const word& b) { return a.y < b.y; });
        // The page's text lines with their heights, then the line spacing:
        // the least step between two of them.
        QList<std::pair<double, QString>> rows;
        for (const word& w : words) {
            if (rows.isEmpty() || w.y - rows.last().first > 1.0)
                rows.append({w.y, QString()});
            QString& line = rows.last().second;
            const auto column = static_cast<qsizetype>(std::lround((w.x - left) / pitch));
            if (line.size() < column)
                line += QString(column - line.size(), QLatin1Char(' '));
            line = line.left(column) + w.text + line.mid(column + w.text.size());
        }
        double spacing = 0;
        for (qsizetype i = 1; i < rows.size(); ++i)
            if (spacing == 0 || rows[i].first - rows[i - 1].first < spacing)
                spacing = rows[i].first - rows[i - 1].first;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // A wider step holds blank lines.
            if (i > 0 && spacing > 0)
                for (long k = std::lround((rows[i].first - rows[i - 1].first) / spacing); k > 1; --k)
                    lines << QString();
            lines << rows[i].second;
        }
    }
    return lines;
}

// PNG pages <prefix>-<n>.png in dir, when dir is not empty (a review aid).
inline void pdfToPngs(const QString& pdf, const QString& dir, const QString& prefix)
{
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf, dir + QLatin1Char('/') + prefix});
}

} // namespace tessaly::testing
