#pragma once
#include <string>

// Both programs read GNU-style command lines: an option that takes a value
// takes it as "--name=value" or as the next argument, "--name value".

// One argument of a command line, split at its first '=' when it is a long
// option: "--set=world.width=800" is the option "--set" with the value
// "world.width=800". Anything else is its own name with no attached value.
struct CommandLineArgument {
    std::string name;
    std::string attached;       // the value after the first '='
    bool hasAttached = false;   // an '=' was there, even with nothing after it
};

CommandLineArgument splitArgument(const char* argument);

// The value of the option at argv[i]: the attached one, else the next
// argument, which it then consumes (i moves on). Null when there is none.
const char* optionValue(const CommandLineArgument& option, int argc, char** argv, int& i);

// The line after every usage error, pointing to the full usage.
std::string tryHelpLine(const char* program);
