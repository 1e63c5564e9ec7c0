#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The Open window's state and what it does, without drawing: the saved runs
// of a folder, newest first, each summed up from its file, and the weight
// files of another, with their sizes. Choosing one only asks for it
// (runRequested, importRequested); the window's frame performs it.

// One saved run as the list shows it.
struct RunEntry {
    std::string path;   // folder + name
    std::string name;   // the file's name, printable
    std::string saved;  // when it was last written, local time "2026-12-19 17:05"
    int64_t savedAt = 0;  // the same in seconds, for the order
    std::uintmax_t bytes = 0;
    bool read = false;     // the summary below comes from the file
    std::string error;     // why it cannot be continued (read), or why it was not read
    int32_t generation = 0;
    float bestScore = 0.0f;
    std::vector<std::string> changedRules;  // "population.size = 200", in table order
};

// One weight file of the saves folder.
struct WeightEntry {
    std::string path;
    std::string name;  // printable
    std::uintmax_t bytes = 0;
};

// How much a listing reads: the newest `runsRead` runs are read, while their
// sizes together stay within `bytesRead`; the rest are listed by name and
// date only (and still continue when chosen).
struct OpenLimits {
    std::size_t runsRead = 12;
    std::uintmax_t bytesRead = std::uintmax_t{16} << 20;
};

struct OpenPanel {
    bool shown = false;             // O
    std::string runFolder = "runs/";
    std::string saveFolder = "saves/";
    OpenLimits limits;
    std::vector<RunEntry> runs;       // newest first
    std::vector<WeightEntry> weights; // by name
    std::string message;              // the outcome of the latest choice
    bool messageIsError = false;

    std::string runRequested;     // a run file to continue, or empty
    std::string importRequested;  // a weight file to import into every animal, or empty
};

// Lists both folders afresh (the window does so each time it opens).
// Missing folders list nothing.
void listOpenFolders(OpenPanel& panel);
