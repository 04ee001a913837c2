// The data-series dialog and its rules: cell edits, the scaling view, setting files
// and the millisecond switch kept in the profile.
#include "dialog_test_env.h"
#include "dtl_fixture.h"
#include "python_books.h"
#include "engine/conversion_helpers.h"
#include "engine/engine_texts.h"
#include "engine/lgs_file.h"
#include "scripted_ui.h"
#include "shell/CDlgDataSeries.h"
#include "shell/conversion_driver.h"
#include "shell/dialog_commands.h"
#include "engine/dtl_to_csv.h"
#include "shell/data_series_rules.h"
#include "shell/profile.h"
#include "shell/window_texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QComboBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tabulon;

namespace {

// Builds a channel with only its name, type and word size set; every other field keeps the default
// that ChannelSetting gives it.
ChannelSetting channel(std::int32_t type, std::int32_t words, const char* name = "")
{
    ChannelSetting c;
    c.Name = QString::fromUtf8(name);
    c.Type = type;
    c.WordSize = words;
    return c;
}

// Shared setup for the dialog tests. The dialog is handed m_channels and writes its edits straight
// into that list, so the tests read the results back from it. m_ui records the numbers of the
// message boxes shown, and m_dir holds the setting files.
class DataSeriesDialogTest : public ::testing::Test {
protected:
    // The dialog's texts are checked in English unless a test says otherwise.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // m_locale was taken when the fixture was built, before SetUp changed the default, so
    // restoring it undoes the English default for whatever runs next.
    void TearDown() override { QLocale::setDefault(m_locale); }
    const QLocale m_locale;
    // Row indexes used below: 0 flow and 1 temp are one-word numbers, 2 tag is the only text
    // channel (four words), and 3 level is a two-word real.
    ChannelSettings m_channels{channel(kUint16, 1, "flow"), channel(kInt16, 1, "temp"), channel(kString, 4, "tag"),
                               channel(kReal32, 2, "level")};
    ScriptedConversionUi m_ui;
    Profile m_profile;
    QTemporaryDir m_dir;
};

} // namespace

// Each pair is an input and its expected result. Zeros after the decimal point go, and so does a
// point left bare ("3"). The sign stays ("-0"). Text without a point and the empty string are
// unchanged, and ".500", with no digit before the point, is left as it is.
TEST(DataSeriesRules, TrimTrailingZeros)
{
    const std::pair<const char*, const char*> cases[] = {
        {"2.50000000", "2.5"}, {"3.00000000", "3"}, {"= value x 1.25000000", "= value x 1.25"},
        {"-0.00000000", "-0"}, {"100", "100"}, {"", ""}, {".500", ".500"},
    };
    for (const auto& [in, out] : cases) {
        QString t = QString::fromLatin1(in);
        TrimTrailingZeros(t);
        EXPECT_EQ(t, QString::fromLatin1(out)) << in;
    }
}

