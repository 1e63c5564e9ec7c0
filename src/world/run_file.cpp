#include "world/run_file.h"

#include <string>

#include "base/caught_error.h"
#include "base/printable.h"
#include "files/file_io.h"

// The text of a run is made in run_writer.cpp and read in run_reader.cpp;
// here it meets the disk.

RunFileResult checkedRunText(const World& world, std::string& text) {
    try {
        text = formatRun(world);
        if (text.size() > runFileLimit)
            return {"the run needs " + std::to_string(text.size()) + " bytes, more than the " +
                    std::to_string(runFileLimit) + " a run file may hold"};
        World check;
        const RunFileResult readBack = parseRun(text, check);
        if (!readBack.ok()) return {"the run would not read back: " + readBack.error};
        return {};
    } catch (...) {
        return {caughtError("not enough memory")};
    }
}

RunFileResult saveRun(const std::string& path, const World& world) {
    std::string text;
    const RunFileResult checked = checkedRunText(world, text);
    if (!checked.ok()) return {printable(path) + ": cannot save: " + checked.error};
    return {writeFileAtomically(path, text).error};
}

RunFileResult loadRun(const std::string& path, World& world) {
    const FileText file = readSmallFile(path, runFileLimit);
    if (!file.ok()) return {file.error};
    RunFileResult result = parseRun(file.text, world);
    if (!result.ok()) result.error = printable(path) + ": " + result.error;
    return result;
}
