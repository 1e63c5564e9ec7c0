#pragma once
#include <pybind11/pybind11.h>

// zelvane._sweep(seeds, generations, vary, rules, experiment, momentum,
// keep_speed, jobs, threads): the trainer's sweep over seeds and varied rules, run by
// its own sweep runner, returned as a dict of numpy arrays, one per column of
// its CSV log (without the varied rules' columns), plus "combination": the
// combination of the varied rules of each row (0 without any), the first
// rule varying slowest. zelvane.sweep in __init__.py makes the table.
pybind11::dict sweepColumns(pybind11::handle seeds, long long generations, pybind11::handle vary,
                            pybind11::handle rules, pybind11::handle experiment, bool momentum, bool keepSpeed,
                            long long jobs, long long threads);
