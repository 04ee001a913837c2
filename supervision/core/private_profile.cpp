#include "core/private_profile.h"

#include "platform/text_codec.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tessaly {

namespace {

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The value part of an entry as the reader returns it.
QString ReadValue(const QString& raw, int bufferChars)
{
    QString v = raw.trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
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
    return l;
}

bool private_profile::load(const QString& path, QString* error)
{
    m_lines.clear();
    QFile f(path);
    if (!QFileInfo::exists(path)) {
        m_state = profile_state::missing;
        if (error)
            *error = QStringLiteral("%1: no such file").arg(path);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        m_state = profile_state::unreadable;
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_state = profile_state::unreadable;
        if (error)
            *error = f.errorString();
        return false;
    }
    parse(all);
    return true;
}

void private_profile::parse(const QByteArray& all)
{
    m_lines.clear();
    const qsizetype n = all.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = all[i];
        if (c != '\r' && c != '\n')
            continue;
        m_lines.push_back(classify(platform::fromWindows1252(all.mid(start, i - start))));
        if (c == '\r' && i + 1 < n && all[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        m_lines.push_back(classify(platform::fromWindows1252(all.mid(start))));
    m_state = profile_state::loaded;
}

QByteArray private_profile::bytes() const
{
    QByteArray out;
    for (const line& l : m_lines) {
        out += platform::toWindows1252(l.text);
        out += "\r\n";
    }
    return out;
}

bool private_profile::save(const QString& path, QString* error) const
{
    return platform::writeFileAtomic(path, bytes(), error);
}

std::pair<int, int> private_profile::find_section(const QString& section) const
{
    const int n = static_cast<int>(m_lines.size());
    for (int i = 0; i < n; ++i) {
        if (m_lines[static_cast<std::size_t>(i)].kind != line::header
            || !SameName(m_lines[static_cast<std::size_t>(i)].name, section))
            continue;
        int end = i + 1;
        while (end < n && m_lines[static_cast<std::size_t>(end)].kind != line::header)
            ++end;
        return {i, end};
    }
    return {-1, -1};
}

int private_profile::find_key(const std::pair<int, int>& span, const QString& key) const
{
    if (span.first < 0)
        return -1;
    for (int i = span.first + 1; i < span.second; ++i) {
        const line& l = m_lines[static_cast<std::size_t>(i)];
        if (l.kind == line::entry && SameName(l.name, key))
            return i;
    }
    return -1;
}

QString private_profile::value(const QString& section, const QString& key, const QString& fallback,
                               int bufferChars) const
{
    const int at = find_key(find_section(section), key);
    if (at < 0) {
        // The default loses its trailing blanks and is cut to the buffer too.
        QString d = fallback;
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
    return find_key(find_section(section), key) >= 0;
}

QStringList private_profile::sections() const
{
    QStringList names;
    for (const line& l : m_lines) {
        if (l.kind != line::header)
            continue;
        bool seen = false;
        for (const QString& s : names)
            seen = seen || SameName(s, l.name);
        if (!seen)
            names << l.name;
    }
    return names;
}

QStringList private_profile::keys(const QString& section) const
{
    QStringList names;
    const auto span = find_section(section);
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
    while (end > span.first + 1 && m_lines[static_cast<std::size_t>(end - 1)].kind == line::blank)
        --end;
    for (int i = span.first + 1; i < end; ++i)
        out << m_lines[static_cast<std::size_t>(i)].text;
    return out;
}

int private_profile::append_section(const QString& section)
{
    m_lines.push_back(classify(QLatin1Char('[') + section + QLatin1Char(']')));
    if (m_state == profile_state::empty)
        m_state = profile_state::loaded;
    return static_cast<int>(m_lines.size()) - 1;
}

void private_profile::set_value(const QString& section, const QString& key, const QString& value)
{
    auto span = find_section(section);
    if (span.first < 0) {
        const int at = append_section(section);
        span = {at, at + 1};
    }
    const line entry = classify(key + QLatin1Char('=') + value);
    const int at = find_key(span, key);
    if (at >= 0) {
        m_lines[static_cast<std::size_t>(at)] = entry;
        return;
    }
    // After the section's last line that is not blank.
    int insert = span.second;
    while (insert > span.first + 1 && m_lines[static_cast<std::size_t>(insert - 1)].kind == line::blank)
        --insert;
    m_lines.insert(m_lines.begin() + insert, entry);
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
    m_lines.erase(m_lines.begin() + span.first + 1, m_lines.begin() + end);
    std::vector<line> fresh;
    fresh.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& t : lines)
        fresh.push_back(classify(t));
    m_lines.insert(m_lines.begin() + span.first + 1, fresh.begin(), fresh.end());
}

void private_profile::remove_key(const QString& section, const QString& key)
{
    for (auto span = find_section(section); span.first >= 0;) {
        const int at = find_key(span, key);
        if (at < 0)
            return;
        m_lines.erase(m_lines.begin() + at);
        span = find_section(section);
    }
}

void private_profile::remove_section(const QString& section)
{
    const auto span = find_section(section);
    if (span.first >= 0)
        m_lines.erase(m_lines.begin() + span.first, m_lines.begin() + span.second);
}

} // namespace tessaly
