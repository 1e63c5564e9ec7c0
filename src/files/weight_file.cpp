#include "files/weight_file.h"

#include <algorithm>
#include <cmath>

#include "base/caught_error.h"
#include "base/printable.h"
#include "files/file_io.h"
#include "files/json_reading.h"
#include "files/json_text.h"

namespace {

using json_reading::Json;
using json_reading::floatOverflow;
using json_reading::shortened;

// Reads the events of the json library's parser. The parser itself keeps its
// nesting on a heap stack, and this reader stops at the first value that is
// not a number inside the top-level array, so no input, however deep, builds
// a tree or recurses.
class WeightReader {
public:
    WeightReader(std::size_t count, std::vector<float>& weights) : count_(count), weights_(weights) {}

    const std::string& error() const { return error_; }
    std::size_t elements() const { return elements_; }

    bool null() { return notANumber("null"); }
    bool boolean(bool value) { return number(value ? 1.0 : 0.0, value ? "true" : "false"); }
    bool number_integer(Json::number_integer_t value) { return number(static_cast<double>(value), ""); }
    bool number_unsigned(Json::number_unsigned_t value) { return number(static_cast<double>(value), ""); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) { return number(value, text); }
    bool string(Json::string_t&) { return notANumber("a string"); }
    bool binary(Json::binary_t&) { return notANumber("binary data"); }
    bool start_object(std::size_t) { return notANumber("an object"); }
    bool key(Json::string_t&) { return true; }  // never reached: objects stop the reader
    bool end_object() { return true; }
    bool start_array(std::size_t) {
        if (inArray_) return notANumber("an array");
        inArray_ = true;
        return true;
    }
    bool end_array() { return true; }  // only the top-level array gets here

    bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& exception) {
        // 406: a number too large even for a double, such as 1e400.
        if (exception.id == 406) return number(HUGE_VAL, token);
        error_ = json_reading::notJsonText(exception);
        return false;
    }

private:
    bool number(double value, const std::string& text) {
        if (!inArray_) return fail(std::string(text.empty() ? "a number" : text) + ", not an array of weights");
        ++elements_;
        if (!(std::fabs(value) < floatOverflow))
            return fail("element " + std::to_string(elements_) + " (" + shortened(text) +
                        ") is beyond the float range");
        if (weights_.size() < count_) weights_.push_back(static_cast<float>(value));
        return true;
    }

    bool notANumber(const char* what) {
        if (!inArray_) return fail(std::string(what) + ", not an array of weights");
        return fail("element " + std::to_string(elements_ + 1) + " is " + what + ", not a number");
    }

    bool fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    std::size_t count_;            // weights kept; later elements are checked, then dropped
    std::vector<float>& weights_;
    std::size_t elements_ = 0;     // numbers seen in the top-level array so far
    bool inArray_ = false;         // the top-level array has opened
    std::string error_;
};

ParsedWeights failed(std::string error) {
    ParsedWeights result;
    result.error = std::move(error);
    return result;
}

}  // namespace

std::vector<float> networkWeights(const Network& network) {
    std::vector<float> weights;
    weights.reserve(network.connections.size());
    for (const Connection& connection : network.connections) weights.push_back(connection.weight);
    return weights;
}

std::string formatWeights(const std::vector<float>& weights) {
    // Straight into the text, with no tree (see files/json_text.h).
    std::string text = "[";
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (i > 0) text += ',';
        appendJsonNumber(text, weights[i]);
    }
    return text + "]";
}

ParsedWeights parseWeights(std::string_view text, std::size_t count, bool exact) {
    if (text.empty()) return failed("empty file");
    // What a sparse or zero-filled file holds; the parser would only name the first byte.
    if (text.find_first_not_of('\0') == std::string_view::npos)
        return failed("not JSON: only NUL bytes (" + std::to_string(text.size()) + " of them)");
    if (std::string problem = json_reading::nulByteProblem(text); !problem.empty()) return failed(std::move(problem));
    ParsedWeights result;
    result.weights.reserve(count);
    WeightReader reader(count, result.weights);
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &reader);
    if (!parsed) return failed(reader.error().empty() ? "not JSON" : reader.error());
    if (exact && reader.elements() != count)
        return failed(std::to_string(reader.elements()) + " weights, but the networks of this experiment have " +
                      std::to_string(count) + " connections");
    if (reader.elements() < count)
        return failed("only " + std::to_string(reader.elements()) + " of the " + std::to_string(count) +
                      " weights a network needs");
    return result;
}

ParsedWeights readWeightFile(const std::string& path, std::size_t count, bool exact) {
    try {
        const FileText file = readSmallFile(path, weightFileLimit);
        if (!file.ok()) return failed(file.error);
        ParsedWeights parsed = parseWeights(file.text, count, exact);
        if (!parsed.ok()) parsed.error = printable(path + ": " + parsed.error);
        return parsed;
    } catch (...) {  // only an allocation should throw here: the parser reports errors through the reader
        return failed(printable(path) + ": " + caughtError("not enough memory to read it"));
    }
}

void applyWeights(const std::vector<float>& weights, Network& network) {
    const std::size_t count = std::min(weights.size(), network.connections.size());
    for (std::size_t i = 0; i < count; ++i) network.setWeight(i, weights[i]);
}

WeightFileResult exportWeights(const std::string& path, const Network& network) {
    try {
        return {writeFileAtomically(path, formatWeights(networkWeights(network))).error};
    } catch (...) {  // the text could not be allocated
        return {printable(path) + ": cannot write: " + caughtError("not enough memory")};
    }
}

WeightFileResult importWeights(const std::string& path, std::vector<Animal>& animals) {
    std::size_t count = 0;
    for (const Animal& animal : animals) count = std::max(count, animal.network.connections.size());
    const bool exact = !animals.empty() && !isFixedShape(animals[0].network.layerSizes());
    const ParsedWeights parsed = readWeightFile(path, count, exact);
    if (!parsed.ok()) return {parsed.error};
    for (Animal& animal : animals) applyWeights(parsed.weights, animal.network);
    return {};
}
