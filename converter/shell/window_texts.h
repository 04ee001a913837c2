#pragma once
// The language of the windows: English, or French when the user's language is
// French. Numbered texts come from the string table (a French lookup is installed
// over it); the fixed texts of the dialogs and menus go through WindowText.
#include <QString>

namespace tabulon {

// True when the windows speak French: the application's locale (QLocale()), which is
// the user's (LC_ALL/LC_MESSAGES/LANG) unless the program sets another.
bool WindowsInFrench();

// Installs the French lookup of numbered texts when the windows speak French
// (unknown numbers fall back to English), and Qt's own translations (standard
// buttons, file and colour dialogs) for the user's language when the
// application exists.
void InstallWindowLanguage();

// A fixed window text in the windows' language (the English text when no French one is known).
QString WindowText(const QString& english);
inline QString WindowText(const char* english) { return WindowText(QString::fromUtf8(english)); }

} // namespace tabulon
