#include "shell/window_texts.h"

#include "engine/engine_texts.h"

#include <QHash>
#include <QLocale>

namespace tabulon {

namespace {

// Numbered texts the windows show.
const QHash<int, QString>& frenchNumbered()
{
    static const QHash<int, QString> table = {
        {147, QStringLiteral("Langue")},
        {148, QStringLiteral("Choix de la langue")},
        {171, QStringLiteral("Lecture des données")},
        {172, QStringLiteral("Préparation")},
        {173, QStringLiteral("Affichage")},
        {174, QStringLiteral("\r\n(Affichage partiel du fichier)")},
        {300, QStringLiteral("Ce fichier n'est pas un journal Corvane valide !")},
        {302, QStringLiteral("Le fichier n'existe pas !")},
        {32773, QStringLiteral("&Multi-fichiers...\tCtrl+M")},
        {32774, QStringLiteral("&Exporter vers Excel\tCtrl+E")},
        {32794, QStringLiteral("Préférences...")},
        {32796, QStringLiteral("Excel vers &journal...\tCtrl+L")},
        {57345, QStringLiteral("Prêt")},
        {57601, QStringLiteral("&Ouvrir...\tCtrl+O")},
        {57604, QStringLiteral("Enregistrer &sous...\tCtrl+S")},
        {57616, QStringLiteral("Fichiers récents")},
        {57634, QStringLiteral("&Copier\tCtrl+C")},
        {57664, QStringLiteral("À &propos de Tabulon...")},
        {57665, QStringLiteral("&Quitter")},
        {57667, QStringLiteral("&Rubriques d'aide")},
        {59137, QStringLiteral("MAJ")},
        {59138, QStringLiteral("NUM")},
        {59139, QStringLiteral("DEFIL")},
        {59392, QStringLiteral("&Barre d'outils")},
        {59393, QStringLiteral("Barre d'é&tat")},
        {61205, QStringLiteral("Format de fichier non pris en charge.")},
        {61206, QStringLiteral("Impossible d'ouvrir le fichier")},
        {61207, QStringLiteral("Impossible d'ouvrir la base de données.")},
        {61218, QStringLiteral("Le fichier est ouvert, ou un dossier du même nom existe déjà.")},
        {61270, QStringLiteral("La conversion n'a pas pu démarrer.")},
        {61271, QStringLiteral("La conversion s'est arrêtée sur une erreur inattendue :")},
    };
    return table;
}

// Fixed texts of the menus and dialogs.
const QHash<QString, QString>& frenchFixed()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("&File"), QStringLiteral("&Fichier")},
        {QStringLiteral("&Edit"), QStringLiteral("&Edition")},
        {QStringLiteral("&View"), QStringLiteral("&Affichage")},
        {QStringLiteral("&Help"), QStringLiteral("&Aide")},
        {QStringLiteral("Loading"), QStringLiteral("Chargement")},
        {QStringLiteral("Cancel"), QStringLiteral("Annuler")},
        {QStringLiteral("OK"), QStringLiteral("OK")},
        {QStringLiteral("Preferences"), QStringLiteral("Préférences")},
        {QStringLiteral("Format of Exporting CSV File"), QStringLiteral("Format du fichier CSV exporté")},
        {QStringLiteral("Included in Exporting Event Log File"), QStringLiteral("Contenu du journal d'événements exporté")},
        {QStringLiteral("Add export time in the beginning of the document."),
         QStringLiteral("Ajouter l'heure d'export au début du document.")},
        {QStringLiteral("Event No."), QStringLiteral("N° d'événement")},
        {QStringLiteral("Category"), QStringLiteral("Catégorie")},
        {QStringLiteral("Date"), QStringLiteral("Date")},
        {QStringLiteral("Time"), QStringLiteral("Heure")},
        {QStringLiteral("Occurrence Count"), QStringLiteral("Nombre d'occurrences")},
        {QStringLiteral("Elapsed Time"), QStringLiteral("Durée")},
        {QStringLiteral("SQLite Event Log Setting"), QStringLiteral("Journal d'événements SQLite")},
        {QStringLiteral("Choose your event log language"), QStringLiteral("Langue du journal d'événements")},
        {QStringLiteral("Don't show event log language dialog everytime"),
         QStringLiteral("Ne plus demander la langue du journal d'événements")},
        {QStringLiteral("Select your event log language"), QStringLiteral("Choisissez la langue du journal d'événements")},
        {QStringLiteral("Don't ask me again"), QStringLiteral("Ne plus me demander")},
        {QStringLiteral("Time Format Setting"), QStringLiteral("Format de l'heure")},
        {QStringLiteral("&Display Milliseconds"), QStringLiteral("&Millisecondes")},
        {QStringLiteral("No millisecond information"), QStringLiteral("Pas de millisecondes")},
        {QStringLiteral("Separated by a COMMA sign"), QStringLiteral("Séparées par une virgule")},
        {QStringLiteral("Separated by a DOT sign"), QStringLiteral("Séparées par un point")},
        {QStringLiteral("Parenthesized"), QStringLiteral("Entre parenthèses")},
        {QStringLiteral("Ex :"), QStringLiteral("Ex :")},
        {QStringLiteral("Excel files (*.xlsx *.xls)"), QStringLiteral("Classeurs Excel (*.xlsx *.xls)")},
        {QStringLiteral("Text files (*.csv)"), QStringLiteral("Fichiers texte (*.csv)")},
        {QStringLiteral("Log Files (*.evt *.dtl *.db)"), QStringLiteral("Journaux (*.evt *.dtl *.db)")},
    };
    return table;
}

} // namespace

bool WindowsInFrench()
{
    return QLocale::system().language() == QLocale::French;
}

void InstallWindowLanguage()
{
    if (!WindowsInFrench()) {
        SetTextLookup({});
        return;
    }
    SetTextLookup([](int id) {
        const auto it = frenchNumbered().constFind(id);
        return it != frenchNumbered().constEnd() ? *it : EnglishText(id);
    });
}

QString WindowText(const QString& english)
{
    if (!WindowsInFrench())
        return english;
    const auto it = frenchFixed().constFind(english);
    return it != frenchFixed().constEnd() ? *it : english;
}

} // namespace tabulon
