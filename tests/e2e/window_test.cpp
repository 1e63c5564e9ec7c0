// The window program's parts that run without a display: the input snapshot,
// the seed, the output plot's buffer, the generation list's labels and the
// world renderer, on a headless ImGui context.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "headless_frame.h"

#include "app/world_renderer.h"
#include "platform/key_map.h"
#include "dashboard/generation_list.h"
#include "dashboard/output_history.h"
#include "sim/run_stats.h"
#include "platform/input.h"
#include "platform/seed.h"
#include "world/scenario.h"
#include "world/world.h"

namespace {

// Zeroes the whole event first, since SDL_Event is a union: fields not set here, such as
// keysym.mod, then read as 0, which is KMOD_NONE. A test that needs Ctrl or Shift sets the
// modifiers on the returned event. The quit event is built here too, where only the type carries
// meaning.
SDL_Event keyEvent(Uint32 type, SDL_Scancode scancode, Uint8 repeat = 0) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    event.key.keysym.scancode = scancode;
    event.key.repeat = repeat;
    return event;
}

// Each case runs one frame by hand: begin the frame, feed its events in order, then look at the
// result. A press must outlive a release in the same frame, or a quick tap between two frames
// would be lost.
TEST(InputSnapshot, KeysPressedSinceTheLastFrame) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        bool fPressed;
        bool close;
    };
    const Case cases[] = {
        {"down", {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F)}, true, false},
        {"down and up within the frame",
         {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F), keyEvent(SDL_KEYUP, SDL_SCANCODE_F)}, true, false},
        {"auto-repeat of a held key", {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F, 1)}, false, false},
        {"release only", {keyEvent(SDL_KEYUP, SDL_SCANCODE_F)}, false, false},
        {"Esc", {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE)}, false, true},
        {"F and Esc in one frame",
         {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F), keyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE)}, true, true},
        {"close button", {keyEvent(SDL_QUIT, SDL_SCANCODE_UNKNOWN)}, false, true},
    };
    for (const Case& c : cases) {
        FrameInput input;
        // Without this stale press, the cases that expect false would pass even if beginFrameInput
        // cleared nothing.
        input.press(Key::F);  // left over from the previous frame
        beginFrameInput(input, 0.02f);
        bool close = false;
        // applyEvent stands left of || so that it runs for every event. With `close` first, the
        // operator would skip all events after a close request. In the Esc case the one event
        // returns true and `close` keeps it.
        for (const SDL_Event& event : c.events) close = applyEvent(event, input) || close;
        EXPECT_EQ(input.isPressed(Key::F), c.fPressed) << c.name;
        EXPECT_EQ(close, c.close) << c.name;
        EXPECT_FLOAT_EQ(input.frameTime, 0.02f) << c.name;
    }
}

// Ctrl as it was at the key press, even when released before the frame runs.
TEST(InputSnapshot, CtrlAtAKeyPress) {
    const struct {
        const char* name;
        Uint16 modifiers;
        Uint8 repeat;
        bool ctrl;
    } cases[] = {
        {"S with left Ctrl", KMOD_LCTRL, 0, true},
        {"S with right Ctrl", KMOD_RCTRL, 0, true},
        {"S with Shift", KMOD_LSHIFT, 0, false},
        {"S alone", KMOD_NONE, 0, false},
        {"auto-repeat with Ctrl", KMOD_LCTRL, 1, false},
    };
    // Every case sends the same two events, press then release, and differs only in the modifiers
    // and the repeat flag of the press.
    for (const auto& c : cases) {
        FrameInput input;
        input.ctrl = true;  // left over from the previous frame
        beginFrameInput(input, 0.02f);
        SDL_Event down = keyEvent(SDL_KEYDOWN, SDL_SCANCODE_S, c.repeat);
        // The modifiers travel inside the press event, so the test needs no real keyboard state
        // for them.
        down.key.keysym.mod = c.modifiers;
        applyEvent(down, input);
        // The release has modifiers 0, as if Ctrl had already been let go. With left Ctrl the test
        // still expects ctrl to be true afterwards, so a release must not overwrite what the press
        // recorded.
        applyEvent(keyEvent(SDL_KEYUP, SDL_SCANCODE_S), input);
        EXPECT_EQ(input.ctrl, c.ctrl) << c.name;
        EXPECT_EQ(input.isPressed(Key::S), c.repeat == 0) << c.name;
        // The save command needs Ctrl and a fresh press together. A repeat with Ctrl held gives no
        // command, so holding the keys down does not save again and again.
        EXPECT_EQ(frameCommands(input).has(Command::SaveRun), c.ctrl && c.repeat == 0) << c.name;
    }
}

