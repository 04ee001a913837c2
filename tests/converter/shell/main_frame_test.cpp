/*
 * Checks the main frame built with no state argument: its title, its "Ready" status line and About
 * item, its icon and its sharing with the About box, the About box's version label, the message
 * boxes that WindowConversionUi raises, and the menu keys and texts in English and French. Each
 * test builds its own frame. The language test changes the default locale and reinstalls the
 * window language for each case, then leaves English window texts installed and puts the default
 * locale back.
 */
#include "shell/CAboutDlg.h"
#include "shell/CMainFrame.h"
#include "engine/engine_texts.h"
#include "shell/window_texts.h"
#include "shell/window_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tabulon;

TEST(MainFrame, TitleMenusAndStatusLine)
{
    CMainFrame frame;
    frame.show();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Tabulon"));
    EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("Ready"));
    QStringList actions;
    for (QAction* menu : frame.menuBar()->actions())
        for (QAction* a : menu->menu()->actions())
            actions << a->text();
    EXPECT_TRUE(actions.contains(QStringLiteral("&About Tabulon...")));
}

// The frame carries the program's own icon, at the sizes title bars and task bars
// take, and its dialogs show it through it.
TEST(MainFrame, FrameAndItsDialogsShowTheProgramsIcon)
{
    CMainFrame frame;
    const QIcon icon = frame.windowIcon();
    ASSERT_FALSE(icon.isNull());
    // Each of the three sizes must be among the icon's own sizes, so no size is produced by
    // scaling.
    for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(48, 48)})
        EXPECT_TRUE(icon.availableSizes().contains(size)) << size.width();
    CAboutDlg about(&frame);
    // An equal cache key means the dialog holds the frame's very icon, not a separate copy of the
    // same picture.
    EXPECT_EQ(about.windowIcon().cacheKey(), icon.cacheKey());
}

TEST(MainFrame, AboutBoxShowsTheVersionLine)
{
    CAboutDlg about;
    auto* version = about.findChild<QLabel*>(QStringLiteral("version"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->text(), QStringLiteral("Tabulon Version V1.13.1"));
}

TEST(MainFrame, ConverterMessagesBecomeMessageBoxes)
{
    CMainFrame frame;
    WindowConversionUi ui(&frame);
    QString shown;
    // The zero-delay timer fires only once the message box's own event loop is running. It finds
    // the box among the top-level widgets, records its text and clicks Cancel, so the blocking
    // MessageBox call below returns instead of waiting for a user.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                shown = box->text();
                box->button(QMessageBox::Cancel)->click();
            }
        }
    });
    EXPECT_EQ(ui.MessageBox(61212, MessageButtons::OkCancel), MessageAnswer::Cancel);
    EXPECT_EQ(shown, LoadText(61212));
}

namespace {

// The key a menu text offers with Alt (the letter after a single "&"), lower case.
QChar Mnemonic(const QString& text)
{
    // The loop stops one character short of the end, so a trailing "&" yields no key. For "A&ide",
    // i=1 finds '&' and returns 'i'. For "&&Save", the doubled '&' is an escaped ampersand: ++i
    // skips the pair and no key is found.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toLower();
        ++i;
    }
    return {};
}

} // namespace

// In both languages every menu of the strip opens with a key of its own, the
// Preferences item has one, and the About window, the date-range refusal and
// the menus speak the window's language.
TEST(MainFrame, MenuKeysAndTextsInBothLanguages)
{
    const QLocale saved;
    const struct {
        QLocale locale;
        const char* menus;
        const char* preferences;
        const char* about;
        const char* invalidRange;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "&File|&Edit|&View|&Help", "&Preferences...", "About Tabulon",
         "Invalid date range. Please select again."},
        {QLocale(QLocale::French, QLocale::France), "&Fichier|&Edition|&Affichage|A&ide", "&Préférences...",
         "À propos de Tabulon", "Période non valide. Choisissez-la de nouveau."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        InstallWindowLanguage();
        CMainFrame frame;
        QStringList titles;
        QList<QChar> keys;
        for (QAction* menu : frame.menuBar()->actions()) {
            titles << menu->text();
            const QChar key = Mnemonic(menu->text());
            EXPECT_FALSE(key.isNull()) << menu->text().toStdString();
            // Alt keys of the menu titles must all differ across the strip. Keys of items only
            // need to differ within their own menu.
            EXPECT_FALSE(keys.contains(key)) << "Alt+" << QString(key).toStdString() << " twice";
            keys << key;
            QList<QChar> itemKeys;
            for (QAction* item : menu->menu()->actions()) {
                const QChar itemKey = Mnemonic(item->text());
                // Items without a key, separators among them, are skipped rather than failed.
                if (itemKey.isNull())
                    continue;
                EXPECT_FALSE(itemKeys.contains(itemKey)) << item->text().toStdString();
                itemKeys << itemKey;
            }
        }
        EXPECT_EQ(titles.join(u'|'), QString::fromUtf8(c.menus));
        ASSERT_NE(frame.Command(32794), nullptr);
        EXPECT_EQ(frame.Command(32794)->text(), QString::fromUtf8(c.preferences));
        CAboutDlg about(&frame);
        EXPECT_EQ(about.windowTitle(), QString::fromUtf8(c.about));
        EXPECT_EQ(LoadText(text::kInvalidDateRange), QString::fromUtf8(c.invalidRange));
    }
    // Installs English window texts for the tests that follow, then returns the default locale to
    // its saved value.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    InstallWindowLanguage();
    QLocale::setDefault(saved);
}
