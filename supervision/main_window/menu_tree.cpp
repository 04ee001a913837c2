/*
 * Holds the main window's fixed menu table and the helpers that read, escape and assign "&"
 * keyboard keys in captions. The table is built once and listed parents before children, so a
 * builder walking it in order always finds a child's parent already made. MnemonicKey reads a
 * caption's own key; WithMnemonic reuses that key or inserts one, recording each key in a list the
 * caller owns, so feeding it one menu's captions in turn gives distinct keys where the letters
 * allow. MnemonicClashes checks a finished menu's captions for keys used twice.
 */
#include "main_window/menu_tree.h"

namespace tessaly {

const std::vector<menu_node>& MainMenuTree()
{
    using c = command_id;
    // A function-local static: built on the first call and returned by reference for the rest of
    // the program. Submenus carry no command; only the tray's exit and Quit have a separator
    // before them.
    static const std::vector<menu_node> tree = {
        {"mPopupSys", "", 0, "Systray", "", true, {}},
        {"mPopMinimize", "mPopupSys", 1564, "", "", false, c::tray_minimize},
        {"mPopRestore", "mPopupSys", 1565, "", "", false, c::tray_restore},
        {"mPopExit", "mPopupSys", 1507, "", "", false, c::tray_exit, true},

        {"Mnu_Fichier", "", 1500, "", "", true, {}},
        {"Mnu_OpenData", "Mnu_Fichier", 1501, "", "", true, {}},
        {"Mnu_Ouvrir", "Mnu_OpenData", 1571, "", "Ctrl+O", false, c::open_data},
        {"Mnu_OpenOSTData", "Mnu_OpenData", 1572, "", "Ctrl+D", false, c::open_folder},
        {"Mnu_Clear", "Mnu_Fichier", 1502, "", "Ctrl+E", false, c::clear},
        {"Mnu_Sauvegarder", "Mnu_Fichier", 1566, "", "", true, {}},
        {"Mnu_Save_All", "Mnu_Sauvegarder", 1503, "", "Ctrl+S", false, c::save_all},
        {"Mnu_Save_Select", "Mnu_Sauvegarder", 1504, "", "Ctrl+Q", false, c::save_selection},
        {"Mnu_Export", "Mnu_Fichier", 1505, "", "", true, {}},
        {"Mnu_Export_Excel", "Mnu_Export", 1506, "", "", false, c::export_excel},
        {"Mnu_Quitter", "Mnu_Fichier", 1507, "", "", false, c::quit, true},

        {"Mnu_Config", "", 0, "&Configuration", "", true, {}},
        {"Mnu_Programmation", "Mnu_Config", 1508, "", "", true, {}},
        {"Mnu_Conf_Backup", "Mnu_Config", 1510, "", "", false, c::backup_wizard},

        {"Mnu_Download", "", 1511, "", "", true, {}},
        {"Mnu_Num_Data", "", 1519, "", "", false, c::numeric_table},
        {"Mnu_Tools", "", 1520, "", "", false, c::tools},
        {"Mnu_Print", "", 1521, "", "", false, c::print},

        {"Mnu_Visu", "", 1522, "", "", true, {}},
        {"Mnu_Mesures", "Mnu_Visu", 1524, "", "", true, {}},
        {"Mnu_Syno", "Mnu_Visu", 1525, "", "Ctrl+Y", false, c::synoptic},

        {"Mnu_Comm", "", 1523, "", "", false, c::comm},

        {"Mnu_Aide", "", 0, "&?", "", true, {}},
        {"Mnu_Doc", "Mnu_Aide", 1526, "", "F1", false, c::manual},
        {"Mnu_Propos", "Mnu_Aide", 1527, "", "", false, c::about},
        {"mnu_UpdateFirmware", "Mnu_Aide", 1528, "", "", true, {}},
        {"Mnu_Sniffer_Reseau", "Mnu_Aide", 1529, "", "", false, c::network_analysis},
    };
    return tree;
}

std::optional<QChar> MnemonicKey(const QString& caption)
{
    // Stops one short of the end because a trailing "&" marks nothing. For "A && &B" the "&&" pair
    // is skipped and 'b' is returned.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        // Lower case so that 'S' and 's' count as the same key in taken lists and clash checks.
        return caption[i + 1].toLower();
    }
    return std::nullopt;
}

QString EscapeMnemonics(const QString& text)
{
    QString escaped = text;
    // "A&B" becomes "A&&B", which a menu shows as "A&B".
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

QString WithMnemonic(const QString& caption, QList<QChar>& taken)
{
    // A caption's own key is kept and recorded even when already taken; the duplicate is left for
    // MnemonicClashes to report.
    if (const auto key = MnemonicKey(caption)) {
        taken.append(*key);
        return caption;
    }
    qsizetype first = -1;
    qsizetype chosen = -1;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar ch = caption[i];
        if (ch == QLatin1Char('&')) {
            // Skips the character after "&" as well; a lone "&" at the end just ends the loop.
            ++i; // "&&" stands for one "&"
            continue;
        }
        if (!ch.isLetterOrNumber())
            continue;
        if (first < 0)
            first = i;
        if (!taken.contains(ch.toLower())) {
            chosen = i;
            break;
        }
    }
    // Every letter or digit taken: falls back to the first one, so the key repeats. With taken
    // {'s'}, "Save" skips 's' and becomes "S&ave", adding 'a'.
    if (chosen < 0)
        chosen = first;
    // No letter or digit (an empty or symbol-only caption): returned as is, nothing added to
    // taken.
    if (chosen < 0)
        return caption;
    taken.append(caption[chosen].toLower());
    QString keyed = caption;
    keyed.insert(chosen, QLatin1Char('&'));
    return keyed;
}

QList<QChar> MnemonicClashes(const QStringList& captions)
{
    QList<QChar> seen;
    QList<QChar> clashes;
    for (const QString& caption : captions) {
        const auto key = MnemonicKey(caption);
        if (!key)
            continue;
        // Each clashing key is listed once: keys s, s, s give just [s].
        if (seen.contains(*key) && !clashes.contains(*key))
            clashes.append(*key);
        seen.append(*key);
    }
    return clashes;
}

} // namespace tessaly
