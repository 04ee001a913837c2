#pragma once
// Runs Debian's Python with openpyxl, xlrd and xlwt: the independent readers and
// makers of the workbooks the tests check.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tabulon::test {

struct PythonResult {
    bool ok = false;
    QString out;
    QString err;
};

// Runs the script text with the arguments; ok when it exits with 0.
inline PythonResult RunPython(const char* script, const QStringList& args, int timeoutMs = 240000)
{
    const QString python = qEnvironmentVariable("TESSALY_TEST_PYTHON", QStringLiteral("/usr/bin/python3"));
    QProcess p;
    p.start(python, QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    PythonResult r;
    r.ok = p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace tabulon::test
