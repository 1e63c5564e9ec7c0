// The window's keys, frame by frame, without a window: scripted input through
// the same frame function and drawing as the window's loop, in a working
// folder of the test's own.

#include <stdlib.h>

#include <filesystem>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>  // FindWindowByName

#include "../file_support.h"
#include "../test_support.h"
#include "headless_frame.h"

#include "actions/file_actions.h"
#include "actions/file_settings_view.h"
#include "actions/run_actions.h"
#include "app/frame_drawing.h"
#include "app/window_frame.h"
#include "dashboard/dashboard_state.h"
#include "files/weight_file.h"
#include "world/run_file.h"
#include "world/scenario.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;

// Keys pressed in one frame, keys held in it, and a click.
struct Keys {
    std::initializer_list<Key> pressed;
    std::initializer_list<Key> held = {};
    bool ctrl = false;
};

// The window program's state in a folder of its own, with "saves/" holding
// one file that is not a weight file, as a user may have.
class WindowFrames : public HeadlessFrame {
protected:
    void SetUp() override {
        HeadlessFrame::SetUp();
        std::string pattern = (fs::temp_directory_path() / "zelvane-frames-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        fs::create_directory(folder / "saves");
        writeFile((folder / "saves" / "slot.json").string(), "not a weight file\n");
        files = listSaveFiles((folder / "saves").string());
        world = makeWorld(defaultRules(), 20240611);
    }
    void TearDown() override {
        fs::remove_all(folder);
        HeadlessFrame::TearDown();
    }

    // One frame of the window's loop: the world's part, then the picture,
    // rendered. Returns the update steps run.
    int32_t frame(const Keys& keys, Vector2 mouse = {-100000.0f, -100000.0f}, bool click = false) {
        FrameInput input;
        for (Key key : keys.pressed) input.press(key);
        for (Key key : keys.held) input.hold(key);
        input.ctrl = keys.ctrl;
        input.mouse = mouse;
        input.mouseClicked = click;
        input.frameTime = 1.0f / 120.0f;
        const FrameCommands commands = frameCommands(input);
        const FrameSteps steps = advanceWorldFrame(world, files, input, commands, runs());
        drawFramePicture(world, dashboard, files, input, commands, steps, 1200, nullptr);
        backgroundVertices = ImGui::GetBackgroundDrawList()->VtxBuffer.Size;
        ImGui::Render();
        ImGui::NewFrame();
        return steps.steps;
    }

    // What the File Settings window says now, line by line, as its next
    // frame would show it (on copies: nothing counts down).
    std::string settingsText() const {
        FileActionState copy = files;
        float countdown = dashboard.doneCountdown;
        const FileSettingsLines lines = fileSettingsFrame(copy, countdown);
        std::string text;
        for (std::size_t i = 0; i < lines.count; ++i) text += lines.lines[i] + "\n";
        return text;
    }

    // Whether the ImGui window of that name was drawn in the latest frame.
    static bool shown(const char* name) {
        const ImGuiWindow* window = ImGui::FindWindowByName(name);
        return window != nullptr && window->WasActive;
    }

    std::string runs() const { return (folder / "runs").string() + "/"; }
    std::string saves(const std::string& name) const { return (folder / "saves" / name).string(); }

    fs::path folder;
    World world;
    FileActionState files;
    DashboardState dashboard;
    int backgroundVertices = 0;
};

TEST_F(WindowFrames, SpaceEndsGenerationsAndFStartsANewWorld) {
    frame({});
    EXPECT_TRUE(world.run.stats.history.empty()) << "no generation listed at start";
    frame({{Key::Space}});
    for (int i = 0; i < 20 && world.run.stats.history.size() < 2; ++i) frame({});
    EXPECT_TRUE(world.run.controls.fastMode);
    ASSERT_GE(world.run.stats.history.size(), 2u) << "Space: fast mode ends generations";
    EXPECT_EQ(dashboard.generationSpreads.size(), world.run.stats.history.size());

    const float elapsed = world.run.stats.elapsed;
    EXPECT_GT(frame({{Key::Space, Key::F}}), 0);
    EXPECT_FALSE(world.run.controls.fastMode);
    EXPECT_TRUE(world.run.stats.history.empty()) << "F: the list is emptied";
    EXPECT_EQ(world.run.stats.generation, 0);
    EXPECT_TRUE(dashboard.generationSpreads.empty());
    EXPECT_GT(world.run.stats.elapsed, elapsed) << "the reset keeps the elapsed time";
}

// A held: a line from every living animal toward its food, drawn under the
// dashboard; the same world drawn without A has none.
TEST_F(WindowFrames, AHeldDrawsTheFoodLines) {
    frame({{Key::P}});
    std::vector<int> held;
    std::vector<int> released;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frame({{}, {Key::A}}), 0);
        held.push_back(backgroundVertices);
        EXPECT_EQ(frame({}), 0);
        released.push_back(backgroundVertices);
    }
    int living = 0;
    for (const Animal& animal : world.run.animals) living += animal.alive ? 1 : 0;
    ASSERT_GT(living, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(released[i], released[0]) << "a paused world draws the same";
        // A line is a quad of at least four vertices.
        EXPECT_GE(held[i] - released[i], 4 * living) << i;
    }
}