// A left click counts for the frame it arrives in, at the place it happened;
// other buttons and a new frame without a click clear it.
TEST(InputSnapshot, LeftClickAndItsPlace) {
    const struct {
        const char* name;
        Uint8 button;
        bool clicked;
    } cases[] = {{"left", SDL_BUTTON_LEFT, true}, {"right", SDL_BUTTON_RIGHT, false}, {"middle", SDL_BUTTON_MIDDLE, false}};
    for (const auto& c : cases) {
        FrameInput input;
        beginFrameInput(input, 0.01f);
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = c.button;
        event.button.x = 321;
        event.button.y = 654;
        // The return value means a request to close, which no mouse button makes.
        EXPECT_FALSE(applyEvent(event, input)) << c.name;
        EXPECT_EQ(input.mouseClicked, c.clicked) << c.name;
        // The place is checked for the left button only; for the others the test makes no demand
        // on input.mouse.
        if (c.clicked) {
            EXPECT_EQ(input.mouse.x, 321.0f);
            EXPECT_EQ(input.mouse.y, 654.0f);
        }
        // Starts a second frame without any event, so a click that stayed set would be seen twice.
        beginFrameInput(input, 0.01f);
        EXPECT_FALSE(input.mouseClicked) << c.name << ": the next frame";
    }
}

// Keys are looked up by scancode, the physical position, so the layout of the keyboard does not
// matter. A key added to the map needs a row here to be covered.
TEST(InputSnapshot, PhysicalKeysAndHeldState) {
    const std::pair<SDL_Scancode, Key> keys[] = {
        {SDL_SCANCODE_F, Key::F},       {SDL_SCANCODE_SPACE, Key::Space}, {SDL_SCANCODE_R, Key::R},
        {SDL_SCANCODE_A, Key::A},       {SDL_SCANCODE_W, Key::W},         {SDL_SCANCODE_DOWN, Key::Down},
        {SDL_SCANCODE_D, Key::D},       {SDL_SCANCODE_1, Key::One},       {SDL_SCANCODE_2, Key::Two},
        {SDL_SCANCODE_3, Key::Three},   {SDL_SCANCODE_4, Key::Four},      {SDL_SCANCODE_RETURN, Key::Enter},
        {SDL_SCANCODE_P, Key::P},       {SDL_SCANCODE_N, Key::N},         {SDL_SCANCODE_H, Key::H},
        {SDL_SCANCODE_S, Key::S},       {SDL_SCANCODE_TAB, Key::Tab},     {SDL_SCANCODE_I, Key::I},
        {SDL_SCANCODE_V, Key::V},
    };
    for (const auto& [scancode, key] : keys) {
        EXPECT_EQ(keyForScancode(scancode), key) << SDL_GetScancodeName(scancode);
        // One key is down at a time. The loop over all slots then shows that it sets its own slot
        // and no other, which also catches two keys sharing a slot.
        Uint8 state[SDL_NUM_SCANCODES] = {};
        state[scancode] = 1;
        FrameInput input;
        readHeldKeys(state, input);
        for (std::size_t i = 0; i < FrameInput::keyCount; ++i)
            EXPECT_EQ(input.held[i], static_cast<Key>(i) == key) << SDL_GetScancodeName(scancode);
    }
    // Key::Count is the answer for a scancode without a key. The keypad's Enter and 1 have
    // scancodes of their own and do not stand in for the main ones.
    EXPECT_EQ(keyForScancode(SDL_SCANCODE_KP_ENTER), Key::Count);
    EXPECT_EQ(keyForScancode(SDL_SCANCODE_KP_1), Key::Count);
}

