#pragma once
#include <pybind11/pybind11.h>

// The class zelvane.World: one world, stepped as the trainer steps it, its
// state read as numpy arrays.
void bindWorld(pybind11::module_& module);
