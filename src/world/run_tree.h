#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "files/json_reading.h"
#include "world/run_records.h"

// The first half of reading a run file: its text into a tree, with bounds
// that no run file reaches. The reader (run_reader.cpp) then walks the tree.

namespace run_reading {

using namespace json_reading;

// A run file is at most 5 levels deep (animals[i].network.weights[j]);
// anything much deeper is not one, and is refused before its tree grows so
// deep.
constexpr std::size_t maxDepth = 16;

// No object of a run file has more fields than this: the root has 11, an
// animal 14, a table of rules no more than 8. The tree keeps an object's
// fields in a list with room for this many from the start, so that a list
// never moves: the json library would copy each field's whole tree (their
// names are const) where a failed allocation cannot be recovered from.
constexpr std::size_t maxFields = 16;
static_assert(record_members::listed(animalFields) <= maxFields);
static_assert(record_members::listed(pelletFields) <= maxFields);
static_assert(record_members::listed(statsFields) <= maxFields);

// The most values (outside the history) and the longest list a run under
// some rules may hold, with room to spare: the default world's run holds
// some 69 000 values and no list longer than a network's 1248 weights.
struct TreeBounds {
    std::size_t values = 2 * (50 + 2) * 1248;
    std::size_t elements = 4 * 1248;
};

// The bounds of a run under the rules `value` holds (a file's "rules"), or
// the default world's when they are not good rules: the reader refuses
// those in its turn.
TreeBounds boundsOfRules(const Json& value);

// The history as the parser reads it, outside the tree.
struct History {
    std::vector<GenerationRecord> records;  // in file order, each checked
    std::string error;                      // the first bad element's place and what is wrong
};

// Builds the tree of a run file from the json library's parser events, with
// bounds no run file reaches, so that no text makes it allocate much more
// than the text itself:
//  - nesting deeper than maxDepth is refused (the parser keeps its nesting
//    on a heap stack, but a tree that deep would be torn down recursively);
//  - a field named twice in one object is refused (a tree keeps one), and
//    an object with more than maxFields fields;
//  - more values than a run file holds, or longer lists, are refused;
//  - the history, the one list that grows with the run, is read straight
//    into its records and never enters the tree; its first bad element is
//    kept for the reader to report in its turn.
// The parser's own errors (not JSON, something after the value) come here too.
class TreeBuilder {
public:
    // Bounded as a run of the default world until the file's rules (which
    // come before anything they bound) are read.
    TreeBuilder(Json& root, History& history) : tree_(root, false), root_(root), history_(history) {}

    const std::string& error() const { return error_; }

    bool null() { return scalar(Json(nullptr), [this] { return tree_.null(); }); }
    bool boolean(bool v) { return scalar(Json(v), [&] { return tree_.boolean(v); }); }
    bool number_integer(Json::number_integer_t v) { return scalar(Json(v), [&] { return tree_.number_integer(v); }); }
    bool number_unsigned(Json::number_unsigned_t v) { return scalar(Json(v), [&] { return tree_.number_unsigned(v); }); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) {
        return scalar(Json(v), [&] { return tree_.number_float(v, s); });
    }
    // Strings are told only by their kind, so never copied.
    bool string(Json::string_t& v) { return scalar(Json(Json::value_t::string), [&] { return tree_.string(v); }); }
    bool binary(Json::binary_t& v) { return scalar(Json(Json::value_t::binary), [&] { return tree_.binary(v); }); }

    bool start_object(std::size_t length) {
        if (!open(true)) return false;
        if (historyLevel_ != 0) return true;
        if (!tree_.start_object(length)) return false;
        Json& made = newest();
        made.get_ptr<Json::object_t*>()->reserve(maxFields);
        containers_.push_back(&made);
        return true;
    }
    bool key(Json::string_t& name) {
        Level& level = levels_.back();
        level.key = name;
        // Nothing inside the history is kept, so its names need no check
        // (and no memory: values there are not counted).
        if (historyLevel_ != 0) return true;
        if (!level.keys.insert(name).second) return fail(placeText() + ": named twice");
        if (level.keys.size() > maxFields)
            return fail(placeText() + ": more than " + std::to_string(maxFields) + " fields in an object");
        return tree_.key(name);
    }
    bool end_object() {
        levels_.pop_back();
        if (historyLevel_ != 0) return true;
        containers_.pop_back();
        if (!tree_.end_object()) return false;
        if (levels_.size() == 1 && levels_[0].key == "rules") bounds_ = boundsOfRules(root_["rules"]);
        return true;
    }
    bool start_array(std::size_t length) {
        // stats.history: the root's field "stats", that object's field "history".
        const bool history = levels_.size() == 2 && levels_[0].object && levels_[0].key == "stats" &&
                             levels_[1].object && levels_[1].key == "history";
        if (!open(false)) return false;
        if (history) historyLevel_ = levels_.size();
        if (historyLevel_ != 0 && !history) return true;
        if (!tree_.start_array(length)) return false;
        containers_.push_back(&newest());
        return true;
    }
    bool end_array() {
        const std::size_t level = levels_.size();
        const std::size_t elements = levels_.back().elements;
        levels_.pop_back();
        if (historyLevel_ == 0 || level == historyLevel_) {
            historyLevel_ = 0;
            containers_.pop_back();
            return tree_.end_array();
        }
        if (level == historyLevel_ + 1 && elements != historyRecordSize)
            historyError({recordIndex()},
                         std::to_string(elements) + " numbers, not " + std::to_string(historyRecordSize));
        else if (level == historyLevel_ + 1 && history_.error.empty())
            history_.records.push_back(record_);
        return true;
    }

    bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& exception) {
        // 406: a number too large even for a double, such as 1e400.
        if (exception.id == 406) {
            begin();
            return fail(placeText() + ": " + shortened(token) + " is beyond the float range");
        }
        return fail(notJsonText(exception));
    }

private:

    struct Level {
        bool object = false;
        std::size_t elements = 0;  // values begun so far, in an array
        std::string key;           // the field being read, in an object
        std::unordered_set<std::string> keys;
    };

    // The array or object the tree has just begun: the root, the last
    // element of the array it is in, or the value of the object's newest field.
    Json& newest() {
        if (containers_.empty()) return root_;
        Json& parent = *containers_.back();
        if (parent.is_array()) return parent.back();
        return parent.get_ptr<Json::object_t*>()->back().second;
    }

    // A value begins at the current place: counted, and bounded outside the history.
    bool begin() {
        if (levels_.empty()) return true;
        Level& level = levels_.back();
        if (!level.object) ++level.elements;
        if (historyLevel_ != 0) return true;
        if (++values_ > bounds_.values) return fail(placeText() + ": more values than a run file holds");
        if (level.elements > bounds_.elements)
            return fail(placeText() + ": more than " + std::to_string(bounds_.elements) + " elements in a list");
        return true;
    }

    bool open(bool object) {
        if (!begin()) return false;
        if (levels_.size() == maxDepth)
            return fail((levels_.empty() ? std::string("the file") : placeText()) + ": nested more than " +
                        std::to_string(maxDepth) + " levels deep");
        if (historyLevel_ != 0) {
            if (levels_.size() == historyLevel_ && object) historyError({recordIndex()}, "an object, not an array");
            if (levels_.size() == historyLevel_ && !object) record_ = {};
            if (levels_.size() == historyLevel_ + 1)
                historyError({recordIndex(), elementIndex()},
                             std::string("not a number (") + (object ? "an object" : "an array") + ")");
        }
        levels_.emplace_back();
        levels_.back().object = object;
        return true;
    }

    // A value that is not an object or an array; `add` puts it in the tree.
    template <class Add>
    bool scalar(const Json& value, Add add) {
        if (!begin()) return false;
        if (historyLevel_ == 0) return add();
        if (levels_.size() == historyLevel_) {
            historyError({recordIndex()}, kind(value) + ", not an array");
        } else if (levels_.size() == historyLevel_ + 1) {
            historyElement(value);
        }
        return true;
    }

    std::size_t recordIndex() const { return levels_[historyLevel_ - 1].elements - 1; }
    std::size_t elementIndex() const { return levels_[historyLevel_].elements - 1; }

    // Element j of history record i, into the field j of its list.
    void historyElement(const Json& value) {
        if (!history_.error.empty()) return;
        const std::size_t i = recordIndex();
        const std::size_t j = elementIndex();
        if (j >= historyRecordSize) return;  // counted at the record's end
        checked({i, j}, [&](const Place& place) {
            std::size_t field = 0;
            historyRecordFields(
                    [&](const char*, auto check, auto& member) {
                        if (field++ == j) readElement(value, place, check, member, i);
                    },
                    record_);
        });
    }

    static void readElement(const Json& value, const Place& place, field_check::AnyValue, float& member, std::size_t) {
        member = readFloat(value, place);
    }
    static void readElement(const Json& value, const Place& place, field_check::GenerationNumber, int32_t& member,
                            std::size_t i) {
        const int64_t expected = static_cast<int64_t>(i) + 1;
        const int64_t generation = readInteger(value, place, 1, std::numeric_limits<int32_t>::max());
        if (generation != expected)
            refuse(place, "generation " + std::to_string(generation) + " where " + std::to_string(expected) + " belongs");
        member = static_cast<int32_t>(generation);
    }

    void historyError(std::initializer_list<std::size_t> indices, const std::string& what) {
        checked(indices, [&](const Place& place) { refuse(place, what); });
    }

    // Runs check(place of stats.history[indices...]); keeps the first refusal.
    template <class Check>
    void checked(std::initializer_list<std::size_t> indices, Check check) {
        if (!history_.error.empty()) return;
        std::string refusal;
        Place top;
        top.refusal = &refusal;
        const Place stats = top.field("stats");
        const Place history = stats.field("history");
        const std::size_t* index = indices.begin();
        const Place record = history.element(index[0]);
        const Place element = indices.size() > 1 ? record.element(index[1]) : record;
        try {
            check(element);
        } catch (...) {
            if (refusal.empty()) throw;
            history_.error = refusal;
        }
    }

    // The place of the value begun last.
    std::string placeText() const {
        std::string out;
        for (const Level& level : levels_) {
            if (level.object) {
                if (!out.empty()) out += '.';
                out += shortened(level.key);
            } else {
                out += '[' + std::to_string(level.elements == 0 ? 0 : level.elements - 1) + ']';
            }
        }
        return out;
    }

    bool fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<Json> tree_;
    Json& root_;
    History& history_;
    TreeBounds bounds_;
    std::vector<Level> levels_;
    // The arrays and objects of the tree open now, innermost last. None of
    // them moves while it is open: its parent takes nothing more until it ends.
    std::vector<Json*> containers_;
    std::size_t values_ = 0;        // outside the history
    std::size_t historyLevel_ = 0;  // levels_.size() with stats.history innermost; 0 outside it
    GenerationRecord record_{};     // the history record being read
    std::string error_;
};

}  // namespace run_reading