// Each case is A, B, C and the expected text. Terms that change nothing are left out (A 0, B 1, C
// 0). With B at 1 the two additions fold into one, so A 1 and C -3 give "+ -2". Parentheses appear
// only where an addition comes before the multiplication.
TEST(DataSeriesRules, ScalingFormula)
{
    struct Case {
        double a, b, c;
        const char* text;
    } const cases[] = {
        {0, 2.5, 0, "= value x 2.5"},        {1, 1, -3, "= value + -2"},       {0, 1, 0, "= value"},
        {1.5, 2, 3, "= (( value + 1.5 ) x 2 ) + 3"}, {1, 2, 0, "= ( value + 1 ) x 2"}, {0, 2, -1, "= ( value x 2 ) + -1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScalingFormulaText(c.a, c.b, c.c), QString::fromLatin1(c.text)) << c.text;
    // The extra arguments are the word for the value and the decimal mark. A comma mark turns 1.5
    // into 1,5 and 2.25 into 2,25, while "x" and "+" stay as they are.
    EXPECT_EQ(ScalingFormulaText(1.5, 2.25, 3, QStringLiteral("valeur"), u','), QStringLiteral("= (( valeur + 1,5 ) x 2,25 ) + 3"));
    EXPECT_EQ(ScalingNumberText(-0.125, u','), QStringLiteral("-0,125"));
}

// The cases run in order, and each one starts from the value the one before left behind. After 15,
// "16" and "-1" both end at 15, and the overflowing number ends at the 7 left by " 7x". "abc"
// gives 0, and " 7x" reads its leading 7.
TEST_F(DataSeriesDialogTest, DigitsCellAcceptsZeroToFifteen)
{
    CDlgDataSeries dlg(m_channels, true, m_ui, m_profile);
    const std::pair<const char*, int> cases[] = {{"15", 15}, {"16", 15}, {"-1", 15}, {"abc", 0}, {" 7x", 7}, {"99999999999999999999", 7}};
    for (const auto& [typed, digits] : cases) {
        // Setting the item's text is enough: the dialog reacts to the grid change, stores the
        // channel's digits and rewrites the cell with the stored number.
        dlg.ChannelGrid()->item(0, CDlgDataSeries::ColDigits)->setText(QString::fromLatin1(typed));
        EXPECT_EQ(m_channels[0].Digits, digits) << typed;
        EXPECT_EQ(dlg.ChannelGrid()->item(0, CDlgDataSeries::ColDigits)->text(), QString::number(digits)) << typed;
    }
    // A text channel's digits and the word size are not edited.
    dlg.ChannelGrid()->item(2, CDlgDataSeries::ColDigits)->setText(QStringLiteral("4"));
    dlg.ChannelGrid()->item(0, CDlgDataSeries::ColWordSize)->setText(QStringLiteral("4"));
    EXPECT_EQ(m_channels[2].Digits, 0);
    EXPECT_EQ(m_channels[0].WordSize, 1);
    // The refused word-size edit is undone in the cell as well, not only in the channel.
    EXPECT_EQ(dlg.ChannelGrid()->item(0, CDlgDataSeries::ColWordSize)->text(), QStringLiteral("1"));
}

TEST_F(DataSeriesDialogTest, TextKindAndScalingChoices)
{
    CDlgDataSeries dlg(m_channels, true, m_ui, m_profile);
    // The type cell of a text channel holds a combo box widget instead of a plain item; the
    // four-word kString channel shows as ASCII.
    auto* kinds = qobject_cast<QComboBox*>(dlg.ChannelGrid()->cellWidget(2, CDlgDataSeries::ColType));
    ASSERT_TRUE(kinds);
    EXPECT_EQ(kinds->currentText(), QStringLiteral("ASCII"));
    dlg.ChooseInCell(2, CDlgDataSeries::ColType, QStringLiteral("Unicode"));
    EXPECT_EQ(m_channels[2].Type, kUnicode);
    // The combo is fetched from the cell again, so the check reads whatever widget the cell holds
    // after the choice.
    kinds = qobject_cast<QComboBox*>(dlg.ChannelGrid()->cellWidget(2, CDlgDataSeries::ColType));
    EXPECT_EQ(kinds->currentText(), QStringLiteral("Unicode"));
    // A numeric channel has no kind to choose; "yes" is not "Yes".
    dlg.ChooseInCell(0, CDlgDataSeries::ColType, QStringLiteral("Unicode"));
    EXPECT_EQ(m_channels[0].Type, kUint16);
    // Choices are matched by their exact text, so lower-case "yes" leaves ScalingOn at 0 and the
    // scaling view hidden.
    dlg.ChooseInCell(1, CDlgDataSeries::ColScaling, QStringLiteral("yes"));
    EXPECT_EQ(m_channels[1].ScalingOn, 0);
    EXPECT_FALSE(dlg.ScalingShown());

    dlg.ChooseInCell(1, CDlgDataSeries::ColScaling, QStringLiteral("Yes"));
    EXPECT_EQ(m_channels[1].ScalingOn, 1);
    EXPECT_TRUE(dlg.ScalingShown());
    // Right after scaling is switched on, the formula reads "= value", the form the formula rules
    // give when no term changes the value.
    EXPECT_EQ(dlg.FormulaText(), QStringLiteral("= value"));
    // Row 0 of the scaling grid holds B in column 1 and A in column 0. Typing "x" into A is not a
    // number, so A stays 0.0 while B takes 2.5, and the formula follows.
    dlg.ScalingGrid()->item(0, 1)->setText(QStringLiteral("2.5"));
    dlg.ScalingGrid()->item(0, 0)->setText(QStringLiteral("x"));
    EXPECT_EQ(m_channels[1].B, 2.5);
    EXPECT_EQ(m_channels[1].A, 0.0);
    EXPECT_EQ(dlg.FormulaText(), QStringLiteral("= value x 2.5"));
    EXPECT_EQ(dlg.ScalingGrid()->item(0, 1)->text(), QStringLiteral("2.5"));
    // Moving to a channel without scaling hides the view.
    dlg.SelectScalingChannel(0);
    EXPECT_FALSE(dlg.ScalingShown());
}

TEST_F(DataSeriesDialogTest, NamesColumnOnlyWhenTheLogGivesNames)
{
    // The second argument says whether the log gives names; without names the Name column is
    // hidden rather than removed.
    CDlgDataSeries named(m_channels, true, m_ui, m_profile);
    EXPECT_FALSE(named.ChannelGrid()->isColumnHidden(CDlgDataSeries::ColName));
    EXPECT_EQ(named.ChannelGrid()->item(1, CDlgDataSeries::ColName)->text(), QStringLiteral("temp"));
    CDlgDataSeries unnamed(m_channels, false, m_ui, m_profile);
    EXPECT_TRUE(unnamed.ChannelGrid()->isColumnHidden(CDlgDataSeries::ColName));
}

// A long channel name keeps one line: the grid does not wrap it and is made wide
// enough for it.
TEST_F(DataSeriesDialogTest, LongNamesStayOnOneLine)
{
    // A copy, so the long name does not reach the fixture's list.
    ChannelSettings channels = m_channels;
    channels[1].Name = QStringLiteral("Oven outlet temperature, upper zone (line 2)");
    CDlgDataSeries dlg(channels, true, m_ui, m_profile);
    dlg.adjustSize();
    dlg.show();
    QTableWidget* grid = dlg.ChannelGrid();
    EXPECT_FALSE(grid->wordWrap());
    // The column is at least as wide as the name measured in the grid's own font, and row 1 keeps
    // row 0's height, which shows the name did not wrap onto a second line.
    EXPECT_GE(grid->columnWidth(CDlgDataSeries::ColName), grid->fontMetrics().horizontalAdvance(channels[1].Name));
    EXPECT_EQ(grid->rowHeight(1), grid->rowHeight(0));
}

TEST_F(DataSeriesDialogTest, SettingFileLoadsOnlyOntoTheSameLayout)
{
    // The good file differs from the open channels only in a name, a digits count and a text kind,
    // all of which may change without changing the layout.
    ChannelSettings saved = m_channels;
    saved[0].Name = QStringLiteral("débit");
    saved[0].Digits = 2;
    saved[2].Type = kUnicode;  // a text kind loads onto another text kind
    const QString good = m_dir.filePath(QStringLiteral("good.lgs"));
    ASSERT_TRUE(SaveLgsFile(good, saved));
    // "five" adds a channel and "wider" turns channel 1 into a 32-bit type, so both have a layout
    // other than the open one.
    ChannelSettings five = m_channels;
    five.push_back(channel(kUint16, 1));
    const QString longer = m_dir.filePath(QStringLiteral("five.lgs"));
    ASSERT_TRUE(SaveLgsFile(longer, five));
    ChannelSettings wider = m_channels;
    wider[1] = channel(kInt32, 1);
    const QString otherType = m_dir.filePath(QStringLiteral("type.lgs"));
    ASSERT_TRUE(SaveLgsFile(otherType, wider));

    CDlgDataSeries dlg(m_channels, true, m_ui, m_profile);
    // Each refused load, including a path that does not exist, leaves the channels untouched and
    // shows box 301 once.
    for (const QString& refused : {longer, otherType, m_dir.filePath(QStringLiteral("missing.lgs"))}) {
        dlg.LoadSettingFile(refused);
        EXPECT_EQ(m_channels[0].Name, QStringLiteral("flow")) << refused.toStdString();
    }
    EXPECT_EQ(m_ui.boxIds, (std::vector<int>{301, 301, 301}));
    // The good file is taken: the name, digits and text kind come across, the digits cell is
    // refreshed, and no further box is shown, so the count stays at 3.
    dlg.LoadSettingFile(good);
    EXPECT_EQ(m_channels[0].Name, QStringLiteral("débit"));
    EXPECT_EQ(m_channels[2].Type, kUnicode);
    EXPECT_EQ(dlg.ChannelGrid()->item(0, CDlgDataSeries::ColDigits)->text(), QStringLiteral("2"));
    EXPECT_EQ(m_ui.boxIds.size(), 3u);
}

TEST_F(DataSeriesDialogTest, SavingAnEmptyListWritesNothing)
{
    ChannelSettings none;
    CDlgDataSeries dlg(none, false, m_ui, m_profile);
    // An empty channel list returns false and creates no file at all.
    EXPECT_FALSE(dlg.SaveSettingFile(m_dir.filePath(QStringLiteral("x.lgs"))));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("x.lgs"))));
    CDlgDataSeries four(m_channels, true, m_ui, m_profile);
    // A four-channel save reads back through LoadLgsFile with the same layout as the list it came
    // from.
    EXPECT_TRUE(four.SaveSettingFile(m_dir.filePath(QStringLiteral("y.lgs"))));
    ChannelSettings back;
    ASSERT_TRUE(LoadLgsFile(m_dir.filePath(QStringLiteral("y.lgs")), back));
    EXPECT_TRUE(SameChannelLayout(back, m_channels));
}

