// Saves killed mid-way: a process of the test's own binary holds a save open
// (its temporary beside the target, and a temporary of a temporary as a
// checked save of a data file makes) and is killed with SIGKILL; the next
// save into that folder, to that target or another, removes what it left,
// and nothing else.
#include "platform/safe_write.h"
#include "platform/text_codec.h"
#include "killed_save.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace tessaly::platform;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

// The child: two saves of the target under way, held until it is killed.
TEST(SafeWriteChild, DISABLED_HoldsTwoSaves)
{
    tessaly::testing::HoldSavesOfTargetUntilKilled();
}

TEST(SafeWrite, AKilledSaveLeavesNothingOnceTheNextSaveHasRun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("a.pnd"));
    writeBytes(target, "old\r\n");
    const qint64 killedPid
        = tessaly::testing::KillChildHoldingSaves(QStringLiteral("SafeWriteChild.DISABLED_HoldsTwoSaves"), target);
    ASSERT_NE(killedPid, 0);

    // What the kill left: the target as it was, two hidden temporaries of it.
    EXPECT_EQ(readAll(target), QByteArray("old\r\n"));
    const QStringList left
        = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name).filter(QRegularExpression("^\\."));
    ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
    const QRegularExpression named("^\\.a\\.pnd~(.+)-" + QString::number(killedPid) + "-\\d+\\.pnd$");
    const QRegularExpressionMatch m = named.match(left.last());
    ASSERT_TRUE(m.hasMatch()) << left.join(' ').toStdString();
    const QString host = m.captured(1);

    // A temporary of another target the same process left goes too; beside
    // them, what is not a temporary of ours that a process left stays.
    writeBytes(dir.filePath(QStringLiteral(".b.pnd~%1-%2-7.pnd").arg(host).arg(killedPid)), "x");
    const QStringList kept = {
        QStringLiteral(".a.pnd.swp"),                                   // another program's
        QStringLiteral(".a.pnd~%1-1-7.pnd").arg(host),                  // its process still runs
        QStringLiteral(".a.pnd~elsewhere-%1-7.pnd").arg(killedPid),     // another machine's
        QStringLiteral("a.pnd~%1-%2-7.pnd").arg(host).arg(killedPid),   // not hidden: not ours
        QStringLiteral("c.pnd"),                                        // a file of the user's
    };
    for (const QString& name : kept)
        writeBytes(dir.filePath(name), "x");

    // A save into the folder under another name sweeps it.
    ASSERT_TRUE(writeFileAtomic(dir.filePath(QStringLiteral("d.pnd")), "other\r\n"));
    ASSERT_TRUE(writeFileAtomic(target, "new\r\n"));
    EXPECT_EQ(readAll(target), QByteArray("new\r\n"));
    QStringList expected = kept;
    expected << QStringLiteral("a.pnd") << QStringLiteral("d.pnd");
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

// A failed save leaves the target and its folder as they were, and says the
// system's reason: a folder in the target's place, a missing folder, a file
// in the folder's place.
TEST(SafeWrite, AFailedSaveSaysTheSystemsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QString why;
    EXPECT_FALSE(writeFileAtomic(dir.filePath(QStringLiteral("folder")), "x", &why));
    EXPECT_EQ(why, QString::fromLocal8Bit(std::strerror(EISDIR)));
    EXPECT_FALSE(writeFileAtomic(dir.filePath(QStringLiteral("none/a.txt")), "x", &why));
    EXPECT_EQ(why, QString::fromLocal8Bit(std::strerror(ENOENT)));
    // A file where its folder should be.
    writeBytes(dir.filePath(QStringLiteral("file")), "kept");
    EXPECT_FALSE(writeFileAtomic(dir.filePath(QStringLiteral("file/a.txt")), "x", &why));
    EXPECT_EQ(why, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("file"), QStringLiteral("folder")}));
}
