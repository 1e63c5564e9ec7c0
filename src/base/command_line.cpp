/*
 * Builds a program's options on CLI11, but keeps the reading order and the wording of errors to
 * itself. Registration fills three stores that parsing relies on: the CLI11 app, a complaint per
 * option for refused or absent values, and a list of rules between options. Parsing first scans
 * the arguments into a form CLI11 reads the same way, lets CLI11 run the callbacks, then reports
 * the scan's own fault, then the first broken rule. Options and rules must therefore be registered
 * before parsing, and whatever the callbacks write to must still be alive then.
 */
#include "base/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

#include "base/nearest_name.h"
#include "base/printable.h"

namespace {

// CLI11's help, laid out as our programs have always begun theirs: the usage
// line first ("usage: zelvane-train [OPTIONS]"), then what the program does,
// the options, and the closing paragraphs. An option is listed by its first
// long name, its other names after it: "--help (-h)".
class HelpLayout : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
        std::stringstream out;
        out << make_usage(app, name) << make_description(app) << make_positionals(app) << make_groups(app, mode)
            << '\n'
            << make_footer(app);
        return out.str();
    }

    // Positionals are among the app's options, so they are picked out here and appended: one named
    // "file" gives "usage: name [OPTIONS] [file]".
    std::string make_usage(const CLI::App* app, std::string name) const override {
        std::string usage = "usage: " + name + " [OPTIONS]";
        for (const CLI::Option* option : app->get_options())
            if (option->get_positional()) usage += " [" + option->get_name() + "]";
        return usage + "\n";
    }

    // Needs at least one long or short name unless `positional` is set, because names.front() is
    // read unchecked. Long names come before short ones: "--output", "--out" and "-o" become
    // "--output (--out, -o)".
    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        if (positional) return option->get_name(true, false);
        std::vector<std::string> names;
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
        for (const std::string& name : option->get_snames()) names.push_back("-" + name);
        std::string shown = names.front();
        for (std::size_t i = 1; i < names.size(); ++i) shown += (i == 1 ? " (" : ", ") + names[i];
        return names.size() > 1 ? shown + ")" : shown;
    }
};

// Refused with this text, which no message shows: the option's Complaint
// says what is wrong.
const char* const refused = "refused";

}  // namespace

// A missing value (null) and an empty one read alike, so a complaint never ends in a blank.
std::string shownValue(const std::string* value) {
    return value != nullptr && !value->empty() ? *value : std::string("nothing");
}

// Leaves `value` untouched on failure. The digits test comes before strtoull, which would skip
// leading spaces and take a sign, turning "-1" into a huge number.
bool parseWholeNumber(const std::string& text, uint64_t& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    // strtoull sets errno only when it fails, so an old ERANGE would otherwise refuse a good
    // number. 18446744073709551616, one above the largest 64-bit value, is refused this way.
    errno = 0;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0') return false;
    value = number;
    return true;
}

std::string tryHelpLine(const char* program) {
    return std::string("Try '") + program + " --help' for more information.\n";
}

// `app` gets a copy of `program` before `program_` moves from it. Members are initialised in the
// order the class declares them, so `app` must stay declared ahead of `program_`.
CommandLine::CommandLine(std::string program, std::string description, std::string footer, std::string version)
    : app(std::move(description), program), program_(std::move(program)), version_(std::move(version)) {
    app.formatter(std::make_shared<HelpLayout>());
    app.footer(std::move(footer));
    // Help and version are read where they stand: an error before them wins,
    // and what follows them is not looked at.
    app.set_help_flag();
    // CLI11's built-in help flag holds these same names, so it has to be removed before they can
    // be added again. The throw leaves CLI11's parse at once and is caught in CommandLine::parse.
    app.add_flag_callback("--help,-h", [] { throw CLI::CallForHelp(); }, "print this help and exit")
            ->trigger_on_parse();
    app.add_flag_callback("--version", [] { throw CLI::CallForVersion(); }, "print the program's version and exit")
            ->trigger_on_parse();
}