TEST_F(WindowFrames, HShowsAndHidesTheHelp) {
    frame({});
    EXPECT_FALSE(dashboard.helpShown);
    frame({{Key::H}});
    frame({});
    EXPECT_TRUE(dashboard.helpShown);
    frame({{Key::H}});
    EXPECT_FALSE(dashboard.helpShown);
}

// P stops the world, Time and Elapsed with it, and the output plot; the file
// keys still act while paused; N runs exactly one step; P resumes.
TEST_F(WindowFrames, PauseFileKeysWhilePausedAndOneStep) {
    frame({});
    EXPECT_EQ(frame({{Key::P}}), 0);
    EXPECT_TRUE(shown("##Paused")) << "the Paused badge";
    const float elapsed = world.run.stats.elapsed;
    const float generationTime = world.run.stats.generationTime;
    const float plotTime = dashboard.plotTime;
    const Vector2 position = world.run.animals[0].position;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frame({}), 0);
    EXPECT_EQ(world.run.stats.elapsed, elapsed);
    EXPECT_EQ(world.run.stats.generationTime, generationTime);
    EXPECT_EQ(dashboard.plotTime, plotTime);
    EXPECT_EQ(world.run.animals[0].position.x, position.x);
    EXPECT_EQ(world.run.animals[0].position.y, position.y);

    const std::string importing = settingsText();
    EXPECT_EQ(frame({{Key::Two}}), 0);
    EXPECT_TRUE(files.exportMode);
    EXPECT_NE(settingsText(), importing) << "2 while paused: the File Settings window follows";
    EXPECT_EQ(frame({{Key::Two}}), 0);
    EXPECT_EQ(settingsText(), importing);
    EXPECT_EQ(world.run.stats.generationTime, generationTime) << "file keys while paused: still no step";

    EXPECT_EQ(frame({{Key::N}}), 1);
    const float stepped = world.run.stats.generationTime;
    EXPECT_GT(stepped, generationTime);
    EXPECT_GT(dashboard.plotTime, plotTime);
    EXPECT_EQ(frame({}), 0) << "N: one step, then still again";
    EXPECT_EQ(world.run.stats.generationTime, stepped);
    EXPECT_TRUE(shown("##Paused"));

    EXPECT_EQ(frame({{Key::P}}), 1);
    EXPECT_EQ(frame({}), 1);
    EXPECT_FALSE(shown("##Paused"));
}

