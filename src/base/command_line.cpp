#include "base/command_line.h"

#include <cstring>

CommandLineArgument splitArgument(const char* argument) {
    CommandLineArgument split;
    const char* equals = std::strncmp(argument, "--", 2) == 0 ? std::strchr(argument, '=') : nullptr;
    if (equals == nullptr) {
        split.name = argument;
        return split;
    }
    split.name.assign(argument, equals);
    split.attached = equals + 1;
    split.hasAttached = true;
    return split;
}

const char* optionValue(const CommandLineArgument& option, int argc, char** argv, int& i) {
    if (option.hasAttached) return option.attached.c_str();
    if (i + 1 >= argc) return nullptr;
    return argv[++i];
}

std::string tryHelpLine(const char* program) {
    return std::string("Try '") + program + " --help' for more information.\n";
}
