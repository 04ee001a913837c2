#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

#include <vector>

// A Windows-style profile file ("INI"): lines of Windows-1252 text grouped in
// sections that begin with a "[name]" line; inside a section, "key=value"
// lines, and plain lines for files that keep a list under a header. Section
// and key names are matched without regard to case; the first match wins.
// Keys and values are read with the blanks around them removed and one pair
// of enclosing quotes taken off; a value ends at its first NUL and is cut to
// the reader's buffer (254 characters by default). Lines beginning with ";"
// are comments: kept as they are, never matched.
//
//   private_profile p;
//   if (!p.load(path, kMaxBytes, &why) && p.state() != profile_state::missing) ...;
//   const QString image = p.value("PAGE01", "imagepath");        // "" when missing
//   p.set_value("PAGE01", "visiblepage", "1");                    // in place, or appended
//   if (!p.save(path, &why)) ...;                                 // temporary file, then rename
//
// Writing keeps every other line, comment and blank line where it was: a new
// key goes after the last line of its section, a new section at the end.
// Files are written with CR LF line ends.
namespace tessaly {

enum class profile_state {
    empty,      // nothing loaded yet
    loaded,     // read from a file
    missing,    // the file does not exist: an empty profile
    unreadable, // the file exists but could not be read: an empty profile
};

class private_profile {
public:
    // Characters of the reader's buffer; a value keeps one less.
    static constexpr int kDefaultBuffer = 255;
    // Bytes of a line: a longer line keeps its first ones (a value is cut to
    // the buffer anyway).
    static constexpr int kMaxLineBytes = 4096;

    private_profile() = default;

    // Reads the file. Only a regular file of at most maxBytes is read (a
    // pipe, a device or a folder is refused without waiting on it). False
    // when it is missing or cannot be read; the profile is then empty and
    // state() tells which; error gets the reason.
    [[nodiscard]] bool load(const QString& path, qint64 maxBytes, QString* error = nullptr);
    // Writes the whole profile under a temporary name beside path and renames
    // it into place; on any failure the file at path is untouched and error
    // gets the reason. The folder must exist.
    [[nodiscard]] bool save(const QString& path, QString* error = nullptr) const;

    // Reads from / renders to Windows-1252 bytes with CR LF line ends.
    void parse(const QByteArray& bytes);
    QByteArray bytes() const;

    profile_state state() const { return m_state; }
    // Lines of the last load or parse longer than kMaxLineBytes, cut.
    qsizetype cut_lines() const { return m_cutLines; }

    // The value of key in section, or fallback (less its trailing blanks, cut
    // to the buffer) when either is missing.
    QString value(const QString& section, const QString& key, const QString& fallback = QString(),
                  int bufferChars = kDefaultBuffer) const;
    bool has_section(const QString& section) const;
    bool has_key(const QString& section, const QString& key) const;
    // Section names, in file order (the first of each name).
    QStringList sections() const;
    // Key names of a section, in file order.
    QStringList keys(const QString& section) const;
    // The lines of a section as written, in order, less the blank lines that
    // end it: the body of a file that keeps plain lines under its headers
    // (there a line beginning with ";" is a line like any other).
    QStringList section_lines(const QString& section) const;

    // Replaces the value of key (its first occurrence) or adds the key; adds
    // the section when it is missing.
    void set_value(const QString& section, const QString& key, const QString& value);
    // The same for many keys of one section at once (a whole page of keys
    // costs one pass over the file, not one per key).
    void set_values(const QString& section, const QList<std::pair<QString, QString>>& values);
    // Replaces the lines of a section (adding the section when missing). A
    // line that reads as "[name]" opens a section of its own when read back.
    void set_section_lines(const QString& section, const QStringList& lines);
    // Removes a key (every occurrence) or a whole section; nothing when absent.
    void remove_key(const QString& section, const QString& key);
    void remove_section(const QString& section);

private:
    struct line {
        QString text;
        // For a section header its name; for a "key=value" line its key.
        QString name;
        QString folded; // name without regard to case
        enum kind_t { blank, comment, header, entry, plain } kind = blank;
    };
    // Lines [first, end) of the first section of that name; first is the
    // header's index. {-1, -1} when absent.
    std::pair<int, int> find_section(const QString& section) const;
    // The line of the first key of that name in the first section of that name; -1 when absent.
    int find_key(const QString& section, const QString& key) const;
    int append_section(const QString& section);
    static line classify(const QString& text);
    // Builds the index of sections and keys when the lines changed since.
    void index() const;
    void changed() { m_indexed = false; }

    std::vector<line> m_lines;
    // Found by their folded names: sections (their spans) and the keys of the
    // first section of each name ("section\nkey"), so that a reading of many
    // keys costs no pass over the file per key.
    mutable bool m_indexed = false;
    mutable QHash<QString, std::pair<int, int>> m_sectionIndex;
    mutable QHash<QString, int> m_keyIndex;
    profile_state m_state = profile_state::empty;
    qsizetype m_cutLines = 0;
};

} // namespace tessaly
