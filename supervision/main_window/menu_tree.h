#pragma once
#include "main_window/main_commands.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The main window's fixed menu tree (the per-recorder items are added by the
// menu builder under the menus named here) and the keyboard keys of menu
// captions.
namespace tessaly {

struct menu_node {
    const char* name; // object name of the menu or item
    const char* parent; // "" for the menu line
    int textId; // caption from the string table; 0: builtin
    const char* builtin; // caption that no text changes (with its key)
    const char* shortcut; // portable key sequence text, "" for none
    bool isMenu; // a submenu (else an item)
    std::optional<command_id> command;
    bool separatorBefore = false;
};

// In menu order, parents first. The tray's pop-up menu is "mPopupSys".
const std::vector<menu_node>& MainMenuTree();

// The lower-case key that a caption's single "&" marks; nothing without one.
std::optional<QChar> MnemonicKey(const QString& caption);
// Each "&" of a text doubled, so a menu shows it as it is (recorder names).
QString EscapeMnemonics(const QString& text);
// A caption with a key: the text's own "&" when it has one, else a "&"
// before its first letter or digit that is not in taken (before the first
// letter or digit at all when every one is taken). The key is added to taken.
QString WithMnemonic(const QString& caption, QList<QChar>& taken);
// The keys given twice among captions (lower case), for the check of a menu.
QList<QChar> MnemonicClashes(const QStringList& captions);

} // namespace tessaly
