/*
 * Maps a command number to the status-line text and tooltip shown for it, in English or in French,
 * from a fixed table. Each table entry holds both texts as one UTF-8 string, split at its first
 * line feed: the status text before it and the tooltip after it. The one-argument form takes the
 * language from the windows' setting and hands over to the two-argument form. That form searches
 * the table in order and returns empty texts for a number it does not hold.
 */
#include "shell/command_prompts.h"

#include "shell/window_texts.h"

namespace tabulon {

namespace {

// One table row: a command number and its "<status>\n<tip>" text in each language, kept as UTF-8
// literals and converted only when looked up.
struct Entry {
    int id;
    const char* english;
    const char* french;
};

// clang-format off
constexpr Entry kPrompts[] = {
    {57601, "Open a log and show it as text.\nOpen",
            "Ouvrir un journal et l'afficher en texte.\nOuvrir"},
    {57604, "Save the log shown as a workbook or a CSV file.\nSave As",
            "Enregistrer le journal affiché en classeur ou en fichier CSV.\nEnregistrer sous"},
    {32773, "Multi-file conversion.\nMulti-file conversion",
            "Conversion de plusieurs fichiers.\nConversion multi-fichiers"},
    {32774, "Export to Microsoft Excel.\nExport to Microsoft Excel",
            "Exporter vers Microsoft Excel.\nExporter vers Microsoft Excel"},
    {32796, "Export Excel file to Log file.\nExport Excel file to Log file",
            "Convertir un classeur Excel en journal.\nClasseur Excel vers journal"},
    {57616, "Open this log.\nOpen",
            "Ouvrir ce journal.\nOuvrir"},
    {57665, "Quit Tabulon.\nExit",
            "Quitter Tabulon.\nQuitter"},
    {57634, "Copy the selected text to the clipboard.\nCopy",
            "Copier le texte sélectionné dans le presse-papiers.\nCopier"},
    {32794, "Choose the CSV encoding, the event-log columns and the event-log language.\nPreferences",
            "Choisir l'encodage CSV, les colonnes et la langue des journaux d'événements.\nPréférences"},
    {59392, "Show or hide the toolbar.\nToolbar",
            "Afficher ou masquer la barre d'outils.\nBarre d'outils"},
    {59393, "Show or hide the status bar.\nStatus Bar",
            "Afficher ou masquer la barre d'état.\nBarre d'état"},
    {57667, "Open the help page.\nHelp Topics",
            "Ouvrir la page d'aide.\nRubriques d'aide"},
    {57664, "Show the version of the program.\nAbout",
            "Afficher la version du programme.\nÀ propos"},
    {32791, "Language of the SQLite event log shown; choosing one converts it again.\nEvent-log language",
            "Langue du journal d'événements SQLite affiché ; en choisir une le convertit de nouveau.\n"
            "Langue du journal"},
};
// clang-format on

} // namespace

CommandPrompt CommandPromptOf(int id)
{
    return CommandPromptOf(id, WindowsInFrench());
}

CommandPrompt CommandPromptOf(int id, bool french)
{
    // Numbers 57617 to 57631 fold onto 57616, so every recent-file entry shows "Open this log.";
    // for example 57620 becomes 57616, while 57616 itself is left as it is by the strict ">".
    if (id > 57616 && id <= 57631)
        id = 57616;
    for (const Entry& e : kPrompts) {
        if (e.id != id)
            continue;
        const QString text = QString::fromUtf8(french ? e.french : e.english);
        // section(0, 0) keeps the text before the first line feed and section(1) everything after
        // it: "Quit Tabulon.\nExit" gives status "Quit Tabulon." and tip "Exit".
        return {text.section(QLatin1Char('\n'), 0, 0), text.section(QLatin1Char('\n'), 1)};
    }
    // No entry matched: both the status text and the tip are empty.
    return {};
}

} // namespace tabulon