TEST_F(DataSeriesDialogTest, MillisecondSwitchIsKeptInTheProfileAndReadAtStart)
{
    // The switch is stored on before the dialog is built, so the check box starts ticked.
    m_profile.WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("Output.Millisecond"), 1);
    {
        CDlgDataSeries dlg(m_channels, true, m_ui, m_profile);
        auto* box = dlg.findChild<QCheckBox*>(QStringLiteral("1024"));
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isChecked());
        box->click();  // off, and the dialog cancelled: it stays off
        // Cancelling after the click still leaves the switch off, both in memory and in the
        // profile. The click is stored at once, not on OK.
        dlg.reject();
    }
    EXPECT_FALSE(OutputMillisecond());
    // A fresh Profile reads the same stored value; the default of 1 would show here if nothing had
    // been written.
    EXPECT_EQ(Profile().GetProfileInt(QStringLiteral("Settings"), QStringLiteral("Output.Millisecond"), 1), 0);

    // A new start: the switch comes from the profile, before any dialog opens.
    SetOutputMillisecond(true);
    LoadOutputMillisecond(Profile());
    EXPECT_FALSE(OutputMillisecond());
    // The conversions that follow the switch (255) leave the "Millisecond" column out.
    dtlfixture::DtlBuilder log(0x12000);
    log.channel(dtlfixture::UINT16, 1).names(true);
    log.record(dtlfixture::storedTime(2024, 1, 2, 3, 4, 5), 50, dtlfixture::u16(7));
    const QString source = m_dir.filePath(QStringLiteral("ms.dtl"));
    ASSERT_TRUE(log.write(source.toStdString()));
    ScriptedConversionUi ui;
    // The same log is converted with the switch off and then on, and only the workbook written
    // with it on mentions "Millisecond".
    for (const bool on : {false, true}) {
        SetOutputMillisecond(on);
        ConversionDriver driver(ui, RegistrySettings{});
        const QString book = m_dir.filePath(on ? QStringLiteral("on.xlsx") : QStringLiteral("off.xlsx"));
        ASSERT_TRUE(driver.ConvertFiles(source, nullptr, kOutputWorkbook, 0, book, 255, kModeExport));
        const QJsonObject dump = test::DumpBook(book.toStdString());
        EXPECT_EQ(QJsonDocument(dump).toJson().contains("Millisecond"), on);
    }
    // Stores the switch on again, the value this test started from.
    m_profile.WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("Output.Millisecond"), 1);
}

