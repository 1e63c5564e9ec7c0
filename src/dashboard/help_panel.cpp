/*
 * Toggles and draws a corner panel of text on the keys, the mouse, the current run and its rules.
 * drawHelp first applies the Help command to the state, then draws either a one-line hint or the
 * full panel, whose sections are written from top to bottom into one window. The sections only
 * read the world and the state; the shown flag is the one value changed here.
 */
#include "dashboard/help_panel.h"

#include <algorithm>
#include <string_view>

#include <imgui.h>

#include "platform/key_map.h"
#include "base/simd_level.h"
#include "dashboard/dashboard.h"
#include "dashboard/dashboard_state.h"
#include "dashboard/dashboard_window.h"
#include "dashboard/lab_windows.h"
#include "world/world.h"

namespace {

// A panel without title bar, fixed to the bottom-left corner, that the mouse
// passes through.
bool beginCornerPanel(const char* id) {
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                   ImGuiWindowFlags_NoMouseInputs;
    const float margin = 10.0f;
    // The pivot (0, 1) pins the window's bottom-left corner, so the panel grows upward as lines
    // are added. On a display 600 pixels high its lower edge stays at 590.
    ImGui::SetNextWindowPos(ImVec2(margin, ImGui::GetIO().DisplaySize.y - margin), ImGuiCond_Always, ImVec2(0, 1));
    ImGui::SetNextWindowBgAlpha(0.6f);
    // End must follow whatever Begin returns, so callers may ignore the result but not leave out
    // the End.
    return ImGui::Begin(id, nullptr, flags);
}

// Measures the widest key name first, so that all descriptions start at the same x whatever the
// font.
void drawKeys() {
    separatorText("Keys");
    float keyWidth = 0;
    for (const KeyBinding& binding : keyBindings) keyWidth = std::max(keyWidth, ImGui::CalcTextSize(binding.keyName).x);
    const float descriptionX = ImGui::GetCursorPosX() + keyWidth + ImGui::GetStyle().ItemSpacing.x * 2;
    // Only neighbours are compared, so the bindings of one key must stand next to each other in
    // keyBindings to share a name.
    const char* previous = "";
    for (const KeyBinding& binding : keyBindings) {
        // A key with two meanings (A) is named once.
        const bool sameKey = std::string_view(binding.keyName) == previous;
        // Even the empty text starts a line, which SameLine then continues; without it the
        // description would land on the line before.
        ImGui::TextUnformatted(sameKey ? "" : binding.keyName);
        ImGui::SameLine(descriptionX);
        ImGui::TextUnformatted(binding.description);
        previous = binding.keyName;
    }
}

// What the mouse does over the world.
void drawMouse() {
    separatorText("Mouse");
    ImGui::TextUnformatted("click an animal: choose it (a ring, a line to its food)");
    ImGui::TextUnformatted("click the ground: clear the choice; Tab: the next one");
    ImGui::TextUnformatted("I: its brain in the inspector; near an animal: its outputs");
    ImGui::TextUnformatted("wheel over the world: zoom around the pointer");
    ImGui::TextUnformatted("right or middle drag: pan; C: follow the chosen; Home: all");
}

void drawRun(const World& world, const DashboardState& state, uint64_t seed, int32_t steps) {
    separatorText("Run");
    // uint64_t is unsigned long on some platforms, while %llu needs unsigned long long.
    const auto s = static_cast<unsigned long long>(seed);
    ImGui::Text("Seed %llu: run it again with ZELVANE_SEED=%llu", s, s);
    const WorldControls& controls = world.run.controls;
    ImGui::Text("Locomotion: %s", controls.steeringMode == SteeringMode::Momentum ? "Momentum" : "Kinematic");
    ImGui::Text("Fast mode: %s", controls.fastMode ? "on" : "off");
    ImGui::Text("Paused: %s", controls.paused ? "yes (N: one step, P: resume)" : "no");
    // The vector level is named only while the fast path runs, since the other path is shown as
    // plain whatever `simd` holds.
    ImGui::Text("Vector path: %s", world.path == StepPath::Fast ? simdLevelName(world.simd) : "plain");
    ImGui::Text("Steps per second: %.0f", static_cast<double>(state.stepRate.perSecond));
    if (state.stepsAsked > 0) {
        ImGui::Text("Speed: %d update steps per frame (+, -)", static_cast<int>(state.stepsAsked));
        // With 64 steps asked and 20 run, the second line appears. A frame that ran none, or all
        // of them, adds nothing.
        if (steps > 0 && steps < state.stepsAsked)
            ImGui::Text("  this frame ran %d: held back so that the window answers in time", static_cast<int>(steps));
    }
}

// The experiment's name and every rule that differs from the default.
void drawExperiment(const World& world, const DashboardState& state) {
    separatorText("Experiment");
    ImGui::Text("Experiment: %s", rulesInUseName(state, world.run.rules).c_str());
    const Rules defaults = defaultRules();
    for (const std::string& name : changedRules(world.run.rules)) {
        // Relies on changedRules returning only names that findRule knows, because the result is
        // dereferenced at once.
        const RuleField& field = *findRule(name);
        ImGui::Text("  %s = %s (default %s)", name.c_str(), ruleValueText(field, world.run.rules).c_str(),
                    ruleValueText(field, defaults).c_str());
    }
}

}  // namespace

// The command is applied before the flag is tested, so the panel opens or closes in the same frame
// as the key press. The hint and the panel use different window IDs, so ImGui fits the size of
// each separately.
void drawHelp(DashboardState& state, const World& world, const DashboardFrame& frame) {
    if (frame.commands.has(Command::Help)) {
        state.helpShown = !state.helpShown;
    }
    if (!state.helpShown) {
        beginCornerPanel("##Help hint");
        ImGui::TextUnformatted("H: help");
        ImGui::End();
        return;
    }
    beginCornerPanel("##Help");
    drawKeys();
    drawMouse();
    drawRun(world, state, frame.seed, frame.steps);
    drawExperiment(world, state);
    ImGui::End();
}