// The largest seed is 2^64 - 1. One more must be refused, not wrapped to 0, and "-1" must not turn
// into the largest value, as an unsigned conversion would make it.
TEST(Seed, OnlyWholeDecimalNumbers) {
    const struct {
        const char* text;
        bool valid;
        uint64_t seed;
    } cases[] = {
        {"42", true, 42},
        {" 7 ", true, 7},
        {"0", true, 0},
        {"18446744073709551615", true, 18446744073709551615ull},
        {"18446744073709551616", false, 0},
        {"-1", false, 0},
        {"", false, 0},
        {"12x", false, 0},
        {"x12", false, 0},
        {nullptr, false, 0},
    };
    for (const auto& c : cases) {
        // 99 is the seed of no row, so a refused text that still wrote to `seed` shows up in the
        // second check.
        uint64_t seed = 99;
        EXPECT_EQ(parseSeed(c.text, seed), c.valid) << (c.text ? c.text : "(unset)");
        EXPECT_EQ(seed, c.valid ? c.seed : 99u) << (c.text ? c.text : "(unset)");
    }
}

TEST(OutputHistory, FillsThenRollsWithoutAllocating) {
    OutputHistory history(2000);
    // Taken before the first point is added, so the buffer must have its full capacity from
    // construction. The same address at every checkpoint means that it never moved.
    const ImVec2* storage = history.points.Data;
    // After n points: how many are held, the offset, and the n of the oldest.
    const struct {
        int added;
        int size;
        int offset;
        int oldest;
    } cases[] = {{1, 1, 0, 1}, {1999, 1999, 0, 1}, {2000, 2000, 0, 1},
                 {2001, 2000, 1, 2}, {3999, 2000, 1999, 2000}, {4000, 2000, 0, 2001}};
    // The count carries on from one row to the next, so the rows must stay in ascending order of
    // `added`.
    int added = 0;
    for (const auto& c : cases) {
        while (added < c.added) {
            ++added;
            history.addPoint(static_cast<float>(added), -static_cast<float>(added));
        }
        EXPECT_EQ(history.points.Size, c.size) << c.added;
        EXPECT_EQ(history.offset, c.offset) << c.added;
        // Point n lies in slot (n - 1) % 2000. After 3999 points, slots 0 to 1998 hold points 2001
        // to 3999 and slot 1999 still holds point 2000, so the oldest is at offset 1999. One more
        // point overwrites it and the offset returns to 0.
        const ImVec2 oldest = history.points[history.offset];
        EXPECT_EQ(oldest.x, static_cast<float>(c.oldest)) << c.added;
        EXPECT_EQ(oldest.y, -static_cast<float>(c.oldest)) << c.added;
        // The newest point is in the slot before the offset, wrapping round. After 2001 points
        // that is (1 + 2000 - 1) % 2000 = 0, the slot just overwritten.
        const ImVec2 newest = history.points[(history.offset + history.points.Size - 1) % history.points.Size];
        EXPECT_EQ(newest.x, static_cast<float>(c.added)) << c.added;
        EXPECT_EQ(history.points.Data, storage) << c.added;
    }
}

// The middle number is the change in fitness from the record before, and 0 for the first, which
// has none. For the third row it is 10.0 - 8.25 = 1.75. The values are exact in binary, so the six
// printed decimals do not hang on rounding.
TEST(GenerationList, RowLabels) {
    const std::vector<GenerationRecord> history = {{1, 8.5f, 20.0f}, {2, 8.25f, 30.0f}, {3, 10.0f, 40.0f}, {4, -1.5f, 0.0f}};
    const char* expected[] = {
        "Gen:1   0.000000   Fit:8.500000",
        "Gen:2   -0.250000   Fit:8.250000",
        "Gen:3   1.750000   Fit:10.000000",
        "Gen:4   -11.500000   Fit:-1.500000",
    };
    for (std::size_t i = 0; i < history.size(); ++i) {
        char label[128];
        formatGenerationRow(history, i, label, sizeof label);
        EXPECT_STREQ(label, expected[i]);
    }
}

