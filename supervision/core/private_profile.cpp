/*
 * Holds an INI-style profile as its lines, each classified once as blank, comment, header, entry
 * or plain, with its original text kept so bytes() writes unedited lines back as they were, with
 * CRLF endings, in Windows-1252. load reads the file and parse splits and classifies it; readers
 * such as value, keys and has_key look names up case-folded through maps that index() builds when
 * m_indexed is false. Only the first section of each name and the first entry of each key inside
 * it are indexed, so every lookup and edit acts on those occurrences. Edits change m_lines and
 * call changed() when line positions or names shift.
 */
#include "core/private_profile.h"

#include "core/regular_file.h"
#include "platform/text_codec.h"


#include <QSet>

#include <algorithm>

namespace tessaly {

namespace {

QString KeyOf(const QString& foldedSection, const QString& foldedKey)
{
    // A line break separates the folded section and key names inside the single map key.
    return foldedSection + QLatin1Char('\n') + foldedKey;
}

// The value part of an entry as the reader returns it.
QString ReadValue(const QString& raw, int bufferChars)
{
    // Blanks are trimmed, then one pair of matching quotes is stripped, then the value is cut to
    // bufferChars - 1 characters and at any NUL; raw ` "abc" ` with bufferChars 3 gives "ab".
    QString v = raw.trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    // With no room for even the terminator the value is empty.
    if (bufferChars < 1)
        return QString();
    if (v.size() > bufferChars - 1)
        v.truncate(bufferChars - 1);
    const qsizetype nul = v.indexOf(QChar(u'\0'));
    if (nul >= 0)
        v.truncate(nul);
    return v;
}

} // namespace

private_profile::line private_profile::classify(const QString& text)
{
    line l;
    l.text = text;
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        l.kind = line::blank;
    } else if (t.startsWith(u';')) {
        l.kind = line::comment;
    } else if (t.startsWith(u'[') && t.indexOf(u']') > 0) {
        l.kind = line::header;
        l.name = t.mid(1, t.indexOf(u']') - 1).trimmed();
    } else if (t.indexOf(u'=') > 0) {
        l.kind = line::entry;
        l.name = t.left(t.indexOf(u'=')).trimmed();
    } else {
        l.kind = line::plain;
    }
    // Blank, comment and plain lines have an empty name, so their folded name is empty too.
    l.folded = l.name.toCaseFolded();
    return l;
}

bool private_profile::load(const QString& path, qint64 maxBytes, QString* error)
{
    // Cleared before reading, so a failed load leaves an empty profile marked missing or
    // unreadable.
    m_lines.clear();
    changed();
    m_cutLines = 0;
    QByteArray all;
    file_refusal refusal = file_refusal::none;
    if (!ReadRegularFile(path, maxBytes, all, error, &refusal)) {
        m_state = refusal == file_refusal::missing ? profile_state::missing : profile_state::unreadable;
        return false;
    }
    parse(all);
    return true;
}

void private_profile::parse(const QByteArray& all)
{
    m_lines.clear();
    const QStringList texts = SplitTextLines(all, kMaxLineBytes, &m_cutLines);
    m_lines.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& t : texts)
        m_lines.push_back(classify(t));
    changed();
    m_state = profile_state::loaded;
}

QByteArray private_profile::bytes() const
{
    // Encoded at once: an encoder made per line costs more than the line.
    QString text;
    for (const line& l : m_lines) {
        text += l.text;
        // Every line, the last included, ends in CRLF.
        text += QLatin1String("\r\n");
    }
    return platform::toWindows1252(text);
}

bool private_profile::save(const QString& path, QString* error) const
{
    return platform::writeFileAtomic(path, bytes(), error);
}

void private_profile::index() const
{
    if (m_indexed)
        return;
    m_sectionIndex.clear();
    m_keyIndex.clear();
    const int n = static_cast<int>(m_lines.size());
    QString current;
    bool first = false; // inside the first section of its name
    for (int i = 0; i < n; ++i) {
        const line& l = m_lines[static_cast<std::size_t>(i)];
        if (l.kind == line::header) {
            // The previous section, if it was the first of its name, ends at this header.
            if (first)
                m_sectionIndex[current].second = i;
            current = l.folded;
            first = !m_sectionIndex.contains(current);
            if (first)
                m_sectionIndex.insert(current, {i, n});
        } else if (first && l.kind == line::entry) {
            const QString k = KeyOf(current, l.folded);
            // Within one section a repeated key keeps its first line.
            if (!m_keyIndex.contains(k))
                m_keyIndex.insert(k, i);
        }
    }
    m_indexed = true;
}

std::pair<int, int> private_profile::find_section(const QString& section) const
{
    index();
    return m_sectionIndex.value(section.toCaseFolded(), {-1, -1});
}

int private_profile::find_key(const QString& section, const QString& key) const
{
    index();
    return m_keyIndex.value(KeyOf(section.toCaseFolded(), key.toCaseFolded()), -1);
}

