/*
 * Checks the hand-over helpers. EncodeHandOverLine gives a line's UTF-8 bytes plus a closing NUL,
 * and refuses any line past 255 bytes. DecodeHandOverData reads received bytes up to the first NUL
 * and refuses an oversized block. CommandLineText joins arguments with blanks.
 */
#include "core/Hand_Over.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

using namespace tessaly;

TEST(HandOver, LineFitsTheBufferOrIsRefused)
{
    const auto fits = EncodeHandOverLine(QString(254, 'a'));
    ASSERT_TRUE(fits.has_value());
    EXPECT_EQ(fits->size(), 255);
    EXPECT_EQ(fits->back(), '\0');
    EXPECT_FALSE(EncodeHandOverLine(QString(255, 'a')).has_value());
    const auto accented = EncodeHandOverLine(QStringLiteral("/données/é.pnd"));
    ASSERT_TRUE(accented.has_value());
    // UTF-8 on the way; the limit counts these bytes.
    EXPECT_EQ(*accented, QStringLiteral("/données/é.pnd").toUtf8() + QByteArray(1, '\0'));
}

TEST(HandOver, ReceivedDataIsBoundedAndCutAtTheFirstNul)
{
    EXPECT_EQ(DecodeHandOverData(QByteArray("-log\0garbage", 12)), QStringLiteral("-log"));
    // A lone 0xE9 byte, which is not valid UTF-8, still comes back as é.
    EXPECT_EQ(DecodeHandOverData(QByteArray("/donn\xe9" "es", 8)), QStringLiteral("/données"));
    EXPECT_EQ(DecodeHandOverData(QByteArray()), QString());
    EXPECT_TRUE(DecodeHandOverData(QByteArray(255, 'x')).has_value());
    EXPECT_FALSE(DecodeHandOverData(QByteArray(300, 'x')).has_value());
}

TEST(HandOver, CommandLineTextQuotesArgumentsWithBlanks)
{
    EXPECT_EQ(CommandLineText({}), QString());
    EXPECT_EQ(CommandLineText({"-log"}), "-log");
    EXPECT_EQ(CommandLineText({"/a b/c.pnd", "-log"}), "\"/a b/c.pnd\" -log");
    // Apostrophes are kept as written, and a blank inside them adds no double quotes.
    EXPECT_EQ(CommandLineText({"-backup", "/p", "'/x y/'"}), "-backup /p '/x y/'");
}
