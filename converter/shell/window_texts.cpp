/*
 * Gives the windows their language: French when the application's locale language is French,
 * English otherwise. Numbered texts go through the engine's text lookup, and InstallWindowLanguage
 * replaces that lookup with one that searches a French table before falling back to EnglishText.
 * Fixed dialog and menu texts go through WindowText, which looks them up by their exact English
 * wording. InstallWindowLanguage also swaps in Qt's own translation catalogue for the user's
 * locale. Only numbered texts depend on it being called, because WindowText checks the locale
 * again on every call.
 */
#include "shell/window_texts.h"

#include "engine/engine_texts.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tabulon {

namespace {

// Numbered texts the windows show.
const QHash<int, QString>& frenchNumbered()
{
    // Built once, on the first call, and kept for the life of the program. The keys are the same
    // ids the callers pass to the text lookup. The order of entries does not matter to the hash,
    // so 61204 can follow 61218. Texts carrying %s or \r\n keep those characters as written here;
    // whatever formats the string later works on the returned text.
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
        {32794, QStringLiteral("&Préférences...")},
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
        {61204, QStringLiteral("Période non valide. Choisissez-la de nouveau.")},
        {61243, QStringLiteral("Le journal se termine au milieu d'un enregistrement (le fichier est tronqué) : "
                               "les %s enregistrements entiers qui le précèdent ont été convertis.")},
        {61270, QStringLiteral("La conversion n'a pas pu démarrer.")},
        {61271, QStringLiteral("La conversion s'est arrêtée sur une erreur inattendue :")},
        {61272, QStringLiteral("Aucune des lignes affichées ne serait écrite : le fichier n'a pas été enregistré.")},
        {61273, QStringLiteral("Le journal a changé depuis son ouverture. Ouvrez-le de nouveau, puis enregistrez-le.")},
        {61274, QStringLiteral("Le classeur a été enregistré sous %s. Aucune application de ce bureau ne l'ouvre.")},
        // The channel-format, multi-file, date-range and Excel-to-log dialogs.
        {130, QStringLiteral("N°")},
        {131, QStringLiteral("Nom")},
        {133, QStringLiteral("Octets haut/bas inversés")},
        {135, QStringLiteral("Type")},
        {136, QStringLiteral("Taille (mots)")},
        {137, QStringLiteral("Décimales")},
        {138, QStringLiteral("Échelle")},
        {139, QStringLiteral("Non")},
        {141, QStringLiteral("Veuillez saisir un nom de fichier !")},
        {160, QStringLiteral("Choix de la période")},
        {166, QStringLiteral("Le même nom de fichier ne peut pas être produit deux fois dans le même dossier.")},
        {167, QStringLiteral("Le fichier fusionné n'a pas de nom.")},
        {168, QStringLiteral("La liste des fichiers à convertir est vide.")},
        {175, QStringLiteral("Les fichiers ne peuvent pas être fusionnés : taille trop grande.")},
        {301, QStringLiteral("Arguments non valides !")},
        {303, QStringLiteral("Réussi")},
        {304, QStringLiteral("Échec")},
        {305, QStringLiteral("Oui")},
        {307, QStringLiteral("Fusionné dans")},
        {61209, QStringLiteral("Fichier modèle introuvable.")},
        {61210, QStringLiteral("Fichier à importer introuvable.")},
        {61211, QStringLiteral("Le nom du fichier exporté doit être saisi.")},
        {61212, QStringLiteral("Le fichier existe déjà. Voulez-vous le remplacer ?")},
        {61213, QStringLiteral("La conversion est terminée.\n\nVoulez-vous ouvrir le fichier converti ?")},
        {61217, QStringLiteral("Le fichier fusionné doit être un fichier *.xls ou *.xlsx.")},
        {61228, QStringLiteral("Les fichiers .db ne peuvent pas être fusionnés dans une seule feuille.\nVoulez-vous continuer ?")},
    };
    // A reference to the function-local static, so every call returns the same object. The lookup
    // lambda below relies on this when it compares an iterator from one call with constEnd() from
    // another.
    return table;
}

