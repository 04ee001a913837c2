// The placement rule of secondary windows, Qt's own texts in the user's
// language, and the answers of the program's message boxes.
#include "platform/dialog_prompt.h"
#include "platform/qt_language.h"
#include "platform/window_owner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace tessaly::platform;

// Each case sets an owner rect, a frame size, the usable screen area and a mode, then checks the
// rect chosen. In the first case the frame goes 20 pixels left of the owner and is centred on its
// height: x = 500 - 20 - 340 = 140, y = 100 + (600 - 460) / 2 = 170. With x = 300 the left side
// gives -60, so the frame goes right at 300 + 800 + 20 = 1120.
TEST(WindowPlacement, BesideOverAndInsideTheScreen)
{
    const QSize tools(340, 460);
    struct place_case {
        const char* what;
        QRect owner;
        QSize frame;
        QRect room;
        placement how;
        QRect expected;
    };
    const QRect wide(0, 0, 1920, 1050);
    // A second screen to the right of the first: its own left edge counts.
    const QRect second(1920, 0, 1600, 1000);
    // When neither side fits, the frame sits inside the owner's right edge, 20 in from it and from
    // its top. Third case: x = 1700 - 20 - 340 = 1340, y = 50 + 20 = 70. The small-owner case
    // centres at y = 450, which would end at 910, past 768, so it moves up to 768 - 460 = 308.
    // Over the owner, a frame taller than the room is cut to the room's height; 900 becomes 768,
    // and it is centred at x = (1024 - 700) / 2 = 162.
    const place_case cases[] = {
        {"room on the left", {500, 100, 800, 600}, tools, wide, placement::beside, {140, 170, 340, 460}},
        {"too little room on the left: right", {300, 100, 800, 600}, tools, wide, placement::beside,
            {1120, 170, 340, 460}},
        {"no room either side: over its far side, 20 in", {100, 50, 1600, 900}, tools, wide, placement::beside,
            {1340, 70, 340, 460}},
        {"right would run past the screen: over its far side, 20 in", {300, 100, 1500, 600}, tools, wide,
            placement::beside, {1440, 120, 340, 460}},
        {"second screen, owner at its left edge: right", {1930, 100, 800, 600}, tools, second, placement::beside,
            {2750, 170, 340, 460}},
        {"second screen, room on its left", {2400, 100, 800, 600}, tools, second, placement::beside,
            {2040, 170, 340, 460}},
        {"small owner near the bottom: centred, moved up", {0, 600, 300, 160}, tools, {0, 0, 1024, 768},
            placement::beside, {320, 308, 340, 460}},
        {"taller than the screen: cut to it", {0, 0, 1024, 768}, {700, 900}, {0, 0, 1024, 768}, placement::over,
            {162, 0, 700, 768}},
        {"over: centred", {100, 100, 800, 600}, {200, 100}, wide, placement::over, {400, 350, 200, 100}},
        {"over, owner half off the screen: kept inside", {-300, 500, 800, 600}, {400, 300}, {0, 0, 1024, 768},
            placement::over, {0, 468, 400, 300}},
        {"over on a screen with a panel above", {0, 30, 1024, 738}, {400, 900}, {0, 30, 1024, 738},
            placement::over, {312, 30, 400, 738}},
    };
    for (const place_case& c : cases)
        EXPECT_EQ(placed_frame(c.owner, c.frame, c.room, c.how), c.expected) << c.what;

    // Over the owner, a window stays below the owner's title and menu bars
    // (its first ownerTop pixels) and right of its content's left part.
    const struct {
        const char* what;
        QRect owner;
        QSize frame;
        QRect room;
        int ownerTop;
        QRect expected;
    } below[] = {
        {"1024x768, the main window at its default place", {53, 99, 800, 600}, {340, 398}, {0, 0, 1024, 768}, 48,
            {493, 167, 340, 398}},
        {"1600x1000, the two-scale window", {400, 200, 800, 600}, {632, 520}, {0, 0, 1600, 1000}, 48,
            {548, 268, 632, 520}},
        {"room beside: beside, whatever the bars", {500, 100, 800, 600}, tools, wide, 48, {140, 170, 340, 460}},
        {"near the screen's bottom: moved up, inside it", {53, 340, 800, 420}, {340, 398}, {0, 0, 1024, 768}, 48,
            {493, 370, 340, 398}},
    };
    // The fifth argument, 20, matches the gap of the cases above, and ownerTop is added to the top
    // offset. First case: neither side fits, so x = 853 - 20 - 340 = 493 and y = 99 + 48 + 20 =
    // 167. In the last case y = 408 would end at 806, so the frame is moved up to 768 - 398 = 370.
    for (const auto& c : below)
        EXPECT_EQ(placed_frame(c.owner, c.frame, c.room, placement::beside, 20, c.ownerTop), c.expected) << c.what;
}

TEST(QtLanguage, StandardButtonsFollowTheLanguage)
{
    // A new box is built on each call so its Yes button takes its text under whatever translation
    // is installed at that moment.
    auto yesText = [] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"), QMessageBox::Yes | QMessageBox::No);
        return box.button(QMessageBox::Yes)->text();
    };
    // Installing English is expected to report false, while French reports true. Installing
    // English afterwards must also remove the French translator, or the last check would still
    // read "&Oui".
    EXPECT_FALSE(install_qt_translations(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_EQ(yesText(), QStringLiteral("&Yes"));
    ASSERT_TRUE(install_qt_translations(QLocale(QLocale::French, QLocale::France)))
        << "Qt's French translations are not installed (Debian package qt6-translations-l10n)";
    EXPECT_EQ(yesText(), QStringLiteral("&Oui"));
    // The file dialog's text checks that the translations cover Qt's other contexts, not only the
    // message box.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("&Nom de fichier :"));
    // Back to English: the French translator is taken away.
    EXPECT_FALSE(install_qt_translations(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_EQ(yesText(), QStringLiteral("&Yes"));
}

namespace {

// Asks through the dialogs; once the box is up, act on it.
prompt_answer answerBox(prompt_buttons buttons, const std::function<void(QMessageBox&)>& act)
{
    // The zero-delay timer fires only once message() has opened the modal box and is running its
    // event loop. That is why the box can be found as the active modal widget. act is captured by
    // reference and stays alive because message() does not return until the box closes.
    dialog_prompt dialogs;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        act(*box);
    });
    return dialogs.message(QStringLiteral("Erase?"), QStringLiteral("Tessaly"), prompt_icon::Question, buttons);
}

} // namespace

TEST(DialogPrompt, EnterTakesTheDefaultAndAClosedBoxChangesNothing)
{
    const auto enter = [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); };
    // A question whose Yes destroys data has No for its default button.
    EXPECT_EQ(answerBox(prompt_buttons::YesNoDefaultNo, enter), prompt_answer::No);
    EXPECT_EQ(answerBox(prompt_buttons::YesNo, enter), prompt_answer::Yes);
    // Closed without a choice, as the program's close ends every box.
    const auto dismiss = [](QMessageBox& box) { box.reject(); };
    // A rejected box maps to the least committing answer of each button set: No without a Cancel
    // button, Cancel when there is one, and Ok for a lone Ok.
    EXPECT_EQ(answerBox(prompt_buttons::YesNoDefaultNo, dismiss), prompt_answer::No);
    EXPECT_EQ(answerBox(prompt_buttons::YesNo, dismiss), prompt_answer::No);
    EXPECT_EQ(answerBox(prompt_buttons::YesNoCancel, dismiss), prompt_answer::Cancel);
    EXPECT_EQ(answerBox(prompt_buttons::Ok, dismiss), prompt_answer::Ok);
}
