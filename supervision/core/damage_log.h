#pragma once
#include <QString>

// The log lines of one damaged file: the first few are written, the others
// only counted, and the count is written when the reading ends, so that a
// file of a million bad lines costs a few log lines, not a million.
//
//   damage_log log(QStringLiteral("Conf.ini : "));
//   log.add(QStringLiteral("ligne 12 : valeur refusée"));  // written, or counted
//   log.finish();                                          // "... N autres problèmes"
namespace tessaly {

class damage_log {
public:
    static constexpr int kShown = 10;

    // prefix starts every line (the file's name, a routine).
    explicit damage_log(QString prefix, int shown = kShown);
    // Writes the count of the lines left out, as finish() does.
    ~damage_log();
    damage_log(const damage_log&) = delete;
    damage_log& operator=(const damage_log&) = delete;

    // One problem: text is our own wording; what it quotes from the file must
    // already have gone through LogOutsideText.
    void add(const QString& text);
    // Every problem noted so far, written or not.
    int count() const { return m_count; }
    // Writes the count of the problems left out of the log (once).
    void finish();

private:
    QString m_prefix;
    int m_shown;
    int m_count = 0;
    bool m_finished = false;
};

} // namespace tessaly
