// The window program's command line as it is declared: every option it
// declares is explained in the program's --help, under all of its names.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../help_lines.h"
#include "app/window_arguments.h"

namespace {

TEST(WindowCommandLine, HelpExplainsEveryDeclaredOption) {
    WindowArguments arguments;
    const std::vector<std::vector<std::string>> declared = windowCommandLine(arguments, "0")->optionNames();
    int status = 0;
    const std::string help = helpOf(ZELVANE_WINDOW_PROGRAM, status);
    ASSERT_EQ(status, 0) << help;
    // An empty list of declared options would let the loop below pass with nothing checked;
    // requiring RUNFILE among the names rules that out.
    bool runFile = false;
    for (const std::vector<std::string>& names : declared) {
        runFile = runFile || names.front() == "RUNFILE";
        // An empty string counts as unexplained. The check does not stop the loop, so one run
        // reports every option that fails.
        EXPECT_NE(optionLine(help, names), "") << names.front() << " is not explained under all its names:\n" << help;
    }
    EXPECT_TRUE(runFile);
}

TEST(WindowCommandLine, NewRunOptions) {
    WindowArguments arguments;
    // Five entries, the program's name first: the seed is joined to its option by "=", the import
    // path is an argument of its own.
    const char* const argv[] = {"zelvane", "--seed=12", "--momentum", "--import", "w.json"};
    const CommandLineResult read = windowCommandLine(arguments, "0")->parse(5, argv);
    ASSERT_TRUE(read.run) << read.error;
    EXPECT_TRUE(arguments.seedGiven);
    EXPECT_EQ(arguments.seed, 12u);
    EXPECT_TRUE(arguments.momentum);
    EXPECT_EQ(arguments.importPath, "w.json");
    // A fresh struct, since the parse above has already set these flags in the other one.
    WindowArguments none;
    const char* const alone[] = {"zelvane"};
    ASSERT_TRUE(windowCommandLine(none, "0")->parse(1, alone).run);
    EXPECT_FALSE(none.seedGiven);
    EXPECT_FALSE(none.momentum);
}

}  // namespace
