/*
 * Checks the export of a data log to an Excel workbook and the hand-off of that workbook to the
 * desktop. The fixture writes a three-record log a.dtl in a temporary folder. Each test calls
 * ExportToExcel with a scripted UI, whose box ids and details it inspects, and a FileOpener that
 * records the URLs it is given and reports success. The cases cover the workbook path beside the
 * source, opening the workbook, the box shown when no application opens it, and failures that open
 * nothing.
 */
#include "dtl_fixture.h"
#include "shell/export_to_excel.h"
#include "scripted_ui.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tabulon;

namespace {

class ExportToExcelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        dtlfixture::DtlBuilder log(0x11000);
        log.channel(dtlfixture::UINT16, 1);
        // Three records one second apart, holding the values 0, 1 and 2.
        for (std::uint16_t r = 0; r < 3; ++r)
            log.record(dtlfixture::storedTime(2024, 1, 2, 3, 4, r), 0, dtlfixture::u16(r));
        ASSERT_TRUE(log.write(source().toStdString()));
    }
    QString source() const { return m_dir.path() + QStringLiteral("/a.dtl"); }

    QTemporaryDir m_dir;
    ScriptedConversionUi m_ui;
    ConversionDriver m_driver{m_ui, RegistrySettings{}};
    QList<QUrl> m_opened;
    // Records each URL and reports that it opened, so tests can check what would reach the
    // desktop.
    FileOpener m_opener = [this](const QUrl& url) {
        m_opened << url;
        return true;
    };
};

} // namespace

TEST_F(ExportToExcelTest, WorkbookBesideTheSource)
{
    EXPECT_EQ(ExportWorkbookPath(source()), m_dir.path() + QStringLiteral("/a.xlsx"));
}

TEST_F(ExportToExcelTest, WrittenWorkbookIsOpenedWithTheDesktopApplication)
{
    EXPECT_TRUE(ExportToExcel(m_driver, source(), nullptr, m_opener));
    EXPECT_TRUE(QFileInfo(m_dir.path() + QStringLiteral("/a.xlsx")).isFile());
    EXPECT_EQ(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/a.xlsx"))});
    EXPECT_TRUE(m_ui.boxIds.empty());
}

TEST_F(ExportToExcelTest, WithoutAnApplicationTheBoxSaysWhereTheWorkbookLies)
{
    // An opener that fails still counts as a successful export; the box must then name the
    // workbook with its placeholder filled in.
    const FileOpener none = [](const QUrl&) { return false; };
    EXPECT_TRUE(ExportToExcel(m_driver, source(), nullptr, none));
    const QString book = m_dir.path() + QStringLiteral("/a.xlsx");
    EXPECT_TRUE(QFileInfo(book).isFile());
    ASSERT_EQ(m_ui.boxDetails.size(), 1u);
    EXPECT_TRUE(m_ui.boxDetails[0].contains(book)) << m_ui.boxDetails[0].toStdString();
    EXPECT_FALSE(m_ui.boxDetails[0].contains(QLatin1String("%s")));
}

TEST_F(ExportToExcelTest, FolderInTheWayIsReportedAndNothingIsOpened)
{
    // A folder named a.xlsx stands where the workbook would be written.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("a.xlsx")));
    EXPECT_FALSE(ExportToExcel(m_driver, source(), nullptr, m_opener));
    EXPECT_EQ(m_ui.boxIds, std::vector<int>{61218});
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(ExportToExcelTest, NothingWrittenNothingOpened)
{
    // Not a log: the conversion reports it and the desktop is not asked.
    QFile bad(m_dir.path() + QStringLiteral("/b.dtl"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a log");
    bad.close();
    EXPECT_FALSE(ExportToExcel(m_driver, bad.fileName(), nullptr, m_opener));
    EXPECT_EQ(m_ui.boxIds, std::vector<int>{300});
    EXPECT_TRUE(m_opened.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + QStringLiteral("/b.xlsx")));
}