namespace {

// A ConversionUi whose data-series dialog is the window's, answered by a timer.
class WindowSeriesUi : public ScriptedConversionUi {
public:
    // Hands back the real window dialog instead of a scripted answer, so the conversion opens a
    // CDlgDataSeries that the test's timer can find and drive.
    std::unique_ptr<DataSeriesDialog> CreateDataSeriesDialog(int channelCount, bool namesGiven) override
    {
        return CreateDataSeriesWindow(nullptr, channelCount, namesGiven);
    }
};

} // namespace

TEST_F(DataSeriesDialogTest, SwitchTurnedOffInTheDialogAppliesToTheConversionAtOnce)
{
    m_profile.WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("Output.Millisecond"), 1);
    dtlfixture::DtlBuilder log(0x12000);
    log.channel(dtlfixture::UINT16, 1, "flow").names(true);
    log.record(dtlfixture::storedTime(2024, 1, 2, 3, 4, 5), 50, dtlfixture::u16(7));
    dtlfixture::Bytes bytes = log.bytes();

    // A zero-delay single shot runs once the dialog's own event loop is turning. It finds the open
    // CDlgDataSeries among the top-level windows, unticks the switch and accepts.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dlg = qobject_cast<CDlgDataSeries*>(w)) {
                dlg->findChild<QCheckBox*>(QStringLiteral("1024"))->click();
                dlg->accept();
            }
        }
    });
    WindowSeriesUi ui;
    ConversionOptions options;
    options.mode = kModeOpen;
    options.millisecondSetting = true;
    ConversionContext ctx(ui, options);
    TextChunks chunks;
    ChannelSettings settings;
    LogSource source;
    source.bytes = bytes.data();
    source.size = bytes.size();
    // DtlRowsToCsv opens the dialog through ctx's UI and then writes the rows. The first chunk
    // must already lack the column, so the choice made in the dialog applies to this same
    // conversion.
    ASSERT_TRUE(DtlRowsToCsv(ctx, source, chunks, settings));
    ASSERT_FALSE(chunks.empty());
    EXPECT_FALSE(chunks[0].contains(QStringLiteral("Millisecond"))) << chunks[0].toStdString();
    EXPECT_FALSE(OutputMillisecond());
    EXPECT_EQ(Profile().GetProfileInt(QStringLiteral("Settings"), QStringLiteral("Output.Millisecond"), 1), 0);
    // Puts the stored switch back on, as this test found it.
    StoreOutputMillisecond(m_profile, true);
}

