#include "files/json_text.h"

#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

void appendJsonNumber(std::string& text, double value) {
    if (!std::isfinite(value)) {
        text += "null";
        return;
    }
    // The library's own conversion (its serializer calls it with this
    // buffer's size), so that the text matches what dump() writes.
    std::array<char, 64> buffer;
    const char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    text.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}