// `target` is held by reference and written while parsing, so it must outlive the parse.
CLI::Option* CommandLine::flag(const std::string& names, bool& target, const std::string& help) {
    return app.add_flag(names, target, help)->trigger_on_parse();
}

// `take` returns false to refuse a value; the exception then only carries the refusal to parse,
// which looks up the option's complaint for the wording. A null `complaint` is allowed and gives
// the general text of complaintOf.
CLI::Option* CommandLine::value(const std::string& names, const std::string& valueName, const std::string& help,
                                std::function<bool(const std::string&)> take, Complaint complaint) {
    CLI::Option* option = app.add_option_function<std::string>(
            names,
            [take = std::move(take)](const std::string& text) {
                if (!take(text)) throw CLI::ValidationError(refused);
            },
            help);
    // Each value is taken as it is read, so that a refused one is the first
    // fault in the order of the arguments, and a repeated option is taken
    // again each time.
    option->type_name(valueName)->trigger_on_parse();
    complaints_[option] = std::move(complaint);
    return option;
}

CLI::Option* CommandLine::file(const std::string& names, std::string& target, const std::string& valueName,
                               const std::string& help) {
    CLI::Option* option = value(
            names, valueName, help,
            [&target](const std::string& text) {
                target = text;
                return !text.empty();
            },
            nullptr);
    // Set after the option exists, because the message uses the name CLI11 settled on. It replaces
    // the null complaint passed above, and ignores the value since only an empty or absent one is
    // refused.
    complaints_[option] = [name = option->get_name()](const std::string*) { return name + " needs a file name"; };
    return option;
}

CLI::Option* CommandLine::number(const std::string& names, uint64_t min, uint64_t max,
                                 std::function<void(uint64_t)> keep, const std::string& valueName,
                                 const std::string& help, Complaint complaint) {
    // CLI11 runs an option's checks before its callback, so `keep` sees only numbers within the
    // range. With min 1, "0" passes the digits check, fails the range, and `keep` is not called.
    CLI::Option* option = value(
            names, valueName, help,
            [keep = std::move(keep)](const std::string& text) {
                uint64_t number = 0;
                if (!parseWholeNumber(text, number)) return false;
                keep(number);
                return true;
            },
            std::move(complaint));
    // Digits first, so that the range sees only numbers as we write them.
    option->check(CLI::Validator(
            [](std::string& text) {
                uint64_t number = 0;
                return parseWholeNumber(text, number) ? std::string() : std::string(refused);
            },
            ""));
    // The full 64-bit range needs no check, as parseWholeNumber already refuses anything larger.
    if (min > 0 || max < UINT64_MAX) option->check(CLI::Range(min, max));
    return option;
}

CLI::Option* CommandLine::wholeNumber(const std::string& name, uint64_t min, uint64_t max,
                                      std::function<void(uint64_t)> keep, const std::string& help) {
    // The range is named only if it limits something: 1 to 64 gives "--n needs a whole number from
    // 1 to 64, not 65". The text is captured by value, since the complaint runs long after this
    // call returns.
    const std::string range = min == 0 && max == UINT64_MAX
                                      ? std::string()
                                      : " from " + std::to_string(min) + " to " + std::to_string(max);
    return number(name, min, max, std::move(keep), "N", help, [name, range](const std::string* value) {
        return name + " needs a whole number" + range + ", not " + shownValue(value);
    });
}

// Remembers a single positional, which parse consults to decide whether a bare argument is
// welcome. `secondMessage` is a beginning, to which the offending argument is appended.
CLI::Option* CommandLine::positional(const std::string& name, std::string& target, const std::string& help,
                                     std::string secondMessage) {
    positional_ = app.add_option(name, target, help)->type_name("");
    secondPositional_ = std::move(secondMessage);
    return positional_;
}

