#pragma once
// A French locale for the scope's life, in the C library (every category, so
// printf and strtod take a comma for the decimal mark) and as Qt's default locale;
// the previous ones come back at the end. scripts/install-deps generates fr_FR.UTF-8.
#include <QLocale>

#include <clocale>
#include <cstdio>
#include <string>

namespace tabulon::test {

class french_locale_scope {
public:
    french_locale_scope()
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        m_previous = current ? current : "C";
        m_ok = std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    }
    ~french_locale_scope()
    {
        std::setlocale(LC_ALL, m_previous.c_str());
        QLocale::setDefault(m_qt);
    }
    french_locale_scope(const french_locale_scope&) = delete;
    french_locale_scope& operator=(const french_locale_scope&) = delete;

    // True when the C library prints "0,5": the locale is there and in force.
    bool ok() const
    {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 0.5);
        return m_ok && std::string(buf) == "0,5";
    }

private:
    std::string m_previous;
    QLocale m_qt;
    bool m_ok = false;
};

} // namespace tabulon::test
