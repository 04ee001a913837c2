#pragma once
// Texts of the dialogs' controls. Each is looked up by number (the dialog's number
// times 10000 plus the control's, or the label's own number), so that a language
// table replaces them like the string-table texts; the English wording otherwise.
#include <QString>

namespace tabulon {

QString DlgText(int dialog, int control, const char* english);
// A string-table text, or the English wording when the table has none.
QString TextOr(int id, const char* english);

// Installs the French texts of the dialogs and of the texts they show; other numbers
// keep their English texts. An empty lookup is restored with SetTextLookup({}).
void InstallFrenchTexts();

} // namespace tabulon
