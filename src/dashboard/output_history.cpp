/*
 * Fills and copies the ring; construction and assignment both reserve the full capacity before a
 * point is pushed.
 */
#include "dashboard/output_history.h"

#include <cassert>

OutputHistory::OutputHistory(int32_t capacity) : capacity(capacity) {
    assert(capacity > 0);
    points.reserve(capacity);
}

OutputHistory::OutputHistory(const OutputHistory& other) : OutputHistory(other.capacity) { *this = other; }

OutputHistory& OutputHistory::operator=(const OutputHistory& other) {
    if (this == &other) return *this;
    capacity = other.capacity;
    offset = other.offset;
    points.clear();
    points.reserve(capacity);
    for (const ImVec2& point : other.points) points.push_back(point);
    return *this;
}

void OutputHistory::addPoint(float x, float y) {
    if (points.Size < capacity) {
        points.push_back(ImVec2(x, y));
    } else {
        points[offset] = ImVec2(x, y);
        // With capacity 3, the fourth point replaces index 0 and offset becomes 1, where the
        // second point, now the oldest, lies.
        offset = (offset + 1) % capacity;
    }
}
