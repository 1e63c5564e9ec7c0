/*
 * Checks parsed JSON values and turns them into the program's own types, giving up at the first
 * value that does not fit. Each reader takes a value with its Place, a link in a chain of parents
 * up to the top of the document. A refusal spells the path from that chain, stores the message
 * through the top Place and throws Stop. Fields checks for an object when constructed, and its
 * finish comes after the reads, once names_ is filled.
 */
#include "files/json_reading.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace json_reading {

std::string shortened(std::string text) {
    constexpr std::size_t limit = 60;
    if (text.size() > limit) text = text.substr(0, limit) + "...";
    return text;
}

std::string notJsonText(const nlohmann::detail::exception& exception) {
    // "[json.exception.parse_error.101] parse error at line 1, column 4: ..." without the tag.
    std::string what = exception.what();
    // Without a tag the text stays whole; otherwise the bracket and the space after it go too.
    const std::size_t tagEnd = what.find("] ");
    if (tagEnd != std::string::npos) what.erase(0, tagEnd + 2);
    constexpr std::size_t limit = 200;
    if (what.size() > limit) what = what.substr(0, limit) + "...";
    return "not JSON: " + what;
}

std::string nulByteProblem(std::string_view text) {
    const std::size_t at = text.find('\0');
    if (at == std::string_view::npos) return "";
    // Counted from 1, so a NUL at the very start is "byte 1".
    return "not JSON: a NUL byte at byte " + std::to_string(at + 1);
}

std::string kind(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        case Json::value_t::binary: return "binary data";
        // Signed, unsigned and floating-point numbers all end up here.
        default: return "a number";
    }
}

// The parents write their part first. A key "a" under the top, then element 3, then key "b" gives
// "a[3].b"; a top without a key gives an empty text.
std::string Place::text() const {
    std::string out = parent != nullptr ? parent->text() : std::string();
    if (key != nullptr) {
        if (!out.empty()) out += '.';
        out += key;
    } else if (parent != nullptr) {
        out += '[' + std::to_string(index) + ']';
    }
    return out;
}

const Place& Place::top() const {
    const Place* place = this;
    while (place->parent != nullptr) place = place->parent;
    return *place;
}

// The message must be stored before the throw, since Stop is thrown without it. The top Place's
// refusal must not be null.
void stop(const Place& place, const std::string& message) {
    *place.top().refusal = message;
    throw Stop{};
}

void refuse(const Place& place, const std::string& what) {
    const std::string where = place.text();
    stop(place, where.empty() ? what : where + ": " + what);
}

Fields::Fields(const Json& object, const Place& place) : object_(object), place_(place) {
    if (!object.is_object()) refuse(place, kind(object) + ", not an object");
}

void Fields::finish() const {
    assert(place_.top().document != nullptr);
    for (const auto& item : object_.items()) {
        const std::string& key = item.key();
        if (std::none_of(names_.begin(), names_.end(), [&](const char* name) { return key == name; })) {
            // A named local, because the Place made from it takes a bare pointer to its
            // characters.
            const std::string name = shortened(key);
            refuse(place_.field(name.c_str()), std::string("not a field of this program's ") + place_.top().document);
        }
    }
}

const Json& arrayOf(const Json& value, const Place& place, std::size_t count, const char* things) {
    if (!value.is_array()) refuse(place, kind(value) + ", not an array");
    if (value.size() != count)
        refuse(place, std::to_string(value.size()) + " " + things + ", not " + std::to_string(count));
    return value;
}

float readFloatIn(const Json& value, const Place& place, float low, float high, const char* range) {
    const float number = readFloat(value, place);
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(number >= low && number <= high)) refuse(place, shortened(value.dump()) + " is out of range (" + range + ")");
    return number;
}

bool readBool(const Json& value, const Place& place) {
    if (!value.is_boolean()) refuse(place, kind(value) + ", not true or false");
    return value.get<bool>();
}

Vector2 readVector2(const Json& value, const Place& place) {
    // The count is checked before indexing, since reading past the end of a const Json array is
    // undefined.
    arrayOf(value, place, 2, "numbers");
    return {readFloat(value[0], place.element(0)), readFloat(value[1], place.element(1))};
}

Color readColor(const Json& value, const Place& place) {
    arrayOf(value, place, 4, "channels");
    uint8_t channels[4];
    for (std::size_t i = 0; i < 4; ++i)
        channels[i] = static_cast<uint8_t>(readInteger(value[i], place.element(i), 0, 255));
    return {channels[0], channels[1], channels[2], channels[3]};
}

// Empties nested containers from the inside out, so what clear destroys has already been emptied
// as far as depth reaches. For [[1],[2]] with depth 2, the inner arrays are cleared before the
// outer one; with depth 1, only the outer one is cleared here. The depth also bounds the
// recursion.
void releaseTree(Json& tree, int depth) noexcept {
    if (depth <= 0) return;
    if (tree.is_array()) {
        Json::array_t& elements = *tree.get_ptr<Json::array_t*>();
        for (Json& element : elements) releaseTree(element, depth - 1);
        elements.clear();
    } else if (tree.is_object()) {
        Json::object_t& fields = *tree.get_ptr<Json::object_t*>();
        for (auto& field : fields) releaseTree(field.second, depth - 1);
        fields.clear();
    }
}

}  // namespace json_reading
