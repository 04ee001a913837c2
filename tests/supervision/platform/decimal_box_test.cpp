// The decimal box takes "." and "," as the decimal mark of its locale.
#include "platform/decimal_box.h"
#include "platform/shown_number.h"

#include <QLocale>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace tessaly::platform {
namespace {

namespace {

// Text typed into a box of the locale and decimals given (range -limit to
// limit), then Enter.
void typeIn(decimal_box& box, const QLocale& locale, int decimals, const char* text, double limit = 100)
{
    box.setLocale(locale);
    box.setRange(-limit, limit);
    box.setDecimals(decimals);
    box.setKeyboardTracking(false);
    box.show();
    box.selectAll();
    QTest::keyClicks(&box, QString::fromLatin1(text));
    QTest::keyClick(&box, Qt::Key_Enter);
}

} // namespace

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
            typeIn(typed, locale, c.decimals, c.typed);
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

// A value typed and the same value stored (a Single, as a record holds it)
// show and are sent alike, rounded from their decimal text a half away from
// zero: the binary double of a typed 8.35 or 0.15 lies below the half, the
// Single of a stored 8.45 or 1.05 too.
TEST(DecimalBox, TypedAndStoredValuesShowAndAreSentAlike)
{
    const struct {
        const char* typed;
        float stored;
        std::int64_t tenths;
    } cases[] = {{"8.35", 8.35f, 84}, {"0,15", 0.15f, 2}, {"-8.25", -8.25f, -83}, {"8,45", 8.45f, 85},
                 {"1.05", 1.05f, 11},  {"-0,15", -0.15f, -2}, {"8.34999", 8.34999f, 83}};
    for (const QLocale& locale : {QLocale(QLocale::French, QLocale::France), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + " " + c.typed);
            decimal_box typed;
            typeIn(typed, locale, 1, c.typed);
            decimal_box stored;
            stored.setLocale(locale);
            stored.setRange(-100, 100);
            stored.setDecimals(1);
            stored.setValue(double(c.stored));
            EXPECT_EQ(typed.text().toStdString(), locale.toString(double(c.tenths) / 10.0, 'f', 1).toStdString());
            EXPECT_EQ(stored.text(), typed.text());
            EXPECT_EQ(tenths_as_shown(double(float(typed.value()))), c.tenths) << "typed, as the record holds it";
            EXPECT_EQ(tenths_as_shown(double(c.stored)), c.tenths) << "stored";
        }
    }
}

// A value typed with more significant digits than a file holds is rounded
// once, from every digit typed: "8.2499999" is 8.2 (sent as 82), never 8.25
// first and then 8.3.
TEST(DecimalBox, LongTypedValuesAreRoundedOnce)
{
    const struct {
        const char* typed;
        int decimals;
        double value;
    } cases[] = {{"8.2499999", 1, 8.2}, {"-8.2499999", 1, -8.2}, {"8,25000001", 1, 8.3}, {"0.04999999", 1, 0.0},
                 {"99.99999999", 1, 100.0}, {"1.234999999", 2, 1.23}};
    for (const QLocale& locale : {QLocale(QLocale::French, QLocale::France), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + " " + c.typed);
            decimal_box typed;
            typeIn(typed, locale, c.decimals, c.typed, 1000);
            EXPECT_DOUBLE_EQ(typed.value(), c.value);
            if (c.decimals == 1)
                EXPECT_EQ(tenths_as_shown(double(float(typed.value()))), std::llround(c.value * 10));
        }
    }
    EXPECT_EQ(round_typed_as_shown("8.2499999", 1), 8.2);
    EXPECT_EQ(round_typed_as_shown("12", 1), 12.0);
    EXPECT_EQ(round_typed_as_shown("1e5", 1), std::nullopt);
}

// What a box of one decimal shows is what goes to a recorder in tenths, at
// the rounding edge on both sides of zero.
TEST(DecimalBox, ShowsTheTenthsARecorderIsSent)
{
    const struct {
        float stored;
        std::int64_t tenths;
    } cases[] = {
        {8.25f, 83}, {-8.25f, -83}, {0.25f, 3}, {-0.25f, -3}, {8.75f, 88}, {-8.75f, -88}, {0.05f, 1}, {-0.05f, -1},
        {8.45f, 85}, {-8.45f, -85}, {8.35f, 84}, {-0.04f, 0}, {2999.95f, 30000}, {-499.95f, -5000},
        {0.15f, 2}, {1.05f, 11},
    };
    for (const QLocale& locale : {QLocale(QLocale::French, QLocale::France), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + " " + std::to_string(c.stored));
            decimal_box box;
            box.setLocale(locale);
            box.setRange(-1000, 3000);
            box.setDecimals(1);
            box.setValue(double(c.stored));
            EXPECT_EQ(tenths_as_shown(double(c.stored)), c.tenths);
            QLocale plain = locale; // the box shows no digit groups
            plain.setNumberOptions(QLocale::OmitGroupSeparator);
            EXPECT_EQ(box.text().toStdString(), plain.toString(double(c.tenths) / 10.0, 'f', 1).toStdString());
        }
    }
    EXPECT_FALSE(tenths_as_shown(std::nan("")));
    EXPECT_FALSE(tenths_as_shown(HUGE_VAL));
}

} // namespace
} // namespace tessaly::platform
