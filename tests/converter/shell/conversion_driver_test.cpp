#include "conversion_driver.h"

#include <gtest/gtest.h>

using namespace tabulon;

TEST(ConversionDriver, SourceKindByFirstBytes)
{
    EXPECT_EQ(SourceKindOf(QByteArray("SQLite format 3\0", 16)), SourceKind::SQLiteLog);
    EXPECT_EQ(SourceKindOf("_evt\x30\0\1\0"), SourceKind::EventLog);
    EXPECT_EQ(SourceKindOf("_dtl"), SourceKind::DataLog);
    EXPECT_EQ(SourceKindOf("SQLite format"), SourceKind::NotALog);
    EXPECT_EQ(SourceKindOf(QByteArray()), SourceKind::NotALog);
}

TEST(ConversionDriver, ExportTimeLineOnlyForEventLogsWhenOn)
{
    const QDateTime now(QDate(2025, 1, 2), QTime(3, 4, 5));
    RegistrySettings on;
    on.bExportTime = 1;
    EXPECT_EQ(ExportTimeFirstLine(QStringLiteral("/x/a.EvT"), on, now), QStringLiteral("2025/01/02 03:04:05\r\r"));
    EXPECT_EQ(ExportTimeFirstLine(QStringLiteral("/x/a.dtl"), on, now), QString());
    EXPECT_EQ(ExportTimeFirstLine(QStringLiteral("/x/a.db"), on, now), QString());
    EXPECT_EQ(ExportTimeFirstLine(QStringLiteral("/x/a.evt"), RegistrySettings{}, now), QString());
}
