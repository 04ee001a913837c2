#include "platform/shown_number.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tessaly::platform {

double round_as_shown(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    // The value's decimal text: 7 significant digits, as a file holds a
    // value of the program (a Single) and as a user types one.
    char buf[48];
    const auto text = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 6);
    const std::string sci(buf, text.ptr);
    const std::size_t e = sci.find('e');
    const bool negative = sci.front() == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    const int exponent = std::atoi(sci.c_str() + e + 1);
    // The text is digits x 10^(exponent - 6); the decimals kept end at
    // 10^-decimals. Digits that all lie above it are the value as it is.
    const int dropped = 6 - exponent - decimals;
    if (dropped <= 0) {
        double whole = 0;
        std::from_chars(buf, text.ptr, whole);
        return whole;
    }
    long long kept = 0;
    if (dropped <= 7) {
        long long unit = 1;
        for (int i = 0; i < dropped; ++i)
            unit *= 10;
        const long long d = std::stoll(digits);
        kept = d / unit;
        // A half away from zero: the sign is put back afterwards.
        if (2 * (d % unit) >= unit)
            ++kept;
    }
    if (kept == 0)
        return 0.0;
    const std::string rounded = (negative ? "-" : "") + std::to_string(kept) + "e-" + std::to_string(decimals);
    double out = 0;
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), out);
    return out;
}

std::optional<double> round_typed_as_shown(std::string_view text, int decimals)
{
    if (decimals < 0 || decimals > 15)
        return std::nullopt;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::string whole;
    std::string fraction;
    bool mark = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !mark)
            mark = true;
        else if (c >= '0' && c <= '9')
            (mark ? fraction : whole) += c;
        else
            return std::nullopt;
    }
    if (whole.empty() && fraction.empty())
        return std::nullopt;
    const auto keep = static_cast<std::size_t>(decimals);
    // The digits kept, as one whole number of units of 10^-decimals.
    std::string kept = whole + fraction.substr(0, std::min(keep, fraction.size()));
    kept.append(keep - std::min(keep, fraction.size()), '0');
    if (kept.empty())
        kept = "0";
    if (fraction.size() > keep && fraction[keep] >= '5') {
        // A half or more of the last unit kept: one unit more, away from zero.
        std::size_t k = kept.size();
        while (k > 0 && kept[k - 1] == '9')
            kept[--k] = '0';
        if (k == 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[k - 1];
    }
    const std::string rounded = (negative ? "-" : "") + kept + "e-" + std::to_string(decimals);
    double out = 0;
    const auto parsed = std::from_chars(rounded.data(), rounded.data() + rounded.size(), out);
    if (parsed.ec != std::errc() || !std::isfinite(out))
        return std::nullopt;
    return out == 0.0 ? 0.0 : out;
}

std::optional<std::int64_t> tenths_as_shown(double value)
{
    // Beyond 1e15 a tenth no longer has a double of its own.
    if (!std::isfinite(value) || std::fabs(value) > 1e15)
        return std::nullopt;
    return static_cast<std::int64_t>(std::llround(round_as_shown(value, 1) * 10.0));
}

QString shown_value_text(float value, int decimals, const QLocale& locale)
{
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    double shortest = 0;
    if (!std::isfinite(value) || ec != std::errc() || std::from_chars(buffer, end, shortest).ec != std::errc())
        return QString();
    if (decimals >= 0)
        shortest = round_as_shown(shortest, decimals);
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(shortest, 'g', QLocale::FloatingPointShortest);
}

} // namespace tessaly::platform
