#pragma once
#include <cstdint>

#include <imgui.h>

// A bounded rolling buffer of plot points. Until it is full the points are
// in the order they came and `offset` is 0; from then on it is a ring whose
// oldest point sits at `offset` and is the next to be overwritten.
struct OutputHistory {
    int32_t capacity;        // maximum number of points, fixed at construction
    int32_t offset = 0;      // index of the oldest point once full, else 0
    ImVector<ImVec2> points;  // x and y adjacent; room for `capacity` reserved up front

    explicit OutputHistory(int32_t capacity = 2000);
    // A copy keeps the room reserved (ImVector's own copy would give it up,
    // and hands memcpy a null pointer when empty).
    OutputHistory(const OutputHistory& other);
    OutputHistory& operator=(const OutputHistory& other);

    // Appends, or once full overwrites the oldest point. Never allocates.
    void addPoint(float x, float y);
};
