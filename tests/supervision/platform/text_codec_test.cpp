#include "platform/text_codec.h"

#include "file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace tessaly::platform;

TEST(TextCodec, Windows1252RoundTripsAccentsAndEuro)
{
    const QString s = QStringLiteral("Température °C € é");
    const QByteArray b = toWindows1252(s);
    EXPECT_EQ(b, QByteArray("Temp\xe9rature \xb0" "C \x80 \xe9"));
    EXPECT_EQ(fromWindows1252(b), s);
}

TEST(TextCodec, Windows1252EveryByteBothWays)
{
    // Every byte, alone (plain ASCII takes the short way) and after an accent
    // (the converter's way): the same character either way, and back.
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, static_cast<char>(b));
        const QString alone = fromWindows1252(one);
        const QString mixed = fromWindows1252(QByteArray("\xe9") + one);
        ASSERT_EQ(alone.size(), 1) << b;
        EXPECT_EQ(mixed, QStringLiteral("é") + alone) << b;
        if (b < 0x80)
            EXPECT_EQ(alone.at(0).unicode(), b) << b;
        EXPECT_EQ(toWindows1252(alone), one) << b;
        EXPECT_EQ(toWindows1252(QStringLiteral("é") + alone), QByteArray("\xe9") + one) << b;
    }
}

// A character the code page lacks (a snowman, a Cyrillic letter, an emoji
// of two UTF-16 units, a lone surrogate) is written as a visible "?", never
// as the invisible byte 0x1A.
TEST(TextCodec, CharactersTheCodePageLacksBecomeAQuestionMark)
{
    EXPECT_EQ(toWindows1252(QString::fromUtf8("a\u2603b \u0416 \U0001F600 \u20ac")), QByteArray("a?b ? ? \x80"));
    EXPECT_EQ(toWindows1252(QString(QChar(0xD800)) + QStringLiteral("x")), QByteArray("?x"));
    EXPECT_FALSE(toWindows1252(QString::fromUtf8("\u2603")).contains('\x1a'));
}

TEST(TextCodec, WritesCrLfAndReadsAnyLineEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    ASSERT_TRUE(writeTextLines(path, {QStringLiteral("[Port]"), QStringLiteral("Courbe é"), QString()}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[Port]\r\nCourbe \xe9\r\n\r\n"));
    f.close();

    QFile g(dir.filePath("b.txt"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("one\r\ntwo\nthree\rfour");
    g.close();
    QStringList lines;
    ASSERT_TRUE(readTextLines(dir.filePath("b.txt"), lines));
    EXPECT_EQ(lines, (QStringList{"one", "two", "three", "four"}));
}

TEST(TextCodec, FailedWriteLeavesTargetUntouched)
{
    QTemporaryDir dir;
    QStringList lines;
    EXPECT_FALSE(readTextLines(dir.filePath("missing.txt"), lines));
    QString err;
    EXPECT_FALSE(writeTextLines(dir.filePath("no/such/folder/x.txt"), {"x"}, &err));
    EXPECT_FALSE(err.isEmpty());
}

TEST(TextCodec, AppendAddsOneLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    ASSERT_TRUE(appendTextLine(path, "a"));
    ASSERT_TRUE(appendTextLine(path, "b"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a\r\nb\r\n"));
}

TEST(TextCodec, FullDiskLeavesTargetUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    ASSERT_TRUE(writeFileAtomic(path, "old"));
    bool written = true;
    QString why;
    {
        // Files may not grow beyond 100 bytes.
        tessaly::testing::FileSizeLimit full(100);
        ASSERT_TRUE(full.active());
        written = writeFileAtomic(path, QByteArray(1000, 'x'), &why);
    }
    EXPECT_FALSE(written);
    // The system's reason, as every other failed write gives it.
    EXPECT_EQ(why, QString::fromLocal8Bit(std::strerror(EFBIG)));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.txt")});
}