// The relation is recorded twice: CLI11 enforces it with its own error, which parse swallows, and
// the rule supplies the message shown instead. Rules are tested in the order they were added, so
// that order decides which message wins.
void CommandLine::excludes(CLI::Option* option, CLI::Option* other, std::string message) {
    option->excludes(other);
    rules_.push_back({OptionRule::Kind::Excludes, option, {other}, std::move(message)});
}

void CommandLine::needs(CLI::Option* option, CLI::Option* other, std::string message) {
    option->needs(other);
    rules_.push_back({OptionRule::Kind::Needs, option, {other}, std::move(message)});
}

// Known only to the rules: CLI11's needs() would demand every one of `others`, not just one of
// them.
void CommandLine::needsOneOf(CLI::Option* option, std::vector<CLI::Option*> others, std::string message) {
    rules_.push_back({OptionRule::Kind::NeedsOneOf, option, std::move(others), std::move(message)});
}

// An option that was not given breaks nothing. Excludes and Needs look only at the first of
// `others`, the single one their registration stores.
bool CommandLine::OptionRule::broken() const {
    if (option->count() == 0) return false;
    switch (kind) {
    case Kind::Excludes: return others.front()->count() > 0;
    case Kind::Needs: return others.front()->count() == 0;
    case Kind::NeedsOneOf:
        return std::none_of(others.begin(), others.end(), [](const CLI::Option* o) { return o->count() > 0; });
    }
    return false;
}

CommandLineResult CommandLine::parse(int argc, const char* const* argv) {
    // CLI11 reads a command line a little differently from us ("--name="
    // takes the next argument there, "--flag=true" is a flag, "-hx" is -h
    // and -x, "--" ends the options), so it is handed only what it reads as
    // we do: known options, each value as the argument after its option, and
    // the positional. The first argument it would read otherwise is the
    // fault found here, which comes after anything wrong before it.
    std::vector<std::string> passed;
    std::string fault;
    bool faulted = false;
    bool positionalTaken = false;
    // Stops at the first fault, so "--bogus --help" reports the unknown option, while "--help
    // --bogus" prints the help.
    for (int i = 1; i < argc && !faulted; ++i) {
        const std::string argument = argv[i];
        const auto unknown = [&] {
            fault = positionalTaken ? secondPositional_ + argument : unknownArgument(argument);
            faulted = true;
        };
        // A lone "-", a lone "--" and joined letters such as "-hx" are neither long nor short, and
        // end up as unknown arguments below.
        const bool isLong = argument.size() > 2 && argument.compare(0, 2, "--") == 0;
        const bool isShort = argument.size() == 2 && argument[0] == '-' && argument[1] != '-';
        if (!isLong && !isShort) {
            if (argument.empty() || argument[0] == '-' || positional_ == nullptr || positionalTaken) {
                unknown();
            } else {
                positionalTaken = true;
                passed.push_back(argument);
            }
            continue;
        }
        // Only the first '=' splits, so "--name=a=b" has the value "a=b". Without one, npos makes
        // substr take the whole argument.
        const std::size_t equals = isLong ? argument.find('=') : std::string::npos;
        const std::string name = argument.substr(0, equals);
        const CLI::Option* option = name.size() >= 2 ? app.get_option_no_throw(name) : nullptr;
        if (option == nullptr || option->get_positional()) {
            // An expected maximum of zero items, tested next, marks a flag.
            unknown();
        } else if (option->get_items_expected_max() == 0) {
            if (equals != std::string::npos) {
                fault = name + " takes no value";
                faulted = true;
            } else {
                passed.push_back(name);
            }
        } else if (equals != std::string::npos) {
            passed.push_back(name);
            // Passed even when empty, so "--name=" reaches the option as an empty value instead of
            // swallowing the next argument.
            passed.push_back(argument.substr(equals + 1));
        } else if (i + 1 < argc) {
            passed.push_back(name);
            // The next argument is the value whatever it looks like, a leading dash included; the
            // increment keeps it from being scanned as an option.
            passed.push_back(argv[++i]);
        } else {
            fault = complaintOf(option)(nullptr);
            faulted = true;
        }
    }

    std::reverse(passed.begin(), passed.end());  // CLI11 reads from the back
    // Runs even after a scan fault, because a refused value among the arguments before it must be
    // reported first: "--n x --bogus" complains of x.
    try {
        app.parse(passed);
    } catch (const CLI::CallForHelp&) {
        return {false, 0, help(), ""};
    } catch (const CLI::CallForVersion&) {
        return {false, 0, program_ + " " + version_ + "\n", ""};
    } catch (const CLI::ExcludesError&) {
        // Told below, as the first rule broken.
    } catch (const CLI::RequiresError&) {
    } catch (const CLI::ParseError& error) {
        // A value refused as it was read: the last option read.
        const std::vector<CLI::Option*>& order = app.parse_order();
        // With no option read there is no complaint to look up, so CLI11's own text serves.
        if (order.empty()) return failure(error.what());
        const std::vector<std::string>& values = order.back()->results();
        return failure(complaintOf(order.back())(values.empty() ? nullptr : &values.back()));
    }
    // Checked ahead of the rules, as a command line read only in part could break one merely
    // because its later options were not reached.
    if (faulted) return failure(fault);
    for (const OptionRule& rule : rules_)
        if (rule.broken()) return failure(rule.message);
    CommandLineResult result;
    result.run = true;
    return result;
}

