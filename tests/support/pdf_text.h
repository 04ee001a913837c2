#pragma once
// Reads a PDF back with poppler's pdftotext (-layout keeps the columns) and
// turns its pages into PNGs with pdftoppm, for the printout tests.
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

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