QString private_profile::value(const QString& section, const QString& key, const QString& fallback,
                               int bufferChars) const
{
    const int at = find_key(section, key);
    if (at < 0) {
        // The default loses its trailing blanks and is cut to the buffer too.
        QString d = fallback;
        // Unlike a stored value, the fallback keeps its quotes and leading blanks; bufferChars of
        // 0 or less gives an empty string.
        while (!d.isEmpty() && d.back().isSpace())
            d.chop(1);
        return d.left(std::max(0, bufferChars - 1));
    }
    const QString& text = m_lines[static_cast<std::size_t>(at)].text;
    return ReadValue(text.mid(text.indexOf(u'=') + 1), bufferChars);
}

bool private_profile::has_section(const QString& section) const
{
    return find_section(section).first >= 0;
}

bool private_profile::has_key(const QString& section, const QString& key) const
{
    return find_key(section, key) >= 0;
}

QStringList private_profile::sections() const
{
    QStringList names;
    QSet<QString> seen;
    for (const line& l : m_lines) {
        // Names come in first-seen order with their original case; repeats by folded name are
        // skipped.
        if (l.kind != line::header || seen.contains(l.folded))
            continue;
        seen.insert(l.folded);
        names << l.name;
    }
    return names;
}

QStringList private_profile::keys(const QString& section) const
{
    QStringList names;
    const auto span = find_section(section);
    // A missing section gives first -1, so the guard stops the loop at once.
    for (int i = span.first + 1; span.first >= 0 && i < span.second; ++i) {
        const line& l = m_lines[static_cast<std::size_t>(i)];
        if (l.kind == line::entry)
            names << l.name;
    }
    return names;
}

QStringList private_profile::section_lines(const QString& section) const
{
    QStringList out;
    const auto span = find_section(section);
    if (span.first < 0)
        return out;
    int end = span.second;
    // Blank lines that end the section are left out.
    while (end > span.first + 1 && m_lines[static_cast<std::size_t>(end - 1)].kind == line::blank)
        --end;
    for (int i = span.first + 1; i < end; ++i)
        out << m_lines[static_cast<std::size_t>(i)].text;
    return out;
}

int private_profile::append_section(const QString& section)
{
    m_lines.push_back(classify(QLatin1Char('[') + section + QLatin1Char(']')));
    changed();
    // A missing or unreadable profile keeps that state.
    if (m_state == profile_state::empty)
        m_state = profile_state::loaded;
    return static_cast<int>(m_lines.size()) - 1;
}

void private_profile::set_value(const QString& section, const QString& key, const QString& value)
{
    set_values(section, {{key, value}});
}

void private_profile::set_values(const QString& section, const QList<std::pair<QString, QString>>& values)
{
    auto span = find_section(section);
    if (span.first < 0) {
        const int at = append_section(section);
        // A new section's span is just its header, which is the last line, so entries are appended
        // after it.
        span = {at, at + 1};
    }
    std::vector<line> added;
    for (const auto& [key, value] : values) {
        line entry = classify(key + QLatin1Char('=') + value);
        // In place: the index stays as it was.
        if (const int at = find_key(section, key); at >= 0) {
            line& old = m_lines[static_cast<std::size_t>(at)];
            // The new line replaces the old one in place; positions move only by name, so
            // changed() runs only when it no longer classifies as an entry of the same folded
            // name.
            if (entry.kind != line::entry || entry.folded != old.folded)
                changed();
            old = std::move(entry);
            continue;
        }
        // The same key twice in one call adds one line, holding the later value.
        const auto same = std::find_if(added.begin(), added.end(), [&](const line& l) { return l.folded == entry.folded; });
        if (same != added.end())
            *same = std::move(entry);
        else
            added.push_back(std::move(entry));
    }
    if (added.empty())
        return;
    // After the section's last line that is not blank.
    int insert = span.second;
    // New entries go before the section's trailing blank lines, so the gap before the next header
    // stays.
    while (insert > span.first + 1 && m_lines[static_cast<std::size_t>(insert - 1)].kind == line::blank)
        --insert;
    m_lines.insert(m_lines.begin() + insert, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    changed();
}

void private_profile::set_section_lines(const QString& section, const QStringList& lines)
{
    auto span = find_section(section);
    if (span.first < 0) {
        const int at = append_section(section);
        span = {at, at + 1};
    }
    // Blank lines that end the section (before the next header) stay.
    int end = span.second;
    while (end > span.first + 1 && m_lines[static_cast<std::size_t>(end - 1)].kind == line::blank)
        --end;
    // Everything after the header is replaced except the trailing blank lines.
    m_lines.erase(m_lines.begin() + span.first + 1, m_lines.begin() + end);
    std::vector<line> fresh;
    fresh.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& t : lines)
        fresh.push_back(classify(t));
    m_lines.insert(m_lines.begin() + span.first + 1, fresh.begin(), fresh.end());
    changed();
}

void private_profile::remove_key(const QString& section, const QString& key)
{
    // Each pass erases the first matching entry; the loop ends only when find_key reports none, so
    // repeats of the key in that section go too.
    for (;;) {
        const int at = find_key(section, key);
        if (at < 0)
            return;
        m_lines.erase(m_lines.begin() + at);
        changed();
    }
}

void private_profile::remove_section(const QString& section)
{
    const auto span = find_section(section);
    if (span.first >= 0) {
        // The header, its lines and its trailing blanks are erased; a later header of the same
        // name, if any, is the one found next.
        m_lines.erase(m_lines.begin() + span.first, m_lines.begin() + span.second);
        changed();
    }
}

} // namespace tessaly
