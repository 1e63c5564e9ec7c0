#pragma once
#include <imgui.h>

// The plots' line colours, the plotting library's default colour map taken
// in the order of plotting: blue, orange, green, red.
inline const ImU32 plotColors[4] = {IM_COL32(76, 114, 176, 255), IM_COL32(221, 132, 82, 255),
                                    IM_COL32(85, 168, 104, 255), IM_COL32(196, 78, 82, 255)};
