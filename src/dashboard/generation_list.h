#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct GenerationRecord;

// The label of row `index`: "Gen:<n>   <change>   Fit:<average>", the change
// being the average fitness minus the previous row's (0 for the first row),
// both with six decimals. The label is also the row's ImGui ID.
void formatGenerationRow(const std::vector<GenerationRecord>& history, std::size_t index, char* label,
                         std::size_t labelSize);

// The "Average Fitness" list: one selectable row per ended generation. Only
// the rows that can be seen are built, so it stays cheap however long the
// history grows. Clicking a row makes it `listSelection`.
void drawGenerationList(const std::vector<GenerationRecord>& history, int32_t& listSelection);