// The scaling grid takes the decimal mark the user types, "." or ",", in either
// language; the grid and the formula show the number with the window's
// decimal mark, in the window's language, and the rows are scaled.
TEST_F(DataSeriesDialogTest, ScalingNumbersTakeEitherDecimalMarkInBothLanguages)
{
    const struct {
        QLocale::Language language;
        const char* typed;
        const char* formula;
        const char* shown;
    } cases[] = {{QLocale::English, "2.5", "= value x 2.5", "2.5"},
                 {QLocale::English, "2,5", "= value x 2.5", "2.5"},
                 {QLocale::French, "2,5", "= valeur x 2,5", "2,5"},
                 {QLocale::French, "2.5", "= valeur x 2,5", "2,5"}};
    // Keeps the default locale in force before the loop, so it can be restored at the end.
    const QLocale saved;
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(c.language, c.language == QLocale::French ? QLocale::France : QLocale::UnitedStates));
        // The window texts are installed again after each locale change, so the formula word
        // follows the language ("valeur" in French).
        InstallWindowLanguage();
        dtlfixture::DtlBuilder log(0x12000);
        log.channel(dtlfixture::UINT16, 1, "flow").names(true);
        log.record(dtlfixture::storedTime(2024, 1, 2, 3, 4, 5), 50, dtlfixture::u16(8));
        dtlfixture::Bytes bytes = log.bytes();
        QString initial, formula, shown;
        const QString typed = QString::fromLatin1(c.typed);
        // Captures by reference: the timer fires inside DtlRowsToCsv below, while these variables
        // are still alive, and fills them from the open dialog.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* dlg = qobject_cast<CDlgDataSeries*>(w)) {
                    initial = dlg->FormulaText();
                    // ScalingYesText gives the choice's text in the window language, since the
                    // cell matches choices by their exact text.
                    dlg->ChooseInCell(0, CDlgDataSeries::ColScaling, ScalingYesText());
                    dlg->ScalingGrid()->item(0, 1)->setText(typed);
                    formula = dlg->FormulaText();
                    shown = dlg->ScalingGrid()->item(0, 1)->text();
                    dlg->accept();
                }
            }
        });
        WindowSeriesUi ui;
        ConversionOptions options;
        options.mode = kModeOpen;
        ConversionContext ctx(ui, options);
        TextChunks chunks;
        ChannelSettings settings;
        LogSource source;
        source.bytes = bytes.data();
        source.size = bytes.size();
        ASSERT_TRUE(DtlRowsToCsv(ctx, source, chunks, settings)) << c.typed;
        ASSERT_EQ(settings.size(), 1u);
        // Whichever mark was typed, B is stored as the number 2.5.
        EXPECT_EQ(settings[0].B, 2.5) << c.typed;
        EXPECT_EQ(formula, QString::fromUtf8(c.formula)) << c.typed;
        EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << c.typed;
        // Before scaling is on, the formula shows the letters A, B and C in place of numbers.
        EXPECT_EQ(initial, c.language == QLocale::French ? QStringLiteral("= (( valeur + A ) x B ) + C")
                                                         : QStringLiteral("= (( value + A ) x B ) + C"));
        QString text;
        for (const QString& chunk : chunks)
            text += chunk;
        // The stored value 8 times B 2.5 gives 20, quoted in the CSV text, which shows the rows
        // were scaled with the typed factor.
        EXPECT_TRUE(text.contains(QStringLiteral("\"20\""))) << text.toStdString();
    }
    // Back to the numbered texts the other tests expect, and the process's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    InstallWindowLanguage();
    QLocale::setDefault(saved);
}
