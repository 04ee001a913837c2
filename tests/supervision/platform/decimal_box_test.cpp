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

} // namespace
} // namespace tessaly::platform
