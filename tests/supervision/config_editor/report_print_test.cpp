// The configuration report printed through the printing layer to PDF and
// read back with pdftotext: the same lines as the golden files; the window's
// Print command prints the editor's copy; a printout that fails says so.
#include "config_editor/Frm_UpLoad_print.h"
#include "config_editor/config_report_slot.h"
#include "config_window_fixture.h"
#include "pdf_text.h"
#include "report_fixtures.h"

#include <QLocale>

namespace {

class ReportPrint : public ConfigWindow {
protected:
    // Pins the default locale to US English, so any locale-dependent text in the report is the
    // same on every machine.
    void SetUp() override
    {
        ConfigWindow::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Removes any print hook a test installed through set_config_report and restores the system
    // locale before the base teardown.
    void TearDown() override
    {
        set_config_report({});
        QLocale::setDefault(QLocale::system());
        ConfigWindow::TearDown();
    }
    // The lines that hold text (blank lines are vertical space to
    // pdftotext), each as its cells between "|" with their blanks trimmed:
    // pdftotext places words by their position and spreads the blanks
    // between them by its own estimate.
    static QStringList textLines(const QStringList& lines)
    {
        QStringList out;
        for (const QString& l : lines) {
            if (l.trimmed().isEmpty())
                continue;
            // Example: "1 |  Cold   room |" becomes "1|Cold room|". A line without "|" becomes its
            // simplified text.
            QStringList cells = l.split(QLatin1Char('|'));
            for (QString& c : cells)
                c = c.simplified();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    static QStringList pdfRawLines(const QString& pdf)
    {
        QStringList all;
        // The pages' lines are joined in page order, so a second page's lines would follow the
        // first's.
        for (const QString& page : tessaly::testing::pdfPages(pdf))
            all << page.split(QLatin1Char('\n'));
        return all;
    }
    static QStringList pdfLines(const QString& pdf) { return textLines(pdfRawLines(pdf)); }
};

} // namespace

TEST_F(ReportPrint, PdfReadBackShowsTheGoldenLines)
{
    const QString pngs = QStringLiteral(TESSALY_BINARY_DIR) + QStringLiteral("/screenshots/config_editor");
    for (const tessaly::testing::fixture& f : tessaly::testing::fixtures()) {
        SCOPED_TRACE(f.file);
        // Each fixture prints to its own PDF in the test's temporary folder, dated kPrintedAt so
        // the {date} of its golden file matches.
        const QString pdf = dir.filePath(QLatin1String(f.file) + QStringLiteral(".pdf"));
        QString error;
        ASSERT_TRUE(PrintConfiguration(f.record, f.tables, platform::print_target::pdf_file(pdf),
                                       tessaly::testing::kPrintedAt, &error))
            << error.toStdString();
        const QStringList printed = pdfLines(pdf);
        const QStringList expected = textLines(tessaly::testing::golden(QLatin1String(f.file)));
        // Every fixture's report must fit on one page.
        ASSERT_EQ(tessaly::testing::pdfPages(pdf).size(), 1);
        for (qsizetype i = 0; i < std::max(printed.size(), expected.size()); ++i)
            EXPECT_EQ(printed.value(i, "<none>").toStdString(), expected.value(i, "<none>").toStdString())
                << "line " << i + 1;
        // Every character in its column and line: the golden lines as they
        // are, up to the last that holds text.
        QStringList golden = tessaly::testing::golden(QLatin1String(f.file));
        while (!golden.isEmpty() && golden.last().isEmpty())
            golden.removeLast();
        // Right-trimmed like the golden lines, so only trailing spaces on either side are ignored.
        const QStringList grid = tessaly::testing::rightTrimmed(tessaly::testing::pdfGridLines(pdf));
        for (qsizetype i = 0; i < std::max(grid.size(), golden.size()); ++i)
            EXPECT_EQ(grid.value(i, "<none>").toStdString(), golden.value(i, "<none>").toStdString())
                << "line " << i + 1;
        // Only type1 is also rendered to PNG images, under report_type1_en.
        if (QLatin1String(f.file) == QLatin1String("type1"))
            tessaly::testing::pdfToPngs(pdf, pngs, QStringLiteral("report_type1_en"));
    }
}

// On paper, in English and in French, every row of every table of every
// model stands under its header: each value in the column of its title, as
// pdftotext reads the words' places back.
TEST_F(ReportPrint, PdfTablesLineUpUnderTheirTitlesInBothLanguages)
{
    using tessaly::testing::linedUp;
    using tessaly::testing::tableAt;
    using tessaly::testing::under;
    const QString pngs = QStringLiteral(TESSALY_BINARY_DIR) + QStringLiteral("/screenshots/config_editor");
    for (const text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        const QString tongue = language == text_language::French ? QStringLiteral("fr") : QStringLiteral("en");
        SCOPED_TRACE(tongue.toStdString());
        for (const tessaly::testing::fixture& f : tessaly::testing::fixtures()) {
            SCOPED_TRACE(f.file);
            const QString pdf
                = dir.filePath(QLatin1String(f.file) + QLatin1Char('_') + tongue + QStringLiteral(".pdf"));
            // No error text is wanted here, so nullptr is passed.
            ASSERT_TRUE(PrintConfiguration(
                f.record, f.tables, platform::print_target::pdf_file(pdf), tessaly::testing::kPrintedAt, nullptr));
            ASSERT_EQ(tessaly::testing::pdfPages(pdf).size(), 1);
            EXPECT_TRUE(pdfLines(pdf).contains(ResText(2518)));
            const QStringList raw = tessaly::testing::pdfGridLines(pdf);
            // Found by its first column's title in the current language. It must hold the header
            // plus one row per channel; on failure the whole page is printed.
            const QStringList channels = tableAt(raw, ResText(2529));
            ASSERT_EQ(channels.size(), f.record.NbVoies + 1) << raw.join('\n').toStdString();
            QList<QStringList> tables {channels};
            // Records with OptPasserelle set print two more tables, found by their own first
            // titles; only type1 sets it.
            if (f.record.OptPasserelle)
                tables << tableAt(raw, ResText(2555)) << tableAt(raw, ResText(2543));
            for (const QStringList& table : tables) {
                // A table needs its header and at least one row, or the alignment checks would
                // pass on nothing.
                ASSERT_GE(table.size(), 2);
                for (qsizetype n = 1; n < table.size(); ++n)
                    EXPECT_TRUE(linedUp(table[n], table[0])) << table[0].toStdString() << "\n"
                                                             << table[n].toStdString();
            }
            // The first channel's offset and sensor under their titles.
            const ChannelRecord& first = f.record.Voies(1);
            // QString::number on the float widened to double gives its short form, for example
            // 0.5f as "0.5", -0.5f as "-0.5" and 0 as "0". The cell must hold that text.
            EXPECT_EQ(
                under(channels[0], channels[1], ResText(2535)), QString::number(static_cast<double>(first.Offset)))
                << channels[1].toStdString();
            EXPECT_EQ(under(channels[0], channels[1], ResText(2530)), first.Nom);
            if (QLatin1String(f.file) == QLatin1String("type1") || QLatin1String(f.file) == QLatin1String("type8"))
                tessaly::testing::pdfToPngs(
                    pdf, pngs, QStringLiteral("report_%1_%2").arg(QLatin1String(f.file), tongue));
        }
    }
}

TEST_F(ReportPrint, PrintCommandPrintsTheEditorsCopy)
{
    startSession();
    const QString pdf = dir.filePath(QStringLiteral("window.pdf"));
    // Replaces the window's print path with one that prints the record and tables handed to it
    // into window.pdf. The owner widget must be non-null.
    set_config_report([pdf](QWidget* owner, const LoggerRecord& record, const editor_tables& tables) {
        EXPECT_TRUE(owner);
        QString error;
        EXPECT_TRUE(PrintConfiguration(record, tables, platform::print_target::pdf_file(pdf), QDateTime::currentDateTime(),
                                       &error))
            << error.toStdString();
    });
    LoggerRecord r = presentRecord(ModelType::Sorvex, 0x010A, 3);
    r.Etat = kEtatNotPresent;
    QPointer<Frm_UpLoad> w = openEditor(r);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->Mnu_Print->isEnabled());
    EXPECT_NE(w->Mnu_Print->toolTip(), ResText(2090));
    // The name is typed on channel 2 just before Print. Finding it in the PDF shows that the
    // editor's current copy was printed, not the record it opened with.
    w->TabStrip1->setCurrentIndex(1);
    typeName(w->Txt_Nom_Voie, QStringLiteral("Dairy-2"));
    w->Mnu_Print->trigger();
    const QStringList printed = pdfLines(pdf);
    ASSERT_FALSE(printed.isEmpty());
    // After textLines the channel row reads "2|Dairy-2|…", and exactly one line may start that
    // way.
    EXPECT_TRUE(printed.filter(QRegularExpression(QStringLiteral("^2\\|Dairy-2\\|"))).size() == 1)
        << printed.join(QLatin1Char('\n')).toStdString();
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
}

TEST_F(ReportPrint, FailedPrintoutIsReportedAndLeavesNoFile)
{
    const tessaly::testing::fixture f = tessaly::testing::fixtures().front();
    // The folder does not exist, so the write fails. The call must return false, fill in an error
    // and leave no file behind.
    const QString pdf = dir.filePath(QStringLiteral("no/such/folder/report.pdf"));
    QString error;
    EXPECT_FALSE(PrintConfiguration(f.record, f.tables, platform::print_target::pdf_file(pdf), tessaly::testing::kPrintedAt,
                                    &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(pdf));
}
