/*
 * Supplies the texts the dialogs show. Each lookup goes through LoadText and falls back to the
 * English wording passed in when that yields an empty string. InstallFrenchTexts puts in place a
 * lookup that answers from a fixed French table and hands every other number to EnglishText.
 * Dialog controls are numbered as the dialog's number times 10000 plus the control's, so they
 * share one number space with the string-table texts.
 */
#include "shell/dialog_texts.h"

#include "engine/engine_texts.h"

#include <unordered_map>

namespace tabulon {

QString DlgText(int dialog, int control, const char* english)
{
    // Dialog 131, control 1000 gives 1311000, which the French table answers with its
    // decimal-places label; with no text for that number, the english argument is returned.
    const QString t = LoadText(dialog * 10000 + control);
    return t.isEmpty() ? QString::fromUtf8(english) : t;
}

// Same fallback as DlgText, but for a string-table number used as it stands, such as 141 or 61212.
QString TextOr(int id, const char* english)
{
    const QString t = LoadText(id);
    return t.isEmpty() ? QString::fromUtf8(english) : t;
}

namespace {

const std::unordered_map<int, const char*>& frenchTable()
{
    // Built once, on the first call (a function-local static, whose initialisation C++ makes
    // thread-safe), and kept for the life of the program; lookups only read it afterwards.
    static const std::unordered_map<int, const char*> table = {
        // String-table texts the dialogs show.
        {130, "N°"}, {131, "Nom"}, {132, "Unicode"}, {133, "Octets haut/bas inversés"}, {134, "ASCII"},
        {135, "Type"}, {136, "Taille (mots)"}, {137, "Décimales"}, {138, "Mise à l'échelle"}, {139, "Non"},
        {141, "Veuillez saisir un nom de fichier !"}, {160, "Choisir la période"},
        {166, "Le même nom de fichier ne peut pas être produit deux fois dans le même dossier."},
        {167, "Le fichier fusionné n'a pas de nom."}, {168, "La liste des fichiers à convertir est vide."},
        {175, "Les fichiers ne peuvent pas être fusionnés : taille trop grande."},
        {300, "Ce fichier n'est pas un journal Corvane valide !"}, {301, "Arguments non valides !"},
        {303, "Réussi"}, {304, "Échec"}, {305, "Oui"}, {307, "Fusionné dans"},
        {61206, "Impossible d'ouvrir le fichier"}, {61209, "Fichier source introuvable."},
        {61210, "Fichier à importer introuvable."}, {61211, "Le nom du fichier exporté doit être saisi."},
        {61212, "Le fichier existe déjà. Voulez-vous le remplacer ?"},
        {61213, "La conversion est terminée.\n\nVoulez-vous ouvrir le fichier converti ?"},
        {61217, "Le fichier fusionné doit être un fichier *.xls ou *.xlsx."},
        {61228, "Les fichiers .db ne peuvent pas être fusionnés dans une seule feuille.\nVoulez-vous continuer ?"},
        // Data-series dialog.
        {1310000, "Informations sur les données"},
        {1311000, "Choisissez le nombre de décimales :"},
        {1311005, "Échelle et décalage"},
        {1311006, "nouvelle valeur = (( valeur + A ) x B ) + C"},
        {1311024, "Inclure les millisecondes"},
        {1311008, "Charger un réglage..."}, {1311007, "Enregistrer le réglage..."},
        {1310001, "OK"}, {1310002, "Annuler"},
        // Multi-file dialog.
        {1320000, "Conversion de plusieurs fichiers"},
        {1321015, "Fichiers à convertir :"}, {1321010, "Ajouter..."}, {1321011, "Retirer"},
        {1321016, "Utiliser un fichier de réglage"}, {1321018, "Fusionner dans un fichier"},
        {1321037, "Fusionner les données dans une seule feuille"},
        {1320001, "OK"}, {1320002, "Annuler"},
        // Date-range dialog.
        {1410000, "Période"}, {1411025, "Choisissez la période à exporter"},
        {1411034, "Année"}, {1411035, "Mois"}, {1411036, "Jour"},
        {1411037, "Date de début :"}, {1411038, "Date de fin :"},
        {1410001, "OK"}, {1410002, "Annuler"},
        // Excel-to-log dialog.
        {1450000, "Classeur Excel vers journal"},
        {1451057, "Type de fichier"}, {1451047, "Journaux de données (.dtl)"},
        {1451048, "Journaux d'événements (.evt)"}, {1451058, "Fichier modèle"},
        {1451049, "Choisir..."}, {1451056, "Format..."},
        {1451059, "* Le format du fichier exporté est celui du fichier modèle."},
        {1451060, "Fichier à importer"}, {1451050, "Choisir..."}, {1451061, "Fichier exporté"},
        {1451062, "Nom du fichier exporté : "},
        {1450001, "OK"}, {1450002, "Annuler"},
    };
    return table;
}

} // namespace

void InstallFrenchTexts()
{
    // The lambda captures nothing and calls frenchTable on each lookup, so the table is only built
    // when a text is first asked for.
    SetTextLookup([](int id) {
        const auto& table = frenchTable();
        const auto it = table.find(id);
        // Numbers the table lacks get EnglishText(id), so texts outside the table keep their
        // English wording.
        return it != table.end() ? QString::fromUtf8(it->second) : EnglishText(id);
    });
}

} // namespace tabulon