// Measures drawing by the vertices it adds, so that no pixels or display are needed.
class RendererFrame : public HeadlessFrame {
protected:
    // Vertices one animal adds to the background draw list.
    static int animalVertices(const Animal& animal, const FrameInput& input) {
        ImDrawList* draw = ImGui::GetBackgroundDrawList();
        // The draw list keeps growing during a test, so only the difference in size belongs to
        // this call.
        const int before = draw->VtxBuffer.Size;
        drawAnimal(animal, input);
        return draw->VtxBuffer.Size - before;
    }
};

TEST_F(RendererFrame, WhatAnAnimalDraws) {
    Animal animal;
    animal.position = {300.0f, 200.0f};
    animal.facing = {1.0f, 0.0f};
    animal.foodBearing = 1.0f;
    // Gives the baseline: the other inputs below must add vertices to it or leave it unchanged.
    FrameInput away;  // mouse far away, no key

    FrameInput hoverEdge;  // exactly 40 pixels away: inclusive
    hoverEdge.mouse = {340.0f, 200.0f};
    FrameInput hoverOutside;
    hoverOutside.mouse = {340.01f, 200.0f};
    FrameInput foodLine;
    foodLine.hold(Key::A);

    const int plain = animalVertices(animal, away);
    EXPECT_GT(plain, 0);
    EXPECT_GT(animalVertices(animal, hoverEdge), plain);
    EXPECT_EQ(animalVertices(animal, hoverOutside), plain);
    EXPECT_GT(animalVertices(animal, foodLine), plain);

    Animal elite = animal;
    elite.elite = true;
    EXPECT_GT(animalVertices(elite, away), plain);

    // A dead animal gets everything that adds vertices to a living one: the elite mark, the food
    // line's key and the mouse right on it. Zero then shows that death overrides them all.
    Animal dead = animal;
    dead.alive = false;
    dead.elite = true;
    FrameInput everything = foodLine;
    everything.mouse = {300.0f, 200.0f};
    EXPECT_EQ(animalVertices(dead, everything), 0);
}

TEST_F(RendererFrame, EatenPelletsAreNotDrawn) {
    std::vector<Food> food(3);
    food[1].eaten = true;
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    drawWorld({}, food, FrameInput{});
    // Takes the whole buffer as the share of two pellets, which holds only if nothing else has
    // been drawn. With 12 vertices a pellet this would be 24, and the second call must add 24 / 2
    // * 3 = 36. A fixed extra in each call would break the equality.
    const int twoPellets = draw->VtxBuffer.Size;
    food[1].eaten = false;
    drawWorld({}, food, FrameInput{});
    EXPECT_EQ(draw->VtxBuffer.Size - twoPellets, twoPellets / 2 * 3);
}

