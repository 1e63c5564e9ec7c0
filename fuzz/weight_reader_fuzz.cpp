// libFuzzer target for the weight file reader (scripts/fuzz builds and runs
// it). The first byte of an input picks how many weights to ask for, 0 to 15
// (so "4" asks for four), and the rest is the file's text.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "files/weight_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t count = data[0] % 16;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const ParsedWeights parsed = parseWeights(text, count);

    if (!parsed.ok()) {
        // A refusal says why and hands back nothing.
        if (!parsed.weights.empty()) std::abort();
        return 0;
    }
    if (parsed.weights.size() != count) std::abort();
    for (float weight : parsed.weights)
        if (!std::isfinite(weight)) std::abort();

    // Whatever was read is written and read back bit for bit.
    const ParsedWeights again = parseWeights(formatWeights(parsed.weights), count);
    if (!again.ok() || again.weights.size() != count) std::abort();
    for (std::size_t i = 0; i < count; ++i)
        if (std::memcmp(&again.weights[i], &parsed.weights[i], sizeof(float)) != 0) std::abort();
    return 0;
}
