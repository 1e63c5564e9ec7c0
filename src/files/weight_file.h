#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "network/network.h"
#include "sim/animal.h"

// A weight file holds the connection weights of one network as a compact JSON
// array of numbers, element i being the weight of connection i in connection
// order. It carries nothing else: the reader applies it to a network that
// already has its structure.
//
// Written as the json library prints doubles (each float widened to double,
// shortest text that reads back the same, ".0" on integral values), so that
// export then import restores every weight bit for bit. Read leniently: any
// white space, integers, true and false (1 and 0), and numbers beyond the
// connection count are ignored.

// The outcome of a file action. An empty `error` means it worked; otherwise it
// says in words what went wrong and names the file, ready to show the user.
struct WeightFileResult {
    std::string error;

    bool ok() const { return error.empty(); }
};

// Weights read from a weight file's text.
struct ParsedWeights {
    std::vector<float> weights;  // exactly the count asked for when error is empty, else nothing
    std::string error;           // what is wrong with the text, in words; empty when it is usable

    bool ok() const { return error.empty(); }
};

// The weights of `network`, in connection order.
std::vector<float> networkWeights(const Network& network);

// The file text for a list of weights: "[]" for none.
std::string formatWeights(const std::vector<float>& weights);

// Reads the text of a weight file for a network of `count` connections. The
// whole text is checked: one JSON value and nothing but white space after it;
// an array; every element a number or a boolean that is finite as a float; at
// least `count` elements, or exactly `count` when `exact`. Only the first
// `count` are kept.
ParsedWeights parseWeights(std::string_view text, std::size_t count, bool exact = false);

// The largest weight file read. A file of 1248 weights is about 25 kB
// (about 31 kB pretty-printed), so this allows for any spacing, and it bounds
// both what a file can make us allocate and how long an import of a valid
// file can hold up the window (see zelvane-import-bench).
constexpr std::size_t weightFileLimit = std::size_t{16} << 20;  // 16 MiB

// Reads and checks a weight file (see parseWeights and readSmallFile, which
// refuses anything but a regular file of at most weightFileLimit bytes);
// error texts start with the path. Never throws.
ParsedWeights readWeightFile(const std::string& path, std::size_t count, bool exact = false);

// Writes `weights` over the first weights of `network` (at most its
// connection count), through setWeight. Nothing else of the network changes.
void applyWeights(const std::vector<float>& weights, Network& network);

// Writes the weights of `network` to `path` through writeFileAtomically: a
// regular file is replaced in one step, never left half-written; links are
// followed; character devices and fifos are written directly. Does not create
// directories. Never throws.
WeightFileResult exportWeights(const std::string& path, const Network& network);

// Reads `path` once and, only if it is a usable weight file for their
// networks, gives every animal its weights. On failure no animal changes.
// Networks of the default shape take the first weights of a longer file, as
// they always have; networks of any other shape (an experiment's) take only a
// file of exactly their connection count, since a file written for another
// shape would fill them with weights that mean nothing there. Never throws.
WeightFileResult importWeights(const std::string& path, std::vector<Animal>& animals);
