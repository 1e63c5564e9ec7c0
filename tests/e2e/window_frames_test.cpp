// The window's keys, frame by frame, without a window: scripted input through
// the same frame function and drawing as the window's loop, in a working
// folder of the test's own.

#include <stdlib.h>

#include <cmath>
#include <cstring>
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
#include "app/frame_speed.h"
#include "app/window_frame.h"
#include "dashboard/dashboard_state.h"
#include "dashboard/lab_windows.h"
#include "files/experiment_file.h"
#include "files/rule_setting.h"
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
        dashboard.experiment.folder = (folder / "experiments").string() + "/";
        dashboard.open.runFolder = runs();
        dashboard.open.saveFolder = (folder / "saves").string() + "/";
        // The frames' steps as the mode and + and - ask, with no budget
        // unless a test turns it on: its clock is the test's.
        speed.budgeted = false;
        speed.clock = SpeedClock{[](void* self) { return static_cast<WindowFrames*>(self)->simulatedClock(); }, this};
    }

    // A clock on which every update step takes `secondsPerStep`, for a world
    // whose generations all run their full length (no animal starves).
    double simulatedClock() const { return clockBase + secondsPerStep * static_cast<double>(stepsRun() - stepsAtBase); }
    // From now on a step takes `seconds`.
    void setStepTime(double seconds) {
        clockBase = simulatedClock();
        stepsAtBase = stepsRun();
        secondsPerStep = seconds;
    }
    int64_t stepsRun() const {
        int64_t length = 0;
        float time = 0.0f;
        do {
            time = world.run.rules.stepSeconds() + time;
            ++length;
        } while (time < world.run.rules.time.generationSeconds);
        return world.run.stats.generation * length + world.run.generationSteps;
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
        return frameOf(input);
    }

    // The same for any input: the wheel and the pan buttons too.
    int32_t frameOf(FrameInput input) {
        input.frameTime = 1.0f / 120.0f;
        const FrameCommands commands = frameCommands(input);
        if (performWindowPanels(world, files, dashboard)) forgetStepTime(speed);
        const FrameSteps steps = advanceWorldFrame(world, files, input, commands, runs(), &speed);
        dashboard.stepsAsked = speed.asked;
        dashboard.speedChanged = speed.changed;
        dashboard.historyFullAt = speed.historyFull ? speed.historyLimit : 0;
        drawFramePicture(world, dashboard, files, input, commands, steps, 1200, nullptr);
        backgroundVertices = ImGui::GetBackgroundDrawList()->VtxBuffer.Size;
        const ImDrawList* background = ImGui::GetBackgroundDrawList();
        picture.assign(background->VtxBuffer.begin(), background->VtxBuffer.end());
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

    // One frame's input with W held.
    static FrameInput heldW() {
        FrameInput input;
        input.hold(Key::W);
        input.frameTime = 1.0f / 120.0f;
        return input;
    }
    static Rules rulesWith(std::initializer_list<const char*> settings) {
        Rules rules = defaultRules();
        std::string error;
        for (const char* setting : settings) EXPECT_TRUE(applyRuleSetting(setting, rules, error)) << error;
        return rules;
    }

    std::string runs() const { return (folder / "runs").string() + "/"; }
    std::string saves(const std::string& name) const { return (folder / "saves" / name).string(); }

    fs::path folder;
    double secondsPerStep = 0.0;
    double clockBase = 0.0;
    int64_t stepsAtBase = 0;
    FrameSpeed speed;
    World world;
    FileActionState files;
    DashboardState dashboard;
    int backgroundVertices = 0;
    std::vector<ImDrawVert> picture;  // the world's drawing in the latest frame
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

// In a long fast run the history stops at its limit: a frame runs no more
// steps than the generations left, then the window pauses and says why; P
// and N do not step past it, Ctrl+S saves the whole run, and after F the
// run goes on.
TEST_F(WindowFrames, TheHistoryStopsAtItsLimit) {
    // Every step ends a generation.
    world = makeWorld(rulesWith({"time.generation_seconds=0.001", "population.size=6", "world.pellets=12",
                                 "network.hidden=[8]"}),
                      7);
    speed.historyLimit = 50;
    EXPECT_EQ(frame({{Key::Space}}), 50) << "fast mode asks for 7200 steps; the history has room for 50";
    EXPECT_EQ(world.run.stats.history.size(), 50u);
    EXPECT_FALSE(world.run.controls.paused);
    EXPECT_EQ(dashboard.historyFullAt, 0u) << "the frame filled the history; it had room when it began";

    EXPECT_EQ(frame({}), 0);
    EXPECT_TRUE(world.run.controls.paused);
    EXPECT_EQ(dashboard.historyFullAt, 50u);
    EXPECT_TRUE(shown("##Paused")) << "the badge says that the history is full";
    EXPECT_EQ(frame({{Key::P}}), 0) << "P does not step past the limit";
    EXPECT_EQ(frame({{Key::N}}), 0) << "nor does N";
    EXPECT_EQ(world.run.stats.history.size(), 50u);

    frame({{Key::S}, {}, true});
    ASSERT_EQ(files.failure, "");
    World loaded;
    ASSERT_TRUE(loadRun(files.runFile, loaded).ok());
    EXPECT_EQ(loaded.run.stats.history.size(), 50u) << "the saved run holds the whole history";

    frame({{Key::F}});
    EXPECT_TRUE(world.run.stats.history.empty());
    EXPECT_GT(frame({{Key::P}}), 0) << "after F the history has room again";
    EXPECT_EQ(dashboard.historyFullAt, 0u);
    EXPECT_FALSE(world.run.stats.history.empty());
    EXPECT_LE(world.run.stats.history.size(), 50u);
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

// ---------------------------------------------------------------- the camera

FrameInput wheelAt(Vector2 mouse, float turns) {
    FrameInput input;
    input.mouse = mouse;
    input.wheel = turns;
    return input;
}

FrameInput panAt(Vector2 mouse) {
    FrameInput input;
    input.mouse = mouse;
    input.panHeld = true;
    return input;
}

bool samePicture(const std::vector<ImDrawVert>& a, const std::vector<ImDrawVert>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(ImDrawVert)) == 0;
}

// The wheel zooms around the pointer, a right or middle drag pans (from the
// whole world's view too), Home brings back the very picture of the start,
// and none of it changes the run.
TEST_F(WindowFrames, WheelZoomsAroundThePointerDragPansAndHomeGoesBack) {
    frame({{Key::P}});
    frame({});
    const std::vector<ImDrawVert> start = picture;
    EXPECT_FALSE(dashboard.camera.moved);
    const WorldView home = cameraView(dashboard.camera, world.run.rules, 1200.0f);
    EXPECT_EQ(home.scale, 1.0f);

    const Vector2 pointer = {640.0f, 820.0f};
    const Vector2 under = home.toWorld(pointer);
    frameOf(wheelAt(pointer, 1.0f));
    WorldView view = cameraView(dashboard.camera, world.run.rules, 1200.0f);
    EXPECT_FLOAT_EQ(view.scale, zoomStep) << "up zooms in";
    EXPECT_NEAR(view.toWorld(pointer).x, under.x, 1e-3f) << "the point under the pointer stays";
    EXPECT_NEAR(view.toWorld(pointer).y, under.y, 1e-3f);
    frameOf(wheelAt(pointer, -3.0f));
    view = cameraView(dashboard.camera, world.run.rules, 1200.0f);
    EXPECT_NEAR(view.scale, 1.0f / (zoomStep * zoomStep), 1e-5f) << "down zooms out";
    EXPECT_NEAR(view.toWorld(pointer).x, under.x, 1e-2f);
    for (int i = 0; i < 20; ++i) frameOf(wheelAt(pointer, -1.0f));
    EXPECT_FLOAT_EQ(cameraView(dashboard.camera, world.run.rules, 1200.0f).scale, 0.5f) << "zoomed out no further";

    // Home, then a pan from the whole world's view.
    frame({{Key::Home}});
    EXPECT_TRUE(samePicture(picture, start)) << "Home: the start's picture, vertex for vertex";
    frameOf(panAt({600.0f, 600.0f}));
    frameOf(panAt({650.0f, 580.0f}));
    frameOf(panAt({700.0f, 560.0f}));
    view = cameraView(dashboard.camera, world.run.rules, 1200.0f);
    EXPECT_FLOAT_EQ(view.origin.x, -100.0f) << "dragged right: the world moves with the pointer";
    EXPECT_FLOAT_EQ(view.origin.y, 40.0f);
    frame({}, {700.0f, 560.0f});
    frameOf(panAt({900.0f, 900.0f}));  // a new drag starts where it is pressed
    EXPECT_FLOAT_EQ(cameraView(dashboard.camera, world.run.rules, 1200.0f).origin.x, -100.0f);
    frame({{Key::Home}});
    EXPECT_TRUE(samePicture(picture, start));
    EXPECT_EQ(world.run.stats.generationTime, 0.0f) << "paused throughout";
}

// A wheel turned or a drag begun over a dashboard window is the window's.
TEST_F(WindowFrames, WheelAndDragOverADashboardWindowLeaveTheView) {
    frame({});
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(200.0f, 150.0f);  // over Statistics, from the next frame on
    frame({});
    ASSERT_TRUE(io.WantCaptureMouse);
    frameOf(wheelAt({200.0f, 150.0f}, 2.0f));
    frameOf(panAt({200.0f, 150.0f}));
    frameOf(panAt({300.0f, 250.0f}));
    EXPECT_FALSE(dashboard.camera.moved);
}

// Zoomed in, a click chooses the animal drawn under it, not the one at the
// click's world coordinates of the default view.
TEST_F(WindowFrames, PickingFollowsTheZoom) {
    frame({{Key::P}});
    int32_t target = noAnimal;
    for (std::size_t i = 0; i < world.run.animals.size() && target == noAnimal; ++i) {
        const Vector2 p = world.run.animals[i].position;
        if (world.run.animals[i].alive && p.x > 300 && p.x < 900 && p.y > 400 && p.y < 900)
            target = static_cast<int32_t>(i);
    }
    ASSERT_NE(target, noAnimal);
    const Vector2 p = world.run.animals[target].position;
    frameOf(wheelAt({p.x + 150.0f, p.y + 100.0f}, 4.0f));  // the animal moves away from the pointer
    const WorldView view = cameraView(dashboard.camera, world.run.rules, 1200.0f);
    const Vector2 drawn = view.toPicture(p);
    ASSERT_GT(std::hypot(drawn.x - p.x, drawn.y - p.y), 100.0f);
    frame({}, drawn, true);
    EXPECT_EQ(dashboard.chosenAnimal, target) << "the click on where it is drawn";
    frame({}, world.run.animals[target].position, true);
    EXPECT_NE(dashboard.chosenAnimal, target) << "not where it would be drawn unzoomed";
}

// C follows the chosen animal, keeping it at the picture's centre while the
// world runs; C again leaves the view where it is.
TEST_F(WindowFrames, CFollowsTheChosenAnimalAndStops) {
    frame({{Key::Tab}});
    const int32_t chosen = dashboard.chosenAnimal;
    ASSERT_NE(chosen, noAnimal);
    frame({{Key::C}});
    for (int i = 0; i < 60; ++i) {
        frame({});
        if (!world.run.animals[chosen].alive) break;
        const Vector2 at = cameraView(dashboard.camera, world.run.rules, 1200.0f).toPicture(world.run.animals[chosen].position);
        // A step later than the view was set for: the animal moved on by at most a step.
        ASSERT_NEAR(at.x, 600.0f, 5.0f) << i;
        ASSERT_NEAR(at.y, 600.0f, 5.0f) << i;
    }
    frame({{Key::C}});
    const WorldView stopped = cameraView(dashboard.camera, world.run.rules, 1200.0f);
    for (int i = 0; i < 30; ++i) frame({});
    const WorldView later = cameraView(dashboard.camera, world.run.rules, 1200.0f);
    EXPECT_EQ(later.origin.x, stopped.origin.x);
    EXPECT_EQ(later.origin.y, stopped.origin.y);
    EXPECT_FALSE(dashboard.camera.following);

    // C with nothing chosen follows the generation's best, and chooses it.
    frame({}, {-1.0f, -1.0f}, true);
    frame({{Key::C}});
    EXPECT_EQ(dashboard.chosenAnimal, static_cast<int32_t>(world.run.stats.bestAnimal));
    EXPECT_TRUE(dashboard.camera.following);
}

// The camera changes only the picture: a run zoomed, panned and followed is
// the run of one left alone, bit for bit.
TEST_F(WindowFrames, TheCameraNeverChangesTheRun) {
    World alone = makeWorld(defaultRules(), 20240611);
    FileActionState otherFiles = files;
    const auto stepAlone = [&](const Keys& keys) {
        FrameInput input;
        for (Key key : keys.pressed) input.press(key);
        input.frameTime = 1.0f / 120.0f;
        advanceWorldFrame(alone, otherFiles, input, frameCommands(input), runs());
    };
    const std::vector<FrameInput> camera = {wheelAt({500, 700}, 3), panAt({500, 700}), panAt({540, 760}),
                                            wheelAt({100, 1100}, -1)};
    for (int i = 0; i < 200; ++i) {
        FrameInput input = camera[static_cast<std::size_t>(i) % camera.size()];
        if (i == 20) input.press(Key::Tab);
        if (i == 21) input.press(Key::C);
        if (i == 150) input.press(Key::Home);
        if (i == 160) input.press(Key::L);
        frameOf(input);
        stepAlone(i == 20 ? Keys{{Key::Tab}} : i == 21 ? Keys{{Key::C}} : i == 150 ? Keys{{Key::Home}} : i == 160 ? Keys{{Key::L}} : Keys{{}});
    }
    ASSERT_EQ(world.run.animals.size(), alone.run.animals.size());
    for (std::size_t i = 0; i < alone.run.animals.size(); ++i) {
        EXPECT_TRUE(sameBits(world.run.animals[i].position.x, alone.run.animals[i].position.x)) << i;
        EXPECT_TRUE(sameBits(world.run.animals[i].position.y, alone.run.animals[i].position.y)) << i;
        EXPECT_TRUE(sameBits(world.run.animals[i].energy, alone.run.animals[i].energy)) << i;
    }
    EXPECT_TRUE(sameBits(world.run.stats.elapsed, alone.run.stats.elapsed));
}

// L hides the labels and shows them again; G shows the Evolution window at
// a size where its plots read.
TEST_F(WindowFrames, LHidesTheLabelsAndGShowsTheEvolutionWindow) {
    frame({{Key::P}});
    frame({});
    const std::vector<ImDrawVert> labelled = picture;
    frame({{Key::L}});
    EXPECT_LT(picture.size() + 20 * 10, labelled.size()) << "L: the labels' glyphs are gone";
    frame({{Key::L}});
    EXPECT_TRUE(samePicture(picture, labelled)) << "L again: the same picture";

    EXPECT_FALSE(shown("Evolution"));
    frame({{Key::G}});
    frame({});
    ASSERT_TRUE(shown("Evolution"));
    const ImGuiWindow* evolution = ImGui::FindWindowByName("Evolution");
    EXPECT_GE(evolution->Size.x, 500.0f);
    EXPECT_GE(evolution->Size.y, 350.0f);
    EXPECT_EQ(evolution->Flags & (ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove), 0) << "moved and resized";
    EXPECT_TRUE(shown("Graphs")) << "the Graphs window keeps its plots";
    frame({{Key::G}});
    frame({});
    EXPECT_FALSE(shown("Evolution"));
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


// The place of a rule in the Experiment window's fields.
std::size_t ruleIndex(const std::string& name) {
    std::size_t index = 0;
    for (const RuleField& field : ruleFields()) {
        if (ruleName(field) == name) return index;
        ++index;
    }
    ADD_FAILURE() << "no rule " << name;
    return 0;
}

// E shows the Experiment window with the rules in use; a bad value is refused
// as it is typed, with its reason, and keeps Apply from acting; good values
// are marked as edited until Apply starts a world under them from the
// generator's stream, as F starts one; the keys still act meanwhile.
TEST_F(WindowFrames, ExperimentWindowEditsAndAppliesRules) {
    frame({{Key::E}});
    ASSERT_TRUE(shown("Experiment"));
    ExperimentPanel& panel = dashboard.experiment;
    ASSERT_EQ(panel.texts.size(), ruleFields().size());
    EXPECT_EQ(panel.texts[ruleIndex("network.hidden")], "[32, 32]");
    EXPECT_EQ(rulesInUseName(dashboard, world.run.rules), "default rules");

    struct Refused {
        const char* rule;
        const char* text;
        const char* reason;  // a part of the message
    };
    for (const Refused& bad : {Refused{"world.pellets", "0", "out of range"},
                               Refused{"population.size", "many", "not a TOML value"},
                               Refused{"network.hidden", "[8, 8, 8, 8, 8]", "out of range"},
                               Refused{"energy.drain", "-1.5", "out of range"}}) {
        SCOPED_TRACE(std::string(bad.rule) + " = " + bad.text);
        const std::size_t i = ruleIndex(bad.rule);
        editRule(panel, i, bad.text);
        EXPECT_NE(panel.errors[i].find(bad.reason), std::string::npos) << panel.errors[i];
        EXPECT_TRUE(ruleEdited(panel, i, world.run.rules));
        EXPECT_FALSE(draftReady(panel));
        requestApply(panel);
        EXPECT_FALSE(panel.applyRequested);
        EXPECT_TRUE(panel.messageIsError);
        editRule(panel, i, ruleValueText(*findRule(bad.rule), world.run.rules));
        EXPECT_TRUE(panel.errors[i].empty());
        EXPECT_FALSE(ruleEdited(panel, i, world.run.rules));
    }
    // Each value good alone, not together.
    editRule(panel, ruleIndex("breeding.survivors"), "60");
    EXPECT_TRUE(panel.errors[ruleIndex("breeding.survivors")].empty()) << "within its own range";
    EXPECT_NE(panel.problem.find("population.size"), std::string::npos) << panel.problem;
    EXPECT_FALSE(draftReady(panel));
    editRule(panel, ruleIndex("breeding.survivors"), "2");

    editRule(panel, ruleIndex("population.size"), "80");
    editRule(panel, ruleIndex("world.pellets"), "150");
    editRule(panel, ruleIndex("network.hidden"), "[8]");
    EXPECT_TRUE(ruleEdited(panel, ruleIndex("population.size"), world.run.rules));
    EXPECT_FALSE(ruleEdited(panel, ruleIndex("world.width"), world.run.rules));
    const Rules edited = panel.draft;
    frame({});
    EXPECT_EQ(world.run.rules, defaultRules()) << "nothing applies before Apply";

    // Apply as F: the same draws from the same generator.
    while (world.run.stats.history.empty()) frame({{}, {Key::W}}), frame({{Key::Space}}), frame({{Key::Space}});
    World asF = world;
    asF.run.rules = edited;
    resetWorld(asF);
    requestApply(panel);
    frame({{Key::P}});
    EXPECT_EQ(world.run.rules, edited);
    EXPECT_EQ(world.run.animals.size(), 80u);
    EXPECT_EQ(world.run.food.size(), 150u);
    EXPECT_EQ(world.run.animals[0].network.packedWeights.size(), static_cast<std::size_t>(connectionCountOf({3, 8, 4})));
    EXPECT_TRUE(world.run.stats.history.empty());
    EXPECT_TRUE(dashboard.generationSpreads.empty());
    EXPECT_EQ(world.run.rng.state, asF.run.rng.state) << "the generator's stream goes on";
    for (std::size_t i = 0; i < world.run.animals.size(); ++i)
        ASSERT_EQ(world.run.animals[i].network.packedWeights, asF.run.animals[i].network.packedWeights) << i;
    EXPECT_FALSE(ruleEdited(panel, ruleIndex("population.size"), world.run.rules)) << "no longer marked";
    EXPECT_EQ(rulesInUseName(dashboard, world.run.rules), "edited");

    // The keys act while the window is open; the world runs under the rules.
    frame({{Key::P, Key::Space}});
    for (int i = 0; i < 40 && world.run.stats.history.size() < 2; ++i) frame({});
    EXPECT_GE(world.run.stats.history.size(), 2u);
    EXPECT_EQ(world.run.animals.size(), 80u);

    draftDefaults(panel);
    EXPECT_TRUE(ruleEdited(panel, ruleIndex("population.size"), world.run.rules));
    requestApply(panel);
    frame({});
    EXPECT_EQ(world.run.rules, defaultRules());
    EXPECT_EQ(rulesInUseName(dashboard, world.run.rules), "default rules");

    frame({{Key::E}});
    EXPECT_FALSE(shown("Experiment")) << "E again hides it";
}

// Save writes the draft to experiments/NAME.toml, which reads back to it;
// names that are not a plain file name are refused; a name taken is replaced
// only after a yes.
TEST_F(WindowFrames, ExperimentWindowSavesWithoutReplacingUnasked) {
    frame({{Key::E}});
    ExperimentPanel& panel = dashboard.experiment;
    editRule(panel, ruleIndex("energy.drain"), "20");
    for (const char* name : {"", ".hidden", "../up", "a/b", "tab\there", "/abs"}) {
        SCOPED_TRACE(name);
        panel.saveName = name;
        saveDraft(panel);
        EXPECT_TRUE(panel.messageIsError);
        EXPECT_FALSE(fs::exists(folder / "experiments")) << "nothing written";
    }
    EXPECT_FALSE(fs::exists(folder / "up.toml"));

    panel.saveName = "drain 20";
    saveDraft(panel);
    EXPECT_FALSE(panel.messageIsError) << panel.message;
    const fs::path path = folder / "experiments" / "drain 20.toml";
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(readFile(path.string()), experimentText(panel.draft));
    Rules back = defaultRules();
    std::string error;
    ASSERT_TRUE(loadExperimentFile(path.string(), back, error)) << error;
    EXPECT_EQ(back, panel.draft);
    EXPECT_EQ(panel.experiments, std::vector<std::string>{"drain 20.toml"}) << "listed";

    const std::string first = readFile(path.string());
    editRule(panel, ruleIndex("energy.drain"), "30");
    panel.saveName = "drain 20.toml";  // the same file
    saveDraft(panel);
    EXPECT_EQ(panel.replacePath, path.string()) << "asks first";
    EXPECT_EQ(readFile(path.string()), first);
    confirmSave(panel, false);
    EXPECT_EQ(readFile(path.string()), first) << "kept";
    EXPECT_TRUE(panel.replacePath.empty());
    saveDraft(panel);
    confirmSave(panel, true);
    EXPECT_EQ(readFile(path.string()), experimentText(panel.draft)) << "replaced after the yes";
    EXPECT_NE(readFile(path.string()), first);
    EXPECT_EQ(entriesOf(folder / "experiments").size(), 1u) << "no temporary file left";
}

// The Experiment window lists experiments/ as it opens; a good file becomes
// the draft and, applied, the world's rules, named in the help; a bad one
// says why and changes nothing.
TEST_F(WindowFrames, ExperimentWindowLoadsFromTheFolder) {
    fs::create_directory(folder / "experiments");
    writeFile((folder / "experiments" / "small.toml").string(), "[population]\nsize = 12\n[network]\nhidden = [4]\n");
    writeFile((folder / "experiments" / "broken.toml").string(), "[population]\nsize = 1\n");
    writeFile((folder / "experiments" / "notes.txt").string(), "not an experiment\n");
    frame({{Key::E}});
    ExperimentPanel& panel = dashboard.experiment;
    EXPECT_EQ(panel.experiments, (std::vector<std::string>{"broken.toml", "small.toml"}));

    const Rules before = panel.draft;
    EXPECT_FALSE(loadExperiment(panel, "broken.toml"));
    EXPECT_TRUE(panel.messageIsError);
    EXPECT_NE(panel.message.find("broken.toml"), std::string::npos) << panel.message;
    EXPECT_NE(panel.message.find("population.size"), std::string::npos) << panel.message;
    EXPECT_EQ(panel.draft, before);

    ASSERT_TRUE(loadExperiment(panel, "small.toml")) << panel.message;
    EXPECT_EQ(panel.texts[ruleIndex("population.size")], "12");
    EXPECT_EQ(world.run.rules, defaultRules()) << "loading fills the fields; Apply starts the world";
    requestApply(panel);
    frame({});
    EXPECT_EQ(world.run.animals.size(), 12u);
    EXPECT_EQ(world.run.rules.network.hidden, std::vector<int32_t>{4});
    EXPECT_EQ(rulesInUseName(dashboard, world.run.rules), "small.toml");
    editRule(panel, ruleIndex("population.size"), "13");
    requestApply(panel);
    frame({});
    EXPECT_EQ(rulesInUseName(dashboard, world.run.rules), "edited");
}

// O lists runs/ newest first with their generation, best score and changed
// rules, reading only as many as the limits allow; choosing one continues it
// exactly as a start on that file does; a bad one says why and changes
// nothing.
TEST_F(WindowFrames, OpenWindowContinuesARunAsAStartOnItDoes) {
    fs::create_directory(folder / "runs");
    World other = makeWorld(rulesWith({"population.size=20", "energy.drain=20"}), 7);
    other.run.controls.fastMode = true;
    while (other.run.stats.generation < 2) stepWorld(other, FrameRequest{});
    other.run.controls.fastMode = false;
    ASSERT_TRUE(saveRun(runs() + "older.json", other).ok());
    for (int i = 0; i < 3; ++i) frame({{Key::Space}}), frame({{Key::Space}});
    ASSERT_TRUE(saveRun(runs() + "newer.json", world).ok());
    writeFile(runs() + "broken.json", "{\"format\": \"zelvane-run\"}\n");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(runs() + "older.json", now - std::chrono::hours(3));
    fs::last_write_time(runs() + "newer.json", now - std::chrono::hours(2));
    fs::last_write_time(runs() + "broken.json", now - std::chrono::hours(1));

    frame({{Key::O}});
    ASSERT_TRUE(shown("Open"));
    const OpenPanel& panel = dashboard.open;
    ASSERT_EQ(panel.runs.size(), 3u);
    EXPECT_EQ(panel.runs[0].name, "broken.json");
    EXPECT_EQ(panel.runs[1].name, "newer.json");
    EXPECT_EQ(panel.runs[2].name, "older.json");
    EXPECT_NE(panel.runs[0].error, "");
    EXPECT_EQ(panel.runs[1].error, "");
    EXPECT_EQ(panel.runs[2].generation, other.run.stats.generation);
    EXPECT_EQ(panel.runs[2].bestScore, other.run.stats.bestScore);
    EXPECT_EQ(panel.runs[2].changedRules,
              (std::vector<std::string>{"population.size = 20", "energy.drain = 20.0"}));
    EXPECT_TRUE(panel.runs[1].changedRules.empty());

    // Chosen: the world is the run's, as `zelvane RUNFILE` starts on it.
    World started = makeWorld(defaultRules(), 0);
    FileActionState startedFiles;
    ASSERT_TRUE(loadRunAtStart(runs() + "older.json", started, startedFiles).ok());
    dashboard.open.runRequested = panel.runs[2].path;
    frame({{}, {Key::W}});
    advanceWorldFrame(started, startedFiles, heldW(), frameCommands(heldW()), runs());
    expectSameWorld(world, started);
    EXPECT_EQ(rulesInUseName(dashboard, world.run.rules), "the run " + runs() + "older.json");
    for (int i = 0; i < 3; ++i) {
        frame({{Key::Space}});
        FrameInput space;
        space.press(Key::Space);
        space.frameTime = 1.0f / 120.0f;
        advanceWorldFrame(started, startedFiles, space, frameCommands(space), runs());
    }
    expectSameWorld(world, started);

    const World kept = world;
    dashboard.open.runRequested = panel.runs[0].path;
    frame({{Key::P}});
    EXPECT_TRUE(dashboard.open.messageIsError);
    EXPECT_NE(dashboard.open.message.find("broken.json"), std::string::npos) << dashboard.open.message;
    EXPECT_EQ(world.run.rules, kept.run.rules);
    EXPECT_EQ(world.run.stats.generation, kept.run.stats.generation);

    // Only the newest are read when there are many, or when they are large.
    frame({{Key::O}});
    dashboard.open.limits.runsRead = 1;
    frame({{Key::O}});
    EXPECT_TRUE(dashboard.open.runs[0].read);
    EXPECT_FALSE(dashboard.open.runs[1].read);
    EXPECT_NE(dashboard.open.runs[1].error.find("not read"), std::string::npos);
    frame({{Key::O}});
    dashboard.open.limits = OpenLimits{};
    dashboard.open.limits.bytesRead = fs::file_size(runs() + "broken.json") + 10;
    frame({{Key::O}});
    EXPECT_TRUE(dashboard.open.runs[0].read);
    EXPECT_FALSE(dashboard.open.runs[1].read) << "over the bytes to read";
}

// O lists saves/ afresh each time it opens, with sizes; a chosen weight file
// goes into every animal, a bad one says why.
TEST_F(WindowFrames, OpenWindowImportsWeights) {
    frame({{Key::O}});
    ASSERT_EQ(dashboard.open.weights.size(), 1u);
    EXPECT_EQ(dashboard.open.weights[0].name, "slot.json");
    EXPECT_EQ(dashboard.open.weights[0].bytes, fs::file_size(saves("slot.json")));
    const World before = world;
    dashboard.open.importRequested = dashboard.open.weights[0].path;
    frame({{Key::P}});
    EXPECT_TRUE(dashboard.open.messageIsError);
    EXPECT_NE(dashboard.open.message.find("slot.json"), std::string::npos);
    EXPECT_EQ(world.run.animals[3].network.packedWeights, before.run.animals[3].network.packedWeights);

    World donor = makeWorld(defaultRules(), 99);
    ASSERT_TRUE(exportWeights(saves("donor.json"), donor.run.animals[5].network).ok());
    frame({{Key::O}});
    EXPECT_FALSE(shown("Open"));
    frame({{Key::O}});
    ASSERT_EQ(dashboard.open.weights.size(), 2u) << "listed afresh";
    EXPECT_EQ(dashboard.open.weights[0].name, "donor.json");
    dashboard.open.importRequested = dashboard.open.weights[0].path;
    frame({});
    EXPECT_FALSE(dashboard.open.messageIsError) << dashboard.open.message;
    for (const Animal& animal : world.run.animals)
        ASSERT_EQ(animal.network.packedWeights, donor.run.animals[5].network.packedWeights);
}

// + doubles and - halves the steps of the mode the world is in, from 1 up to
// fast mode's count; untouched, frames run what they always ran.
TEST_F(WindowFrames, PlusAndMinusDoubleAndHalveTheSteps) {
    World untouched = world;
    FileActionState untouchedFiles;
    EXPECT_EQ(frame({}), 1);
    EXPECT_EQ(frame({{Key::Space}}), 7200);
    EXPECT_EQ(frame({{Key::Space}}), 1);
    for (Key key : {Key::Count, Key::Space, Key::Space}) {
        FrameInput input;
        if (key != Key::Count) input.press(key);
        input.frameTime = 1.0f / 120.0f;
        advanceWorldFrame(untouched, untouchedFiles, input, frameCommands(input), runs());
    }
    expectSameWorld(world, untouched);
    EXPECT_FALSE(speed.changed);

    EXPECT_EQ(frame({{Key::Minus}}), 1) << "never below 1";
    std::vector<int32_t> seen;
    for (int i = 0; i < 15; ++i) seen.push_back(frame({{Key::Equals}}));
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 7200, 7200, 7200}));
    EXPECT_EQ(frame({}), 7200) << "the speed stays";
    EXPECT_EQ(frame({{Key::Minus}}), 3600);
    EXPECT_EQ(frame({{Key::Minus}}), 1800);
    EXPECT_TRUE(dashboard.speedChanged);
    EXPECT_EQ(dashboard.stepsAsked, 1800);

    // Fast mode keeps a speed of its own.
    EXPECT_EQ(frame({{Key::Space}}), 7200);
    EXPECT_EQ(frame({{Key::Minus}}), 3600);
    EXPECT_EQ(frame({{Key::Space}}), 1800);
    EXPECT_EQ(frame({{Key::Space}}), 3600);
    // Paused, N is one step whatever the speed.
    EXPECT_EQ(frame({{Key::P}}), 0);
    EXPECT_EQ(frame({{Key::N}}), 1);
    EXPECT_EQ(frame({{Key::P}}), 3600);

    // Rules with a smaller fast mode bound both speeds.
    startDraft(dashboard.experiment, world.run.rules);
    editRule(dashboard.experiment, ruleIndex("time.fast_factor"), "10");
    requestApply(dashboard.experiment);
    EXPECT_EQ(frame({}), 1200);
    EXPECT_EQ(frame({{Key::Equals}}), 1200);
}

