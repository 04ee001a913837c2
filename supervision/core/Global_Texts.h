#pragma once
#include <QString>

namespace tessaly {

enum class text_language { English, French };

// The string table: every text a user sees, by number, in English and French.
// The language is French when the user's language is French, else English.
QString ResText(int id);

text_language CurrentTextLanguage();
void SetTextLanguage(text_language language);
// Back to the language of the user's locale.
void ResetTextLanguage();

// True when the table holds the number.
bool HasResText(int id);

// The text of a count of n things in the current language: singularId when
// n takes the singular there (1 in English; 0 and 1 in French), else pluralId.
QString ResTextCount(int pluralId, int singularId, long long n);

// A menu caption as plain text: each "&" that marks a keyboard key removed,
// "&&" made one "&" (for a text written into a file or shown outside a menu).
QString PlainText(const QString& caption);
// ResText(id) as plain text.
QString ResTextPlain(int id);

} // namespace tessaly
