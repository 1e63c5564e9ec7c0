#pragma once
#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Both programs declare their command lines here, once per option: its names,
// its value and how it is checked, its line in --help, and which options
// exclude or need each other. CLI11 does the reading; this class keeps the
// programs' own GNU-style habits and messages on top of it:
//
// - an option that takes a value takes it as "--name=value" or as the next
//   argument, "--name value", whatever that argument looks like ("--seed -3"
//   is the seed "-3", refused as such);
// - a usage error is one line that says what is wrong, then tryHelpLine; it
//   is the first fault in the order of the arguments, and the rules between
//   options come only after every argument has been read, in the order they
//   were declared;
// - an unknown option near a known one names it: "--sed: did you mean --seed?".

// What is said when an option's value is refused, or missing (null).
using Complaint = std::function<std::string(const std::string* value)>;

// A value as a message shows it: "nothing" when it is missing or empty.
std::string shownValue(const std::string* value);

// Digits only, no sign and no blanks, and no more than 64 bits hold.
bool parseWholeNumber(const std::string& text, uint64_t& value);

// What a command line asks for once it is read.
struct CommandLineResult {
    bool run = false;    // go on; otherwise exit with `status`
    int status = 0;      // 0 after --help and --version, 2 after a usage error
    std::string output;  // for standard output: the help or the version
    std::string error;   // for standard error: a usage error's two lines
};

class CommandLine {
public:
    // `description` follows the usage line of --help and `footer` ends it;
    // --version prints the program's name and `version`.
    CommandLine(std::string program, std::string description, std::string footer, std::string version);
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // An option without a value: it sets `target`.
    CLI::Option* flag(const std::string& names, bool& target, const std::string& help);
    // An option with a value: `take` keeps the value and returns false to
    // refuse it, which `complaint` then describes.
    CLI::Option* value(const std::string& names, const std::string& valueName, const std::string& help,
                       std::function<bool(const std::string&)> take, Complaint complaint);
    // A file name, never empty.
    CLI::Option* file(const std::string& names, std::string& target, const std::string& valueName,
                      const std::string& help);
    // A whole number (digits only) from `min` to `max`, handed to `keep`.
    CLI::Option* number(const std::string& names, uint64_t min, uint64_t max, std::function<void(uint64_t)> keep,
                        const std::string& valueName, const std::string& help, Complaint complaint);
    // A whole number N from `min` to `max` under one name, refused as in
    // "--jobs needs a whole number from 1 to 4096, not 0" (without the range
    // when it is every 64-bit number).
    CLI::Option* wholeNumber(const std::string& name, uint64_t min, uint64_t max, std::function<void(uint64_t)> keep,
                             const std::string& help);
    // The one argument that is no option; another is refused with
    // `secondMessage` followed by the argument.
    CLI::Option* positional(const std::string& name, std::string& target, const std::string& help,
                            std::string secondMessage);

    // Rules between options, checked in the order they are declared once
    // every argument is read; the first one broken is the usage error.
    void excludes(CLI::Option* option, CLI::Option* other, std::string message);
    void needs(CLI::Option* option, CLI::Option* other, std::string message);
    // `option` needs at least one of `others` (CLI11 knows only all of them).
    void needsOneOf(CLI::Option* option, std::vector<CLI::Option*> others, std::string message);

    CommandLineResult parse(int argc, const char* const* argv);
    // A usage error found after the command line was read (one line).
    std::string usageError(const std::string& message) const;

    std::string help() const;
    // Every option's names, in the order they were declared: a positional's
    // name, the long names ("--keep-speed", "--hold-key"), the short ones ("-h").
    std::vector<std::vector<std::string>> optionNames() const;

    CLI::App app;

private:
    struct OptionRule {
        enum class Kind { Excludes, Needs, NeedsOneOf };
        Kind kind;
        CLI::Option* option;
        std::vector<CLI::Option*> others;
        std::string message;
        bool broken() const;
    };

    std::string unknownArgument(const std::string& argument) const;
    CommandLineResult failure(const std::string& message) const;
    Complaint complaintOf(const CLI::Option* option) const;

    std::string program_;
    std::string version_;
    std::map<const CLI::Option*, Complaint> complaints_;
    std::vector<OptionRule> rules_;
    CLI::Option* positional_ = nullptr;
    std::string secondPositional_;
};

// The line after every usage error, pointing to the full usage.
std::string tryHelpLine(const char* program);
