/*
 * Turns a float or double into text by taking the shortest digits from std::to_chars in scientific
 * form and then placing the decimal point by hand where %g would. Both overloads share one
 * template, so a float keeps float's own shortest digits and is never widened first: 0.1f gives
 * 0.1.
 */
#include "base/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

template <class T>
std::string decimalTextOf(T value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char text[64];
    // Zero comes through here too and keeps its sign (0.0, -0.0). The longest text is a sign, 15
    // digits and ".0", well inside the buffer.
    if (value == std::trunc(value) && std::fabs(value) < T(1e15)) {
        const std::to_chars_result done = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
        return std::string(text, done.ptr);
    }
    // The shortest digits, as d.ddde+XX; %g keeps that form only for an
    // exponent below -4 or of at least the number of digits, else writes
    // the same digits out around the point.
    const std::to_chars_result done = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    const std::string_view scientific(text, static_cast<std::size_t>(done.ptr - text));
    const bool negative = scientific.front() == '-';
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (scientific[i] != '.') digits += scientific[i];
    const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
    const int count = static_cast<int>(digits.size());
    if (exponent < -4 || exponent >= count) return std::string(scientific);
    std::string result = negative ? "-" : "";
    // 1234.5 arrives as 1.2345e+03: digits 12345, exponent 3, so four digits precede the point.
    // 0.00125 has exponent -3, so two zeros precede 125.
    if (exponent >= 0) {
        const auto whole = static_cast<std::size_t>(exponent + 1);
        result += digits.substr(0, whole);
        result += whole < digits.size() ? "." + digits.substr(whole) : ".0";
    } else {
        result += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return result;
}

}  // namespace

std::string decimalText(float value) { return decimalTextOf(value); }
std::string decimalText(double value) { return decimalTextOf(value); }
