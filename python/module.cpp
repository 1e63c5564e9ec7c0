/*
 * Defines the extension module that Python loads as _zelvane: a version string, a function giving
 * the default rules as a dict, the World class added by bindWorld, and the sweep, whose arguments
 * have no defaults here, so callers give each one.
 */
#include <pybind11/pybind11.h>

#include "base/rules.h"
#include "python_values.h"
#include "sweep_table.h"
#include "world_object.h"

namespace py = pybind11;

PYBIND11_MODULE(_zelvane, module) {
    module.doc() = "Zelvane's worlds as a library: see the package zelvane.";
    module.attr("__version__") = ZELVANE_VERSION;
    module.def("default_rules", [] { return rulesDict(defaultRules()); },
               "Every rule with its default value, as a dict from dotted names (\"energy.drain\") to values.");
    bindWorld(module);
    module.def("_sweep", &sweepColumns, py::arg("seeds"), py::arg("generations"), py::arg("vary"), py::arg("rules"),
               py::arg("experiment"), py::arg("momentum"), py::arg("keep_speed"), py::arg("jobs"),
               py::arg("threads"));
}