// Fixed texts of the menus and dialogs.
const QHash<QString, QString>& frenchFixed()
{
    // Keys must match the caller's English text character for character, including the & mnemonic,
    // tabs, trailing spaces and punctuation. For example, "Ex :" and "Export file name: " only
    // match with those exact spaces; any difference makes WindowText return the English text
    // unchanged.
    static const QHash<QString, QString> table = {
        {QStringLiteral("&File"), QStringLiteral("&Fichier")},
        {QStringLiteral("&Edit"), QStringLiteral("&Edition")},
        {QStringLiteral("&View"), QStringLiteral("&Affichage")},
        // Alt+A opens "Affichage": "Aide" takes Alt+I.
        {QStringLiteral("&Help"), QStringLiteral("A&ide")},
        {QStringLiteral("About Tabulon"), QStringLiteral("À propos de Tabulon")},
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
        // The channel-format, multi-file, date-range and Excel-to-log dialogs.
        {QStringLiteral("* The format of the exported file is determined by the source file."), QStringLiteral("* Le format du fichier exporté est celui du fichier modèle.")},
        {QStringLiteral("Add File..."), QStringLiteral("Ajouter...")},
        {QStringLiteral("Choose ..."), QStringLiteral("Choisir...")},
        {QStringLiteral("Combine to a file"), QStringLiteral("Fusionner dans un fichier")},
        {QStringLiteral("Convert file list :"), QStringLiteral("Fichiers à convertir :")},
        {QStringLiteral("Data logs (.dtl)"), QStringLiteral("Journaux de données (.dtl)")},
        {QStringLiteral("Date Range Setting"), QStringLiteral("Période")},
        {QStringLiteral("Day"), QStringLiteral("Jour")},
        {QStringLiteral("Delete File"), QStringLiteral("Retirer")},
        {QStringLiteral("Enable setting file"), QStringLiteral("Utiliser un fichier de réglage")},
        {QStringLiteral("End Date :"), QStringLiteral("Date de fin :")},
        {QStringLiteral("Event logs (.evt)"), QStringLiteral("Journaux d'événements (.evt)")},
        {QStringLiteral("Export Excel file to Log file"), QStringLiteral("Classeur Excel vers journal")},
        {QStringLiteral("Export file name: "), QStringLiteral("Nom du fichier exporté : ")},
        {QStringLiteral("Export file"), QStringLiteral("Fichier exporté")},
        {QStringLiteral("File type"), QStringLiteral("Type de fichier")},
        {QStringLiteral("Format ..."), QStringLiteral("Format...")},
        {QStringLiteral("Import file"), QStringLiteral("Fichier à importer")},
        {QStringLiteral("Include millisecond information"), QStringLiteral("Inclure les millisecondes")},
        {QStringLiteral("Load Setting..."), QStringLiteral("Charger un réglage...")},
        {QStringLiteral("Merge data into a single sheet"), QStringLiteral("Fusionner les données dans une seule feuille")},
        {QStringLiteral("Month"), QStringLiteral("Mois")},
        {QStringLiteral("Multi-File Management"), QStringLiteral("Conversion de plusieurs fichiers")},
        {QStringLiteral("Please select exporting date range"), QStringLiteral("Choisissez la période à exporter")},
        {QStringLiteral("Sampling Data Information"), QStringLiteral("Format des voies")},
        {QStringLiteral("Save Setting..."), QStringLiteral("Enregistrer le réglage...")},
        {QStringLiteral("Scaling & Offset"), QStringLiteral("Échelle et décalage")},
        {QStringLiteral("Select number of digits after decimal point :"), QStringLiteral("Choisissez le nombre de décimales :")},
        {QStringLiteral("Source file"), QStringLiteral("Fichier modèle")},
        {QStringLiteral("Start Date :"), QStringLiteral("Date de début :")},
        {QStringLiteral("Year"), QStringLiteral("Année")},
        {QStringLiteral("new value = (( value + A ) x B ) + C"), QStringLiteral("nouvelle valeur = (( valeur + A ) x B ) + C")},
        {QStringLiteral("= (( value + A ) x B ) + C"), QStringLiteral("= (( valeur + A ) x B ) + C")},
        {QStringLiteral("value"), QStringLiteral("valeur")},
        {QStringLiteral("Tabulon Setting Files (*.lgs)"), QStringLiteral("Fichiers de réglage Tabulon (*.lgs)")},
        {QStringLiteral("Excel file (*.xls *.xlsx *.csv)"), QStringLiteral("Classeur Excel (*.xls *.xlsx *.csv)")},
    };
    // As with the numbered table, one static object is shared by every call, so the find and end
    // iterators in WindowText belong to the same hash.
    return table;
}