std::string CommandLine::unknownArgument(const std::string& argument) const {
    if (argument.size() > 2 && argument.compare(0, 2, "--") == 0) {
        const std::string written = argument.substr(0, argument.find('='));
        std::string nearest;
        // Starting at `notNear` means only a closer name is suggested; the strict comparison keeps
        // the earlier of two equally near ones.
        std::size_t nearestDistance = notNear;
        for (const CLI::Option* option : app.get_options()) {
            for (const std::string& name : option->get_lnames()) {
                // The dashes and any "=value" are left out, so they do not add to the distance:
                // "--sed=4" is compared as "sed".
                const std::size_t distance = nameDistance(std::string_view(written).substr(2), name);
                if (distance < nearestDistance) {
                    nearest = "--" + name;
                    nearestDistance = distance;
                }
            }
        }
        if (!nearest.empty()) return written + ": did you mean " + nearest + "?";
    }
    return "unknown argument " + argument;
}

// The fallback serves options with no entry and those registered with a null complaint, giving for
// instance "--name: not nothing" when the value is absent.
Complaint CommandLine::complaintOf(const CLI::Option* option) const {
    const auto found = complaints_.find(option);
    if (found != complaints_.end() && found->second) return found->second;
    return [name = option->get_name()](const std::string* value) { return name + ": not " + shownValue(value); };
}

CommandLineResult CommandLine::failure(const std::string& message) const {
    CommandLineResult result;
    // Faults of usage end with status 2, where help and version end with 0.
    result.status = 2;
    result.error = usageError(message);
    return result;
}

std::string CommandLine::usageError(const std::string& message) const {
    // The message may quote an argument, which may hold any bytes.
    return program_ + ": " + printable(message) + "\n" + tryHelpLine(program_.c_str());
}

std::string CommandLine::help() const { return app.help(); }

// One inner list per option, in CLI11's order, with dashes as typed on the command line; a
// positional's name stands first and bare.
std::vector<std::vector<std::string>> CommandLine::optionNames() const {
    std::vector<std::vector<std::string>> names;
    for (const CLI::Option* option : app.get_options()) {
        std::vector<std::string> own;
        if (option->get_positional()) own.push_back(option->get_name());
        for (const std::string& name : option->get_lnames()) own.push_back("--" + name);
        for (const std::string& name : option->get_snames()) own.push_back("-" + name);
        names.push_back(own);
    }
    return names;
}
