#pragma once
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

// A file written under a name that was free, or why none was written.
struct NewFileWrite {
    std::string path;   // folder + the name taken; on a failure, the name it tried (or would have taken)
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

// Gives the finished file `temporary` (a name in `folder`, written by us or
// by a program we started) the first free name of nameFor(1), nameFor(2),
// ... nameFor(attempts), in one step each, never replacing a file. When no
// name can be taken the temporary file is left as it is, for the caller to
// remove. Never throws.
NewFileWrite nameNewFile(const std::string& folder, const std::string& temporary,
                         const std::function<std::string(int)>& nameFor, int attempts = 1000);

// The name of a file made at local time `now`: "%Y-%m-%d %H.%M" and the
// extension, and for the n-th of one minute (n from 2) "%Y-%m-%d %H.%M n"
// and the extension.
std::string timeStampedName(const std::tm& now, int n, std::string_view extension);
