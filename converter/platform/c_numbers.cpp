#include "platform/c_numbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tabulon::platform {

namespace {

locale_t c_locale()
{
    // Made once, kept for the rest of the run; "C" always exists.
    static const locale_t made = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return made;
}

} // namespace

c_numeric_scope::c_numeric_scope()
{
    if (const locale_t c = c_locale())
        m_previous = ::uselocale(c);
}

c_numeric_scope::~c_numeric_scope()
{
    if (m_previous)
        ::uselocale(m_previous);
}

bool parse_decimal(std::string_view text, double* value, std::size_t* used)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    std::size_t start = i;
    // from_chars takes a minus sign but no plus sign.
    if (i < text.size() && text[i] == '+' && !(i + 1 < text.size() && text[i + 1] == '-'))
        start = ++i;
    double v = 0;
    const char* first = text.data() + start;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), v, std::chars_format::general);
    if (ec == std::errc::invalid_argument)
        return false;
    // Out of range: from_chars leaves v as it was; the text is a number all the same.
    if (ec == std::errc::result_out_of_range) {
        const bool negative = *first == '-';
        std::string_view digits(first, static_cast<std::size_t>(end - first));
        const bool tiny = digits.find_first_of("eE") != std::string_view::npos
                          && digits.find('-', digits.find_first_of("eE")) != std::string_view::npos;
        v = tiny ? (negative ? -0.0 : 0.0) : (negative ? -HUGE_VAL : HUGE_VAL);
    }
    *value = v;
    if (used)
        *used = static_cast<std::size_t>(end - text.data());
    return true;
}

} // namespace tabulon::platform
