/*
 * Walks the text once from left to right, copying printable ASCII and well-formed UTF-8 and
 * escaping the rest byte by byte. A decoder judges the sequence at the current position, and its
 * length decides how far the walk moves on.
 */
#include "base/printable.h"

#include <cstdint>

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` (2 to
// 4 bytes, no overlong forms, no surrogates, at most U+10FFFF), or 0.
std::size_t sequenceLength(std::string_view text, uint32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    uint32_t minimum = 0;
    // Leads 0xc0 and 0xc1 could only begin overlong forms, and those above 0xf4 only code points
    // past U+10FFFF.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        codePoint = lead & 0x1fu;
        minimum = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        codePoint = lead & 0x0fu;
        minimum = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        codePoint = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to text[length - 1].
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0u) != 0x80u) return 0;
        codePoint = codePoint << 6 | (byte(i) & 0x3fu);
    }
    // Catches what the lead byte lets through: e0 80 80 decodes to 0, below 0x800, and ed a0 80 to
    // the surrogate U+D800.
    if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) return 0;
    return length;
}

void appendEscaped(std::string& out, unsigned char byte) {
    const char* const digits = "0123456789abcdef";
    switch (byte) {
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: break;
    }
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xf];
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7f) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        uint32_t codePoint = 0;
        const std::size_t length = byte >= 0x80 ? sequenceLength(text.substr(i), codePoint) : 0;
        if (length == 0 || codePoint <= 0x9f) {
            // A control character, a C1 control or a byte of no character.
            if (length == 0) {
                // Only one byte is consumed, so the next may start a character of its own: e2
                // followed by "A" gives \xe2A.
                appendEscaped(out, byte);
                ++i;
            } else {
                // U+0085, the bytes c2 85, becomes \xc2\x85.
                for (std::size_t k = 0; k < length; ++k) appendEscaped(out, static_cast<unsigned char>(text[i + k]));
                i += length;
            }
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}
