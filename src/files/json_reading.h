#pragma once
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/color.h"
#include "base/geometry.h"

// Strict reading of the JSON files this program keeps (weight files, saved
// runs): the places that name a bad element in a message, the readers of
// single values that refuse anything out of range, and the texts of the
// parser's own errors. Reading stops at the first bad element: a reader
// refuses it with refuse(), which records the message at the top place and
// throws Stop to whoever started reading there.
namespace json_reading {

// Objects keep their fields in the order written, so that a file reads in
// the order its writer gives.
using Json = nlohmann::ordered_json;

// Frees a tree without allocating. The json library frees an array or an
// object by moving its elements into a list it allocates, from a destructor,
// where a failed allocation ends the program; this empties the containers
// from the leaves up instead, so that each is empty when the library frees
// it. The trees read here are a few levels deep (their readers bound them);
// below `depth` levels the library frees the rest as it does.
void releaseTree(Json& tree, int depth = 64) noexcept;

// Releases its tree when it goes, however it goes: put it beside a tree that
// may be large.
struct TreeRelease {
    Json& tree;
    TreeRelease(const TreeRelease&) = delete;
    TreeRelease& operator=(const TreeRelease&) = delete;
    ~TreeRelease() { releaseTree(tree); }
};

// The smallest magnitude that no longer narrows to a finite float: halfway
// between FLT_MAX (2^128 - 2^104) and 2^128, where round-to-nearest-even goes
// up to infinity. Anything below it narrows to a finite float.
constexpr double floatOverflow = 0x1.ffffffp+127;

// Long tokens (a 10 MB string, say) are cut when quoted in a message.
std::string shortened(std::string text);

// The parser's message for a text that is not JSON, as "not JSON: parse
// error at line 1, column 4: ...", without the library's tag and cut short:
// it ends with the last token read, which can be huge.
std::string notJsonText(const nlohmann::detail::exception& exception);

// A raw NUL byte is never part of a JSON text (a string holds one only as
// \u0000), but the json library's lexer takes one for the end of its input,
// as it would end a C string, and then accepts whatever follows. Called on
// a text before it is parsed: empty when it holds none, else
// "not JSON: a NUL byte at byte N" (counting from 1).
std::string nulByteProblem(std::string_view text);

// What a value is, for messages: "null", "true", "a string", "an array", ...
std::string kind(const Json& value);

// Where a value sits in the file, for messages: "animals[12].network.weights[431]".
// Each place lives on the stack of the reader that walks into it; the top
// one holds where the reason for a refusal goes and what kind of file is read.
struct Place {
    const Place* parent = nullptr;
    const char* key = nullptr;  // a field name, or null for an element of an array
    std::size_t index = 0;
    std::string* refusal = nullptr;   // the top place's only
    const char* document = nullptr;   // the top place's only: "run files", for messages

    Place field(const char* name) const { return {this, name, 0}; }
    Place element(std::size_t i) const { return {this, nullptr, i}; }

    std::string text() const;
    const Place& top() const;
};

// Thrown to the top of the reader at the first bad element, once the reason
// is in the top place; whoever catches it finds the reason there.
struct Stop {};

// Refuses the file with `message`, which names its place itself.
[[noreturn]] void stop(const Place& place, const std::string& message);

// Refuses the file with "place: what", or `what` alone at the top.
[[noreturn]] void refuse(const Place& place, const std::string& what);

// The fields of one object, read one by one in the order asked; a missing
// one is refused when it is asked for, and a field that nothing asked for is
// refused by finish().
class Fields {
public:
    Fields(const Json& object, const Place& place);

    // read(value, place) on the field `name`.
    template <class Read>
    auto operator()(const char* name, Read read) {
        names_.push_back(name);
        const Place place = place_.field(name);
        const auto it = object_.find(name);
        if (it == object_.end()) refuse(place, "missing");
        return read(*it, place);
    }

    void finish() const;

private:
    const Json& object_;
    const Place& place_;
    std::vector<const char*> names_;
};

// `value` as an array of exactly `count` elements, called `things` in a refusal.
const Json& arrayOf(const Json& value, const Place& place, std::size_t count, const char* things);

// Any number that narrows to a finite float. Inline, as the readers of
// weights and of the history call it for every number.
inline float readFloat(const Json& value, const Place& place) {
    if (!value.is_number()) refuse(place, "not a number (" + kind(value) + ")");
    const double number = value.get<double>();
    if (!(std::fabs(number) < floatOverflow)) refuse(place, shortened(value.dump()) + " is beyond the float range");
    return static_cast<float>(number);
}

// A float from `low` to `high`; `range` says so in words ("-1 to 1").
float readFloatIn(const Json& value, const Place& place, float low, float high, const char* range);

inline auto floatIn(float low, float high, const char* range) {
    return [=](const Json& value, const Place& place) { return readFloatIn(value, place, low, high, range); };
}

// A float from 0 to FLT_MAX.
inline float readNonNegative(const Json& value, const Place& place) {
    return readFloatIn(value, place, 0.0f, std::numeric_limits<float>::max(), "0 or more");
}

// A whole number from `low` to `high` (high at most INT64_MAX).
inline int64_t readInteger(const Json& value, const Place& place, int64_t low, int64_t high) {
    if (!value.is_number()) refuse(place, "not a number (" + kind(value) + ")");
    if (value.is_number_float()) refuse(place, shortened(value.dump()) + " is not a whole number");
    // The parser gives every number without a sign as unsigned.
    const bool fits = value.is_number_unsigned()
                          ? value.get<uint64_t>() <= static_cast<uint64_t>(high) && value.get<int64_t>() >= low
                          : value.get<int64_t>() >= low && value.get<int64_t>() <= high;
    if (!fits)
        refuse(place, value.dump() + " is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")");
    return value.get<int64_t>();
}

inline auto integerIn(int64_t low, int64_t high) {
    return [=](const Json& value, const Place& place) { return readInteger(value, place, low, high); };
}

bool readBool(const Json& value, const Place& place);

// [x, y]
Vector2 readVector2(const Json& value, const Place& place);

// [r, g, b, a], each 0 to 255.
Color readColor(const Json& value, const Place& place);

}  // namespace json_reading