// The listed file is not a weight file, so an import (the mode at start)
// fails and changes nothing; 2 and Enter export the run's best network over
// it; importing that file gives it to every animal; 1 and Enter (still
// exporting) write the same network to a new, time-stamped file.
TEST_F(WindowFrames, ImportAndExportThroughTheKeys) {
    frame({{Key::Space}});
    while (world.run.stats.history.empty()) frame({});
    frame({{Key::Space}});
    const std::vector<Animal> before = world.run.animals;

    frame({{Key::P}});
    testing::internal::CaptureStderr();
    frame({{Key::Enter}});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("Import failed: " + saves("slot.json") + ": ", 0), 0u) << said;
    EXPECT_TRUE(files.done);
    EXPECT_NE(files.failure.find("saves/slot.json"), std::string::npos) << files.failure;
    EXPECT_NE(settingsText().find("File action failed!"), std::string::npos) << settingsText();
    for (std::size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(world.run.animals[i].network.packedWeights, before[i].network.packedWeights) << i;

    frame({{Key::Two, Key::Enter}});
    EXPECT_EQ(files.failure, "");
    const std::vector<float> best = networkWeights(world.run.stats.allTimeBest);
    const ParsedWeights written = readWeightFile(saves("slot.json"), best.size(), true);
    ASSERT_TRUE(written.ok()) << written.error;
    EXPECT_EQ(written.weights, best) << "the export reads back bit for bit";

    frame({{Key::Two, Key::Enter}});
    EXPECT_EQ(files.failure, "") << "the exported file imports";
    EXPECT_NE(settingsText().find("File action done!"), std::string::npos) << settingsText();
    for (const Animal& animal : world.run.animals) ASSERT_EQ(networkWeights(animal.network), best);

    frame({{Key::Two, Key::One, Key::Enter}});
    EXPECT_EQ(files.failure, "");
    const std::regex timeStamped(R"(\d{4}-\d{2}-\d{2} \d{2}\.\d{2} \.json)");
    std::vector<std::string> made;
    for (const std::string& name : entriesOf(folder / "saves"))
        if (std::regex_match(name, timeStamped)) made.push_back(name);
    ASSERT_EQ(made.size(), 1u) << "1, Enter: a new file";
    EXPECT_EQ(readFile(saves(made[0])), readFile(saves("slot.json")));
    EXPECT_EQ(files.files.back(), saves(made[0])) << "listed for the next import";
}

// Ctrl+S saves the run as the previous frame showed it, with its model and
// mode, and File Settings says so; a second save makes a second file; the
// saved run starts the window where it was saved.
TEST_F(WindowFrames, CtrlSSavesTheRunAndItLoadsBack) {
    frame({{Key::Space}});
    while (world.run.stats.history.empty()) frame({});
    frame({{Key::Space, Key::R}});
    EXPECT_EQ(frame({{Key::S}}), 1) << "S alone saves nothing";
    EXPECT_FALSE(fs::exists(runs()));
    World showing = world;

    frame({{Key::S}, {}, true});
    EXPECT_EQ(files.failure, "");
    const std::regex runName(R"(\d{4}-\d{2}-\d{2} \d{2}\.\d{2}( \d+)?\.json)");
    std::vector<std::string> names = entriesOf(runs());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], runName)) << names[0];
    const std::string text = readFile(runs() + names[0]);
    EXPECT_NE(text.find(R"("model":"Momentum","fastMode":false,)"), std::string::npos) << text.substr(0, 200);
    const std::string says = settingsText();
    EXPECT_NE(says.find("Run saved\n"), std::string::npos) << says;
    EXPECT_NE(says.find(names[0]), std::string::npos) << says;

    World loaded = makeWorld(defaultRules(), 0);
    FileActionState loadedFiles;
    ASSERT_TRUE(loadRunAtStart(runs() + names[0], loaded, loadedFiles).ok());
    {
        SCOPED_TRACE("the saved run is the world the previous frame showed, and goes on as it does");
        expectSameWorld(loaded, showing);
        const FrameRequest none;
        stepWorld(loaded, none, nullptr);
        stepWorld(showing, none, nullptr);
        expectSameWorld(loaded, showing);
    }

    frame({{Key::S}, {}, true});
    names = entriesOf(runs());
    ASSERT_EQ(names.size(), 2u) << "Ctrl+S again: a second file";
    for (const std::string& name : names) EXPECT_TRUE(std::regex_match(name, runName)) << name;
}