// In the whole-world view of a 2000-animal world only readable labels are
// drawn: some 100 at most, none overlapping, the chosen and the elite first.
TEST_F(RendererFrame, ABigWorldDrawnSmallShowsOnlyReadableLabels) {
    Rules rules = defaultRules();
    rules.population.size = 2000;
    rules.world.pellets = 4000;
    rules.world.width = 7600;
    rules.world.height = 7600;
    World world = makeWorld(rules, 5);
    std::vector<Animal>& animals = world.run.animals;
    // Marked by hand so that there is one known elite to look for behind the chosen animal.
    animals[1234].elite = true;
    WorldPicture picture;
    picture.view = defaultView(rules, 1200.0f);
    picture.chosen = 77;
    const std::vector<std::size_t> labelled = labelledAnimals(animals, picture);
    EXPECT_LE(labelled.size(), 100u);
    EXPECT_GE(labelled.size(), 40u) << "a readable share of the crowd";
    ASSERT_FALSE(labelled.empty());
    const Vector2 chosenAt = picture.view.toPicture(animals[77].position);
    // Where animal 77 stands follows from the world's seed. Its rank can be checked only if it is
    // in the picture with room to the right and below, so otherwise the order is not tested.
    if (chosenAt.x >= 0 && chosenAt.y >= 0 && chosenAt.x < 1170 && chosenAt.y < 1172) {
        EXPECT_EQ(labelled[0], 77u) << "the chosen animal first";
        EXPECT_EQ(labelled[1], 1234u) << "then the elite";
    }
    for (std::size_t a = 0; a < labelled.size(); ++a)
        for (std::size_t b = a + 1; b < labelled.size(); ++b) {
            const Vector2 p = picture.view.toPicture(animals[labelled[a]].position);
            const Vector2 q = picture.view.toPicture(animals[labelled[b]].position);
            // Two labels overlap only when they are close in both directions, so distance in one
            // is enough: 40 pixels apart across and 0 down passes, 20 and 20 does not.
            EXPECT_TRUE(std::fabs(p.x - q.x) >= 31.0f || std::fabs(p.y - q.y) >= 24.0f) << labelled[a] << " " << labelled[b];
        }
    // Zoomed to 1:1 and beyond, every animal in sight has its labels.
    picture.view = WorldView{1.0f, {3000.0f, 3000.0f}};
    const std::size_t inSight = static_cast<std::size_t>(std::count_if(animals.begin(), animals.end(), [&](const Animal& a) {
        const Vector2 p = picture.view.toPicture(a.position);
        return a.alive && p.x >= 0 && p.y >= 0 && p.x < 1200 && p.y < 1200;
    }));
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    const int before = draw->VtxBuffer.Size;
    // The same world is drawn twice, with and without labels. Everything else adds the same
    // vertices both times and cancels out in the difference.
    drawWorld(animals, {}, FrameInput{}, nullptr, picture);
    const int withLabels = draw->VtxBuffer.Size - before;
    picture.labels = false;
    drawWorld(animals, {}, FrameInput{}, nullptr, picture);
    const int without = draw->VtxBuffer.Size - before - withLabels;
    // Two labels of four or more glyphs of 4 vertices each per animal.
    EXPECT_GE(withLabels - without, static_cast<int>(inSight) * 2 * 4 * 4);
}

// Positions far off the picture, zoomed in, or not numbers at all are left
// out or clamped, never cast out of range; an animal off the picture is
// marked at its edge, in its colour.
TEST_F(RendererFrame, FarPositionsAreCulledAndMarkedAtTheEdge) {
    // One animal far to the right, one with a coordinate that is no number, one far off towards
    // negative coordinates, and one at an ordinary place.
    std::vector<Animal> animals(4);
    animals[0].position = {1.0e30f, 600.0f};
    animals[1].position = {NAN, 5.0f};
    animals[2].position = {-1.0e9f, -1.0e9f};
    animals[3].position = {600.0f, 600.0f};
    for (Animal& animal : animals) {
        animal.facing = {1.0f, 0.0f};
        // A colour of its own, by which the loop below picks the animals' vertices out of the
        // buffer.
        animal.network.color = {10, 200, 30, 255};
        animal.elite = true;
    }
    std::vector<Food> food(2);
    food[0].position = {3.0e38f, -3.0e38f};
    food[1].position = {600.0f, 600.0f};
    WorldPicture picture;
    picture.view = WorldView{8.0f, {560.0f, 560.0f}};
    picture.edgeMarks = true;
    picture.worldWidth = 1200.0f;
    picture.worldHeight = 1200.0f;
    FrameInput input;
    // The mouse is out of range as well, so the distance test for hovering also meets huge and NaN
    // values.
    input.mouse = {1.0e20f, NAN};
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    const int before = draw->VtxBuffer.Size;
    drawWorld(animals, food, input, nullptr, picture);
    int atRightEdge = 0;
    for (int i = before; i < draw->VtxBuffer.Size; ++i) {
        const ImDrawVert& v = draw->VtxBuffer[i];
        // Stops at the first vertex that is not finite. The bound on the next line is still
        // needed: 1e30 enlarged 8 times is a finite float, but far too large to be cast to an
        // integer.
        ASSERT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y)) << i;
        EXPECT_TRUE(std::fabs(v.pos.x) < 1.0e7f && std::fabs(v.pos.y) < 1.0e7f) << v.pos.x << " " << v.pos.y;
        if (v.col == IM_COL32(10, 200, 30, 255) && v.pos.x > 1180.0f) ++atRightEdge;
    }
    // Three vertices are the fewest that a filled shape can have.
    EXPECT_GE(atRightEdge, 3) << "a mark at the right edge for the animal far to the right";
}

}  // namespace
