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
        return frameOf(input);
    }

    // The same for any input: the wheel and the pan buttons too.
    int32_t frameOf(FrameInput input) {
        input.frameTime = 1.0f / 120.0f;
        const FrameCommands commands = frameCommands(input);
        const FrameSteps steps = advanceWorldFrame(world, files, input, commands, runs());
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

    std::string runs() const { return (folder / "runs").string() + "/"; }
    std::string saves(const std::string& name) const { return (folder / "saves" / name).string(); }

    fs::path folder;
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

}  // namespace