// M shows and hides the Genomes window: a dot for every animal on the map of
// the current generation's weights, made again when a generation ends, with
// the trail of the population's centre growing by the generation that ended.
TEST_F(WindowFrames, MShowsEveryAnimalOnTheGenomesMap) {
    frame({});
    EXPECT_FALSE(shown("Genomes"));
    frame({{Key::M}});
    EXPECT_TRUE(dashboard.genomes.shown);
    EXPECT_TRUE(shown("Genomes"));
    EXPECT_EQ(dashboard.genomes.dotsDrawn, static_cast<int32_t>(world.run.animals.size()));
    EXPECT_GT(dashboard.genomes.map.share[0], 0.0) << "new random networks differ";
    EXPECT_EQ(dashboard.genomes.trail.size(), 1u) << "only the current centre before any generation ended";

    frame({{Key::Space}});
    for (int i = 0; i < 20 && world.run.stats.history.size() < 2; ++i) frame({});
    ASSERT_GE(world.run.stats.history.size(), 2u);
    EXPECT_EQ(dashboard.genomes.generation, world.run.stats.generation) << "the map of the current generation";
    EXPECT_EQ(dashboard.genomes.trail.size(), world.run.stats.history.size() + 1);
    EXPECT_EQ(dashboard.genomes.dotsDrawn, static_cast<int32_t>(world.run.animals.size()));

    // F: a new world, whose map has no past generations.
    frame({{Key::Space, Key::F}});
    EXPECT_EQ(world.run.stats.generation, 0);
    EXPECT_EQ(dashboard.genomes.trail.size(), 1u) << "the trail starts again with the new world";
    EXPECT_EQ(dashboard.genomes.dotsDrawn, static_cast<int32_t>(world.run.animals.size()));

    frame({{Key::M}});
    EXPECT_FALSE(dashboard.genomes.shown);
    EXPECT_FALSE(shown("Genomes"));
    EXPECT_EQ(dashboard.genomes.dotsDrawn, 0);
}

// The map takes networks of any shape and population of any size.
TEST_F(WindowFrames, TheGenomesMapTakesAnyShape) {
    for (const std::vector<int32_t>& hidden : {std::vector<int32_t>{}, std::vector<int32_t>{5, 3}}) {
        Rules rules = defaultRules();
        rules.network.hidden = hidden;
        rules.population.size = 300;
        world = makeWorld(rules, 7);
        dashboard = DashboardState();
        frame({{Key::M}});
        EXPECT_TRUE(shown("Genomes")) << hidden.size() << " hidden layers";
        EXPECT_EQ(dashboard.genomes.dotsDrawn, 300) << hidden.size() << " hidden layers";
        EXPECT_EQ(dashboard.genomes.map.mean.size(), world.run.animals.front().network.packedWeights.size());
    }
}

// Tab chooses the next living animal, I shows and hides the inspector, a
// click on empty ground clears the choice and a click on an animal chooses
// it; none of it changes the world.
TEST_F(WindowFrames, TabIAndClicksChooseAndInspect) {
    frame({{Key::P}});
    const int unchosen = backgroundVertices;
    frame({{Key::Tab}});
    ASSERT_NE(dashboard.chosenAnimal, noAnimal);
    EXPECT_TRUE(world.run.animals[dashboard.chosenAnimal].alive);
    // Its ring, a circle of 32 segments, and the line to its pellet.
    EXPECT_GE(backgroundVertices, unchosen + 64) << "a ring on the chosen animal";
    const int32_t first = dashboard.chosenAnimal;
    frame({{Key::Tab}});
    EXPECT_NE(dashboard.chosenAnimal, first);

    frame({{Key::I}});
    frame({});
    EXPECT_TRUE(dashboard.inspectorShown);
    EXPECT_TRUE(shown("Inspector"));
    frame({{Key::I}});
    frame({});
    EXPECT_FALSE(dashboard.inspectorShown);
    EXPECT_FALSE(shown("Inspector"));

    // Empty ground: a place in the open world far from every animal.
    Vector2 empty = {-1.0f, -1.0f};
    for (float y = 500; y < 1150 && empty.x < 0; y += 50)
        for (float x = 50; x < 1150 && empty.x < 0; x += 50) {
            bool clear = true;
            for (const Animal& animal : world.run.animals) {
                const float dx = animal.position.x - x;
                const float dy = animal.position.y - y;
                clear = clear && dx * dx + dy * dy > 100.0f * 100.0f;
            }
            if (clear) empty = {x, y};
        }
    ASSERT_GE(empty.x, 0.0f) << "no empty ground";
    frame({}, empty, true);
    EXPECT_EQ(dashboard.chosenAnimal, noAnimal) << "a click on empty ground clears the choice";
    EXPECT_EQ(backgroundVertices, unchosen) << "and its ring";

    int32_t target = noAnimal;
    for (std::size_t i = 0; i < world.run.animals.size() && target == noAnimal; ++i) {
        const Vector2 p = world.run.animals[i].position;
        if (world.run.animals[i].alive && p.x > 10 && p.x < 690 && p.y > 340 && p.y < 880) target = static_cast<int32_t>(i);
    }
    ASSERT_NE(target, noAnimal) << "no living animal below the dashboard";
    frame({}, world.run.animals[target].position, true);
    EXPECT_EQ(dashboard.chosenAnimal, target) << "a click on an animal chooses it";
    EXPECT_EQ(world.run.stats.generationTime, 0.0f) << "paused from the first frame";
}

