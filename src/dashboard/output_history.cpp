#include "dashboard/output_history.h"

#include <cassert>

OutputHistory::OutputHistory(int32_t capacity) : capacity(capacity) {
    assert(capacity > 0);
    points.reserve(capacity);
}

void OutputHistory::addPoint(float x, float y) {
    if (points.Size < capacity) {
        points.push_back(ImVec2(x, y));
    } else {
        points[offset] = ImVec2(x, y);
        offset = (offset + 1) % capacity;
    }
}