// Qt's own texts in the user's language; one translator, replaced when the
// language is installed again.
void installQtTranslations()
{
    // Holds the only translator this function has installed, kept across calls so that a later
    // call can take it out before adding another.
    static QTranslator* installed = nullptr;
    // Without an application object there is nothing to install into. An earlier translator, if
    // any, is left in place.
    if (!QCoreApplication::instance())
        return;
    // The old translator is removed from the application before it is deleted, so the application
    // never holds a pointer to freed memory.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    // A default-constructed QLocale is the application's default locale, the same one
    // WindowsInFrench reads.
    const QLocale user;
    // Qt's built-in texts are already English, so English and C install nothing. Because the
    // earlier translator was removed above, switching to English also drops a French catalogue
    // installed by an earlier call.
    if (user.language() == QLocale::English || user.language() == QLocale::C)
        return;
    auto* translator = new QTranslator;
    // The locale overload of load builds names from prefix, separator and the locale's UI
    // languages in Qt's translations folder. For a fr_FR user it tries qtbase_fr_FR before
    // qtbase_fr.
    if (!translator->load(user, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A locale with no qtbase catalogue just keeps Qt's English texts. installed is already
        // null at this point, so the next call has nothing to remove.
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    // The application does not take ownership of the translator; this pointer is what lets the
    // next call delete it.
    installed = translator;
}

} // namespace

// Only the language is compared, so fr_FR, fr_CA and fr_BE all count as French, while the country
// part is ignored.
bool WindowsInFrench()
{
    return QLocale().language() == QLocale::French;
}

// Qt's catalogue is refreshed first, then the numbered-text lookup. Both follow the locale at the
// time of this call, so it has to be called again after the locale changes.
void InstallWindowLanguage()
{
    installQtTranslations();
    if (!WindowsInFrench()) {
        // In a non-French locale, SetTextLookup is given an empty function instead of the French
        // one, so a French lookup set by an earlier call does not stay active.
        SetTextLookup({});
        return;
    }
    // The lambda captures nothing and reads the static table at each call, so it stays valid
    // however long the engine keeps it.
    SetTextLookup([](int id) {
        const auto it = frenchNumbered().constFind(id);
        // An id missing from the French table, for example one added to the engine later, shows
        // its English text rather than an empty string.
        return it != frenchNumbered().constEnd() ? *it : EnglishText(id);
    });
}

// Unlike the numbered texts, this checks the locale on every call, so it follows the current
// locale even when InstallWindowLanguage was not called again.
QString WindowText(const QString& english)
{
    // Skips the hash lookup entirely when not French. The argument is returned as is, so English
    // callers get back exactly what they passed in.
    if (!WindowsInFrench())
        return english;
    const auto it = frenchFixed().constFind(english);
    // An unknown text comes back in English.
    return it != frenchFixed().constEnd() ? *it : english;
}

} // namespace tabulon
