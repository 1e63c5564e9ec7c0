#pragma once

// Window pixels, origin at the top left, y growing downward.
struct Vector2 {
    float x;
    float y;
};

// True when the point lies within the circle, edge included.
inline bool checkCollisionPointCircle(Vector2 point, Vector2 center, float radius) {
    const float dx = point.x - center.x;
    const float dy = point.y - center.y;
    return dx * dx + dy * dy <= radius * radius;
}

// True when the segment p1-p2 comes within `radius` of `center`: the closest
// point of the segment is found by projecting the centre onto it, clamped to
// the segment's ends.
inline bool checkCollisionCircleLine(Vector2 center, float radius, Vector2 p1, Vector2 p2) {
    const Vector2 d = {p2.x - p1.x, p2.y - p1.y};
    const float len2 = d.x * d.x + d.y * d.y;
    float t = len2 > 0 ? ((center.x - p1.x) * d.x + (center.y - p1.y) * d.y) / len2 : 0.0f;
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    const Vector2 q = {p1.x + t * d.x - center.x, p1.y + t * d.y - center.y};
    return q.x * q.x + q.y * q.y <= radius * radius;
}
