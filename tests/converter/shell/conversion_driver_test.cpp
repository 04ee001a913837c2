/*
 * Checks that ExportTimeFirstLine gives a timestamp line only for an .evt path, in any letter
 * case, with bExportTime set, while .dtl, .db and default settings give an empty string.
 */
#include "shell/conversion_driver.h"

#include <gtest/gtest.h>

using namespace tabulon;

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
