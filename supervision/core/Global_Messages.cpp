/*
 * Builds, in one fixed order, the message texts from numbered strings, joining some pairs of
 * strings with CR LF. It keeps them in one shared list that MessageText searches by the pair of
 * numbers.
 */
#include "core/Global_Messages.h"

#include "core/Global_Texts.h"

namespace tessaly {

namespace {
QList<message_text_entry>& store()
{
    static QList<message_text_entry> s;
    return s;
}
} // namespace

void LoadMessageTexts()
{
    static const int order[][2] = {
        {101, 0}, {102, 0}, {103, 0}, {104, 0}, {105, 106}, {107, 0}, {108, 0}, {109, 0},
        {110, 0}, {111, 0}, {112, 0}, {113, 114}, {115, 116}, {117, 0}, {118, 0}, {119, 120},
        {121, 0}, {113, 122}, {123, 0}, {124, 0}, {125, 0}, {126, 0}, {127, 0}, {159, 0},
        {128, 0}, {129, 0}, {130, 0}, {131, 0}, {132, 0}, {133, 0}, {134, 0}, {160, 0},
        {135, 0}, {136, 0}, {137, 0}, {138, 0}, {139, 0}, {140, 0}, {141, 0}, {142, 0},
        {143, 0}, {144, 0}, {145, 0}, {146, 0}, {147, 0}, {148, 0}, {149, 0}, {150, 0},
        {151, 0}, {152, 0}, {153, 0}, {154, 0}, {155, 0}, {156, 0}, {157, 0}, {158, 0},
        {107, 0}, {108, 0}, {2116, 0}, {2117, 0}, {1824, 0}, {1825, 0}, {1826, 0}, {1827, 0},
    };
    QList<message_text_entry>& s = store();
    // Clearing first means a second call replaces the texts in the current language rather than
    // adding to them.
    s.clear();
    for (const auto& ids : order) {
        QString text = ResText(ids[0]);
        if (ids[1] != 0)
            text += QStringLiteral("\r\n") + ResText(ids[1]);
        s.append(message_text_entry{ids[0], ids[1], text});
    }
}

const QList<message_text_entry>& MessageTexts()
{
    return store();
}

QString MessageText(int first, int second)
{
    for (const message_text_entry& e : store()) {
        // Both numbers must match, so MessageText(113) finds nothing because 113 is loaded only
        // with 114 or 122. For a pair loaded twice, the first entry is returned.
        if (e.first == first && e.second == second)
            return e.text;
    }
    return QString();
}

} // namespace tessaly
