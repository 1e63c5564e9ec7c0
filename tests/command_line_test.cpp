// The trainer's command line as it is declared: every option it declares is
// explained in the program's --help, under all of its names, and the old
// name --hold-key is the option --keep-speed.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "help_lines.h"
#include "train_options.h"

namespace {

bool declares(const std::vector<std::vector<std::string>>& declared, const std::string& name) {
    return std::any_of(declared.begin(), declared.end(), [&](const std::vector<std::string>& names) {
        return std::find(names.begin(), names.end(), name) != names.end();
    });
}

TEST(TrainerCommandLine, HelpExplainsEveryDeclaredOption) {
    TrainOptions options;
    const std::vector<std::vector<std::string>> declared = trainerCommandLine(options, "0")->optionNames();
    // The walk covers what earlier lists of options forgot.
    for (const char* name : {"--vary", "--checkpoint-every", "--slice", "--keep-speed", "--hold-key", "-h", "--version"})
        EXPECT_TRUE(declares(declared, name)) << name;
    int status = 0;
    const std::string help = helpOf(ZELVANE_TRAIN_PROGRAM, status);
    ASSERT_EQ(status, 0) << help;
    for (const std::vector<std::string>& names : declared)
        EXPECT_NE(optionLine(help, names), "") << names.front() << " is not explained under all its names:\n" << help;
}

TEST(TrainerCommandLine, HoldKeyIsKeepSpeed) {
    for (const char* name : {"--keep-speed", "--hold-key"}) {
        TrainOptions options;
        const char* const argv[] = {"zelvane-train", name, "--seed=4"};
        const CommandLineResult read = trainerCommandLine(options, "0")->parse(3, argv);
        EXPECT_TRUE(read.run) << name << ": " << read.error;
        EXPECT_TRUE(options.settings.keepSpeed) << name;
        EXPECT_EQ(options.seed, 4u);
    }
    TrainOptions options;
    const char* const argv[] = {"zelvane-train"};
    EXPECT_TRUE(trainerCommandLine(options, "0")->parse(1, argv).run);
    EXPECT_FALSE(options.settings.keepSpeed);
}

// Repeated options: the last value counts, and every --set and --vary is kept
// in the order given.
TEST(TrainerCommandLine, RepeatedOptions) {
    TrainOptions options;
    const char* const argv[] = {"zelvane-train", "--seed", "3",  "--set=energy.drain=20", "--seed=9",
                                "--set",         "world.width=900", "--vary", "energy.drain=1,2"};
    const CommandLineResult read = trainerCommandLine(options, "0")->parse(9, argv);
    ASSERT_TRUE(read.run) << read.error;
    EXPECT_EQ(options.seed, 9u);
    EXPECT_EQ(options.ruleSettings, (std::vector<std::string>{"energy.drain=20", "world.width=900"}));
    EXPECT_EQ(options.varied, (std::vector<std::string>{"energy.drain=1,2"}));
}

}  // namespace
