#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/global_data.h"
#include "platform/clock.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tessaly;

namespace {
class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TESSALY_ROOT", dir.path().toLocal8Bit());
        platform::setAppClock(&clock);
        gd().ExpertMode = false;
    }
    void TearDown() override
    {
        platform::setAppClock(nullptr);
        qunsetenv("TESSALY_ROOT");
    }
    QTemporaryDir dir;
    platform::ManualClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3))};
};
} // namespace

TEST_F(LogTest, LineGoesToTheDailyFileAndTheFolderIsCreated)
{
    WriteLog(QStringLiteral("Démarrage"));
    QFile f(dir.filePath("logs/Log_5-3-2024.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    EXPECT_TRUE(b.endsWith(" , D\xe9marrage\r\n")) << b.constData();
    EXPECT_TRUE(b.contains("09:07:03"));
}

TEST_F(LogTest, LevelOneOnlyInExpertMode)
{
    WriteLog(QStringLiteral("detail"), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("logs/Log_5-3-2024.txt")));
    gd().ExpertMode = true;
    WriteLog(QStringLiteral("detail"), 1);
    EXPECT_TRUE(QFile::exists(dir.filePath("logs/Log_5-3-2024.txt")));
}

TEST(Texts, LookupInBothLanguages)
{
    SetTextLanguage(TextLanguage::English);
    EXPECT_EQ(ResText(2605), QStringLiteral("Ready"));
    SetTextLanguage(TextLanguage::French);
    EXPECT_EQ(ResText(2605), QStringLiteral("Prêt"));
    EXPECT_EQ(ResText(99999), QString());
    ResetTextLanguage();
}
