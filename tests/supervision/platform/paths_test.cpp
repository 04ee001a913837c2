/*
 * Checks how the root folder is found and how paths are tested and created: TESSALY_ROOT wins with
 * its trailing slash dropped, else the home folder's Tessaly.
 */
#include "platform/paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tessaly::platform;

TEST(Paths, RootFromEnvironmentOrHome)
{
    const QByteArray old = qgetenv("TESSALY_ROOT");
    qputenv("TESSALY_ROOT", "/tmp/some/root/");
    EXPECT_EQ(rootFolder(), QStringLiteral("/tmp/some/root"));
    // Backslashes in the relative part become forward slashes under the root.
    EXPECT_EQ(rootPath("logs\\Log_1-2-2026.txt"), QStringLiteral("/tmp/some/root/logs/Log_1-2-2026.txt"));
    qunsetenv("TESSALY_ROOT");
    EXPECT_EQ(rootFolder(), QDir::homePath() + "/Tessaly");
    // Restored only when it held a value; an empty setting is left unset.
    if (!old.isEmpty())
        qputenv("TESSALY_ROOT", old);
}

TEST(Paths, ExistsAndEnsure)
{
    QTemporaryDir dir;
    EXPECT_TRUE(pathExists(dir.path()));
    EXPECT_FALSE(pathExists(dir.filePath("a/b")));
    EXPECT_FALSE(pathExists(QString()));
    EXPECT_TRUE(ensureFolder(dir.filePath("a/b")));
    EXPECT_TRUE(pathExists(dir.filePath("a/b")));
}
