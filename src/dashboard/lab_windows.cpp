/*
 * Draws two windows over the world, one for editing a draft of the rules and one for picking a
 * saved run or a weights file. Each frame drawLabWindows takes the two toggle commands first and
 * then draws both windows from the panels kept in the dashboard state; a window whose `shown` is
 * false draws nothing. The world is taken as const, so a click changes the panels and not the
 * world: rule edits go through editRule, and a picked run or weights file leaves its path in the
 * Open panel. The rule table needs panel.texts and panel.errors to run in the order of
 * ruleFields().
 */
#include "dashboard/lab_windows.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <imgui.h>

#include "actions/experiment_panel.h"
#include "actions/open_panel.h"
#include "base/printable.h"
#include "dashboard/dashboard_state.h"
#include "dashboard/dashboard_window.h"
#include "world/world.h"

namespace {

const ImU32 editedColour = IM_COL32(255, 210, 80, 255);
// Used for messages and for the error under a rule's meaning; the frame of a rejected value has a
// darker red of its own so that its text stays readable.
const ImU32 errorColour = IM_COL32(255, 110, 100, 255);

// A window the user opens over the world: movable, nearly opaque so that its
// text reads over the animals, and closed by its own key or its close button.
bool beginLabWindow(const char* title, bool& shown, ImVec2 position, ImVec2 size) {
    // Place and size are set as the window appears, so moving or resizing it lasts while it is
    // open, and opening it again puts it back.
    ImGui::SetNextWindowPos(position, ImGuiCond_Appearing);
    ImGui::SetNextWindowSize(size, ImGuiCond_Appearing);
    ImGui::SetNextWindowBgAlpha(0.92f);
    // The close button clears `shown` through this pointer, and the caller sees that at its next
    // call. A false result means there is nothing to draw, but ImGui still needs the matching End,
    // so callers call it on both paths.
    return ImGui::Begin(title, &shown, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
}

// Empty text adds no item and no gap, so callers may pass a panel's message unchecked. The text is
// not used as a format, so a percent sign in it is shown as it is.
void message(const std::string& text, bool isError) {
    if (text.empty()) return;
    ImGui::PushTextWrapPos(0.0f);
    if (isError) ImGui::PushStyleColor(ImGuiCol_Text, errorColour);
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    if (isError) ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
}

// A one-line text field over `text`; true when it was changed this frame.
bool textField(const char* id, std::string& text, float width) {
    // Holds 255 bytes and the terminator. Longer text is cut for the field, but `text` itself
    // stays whole until the user changes something.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    ImGui::SetNextItemWidth(width);
    if (!ImGui::InputText(id, buffer, sizeof buffer)) return false;
    text = buffer;
    return true;
}

// One row for each rule, with a heading row wherever the table name changes. `index` counts rules
// and not rows, so headings must not advance it: it picks the rule's entry in the panel's lists.
void drawRuleTable(ExperimentPanel& panel, const Rules& inUse) {
    const Rules defaults = defaultRules();
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_ScrollY |
                                  ImGuiTableFlags_SizingFixedFit;
    // With a height of its own the table scrolls inside the window, which keeps the buttons below
    // it in place. EndTable belongs to a true result alone.
    if (!ImGui::BeginTable("##rules", 4, flags, ImVec2(0, 640))) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Rule", ImGuiTableColumnFlags_WidthFixed, 190);
    ImGui::TableSetupColumn("Value", ImGuiTableColumnFlags_WidthFixed, 120);
    ImGui::TableSetupColumn("Range", ImGuiTableColumnFlags_WidthFixed, 250);
    ImGui::TableSetupColumn("Meaning", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableHeadersRow();
    const char* table = "";
    std::size_t index = 0;
    for (const RuleField& field : ruleFields()) {
        // Compared with the field before it, by content: fields of tables a, a, b give headings
        // above the first and the third. Fields of one table must therefore stand together, or its
        // heading would come twice.
        if (std::strcmp(table, field.table) != 0) {
            table = field.table;
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::TextDisabled("[%s]", table);
        }
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        // Measured against the rules in use, not the defaults, so a rule holding its default value
        // can still carry the mark.
        const bool edited = ruleEdited(panel, index, inUse);
        if (edited) ImGui::PushStyleColor(ImGuiCol_Text, editedColour);
        ImGui::AlignTextToFramePadding();
        ImGui::Text("%s %s", edited ? "*" : " ", field.key);
        if (edited) ImGui::PopStyleColor();

        ImGui::TableSetColumnIndex(1);
        // The value fields share the label "##value"; the index keeps their ImGui ids apart, so
        // typing reaches one row and not another.
        ImGui::PushID(static_cast<int>(index));
        // Read once, before the edit below: the style pop must match the push even if editRule
        // changes this error.
        const bool bad = !panel.errors[index].empty();
        if (bad) ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(120, 30, 30, 255));
        // A copy, so that the panel learns of a change through editRule and not by having its text
        // altered underneath it.
        std::string text = panel.texts[index];
        if (textField("##value", text, -1.0f)) editRule(panel, index, text);
        if (bad) ImGui::PopStyleColor();
        ImGui::PopID();

        ImGui::TableSetColumnIndex(2);
        const std::string range = ruleRangeText(field, panel.draft);
        const std::string fallback = ruleValueText(field, defaults);
        // The comparison is between the texts of the two values, so the default is shown just
        // where the reader would see a difference.
        if (ruleValueText(field, panel.draft) != fallback)
            ImGui::Text("%s (default %s)", range.c_str(), fallback.c_str());
        else
            ImGui::TextUnformatted(range.c_str());

        ImGui::TableSetColumnIndex(3);
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(field.meaning);
        ImGui::PopTextWrapPos();
        if (bad) {
            ImGui::PushStyleColor(ImGuiCol_Text, errorColour);
            ImGui::PushTextWrapPos(0.0f);
            ImGui::TextUnformatted(panel.errors[index].c_str());
            ImGui::PopTextWrapPos();
            ImGui::PopStyleColor();
        }
        ++index;
    }
    ImGui::EndTable();
}

void drawExperimentWindow(DashboardState& state, const World& world) {
    ExperimentPanel& panel = state.experiment;
    if (!panel.shown) return;
    if (!beginLabWindow("Experiment", panel.shown, ImVec2(10, 310), ImVec2(1180, 850))) {
        ImGui::End();
        return;
    }
    ImGui::Text("In use: %s.  * marks a rule edited and not yet applied.", rulesInUseName(state, world.run.rules).c_str());
    drawRuleTable(panel, world.run.rules);
    if (!panel.problem.empty()) message(panel.problem, true);

    if (ImGui::Button("Apply")) requestApply(panel);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("a new world under these rules, as F makes one");
    ImGui::SameLine();
    if (ImGui::Button("Defaults")) draftDefaults(panel);
    ImGui::SameLine();
    ImGui::TextUnformatted("   Save as experiments/");
    ImGui::SameLine();
    // The result is not needed: the field writes the new name straight into the panel, unlike a
    // rule's value, which has to pass through editRule.
    textField("##name", panel.saveName, 220.0f);
    ImGui::SameLine();
    // A set replacePath means that a save waits for an answer, so Save gives way to the two
    // buttons that answer it, passing true to replace and false to keep.
    if (panel.replacePath.empty()) {
        if (ImGui::Button("Save")) saveDraft(panel);
    } else {
        if (ImGui::Button("Replace")) confirmSave(panel, true);
        ImGui::SameLine();
        if (ImGui::Button("Keep")) confirmSave(panel, false);
    }
    message(panel.message, panel.messageIsError);

    separatorText("Load from experiments/");
    if (panel.experiments.empty()) ImGui::TextDisabled("no .toml files in %s", panel.folder.c_str());
    // Names come from the folder: shown printable, loaded as they are.
    for (std::size_t i = 0; i < panel.experiments.size(); ++i) {
        // ImGui hides what follows "##" but counts it in the id, so two names that look alike once
        // printable remain separate entries.
        const std::string label = printable(panel.experiments[i]) + "##" + std::to_string(i);
        if (ImGui::Selectable(label.c_str())) loadExperiment(panel, panel.experiments[i]);
    }
    ImGui::End();
}

// Steps of 1024: 1023 gives "1023 B", 1536 gives "1.5 KiB" and 1048576 gives "1.0 MiB". Just below
// a step the rounding shows, as 1048575 gives "1024.0 KiB". Even the largest 64-bit size takes 20
// characters, well within the buffer.
std::string sizeText(std::uintmax_t bytes) {
    char text[32];
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%ju B", bytes);
    else if (bytes < (std::uintmax_t{1} << 20))
        std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / 1048576.0);
    return text;
}

void drawRunTable(OpenPanel& panel) {
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_ScrollY |
                                  ImGuiTableFlags_SizingFixedFit;
    if (!ImGui::BeginTable("##runs", 5, flags, ImVec2(0, 360))) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Run", ImGuiTableColumnFlags_WidthFixed, 230);
    ImGui::TableSetupColumn("Saved", ImGuiTableColumnFlags_WidthFixed, 120);
    ImGui::TableSetupColumn("Generation", ImGuiTableColumnFlags_WidthFixed, 80);
    ImGui::TableSetupColumn("Best score", ImGuiTableColumnFlags_WidthFixed, 80);
    ImGui::TableSetupColumn("Rules changed from the default", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableHeadersRow();
    for (const RunEntry& entry : panel.runs) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        // The path makes the id, so runs with the same shown name can still be told apart.
        ImGui::PushID(entry.path.c_str());
        // Spans the row, so a click on any of its cells picks the run. One path is held: a later
        // click replaces an earlier one not yet taken up.
        if (ImGui::Selectable(entry.name.c_str(), false, ImGuiSelectableFlags_SpanAllColumns))
            panel.runRequested = entry.path;
        ImGui::PopID();
        ImGui::TableSetColumnIndex(1);
        ImGui::TextUnformatted(entry.saved.c_str());
        // The error takes the wide last column, and the generation and score cells stay blank.
        if (!entry.error.empty()) {
            ImGui::TableSetColumnIndex(4);
            message(entry.error, entry.read);
            continue;
        }
        ImGui::TableSetColumnIndex(2);
        ImGui::Text("%d", static_cast<int>(entry.generation));
        ImGui::TableSetColumnIndex(3);
        ImGui::Text("%.2f", static_cast<double>(entry.bestScore));
        ImGui::TableSetColumnIndex(4);
        if (entry.changedRules.empty()) ImGui::TextDisabled("none");
        std::string line;
        // The separator is empty while the line is, so two rules a and b give "a, b" with no comma
        // in front.
        for (const std::string& rule : entry.changedRules) line += (line.empty() ? "" : ", ") + rule;
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(line.c_str());
        ImGui::PopTextWrapPos();
    }
    ImGui::EndTable();
}

void drawOpenWindow(OpenPanel& panel) {
    if (!panel.shown) return;
    if (!beginLabWindow("Open", panel.shown, ImVec2(10, 310), ImVec2(1180, 720))) {
        ImGui::End();
        return;
    }
    separatorText("Continue a run from runs/ (newest first)");
    if (panel.runs.empty()) ImGui::TextDisabled("no runs in %s (Ctrl+S saves one)", panel.runFolder.c_str());
    else {
        ImGui::TextDisabled("click a run to continue it here, as `zelvane RUNFILE` starts on it");
        drawRunTable(panel);
    }

    separatorText("Import weights from saves/ into every animal");
    if (panel.weights.empty()) ImGui::TextDisabled("no files in %s", panel.saveFolder.c_str());
    else ImGui::TextDisabled("click a file to import it into every animal");
    // With an empty list the test stops before BeginTable, so no table is begun and no EndTable is
    // owed.
    if (!panel.weights.empty() && ImGui::BeginTable("##weights", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY,
                                                    ImVec2(0, 180))) {
        ImGui::TableSetupColumn("File", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Size", ImGuiTableColumnFlags_WidthFixed, 100);
        for (const WeightEntry& entry : panel.weights) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::PushID(entry.path.c_str());
            if (ImGui::Selectable(entry.name.c_str(), false, ImGuiSelectableFlags_SpanAllColumns))
                panel.importRequested = entry.path;
            ImGui::PopID();
            ImGui::TableSetColumnIndex(1);
            ImGui::TextUnformatted(sizeText(entry.bytes).c_str());
        }
        ImGui::EndTable();
    }
    message(panel.message, panel.messageIsError);
    ImGui::End();
}

}  // namespace