// In a world whose steps are slow the budget holds a frame's steps to a
// quarter second, judged from the frames before, and follows the world as it
// turns faster or slower; a world the budget knows nothing of yet runs a
// few steps first.
TEST_F(WindowFrames, TheBudgetHoldsFastFramesOfASlowWorld) {
    startDraft(dashboard.experiment, world.run.rules);
    editRule(dashboard.experiment, ruleIndex("energy.drain"), "0");
    requestApply(dashboard.experiment);
    frame({});
    ASSERT_EQ(world.run.rules.energy.drain, 0.0f);
    speed.budgeted = true;
    // Step times in powers of two, so that the sums are exact.
    setStepTime(1.0 / 8192);  // 7200 steps would take 0.88 s
    EXPECT_EQ(frame({}), 1);
    EXPECT_EQ(frame({{Key::Space}}), 2048) << "a quarter second's steps";
    EXPECT_EQ(frame({}), 2048);
    EXPECT_EQ(dashboard.stepsAsked, 7200) << "asked for, and held back";

    setStepTime(1.0 / 1024);  // slower: the frame after the slow one is held to it
    frame({});
    EXPECT_EQ(frame({}), 256);
    EXPECT_EQ(frame({}), 256);
    setStepTime(1.0 / (1 << 17));  // fast enough: the full count again within a few frames
    int32_t steps = 0;
    int frames = 0;
    for (; frames < 30 && steps != 7200; ++frames) steps = frame({});
    EXPECT_EQ(steps, 7200);
    EXPECT_LE(frames, 10);

    // A new world under other rules: measured afresh.
    setStepTime(1.0 / 8192);
    editRule(dashboard.experiment, ruleIndex("population.size"), "60");
    requestApply(dashboard.experiment);
    EXPECT_EQ(frame({}), speed.probeSteps);
    EXPECT_EQ(frame({}), 2048);
    // One step a frame is never held back.
    setStepTime(10.0);
    frame({{Key::Space}});
    EXPECT_EQ(frame({}), 1);
}

