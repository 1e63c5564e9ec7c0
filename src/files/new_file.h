#pragma once
#include <functional>
#include <string>
#include <string_view>

// A file written under a name that was free, or why none was written.
struct NewFileWrite {
    std::string path;   // folder + the name taken, when error is empty
    std::string error;  // in words; empty when the file was written

    bool ok() const { return error.empty(); }
};

// Writes `text` to a new file in `folder` (which must exist), under the first
// free name of nameFor(1), nameFor(2), ... nameFor(attempts). Never replaces
// a file, not even one that another program creates meanwhile, and never
// shows a partial file under a final name: the text reaches the disk in a
// temporary file of ours (see isTemporaryFileName), which then takes the
// first name still free in one step. Never throws.
NewFileWrite writeNewFile(const std::string& folder, std::string_view text,
                          const std::function<std::string(int)>& nameFor, int attempts = 1000);
