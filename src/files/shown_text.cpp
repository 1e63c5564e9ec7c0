/*
 * Makes outside text fit for a message: shownText cuts it and then escapes it, and shownKey adds
 * any quotes around that.
 */
#include "files/shown_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace {

// Text read from outside, cut after this many bytes in messages.
constexpr std::size_t shownLimit = 60;

bool isBareKey(std::string_view key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

}  // namespace

std::string escapedControls(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte above 0x7F is negative and would count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(byte));
            escaped += escape;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string shownText(std::string_view text) {
    // Past the limit only UTF-8 continuation bytes (10xxxxxx) are taken, so a three-byte character
    // starting at index 59 stays whole and the cut falls at 62.
    std::size_t cut = 0;
    while (cut < text.size() && (cut < shownLimit || (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)) ++cut;
    return escapedControls(text.substr(0, cut)) + (cut < text.size() ? "..." : "");
}

std::string shownKey(std::string_view key) {
    if (isBareKey(key)) return shownText(key);
    std::string escaped;
    for (const char c : key) {
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return "\"" + shownText(escaped) + "\"";
}