void drawLabWindows(DashboardState& state, const World& world, const FrameCommands& commands) {
    ExperimentPanel& experiment = state.experiment;
    OpenPanel& open = state.open;
    // Toggles come before the drawing, so a window appears or goes in the same frame as its key.
    // Folders are read on opening and not on each frame, so files added meanwhile show after the
    // window is opened again.
    if (commands.has(Command::Experiment)) {
        experiment.shown = !experiment.shown;
        if (experiment.shown) openExperimentWindow(state, world.run.rules);
    }
    if (commands.has(Command::Open)) {
        open.shown = !open.shown;
        if (open.shown) listOpenFolders(open);
    }
    drawExperimentWindow(state, world);
    drawOpenWindow(open);
}

void openExperimentWindow(DashboardState& state, const Rules& inUse) {
    ExperimentPanel& panel = state.experiment;
    panel.shown = true;
    // Edits not yet applied stay; otherwise the draft starts from the rules in use.
    bool edited = false;
    // Before the first draft there are no texts, so the loop finds no edit and a draft is started.
    for (std::size_t i = 0; i < panel.texts.size(); ++i) edited = edited || ruleEdited(panel, i, inUse);
    // The draft gets the name only while the rules in use still equal those it was recorded for;
    // otherwise it starts without one.
    if (panel.texts.empty() || !edited)
        startDraft(panel, inUse, inUse == state.rulesOfName ? state.rulesName : std::string());
    listExperiments(panel);
}

std::string rulesInUseName(const DashboardState& state, const Rules& inUse) {
    // The name comes before the check for defaults, so rules loaded from a named file that equal
    // the defaults still show that name. Equality is tested at each call, so a changed rule drops
    // the name without anyone clearing it.
    if (!state.rulesName.empty() && inUse == state.rulesOfName) return state.rulesName;
    return inUse == defaultRules() ? "default rules" : "edited";
}
