// The decimal box takes "." and "," as the decimal mark of its locale.
#include "platform/decimal_box.h"

#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

namespace tessaly::platform {
namespace {

TEST(DecimalBox, TakesAPointOrACommaAsTheDecimalMark)
{
    const struct {
        QLocale::Language language;
        QLocale::Territory territory;
        const char* typed;
        double value;
        const char* shown;
    } cases[] = {
        {QLocale::French, QLocale::France, "12.5", 12.5, "12,5"},
        {QLocale::French, QLocale::France, "12,5", 12.5, "12,5"},
        {QLocale::French, QLocale::France, "-0.5", -0.5, "-0,5"},
        {QLocale::English, QLocale::UnitedStates, "12.5", 12.5, "12.5"},
        {QLocale::English, QLocale::UnitedStates, "12,5", 12.5, "12.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(QLocale(c.language, c.territory).name().toStdString()) + " " + c.typed);
        decimal_box box;
        box.setLocale(QLocale(c.language, c.territory));
        box.setRange(-100, 100);
        box.setDecimals(1);
        box.setKeyboardTracking(false);
        box.show();
        box.selectAll();
        QTest::keyClicks(&box, QString::fromLatin1(c.typed));
        QTest::keyClick(&box, Qt::Key_Enter);
        EXPECT_DOUBLE_EQ(box.value(), c.value);
        EXPECT_EQ(box.text(), QString::fromLatin1(c.shown));
    }
}

// One rounding for what the box shows and what is typed: a value typed with
// more decimals than the box holds is the value the box shows for it when
// given that value; one with no more is taken as typed.
TEST(DecimalBox, TypedDigitsPastItsDecimalsAreRoundedAsAShownValueIs)
{
    const struct {
        const char* typed; // with a comma, typed under French settings
        double value;
        int decimals;
    } cases[] = {
        {"8,25", 8.25, 1}, {"8,24", 8.24, 1}, {"-8,25", -8.25, 1}, {"0,05", 0.05, 1},
        {"12,349", 12.349, 1}, {"8,15", 8.15, 1}, {"8,125", 8.125, 2}, {"8,2", 8.2, 1},
    };
    for (const QLocale& locale : {QLocale(QLocale::French, QLocale::France), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + " " + c.typed);
            decimal_box given;
            given.setLocale(locale);
            given.setRange(-100, 100);
            given.setDecimals(c.decimals);
            given.setValue(c.value);

            decimal_box typed;
            typed.setLocale(locale);
            typed.setRange(-100, 100);
            typed.setDecimals(c.decimals);
            typed.setKeyboardTracking(false);
            typed.show();
            typed.selectAll();
            QTest::keyClicks(&typed, QString::fromLatin1(c.typed));
            QTest::keyClick(&typed, Qt::Key_Enter);
            EXPECT_DOUBLE_EQ(typed.value(), given.value());
            EXPECT_EQ(typed.text(), given.text());
        }
    }
    // The example of the configuration window: 8.25 shows as 8,3, and 8,3 is
    // what "8,25" typed gives.
    decimal_box box;
    box.setLocale(QLocale(QLocale::French, QLocale::France));
    box.setRange(-100, 100);
    box.setDecimals(1);
    box.setValue(8.25);
    EXPECT_EQ(box.text(), QStringLiteral("8,3"));
}

} // namespace
} // namespace tessaly::platform