// The budget counts a step's work by the animals alive: the steps left in a
// generation of few animals are cheap, those of the next generation, which
// starts full, are not.
TEST(FrameBudget, CountsTheWorkOfTheAnimalsAlive) {
    double clock = 0.0;
    FrameSpeed speed;
    speed.clock = SpeedClock{[](void* time) { return *static_cast<double*>(time); }, &clock};
    const FrameCommands none;
    const double perUnit = 1.0 / 65536;  // one living animal's part of a step
    auto run = [&](WorkAhead ahead) {
        const int32_t steps = frameStepLimit(speed, none, true, defaultRules(), ahead);
        clock += steps * (ahead.alive + 1) * perUnit;
        frameStepsDone(speed, steps, ahead.alive);
        return steps;
    };
    EXPECT_EQ(run({7, 50, 100000}), speed.probeSteps) << "unknown at first";
    EXPECT_EQ(run({7, 50, 100000}), 2048) << "a quarter second at 8 units a step";
    EXPECT_EQ(run({7, 50, 1000}), 1000 + (16384 - 1000 * 8) / 51) << "the next generation's steps cost 51 units";
    EXPECT_EQ(run({63, 50, 100000}), 256);
    speed.budgeted = false;
    EXPECT_EQ(run({63, 50, 100000}), 7200) << "a movie's frames run what they ask for";
}

}  // namespace
