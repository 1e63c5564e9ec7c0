/*
 * Checks how network weights travel between memory and disk, from plain text up to the user's
 * keys. The first tests turn weights into a JSON array and back, the next send them through real
 * files, and the later ones drive the same path through handleFileKeys and read the lines of
 * fileSettingsFrame. FileActionState joins those two: an action sets done and failure, and the
 * view reads them and clears done once a success has been shown for its time. Two rules run
 * through the tests: a failure gives its reason, and a failed import leaves the weights as they
 * were.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "actions/file_actions.h"
#include "actions/file_settings_view.h"
#include "base/rng.h"
#include "files/weight_file.h"
#include "fast/forward_single.h"
#include "network/feed_forward.h"
#include "test_support.h"
#include "world/scenario.h"
#include "file_support.h"

namespace fs = std::filesystem;

namespace {


// Compares position by position, so the same weights in another order do not count as equal. The
// sizes are checked first because the loop indexes both lists by the length of the first.
bool sameWeights(const Network& a, const Network& b) {
    if (a.connections.size() != b.connections.size()) return false;
    for (std::size_t i = 0; i < a.connections.size(); ++i)
        if (!sameBits(a.connections[i].weight, b.connections[i].weight)) return false;
    return true;
}

// "[a,b,...]" with `count` copies of `number`.
std::string arrayOf(std::size_t count, const std::string& number) {
    // arrayOf(3, "1") gives "[1,1,1]". The reserve asks for 3 * 2 + 1 = 7 characters, just its
    // length, which spares the large arrays below from growing step by step.
    std::string text = "[";
    text.reserve(count * (number.size() + 1) + 1);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += number;
    }
    return text + "]";
}

// Gives each test a fresh empty folder; at("name") is a path in it, and
// "saves/" there is whatever the test makes of it.
class ScratchDirectory : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the six X within this string and creates the folder, so two runs at
        // once do not share one. A failure there ends the set-up, and the test body is then
        // skipped.
        std::string pattern = (fs::temp_directory_path() / "zelvane-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch_ = pattern + "/";
    }
    void TearDown() override { fs::remove_all(scratch_); }

    std::string at(const std::string& name) const { return scratch_ + name; }

    std::string scratch_;  // ends in '/'
};

}  // namespace

// ---------------------------------------------------------------- text

TEST(WeightText, CompactArrayOfDoubleTexts) {
    // No weights still give a valid array and not an empty text, which the parser refuses.
    EXPECT_EQ(formatWeights({}), "[]");
    // A float is written as the double it widens to, so 0.1f shows the digits of its true value.
    // Whole numbers keep a ".0".
    EXPECT_EQ(formatWeights({0.1f, 1.0f, -2.5f, 0.0f}), "[0.10000000149011612,1.0,-2.5,0.0]");
    Rng rng(4);
    const std::string text = formatWeights(networkWeights(randomNetwork(rng, classicLayers())));
    // Checked on a whole random network, as the short list above could miss a separator that comes
    // only in long output.
    EXPECT_EQ(text.find_first_of(" \t\r\n"), std::string::npos);
    EXPECT_EQ(text.front(), '[');
    EXPECT_EQ(text.back(), ']');
}

TEST(WeightText, EveryFloatComesBackBitForBit) {
    // The values sit at the edges of the type: negative zero, the smallest normal and subnormal
    // numbers, and both ends of the range. 16777217 is 2^24 + 1, which a float cannot hold, so the
    // literal is already 16777216 before it is written.
    const std::vector<float> awkward = {0.1f,   -0.0f,    FLT_MIN,  -FLT_MAX, FLT_MAX, std::numeric_limits<float>::denorm_min(),
                                        1e-7f,  3.0e20f,  16777217.0f, -0.9f,  1.0f / 3.0f};
    ParsedWeights back = parseWeights(formatWeights(awkward), awkward.size());
    ASSERT_TRUE(back.ok()) << back.error;
    ASSERT_EQ(back.weights.size(), awkward.size());
    // Compared by bits, since == takes -0.0f and 0.0f for equal and would miss a lost sign.
    for (std::size_t i = 0; i < awkward.size(); ++i) EXPECT_TRUE(sameBits(back.weights[i], awkward[i])) << i;
}

TEST(ParseWeights, AcceptsEveryWellFormedSpelling) {
    const float largest = std::numeric_limits<float>::max();
    struct Case {
        const char* what;
        std::string text;
        std::vector<float> expected;
    };
    // The count asked for is the size of the expected list, so the array of 5000 numbers is read
    // with a count of 3 and gives its first three. 1e-50 is too small for a float and becomes 0,
    // which is accepted, unlike a number that is too large.
    const std::vector<Case> cases = {
        {"pretty-printed", "\n[\n    0.5,\r\n\t-1.25 ,\n    2\n]\n", {0.5f, -1.25f, 2.0f}},
        {"integers and booleans", "[3,-7,true,false,18446744073709551615]", {3.0f, -7.0f, 1.0f, 0.0f, 18446744073709551615.0f}},
        {"exponents, narrowed to float", "[1E-2,2.5e+1,1e-50]", {0.01f, 25.0f, 0.0f}},
        {"more numbers than connections", arrayOf(5000, "0.25"), {0.25f, 0.25f, 0.25f}},
        // FLT_MAX itself, and values above it that still round down to it.
        {"just below the float overflow", "[3.4028234663852886e38,-3.4028235e38,3.40282356779e38]",
         {largest, -largest, largest}},
    };
    for (const Case& c : cases) {
        const ParsedWeights parsed = parseWeights(c.text, c.expected.size());
        // Stops here on a failure, because the loop below indexes the parsed weights.
        ASSERT_TRUE(parsed.ok()) << c.what << ": " << parsed.error;
        ASSERT_EQ(parsed.weights.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_TRUE(sameBits(parsed.weights[i], c.expected[i])) << c.what << ", element " << i;
    }
}

TEST(ParseWeights, RejectsBadTextAndSaysWhy) {
    struct Case {
        std::string text;
        std::size_t count;
        const char* reason;  // expected within the message
    };
    // Elements, lines, columns and bytes are counted from 1. In "[1,2,3] x" the array takes
    // columns 1 to 7 and the space 8, so the x is at 9. Texts with a NUL give their length, as a
    // string made from a literal alone would end at the first NUL: "[1,2", the NUL and ",3]" make
    // 4 + 1 + 3 = 8 bytes.
    const std::vector<Case> cases = {
        {"", 3, "empty"},
        {"  \n ", 3, "not JSON"},
        {"[]", 3, "only 0 of the 3 weights"},
        {arrayOf(1247, "1"), 1248, "only 1247 of the 1248 weights"},
        {"{}", 3, "an object, not an array"},
        {"\"text\"", 3, "a string, not an array"},
        {"12", 3, "not an array"},
        {"[1,2", 3, "not JSON"},
        {"[1,2,3] x", 3, "line 1, column 9"},
        {"[1,2,3]\n[4]", 3, "line 2, column 1"},
        {"[1,2,3,]", 3, "not JSON"},
        {"[1,\"2\",3]", 3, "element 2 is a string, not a number"},
        {"[1,[2],3]", 3, "element 2 is an array, not a number"},
        {"[1,2,{\"a\":3}]", 3, "element 3 is an object, not a number"},
        {"[null,2,3]", 3, "element 1 is null, not a number"},
        {"[1,2,3,\"beyond the count\"]", 3, "element 4 is a string"},
        {"[1,1e39,3]", 3, "element 2 (1e39) is beyond the float range"},
        {"[1,2,-1e39]", 3, "element 3 (-1e39) is beyond the float range"},
        // Exactly halfway between FLT_MAX and 2^128: rounds to infinity.
        {"[1,2,3.4028235677973366e38]", 3, "beyond the float range"},
        {"[1,2,3,1e400]", 3, "element 4 (1e400) is beyond the float range"},
        {"[NaN,1,2]", 3, "not JSON"},
        {std::string("[1,2\0,3]", 8), 3, "not JSON: a NUL byte at byte 5"},
        // The json library's lexer ends its input at a NUL, as at a C string's end.
        {std::string("[1,2,3]\0garbage", 15), 3, "not JSON: a NUL byte at byte 8"},
        {std::string("[1,2,3]\n\0", 9), 3, "not JSON: a NUL byte at byte 9"},
    };
    for (const Case& c : cases) {
        const ParsedWeights parsed = parseWeights(c.text, c.count);
        EXPECT_FALSE(parsed.ok()) << c.text;
        EXPECT_NE(parsed.error.find(c.reason), std::string::npos) << c.text << " gave: " << parsed.error;
        // A failed parse hands out no weights, not even those read before the fault, so a caller
        // cannot take half a network by mistake.
        EXPECT_TRUE(parsed.weights.empty()) << c.text;
    }
}

TEST(ParseWeights, SurvivesDeepNestingAndHugeInput) {
    // A parser that called itself for each bracket would need 100000 nested calls here and could
    // run out of stack.
    const std::string deep(100000, '[');
    // The second bracket is already a wrong element 1, and that is the reason given, not the
    // missing end of the text.
    EXPECT_NE(parseWeights(deep, 3).error.find("element 1 is an array"), std::string::npos);
    // Balanced brackets make this valid JSON, so it has to be refused for its content.
    EXPECT_FALSE(parseWeights(deep + std::string(100000, ']'), 3).ok());
    EXPECT_FALSE(parseWeights("[1," + deep, 3).ok());
    std::string objects;
    // Objects nest by another path through a JSON grammar than arrays do, so they get a deep text
    // of their own.
    for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
    EXPECT_FALSE(parseWeights(objects, 3).ok());

    // About 50 MB of numbers: all are checked, only the first 1248 are kept.
    const ParsedWeights huge = parseWeights(arrayOf((50u << 20) / 4, "0.5"), 1248);
    // The text holds 13107200 numbers of four characters each with their comma, 52428801
    // characters in all.
    ASSERT_TRUE(huge.ok()) << huge.error;
    EXPECT_EQ(huge.weights.size(), 1248u);
}

// ---------------------------------------------------------------- files

using WeightFile = ScratchDirectory;

TEST_F(WeightFile, ExportThenImportGivesEveryAnimalTheWeightsOnly) {
    Rng rng(11);
    // The source is drawn first and the animals later from the same generator, so they start out
    // with other weights and the import has something to change.
    const Network source = randomNetwork(rng, classicLayers());
    ASSERT_TRUE(exportWeights(at("net.json"), source).ok());
    // The folder holds the finished file alone, so the export has also cleared away whatever it
    // wrote on the way.
    EXPECT_EQ(entriesOf(scratch_), std::vector<std::string>{"net.json"});  // no temporary file left

    std::vector<Animal> animals(3);
    for (Animal& animal : animals) animal.network = randomNetwork(rng, classicLayers());
    // Kept from before the import, to show below that the file brings in weights and leaves the
    // colour of the animal alone.
    const Color firstColor = animals[0].network.color;
    ASSERT_TRUE(importWeights(at("net.json"), animals).ok());
    for (const Animal& animal : animals) EXPECT_TRUE(sameWeights(animal.network, source));
    EXPECT_EQ(animals[0].network.color, firstColor);

    // The next forward pass uses the imported weights.
    Network reference = source;
    // Both networks get the same three inputs and run at the same SIMD level. Any difference in
    // the outputs then comes from the weights, or from something derived from them that the import
    // left stale.
    for (Network* network : {&reference, &animals[0].network}) {
        network->layers[0].neurons[0].value = 0.3f;
        network->layers[0].neurons[1].value = -0.7f;
        network->layers[0].neurons[2].value = 0.9f;
        feedForward(*network, supportedSimdLevel());
    }
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(sameBits(animals[0].network.outputs[i], reference.outputs[i])) << i;
}

TEST_F(WeightFile, ExportReplacesTheWholeFile) {
    // Far longer than the two characters that replace it: a write that did not drop the old
    // content would leave a tail of x behind.
    writeFile(at("net.json"), std::string(100000, 'x'));
    ASSERT_TRUE(exportWeights(at("net.json"), Network()).ok());
    EXPECT_EQ(readFile(at("net.json")), "[]");
    EXPECT_EQ(entriesOf(scratch_), std::vector<std::string>{"net.json"});
}

TEST_F(WeightFile, FailedExportSaysSoAndLeavesNothingBehind) {
    fs::create_directory(at("taken"));
    // The first path has no folder to write into, and the second is itself a folder. Both have to
    // fail without creating anything.
    for (const std::string& path : {at("missing/net.json"), at("taken")}) {
        const WeightFileResult result = exportWeights(path, Network());
        EXPECT_FALSE(result.ok()) << path;
        EXPECT_EQ(result.error.rfind(path, 0), 0u) << result.error;
    }
    EXPECT_EQ(entriesOf(scratch_), std::vector<std::string>{"taken"});
    // Looks inside the folder as well, where a file might have been put under another name.
    EXPECT_TRUE(entriesOf(at("taken")).empty());
}

TEST_F(WeightFile, BadFileChangesNoAnimal) {
    fs::create_directory(at("folder"));
    writeFile(at("empty.json"), "");
    // One weight short of a full network, the closest a file can come to being long enough.
    writeFile(at("short.json"), arrayOf(classicConnections() - 1, "0.5"));
    // All the weights are there and readable, and only the last character is wrong. The animals
    // stay unchanged only if the text is checked to its end before any weight is stored.
    writeFile(at("late.json"), arrayOf(classicConnections(), "0.5") + "x");
    struct Case {
        const char* path;
        const char* reason;
    };
    const Case cases[] = {{"absent.json", "no such file"},
                          {"folder", "a directory"},
                          {"empty.json", "empty"},
                          {"short.json", "only 1247 of the 1248"},
                          {"late.json", "not JSON"}};
    Rng rng(12);
    std::vector<Animal> animals(2);
    for (Animal& animal : animals) animal.network = randomNetwork(rng, classicLayers());
    const std::vector<Animal> before = animals;
    for (const Case& c : cases) {
        const WeightFileResult result = importWeights(at(c.path), animals);
        // The message starts with the path, so the user can tell which file it is about.
        EXPECT_EQ(result.error.rfind(at(c.path), 0), 0u) << result.error;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
        for (std::size_t i = 0; i < animals.size(); ++i)
            EXPECT_TRUE(sameWeights(animals[i].network, before[i].network)) << c.path;
    }
}

// ---------------------------------------------------------------- file actions

namespace {

// Adds a world and the state of the file keys to the scratch folder. The tests act through press,
// as the window would, and then look at the state, the animals and the disk.
class FileActions : public ScratchDirectory {
protected:
    void SetUp() override {
        // Has to come first: saves() is built from scratch_, which the base class sets.
        ScratchDirectory::SetUp();
        state.saveDirectory = saves();
        world = makeWorld(5);
        // The two bests are taken from different animals, so a test can tell by the weights which
        // of them was exported.
        world.run.stats.currentBest = world.run.animals[3].network;
        world.run.stats.allTimeBest = world.run.animals[7].network;
    }

    // One frame's file commands (keys 1 to 4 and Enter in the window).
    void press(std::initializer_list<bool FileCommands::*> commands) {
        // A new frame starts with no key pressed. The named commands are all set before the one
        // call, so their order in the list has no effect; which of them acts first is up to
        // handleFileKeys.
        FileCommands frame;
        for (bool FileCommands::*command : commands) frame.*command = true;
        handleFileKeys(frame, state, world.run.animals, world.run.stats);
    }

    // The save directory of these tests, as the window's "saves/" is in its working folder.
    std::string saves() const { return at("saves/"); }

    World world;
    FileActionState state;
};

}  // namespace

TEST_F(FileActions, ListingWithoutSaveDirectoryIsEmpty) {
    // The folder has not been made at this point. That is no error but an empty list, as on a
    // first start.
    const FileActionState listed = listSaveFiles(saves());
    EXPECT_TRUE(listed.files.empty());
    EXPECT_EQ(listed.selected, 0);
    EXPECT_EQ(listed.saveDirectory, saves());
    EXPECT_EQ(FileActionState().saveDirectory, "saves/");  // the window program's, in its working folder
}

TEST_F(FileActions, ListingNamesEveryEntryOnce) {
    // Makes both the save folder and a subfolder in it. The listing filters neither by kind nor by
    // extension, so the subfolder and the text file appear too.
    fs::create_directories(saves() + "sub");
    writeFile(saves() + "a.json", "[]");
    writeFile(saves() + "notes.txt", "");
    // Without its trailing slash the folder gets one.
    const FileActionState listed = listSaveFiles(at("saves"));
    EXPECT_EQ(listed.saveDirectory, saves());
    std::vector<std::string> files = listed.files;
    // The order of the listing is not fixed, so it is sorted before the comparison.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{saves() + "a.json", saves() + "notes.txt", saves() + "sub"}));
}

TEST_F(FileActions, KeysToggleAndSelectionWraps) {
    state.files = {"saves/a", "saves/b", "saves/c"};
    press({&FileCommands::toggleNewFile, &FileCommands::toggleExportMode, &FileCommands::toggleUseCurrent});
    EXPECT_TRUE(state.newFile && state.exportMode && state.useCurrent);
    std::vector<int32_t> selections;
    // Four steps through three files: 1, 2, then back to 0, then 1 again.
    for (int i = 0; i < 4; ++i) {
        press({&FileCommands::nextFile});
        selections.push_back(state.selected);
    }
    EXPECT_EQ(selections, (std::vector<int32_t>{1, 2, 0, 1}));
    // With no files there is no length to wrap around, and the selection has to stay at 0.
    state.files.clear();
    state.selected = 0;
    press({&FileCommands::nextFile});
    EXPECT_EQ(state.selected, 0);
    // Switching modes and moving the selection are not file actions, so no confirmation may
    // follow.
    EXPECT_FALSE(state.done);
}

using NewSavePath = ScratchDirectory;

TEST_F(NewSavePath, TimeStampThenCounterWhenTaken) {
    std::tm may{};
    // tm counts years from 1900 and months from 0, so these values mean May 2024.
    may.tm_year = 2024 - 1900;
    may.tm_mon = 4;
    may.tm_mday = 1;
    may.tm_hour = 14;
    may.tm_min = 7;
    const std::string saves = at("saves/");
    // The first name has a space before ".json", where later names carry their counter. It starts
    // at 2, so there is no "14.07 1.json".
    const std::string first = saves + "2024-05-01 14.07 .json";
    const std::string second = saves + "2024-05-01 14.07 2.json";
    // The folder does not exist yet, so in these three calls only the given list can make a name
    // taken.
    EXPECT_EQ(newSavePath(saves, {}, may), first);
    EXPECT_EQ(newSavePath(saves, {first}, may), second);
    EXPECT_EQ(newSavePath(saves, {first, second}, may), saves + "2024-05-01 14.07 3.json");
    // A name taken on disk but not listed counts as taken too.
    fs::create_directory(saves);
    writeFile(first, "");
    // The list is empty here, so the second name can come only from a look at the disk.
    EXPECT_EQ(newSavePath(saves, {}, may), second);
}

TEST_F(FileActions, NewFileExportsCreateSavesAndNeverOverwrite) {
    // Key 2 before Enter in the same frame: the export already happens in the new mode.
    press({&FileCommands::toggleNewFile, &FileCommands::toggleExportMode, &FileCommands::toggleUseCurrent, &FileCommands::act});  // currentBest to a new file
    // The list starts empty and the save folder is missing, so the export must have made the
    // folder and added its file to the list.
    ASSERT_EQ(state.files.size(), 1u);
    EXPECT_TRUE(state.done);
    EXPECT_EQ(state.failure, "");
    // Checked first, as the line below cuts the folder off by its length.
    ASSERT_EQ(state.files[0].rfind(saves(), 0), 0u) << state.files[0];
    // The whole name has to match, and without a counter, since nothing in the new folder could
    // have taken it.
    EXPECT_TRUE(std::regex_match(state.files[0].substr(saves().size()),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d\.\d\d \.json)")))
        << state.files[0];
    // Kept in memory to show below that the second export does not touch the first file.
    const std::string first = readFile(state.files[0]);
    EXPECT_EQ(first, formatWeights(networkWeights(world.run.stats.currentBest)));

    // Export and new-file mode are still on from the frame before, so only the choice of network
    // is switched. Within the same minute the time stamp is the same, and the counter has to keep
    // the names apart.
    press({&FileCommands::toggleUseCurrent, &FileCommands::act});  // allTimeBest, most likely within the same minute
    ASSERT_EQ(state.files.size(), 2u);
    EXPECT_NE(state.files[0], state.files[1]);
    EXPECT_EQ(readFile(state.files[0]), first);
    EXPECT_EQ(readFile(state.files[1]), formatWeights(networkWeights(world.run.stats.allTimeBest)));
    // A newly listed file does not move the selection.
    EXPECT_EQ(state.selected, 0);
}

TEST_F(FileActions, ExportToSelectedFileAndImportIntoEveryAnimal) {
    // Needed here: writing to a selected file does not go through the new-file path, which makes
    // the folder.
    fs::create_directory(saves());
    state.files = {saves() + "a.json"};
    state.exportMode = true;
    press({&FileCommands::act});
    ASSERT_TRUE(state.done && state.failure.empty()) << state.failure;

    // The view clears done in the running program. No view runs here, so it is reset by hand;
    // otherwise the check after the import would pass on the old value.
    state.done = false;
    std::vector<Animal> before = world.run.animals;
    press({&FileCommands::toggleExportMode, &FileCommands::act});  // import
    ASSERT_TRUE(state.done && state.failure.empty()) << state.failure;
    for (std::size_t i = 0; i < world.run.animals.size(); ++i) {
        const Animal& animal = world.run.animals[i];
        // useCurrent was left off, so the file holds the all-time best. The other fields compared
        // below must be those from before the import.
        EXPECT_TRUE(sameWeights(animal.network, world.run.stats.allTimeBest)) << i;
        EXPECT_EQ(animal.network.color, before[i].network.color);
        EXPECT_EQ(animal.position.x, before[i].position.x);
        EXPECT_EQ(animal.energy, before[i].energy);
    }
    EXPECT_EQ(state.files.size(), 1u);
}

TEST_F(FileActions, FailuresAreReportedAndChangeNothing) {
    fs::create_directories(saves() + "sub");
    writeFile(saves() + "short.json", "[1,2,3]");
    const std::vector<Animal> before = world.run.animals;
    struct Case {
        const char* what;
        bool exportMode;
        bool newFile;
        std::vector<std::string> files;
        const char* reason;
    };
    // The message for a short file gives both numbers, 3 found and 1248 needed. The last case
    // looks only for the path, since the rest of the wording is not the point there.
    const std::vector<Case> cases = {
        {"import of a short file", false, false, {saves() + "short.json"}, "only 3 of the 1248"},
        {"import of a vanished file", false, false, {saves() + "gone.json"}, "no such file"},
        {"import of a directory", false, false, {saves() + "sub"}, "a directory"},
        {"export onto a directory", true, false, {saves() + "sub"}, "saves/sub"},
    };
    for (const Case& c : cases) {
        // A fresh state for each case, so that a reason left by the one before cannot pass for
        // this one's. This also resets the save folder to "saves/", so it has to be set again.
        state = FileActionState();
        state.saveDirectory = saves();
        state.exportMode = c.exportMode;
        state.newFile = c.newFile;
        state.files = c.files;
        // Capture covers the key press alone, because the failure goes to stderr as well as into
        // the state.
        testing::internal::CaptureStderr();
        press({&FileCommands::act});
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(state.done) << c.what;
        EXPECT_NE(state.failure.find(c.reason), std::string::npos) << c.what << ": " << state.failure;
        EXPECT_NE(printed.find(state.failure), std::string::npos) << c.what << ": " << printed;
        // A file that failed stays in the list, even one that has vanished from the disk.
        EXPECT_EQ(state.files, c.files) << c.what;
        for (std::size_t i = 0; i < world.run.animals.size(); ++i)
            ASSERT_TRUE(sameWeights(world.run.animals[i].network, before[i].network)) << c.what;
    }
    EXPECT_EQ(readFile(saves() + "short.json"), "[1,2,3]");
}

TEST_F(FileActions, NewFileThatCannotBeWrittenIsNotListed) {
    // A plain file already has the folder's name, so the folder cannot be made and the export
    // fails before there is a file to list.
    writeFile(at("saves"), "a file where the directory should be");
    state.exportMode = true;
    state.newFile = true;
    testing::internal::CaptureStderr();
    press({&FileCommands::act});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("saves"), std::string::npos);
    // done is set after a failure too; it means that an action ran, and failure tells how it
    // ended.
    EXPECT_TRUE(state.done);
    EXPECT_FALSE(state.failure.empty());
    EXPECT_TRUE(state.files.empty());
}

TEST_F(FileActions, EmptyListMakesImportAndExportToSelectedDoNothing) {
    const std::vector<Animal> before = world.run.animals;
    press({&FileCommands::act});                 // import
    press({&FileCommands::toggleExportMode, &FileCommands::act});       // export to the selected file
    // With nothing selected no action ran at all, so there is neither a confirmation nor an error.
    EXPECT_FALSE(state.done);
    EXPECT_TRUE(state.failure.empty());
    EXPECT_TRUE(state.files.empty());
    // The export must not make the save folder when it has nothing to write.
    EXPECT_FALSE(fs::exists(saves()));
    for (std::size_t i = 0; i < world.run.animals.size(); ++i)
        EXPECT_TRUE(sameWeights(world.run.animals[i].network, before[i].network));
}

// ---------------------------------------------------------------- File Settings window

namespace {

// Only the first count entries of lines belong to this frame, so anything beyond them is left out
// of the comparison.
std::vector<std::string> linesOf(const FileSettingsLines& frame) {
    return std::vector<std::string>(frame.lines.begin(), frame.lines.begin() + frame.count);
}

}  // namespace

TEST(FileSettingsView, LinesForEachSetting) {
    struct Case {
        bool exportMode, newFile, useCurrent;
        std::vector<std::string> files;
        int32_t selected;
        std::vector<std::string> expected;
    };
    // The "%d" has to come out unchanged, so a file name must not be used as a format. With an
    // empty list the path line is left out, and so it is when writing to a new file, although
    // "saves/a" is selected there.
    const std::vector<Case> cases = {
        {false, false, false, {"saves/a %d.json"}, 0, {"Importing File", "saves/a %d.json"}},
        // A name from the folder shows its control characters escaped.
        {false, false, false, {"saves/a\n\x1b[2J.json"}, 0, {"Importing File", "saves/a\\n\\x1b[2J.json"}},
        {false, true, true, {}, 0, {"Importing File"}},
        {true, true, false, {"saves/a"}, 0, {"Exporting File", "Using Historic", "Writing to New File"}},
        {true, false, true, {"saves/a", "saves/b"}, 1, {"Exporting File", "Using Current", "Writing to File", "saves/b"}},
        {true, false, false, {}, 0, {"Exporting File", "Using Historic", "Writing to File"}},
    };
    for (const Case& c : cases) {
        FileActionState state;
        state.exportMode = c.exportMode;
        state.newFile = c.newFile;
        state.useCurrent = c.useCurrent;
        state.files = c.files;
        state.selected = c.selected;
        float countdown = confirmationStart;
        EXPECT_EQ(linesOf(fileSettingsFrame(state, countdown)), c.expected);
        // done is not set, so the countdown may not move.
        EXPECT_EQ(countdown, confirmationStart);
    }
}

TEST(FileSettingsView, ConfirmationShowsFor267FramesAndIsNotLengthened) {
    FileActionState state;
    state.files = {"saves/a"};
    state.done = true;
    float countdown = confirmationStart;
    int shown = 0;
    for (int frame = 0; frame < 400; ++frame) {
        // At this point the line has been up for 100 frames. If the second action started the
        // count again, it would show for 367 frames in all.
        if (frame == 100) state.done = true;  // another action while the line shows
        const std::vector<std::string> lines = linesOf(fileSettingsFrame(state, countdown));
        const bool confirmed = lines.back() == "File action done!";
        if (confirmed) ++shown;
        // "Importing File" and the path are always there; the confirmation is a third line below
        // them.
        EXPECT_EQ(lines.size(), 2u + (confirmed ? 1 : 0));
    }
    // 100 / 0.375 = 266.7 frames, and the frame that passes below zero shows it too.
    EXPECT_EQ(shown, 267);
    // The frame that ends the count also resets it, so the next action finds the full time and the
    // line does not come back by itself.
    EXPECT_FALSE(state.done);
    EXPECT_EQ(countdown, confirmationStart);
}

// A failure and its reason stay until the next action, which shows its own.
TEST(FileSettingsView, FailureStaysWithItsReasonUntilTheNextAction) {
    FileActionState state;
    state.files = {"saves/a"};
    state.done = true;
    state.failure = "saves/a: no such file";
    float countdown = confirmationStart;
    const std::vector<std::string> failed = {"Importing File", "saves/a", "File action failed!", "saves/a: no such file"};
    // Far more than the 267 frames of a success. ASSERT stops at the first wrong frame instead of
    // reporting thousands.
    for (int frame = 0; frame < 2000; ++frame) ASSERT_EQ(linesOf(fileSettingsFrame(state, countdown)), failed) << frame;
    EXPECT_TRUE(state.done);
    // A failure uses up none of the countdown, so the success that follows starts from the full
    // time.
    EXPECT_EQ(countdown, confirmationStart);

    // done is still set from the failure, so clearing the reason is enough to make the view show a
    // success.
    state.failure.clear();  // the next action worked
    int shown = 0;
    for (int frame = 0; frame < 400; ++frame)
        if (linesOf(fileSettingsFrame(state, countdown)).back() == "File action done!") ++shown;
    EXPECT_EQ(shown, 267) << "the success after a failure shows for its full time";
}
