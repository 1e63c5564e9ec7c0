// libFuzzer target for the experiment reader (scripts/fuzz builds and runs
// it). The first byte of an input picks the reader: even bytes read the rest
// as an experiment file, odd ones as one --set argument.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/experiment_file.h"
#include "files/rule_setting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    Rules rules = defaultRules();
    std::string error;
    const bool read = data[0] % 2 == 0 ? readExperiment(text, "fuzz.toml", rules, error)
                                       : applyRuleSetting(text, rules, error);
    if (!read) {
        // A refusal says why and changes nothing.
        if (error.empty() || rules != defaultRules()) std::abort();
        return 0;
    }
    if (data[0] % 2 == 0 && !rulesProblem(rules).empty()) std::abort();

    // Whatever was read prints as a file that reads back to the same rules.
    Rules again = defaultRules();
    if (!readExperiment(experimentText(rules), "printed", again, error) || again != rules) std::abort();
    return 0;
}