// ---------------------------------------------------------------- the key map

// A frame's input: keys pressed and held, 1/8 s long.
FrameInput keyFrame(std::initializer_list<Key> pressed, std::initializer_list<Key> held = {}) {
    FrameInput input;
    for (Key key : pressed) input.press(key);
    for (Key key : held) input.hold(key);
    input.frameTime = 0.125f;
    return input;
}

TEST(KeyMap, EveryCommandHasAKeyAndKeysTurnIntoCommands) {
    for (std::size_t c = 0; c < static_cast<std::size_t>(Command::Count); ++c) {
        bool bound = false;
        for (const KeyBinding& binding : keyBindings) bound = bound || binding.command == static_cast<Command>(c);
        EXPECT_TRUE(bound) << "command " << c;
    }
    for (std::size_t i = 0; i < keyUsageCodes.size(); ++i)
        for (std::size_t j = i + 1; j < keyUsageCodes.size(); ++j) EXPECT_NE(keyUsageCodes[i], keyUsageCodes[j]);

    const struct {
        const char* name;
        FrameInput input;
        std::vector<Command> commands;
    } cases[] = {
        {"P pressed", keyFrame({Key::P}), {Command::Pause}},
        {"N pressed", keyFrame({Key::N}), {Command::SingleStep}},
        {"H pressed", keyFrame({Key::H}), {Command::Help}},
        {"P, N and H only held", keyFrame({}, {Key::P, Key::N, Key::H}), {}},
        {"A held", keyFrame({}, {Key::A}), {Command::FoodLines, Command::KeepSpeed}},
        {"F and Enter pressed", keyFrame({Key::F, Key::Enter}), {Command::Reset, Command::FileAction}},
    };
    for (const auto& c : cases) {
        const FrameCommands commands = frameCommands(c.input);
        for (std::size_t k = 0; k < static_cast<std::size_t>(Command::Count); ++k) {
            const bool expected =
                std::find(c.commands.begin(), c.commands.end(), static_cast<Command>(k)) != c.commands.end();
            EXPECT_EQ(commands.has(static_cast<Command>(k)), expected) << c.name << ", command " << k;
        }
    }
}


TEST(KeyMap, CtrlSSavesTheRunAndSAloneDoesNothing) {
    struct Case {
        bool s, ctrl, f;
        bool save, reset;
    };
    const Case cases[] = {
        {true, true, false, true, false},
        {true, false, false, false, false},
        {false, true, false, false, false},
        {false, true, true, false, true},
    };
    for (const Case& c : cases) {
        FrameInput input;
        if (c.s) input.press(Key::S);
        if (c.f) input.press(Key::F);
        input.ctrl = c.ctrl;
        const FrameCommands commands = frameCommands(input);
        EXPECT_EQ(commands.has(Command::SaveRun), c.save);
        EXPECT_EQ(commands.has(Command::Reset), c.reset);
    }
}

// The window's keys reach the step and the file actions as what they ask for.
TEST(KeyMap, KeysTurnIntoTheStepsRequestAndTheFileCommands) {
    FrameInput input = keyFrame({Key::Space, Key::R, Key::P, Key::N, Key::One, Key::Three, Key::Enter}, {Key::Down});
    const FrameCommands commands = frameCommands(input);
    const FrameRequest request = stepRequest(commands, input.frameTime);
    EXPECT_TRUE(request.toggleFastMode && request.switchModel && request.togglePause && request.singleStep &&
                request.keepSpeed);
    EXPECT_EQ(request.frameTime, 0.125f);
    const FileCommands files = fileCommands(commands);
    EXPECT_TRUE(files.toggleNewFile && files.nextFile && files.act);
    EXPECT_FALSE(files.toggleExportMode || files.toggleUseCurrent);
    const FrameRequest none = stepRequest(frameCommands(keyFrame({Key::H, Key::Tab}, {Key::P})), 0.0f);
    EXPECT_FALSE(none.toggleFastMode || none.switchModel || none.togglePause || none.singleStep || none.keepSpeed);
}

}  // namespace
