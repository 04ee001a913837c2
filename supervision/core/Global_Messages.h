#pragma once
#include <QList>
#include <QString>

namespace tessaly {

// One message text kept at hand: the string numbers it was made of (one, or
// two joined with CR LF) and the text.
struct message_text_entry {
    int first = 0;
    int second = 0;
    QString text;
};

// Loads the 64 message texts, in their fixed order, in the current language.
void LoadMessageTexts();
// The loaded texts in load order (empty before LoadMessageTexts).
const QList<message_text_entry>& MessageTexts();
// The text loaded from string `first` (joined with `second` when given);
// "" when no such text was loaded.
QString MessageText(int first, int second = 0);

} // namespace tessaly
