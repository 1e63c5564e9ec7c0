/*
 * Carries rules and file names from Python into C++ and rules back out as a dict. Rules coming in
 * are first written as KEY=VALUE texts, with tomlValueText writing each value, and then read by
 * rulesFromArguments, which judges whether a value suits its rule. The functions handle Python
 * objects, so the caller must hold the GIL.
 */
#include "python_values.h"

#include <vector>

#include "files/experiment_file.h"

namespace py = pybind11;

std::string tomlValueText(const std::string& key, py::handle value) {
    // Python's bool is a subclass of int, so this test has to come before the one for numbers:
    // True would otherwise be written as True, where TOML wants true.
    if (py::isinstance<py::bool_>(value)) return value.cast<bool>() ? "true" : "false";
    if (py::isinstance<py::str>(value)) return value.cast<std::string>();
    if (py::hasattr(value, "tolist") && !py::isinstance<py::list>(value)) {
        // A numpy array or scalar: its plain Python form.
        return tomlValueText(key, value.attr("tolist")());
    }
    // Items are written by the same function, so lists may nest: (16, 16) gives [16,16], and an
    // empty list gives [].
    if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
        std::string text = "[";
        bool first = true;
        for (py::handle item : value) {
            if (!first) text += ",";
            first = false;
            text += tomlValueText(key, item);
        }
        return text + "]";
    }
    if (py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value)) return py::repr(value).cast<std::string>();
    throw py::value_error(key + ": a number, a list of numbers or TOML text, not " +
                          py::repr(py::type::of(value)).cast<std::string>());
}

py::dict rulesDict(const Rules& rules) {
    Rules copy = rules;  // the table's accessors reach into a mutable Rules
    py::dict dict;
    for (const RuleField& field : ruleFields()) {
        const std::string name = ruleName(field);
        switch (field.kind) {
            case RuleKind::Integer: dict[name.c_str()] = *field.integer(copy); break;
            case RuleKind::Decimal: dict[name.c_str()] = static_cast<double>(*field.decimal(copy)); break;
            case RuleKind::LayerSizes: {
                py::list sizes;
                for (const int32_t size : *field.sizes(copy)) sizes.append(size);
                dict[name.c_str()] = sizes;
                break;
            }
        }
    }
    return dict;
}

// os.fspath raises TypeError itself for anything but str, bytes or a path object.
std::string pathText(py::handle path) {
    const py::object text = py::module_::import("os").attr("fspath")(path);
    if (!py::isinstance<py::str>(text)) throw py::value_error("a file name as str, not bytes");
    std::string name = text.cast<std::string>();
    if (name.empty()) throw py::value_error("an empty file name");
    return name;
}

Rules rulesFromPython(py::handle experiment, py::handle settings) {
    const std::string path = experiment.is_none() ? std::string() : pathText(experiment);
    std::vector<std::string> assignments;
    if (!settings.is_none()) {
        if (!py::isinstance<py::dict>(settings)) throw py::value_error("rules: a dict of rule names to values");
        for (const auto item : settings.cast<py::dict>()) {
            if (!py::isinstance<py::str>(item.first)) throw py::value_error("rules: each name a str, such as \"energy.drain\"");
            const std::string key = item.first.cast<std::string>();
            // An '=' in the name would blur where the value starts: the name a=b with the value 1
            // gives a=b=1, which also reads as a set to b=1.
            if (key.find('=') != std::string::npos) throw py::value_error("rules: no rule's name holds '=': " + key);
            assignments.push_back(key + "=" + tomlValueText(key, item.second));
        }
    }
    Rules rules;
    std::string error;
    if (rulesFromArguments(path, assignments, rules, error) != 0) throw py::value_error(error);
    return rules;
}
