#pragma once
#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include <pybind11/pybind11.h>

#include "base/rules.h"

// Between Python's values and the world's rules.

// A Python value as the TOML text of a rule's value: integers and floats as
// Python writes them, lists and tuples (and numpy arrays) as TOML arrays,
// booleans as TOML booleans, and a string as it stands (TOML text itself,
// "[16,16]"). Whether the value suits the rule is for the rules' reader to
// say. Throws ValueError for any other kind of value, naming `key`.
std::string tomlValueText(const std::string& key, pybind11::handle value);

// The rules as a dict from dotted names ("energy.drain") to values: ints,
// floats, and the hidden layers as a list of ints, in the rules' table order.
pybind11::dict rulesDict(const Rules& rules);

// A file name given as str or os.PathLike. Throws ValueError for an empty one.
std::string pathText(pybind11::handle path);

// The rules the trainer would take from --experiment `experiment` (None for
// none) and one --set per item of `settings` (a dict, or None), in its
// order. Throws ValueError with the trainer's message when they are bad.
Rules rulesFromPython(pybind11::handle experiment, pybind11::handle settings);

// Waits, without the GIL, for `runner`, a run that looks at `stop` between
// its update steps; takes the GIL back every 20 ms to let Python see Ctrl+C.
// On one it asks the run to stop and returns true; the run's end is then
// the caller's to wait for (runner.get()).
template <class T>
bool waitLookingForSignals(std::future<T>& runner, std::atomic<int>& stop) {
    while (runner.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        pybind11::gil_scoped_acquire acquire;
        if (PyErr_CheckSignals() != 0) {
            stop = 1;
            return true;
        }
    }
    return false;
}
