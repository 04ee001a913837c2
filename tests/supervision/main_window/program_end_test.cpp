// The program's start and end as tessaly_main.cpp runs them (Main), in a
// process of its own: the desktop session's quit while the main window is
// hidden in the tray closes the program in its own order.
#include "main_window/Frm_Principal.h"
#include "main_window/Start_Up.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tessaly;

namespace {

QString logs(const QString& root)
{
    QString all;
    QStringDecoder decode("windows-1252");
    for (const QFileInfo& fi : QDir(root + "/logs").entryInfoList({"Log_*.txt"}, QDir::Files, QDir::Time | QDir::Reversed)) {
        QFile f(fi.absoluteFilePath());
        if (f.open(QIODevice::ReadOnly))
            all += decode(f.readAll());
    }
    return all;
}

} // namespace

TEST(ProgramEnd, TheSessionsQuitClosesInOrderWithTheWindowInTheTray)
{
    QTemporaryDir root;
    QTemporaryDir runtime;
    ASSERT_TRUE(root.isValid() && runtime.isValid());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TESSALY_ROOT", root.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());

    // Once started, the window goes into the tray, then the session ends.
    bool quitAsked = false;
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!logs(root.path()).contains("Start_Monitoring"))
            return;
        watch.stop();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Frm_Principal*>(w))
                w->hide();
        quitAsked = true;
        QCoreApplication::quit();
    });
    watch.start();
    const int rc = Main(*qApp, QString());

    EXPECT_TRUE(quitAsked);
    EXPECT_EQ(rc, 0);
    const QString text = logs(root.path());
    EXPECT_TRUE(text.contains("Fin de session : fermeture du logiciel")) << text.toStdString();
    EXPECT_TRUE(text.contains("Demande de fermeture du logiciel Tessaly\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(" , Tessaly Fin\r\n")) << text.toStdString();
    EXPECT_TRUE(QFile::exists(root.filePath("Conf.ini")));
    qunsetenv("TESSALY_ROOT");
    qunsetenv("XDG_RUNTIME_DIR");
}
