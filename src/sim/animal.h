#pragma once
#include <cstdint>
#include <vector>

#include "network/network.h"
#include "base/geometry.h"

// The world's fixed size in pixels; nothing keeps animals or pellets inside it.
constexpr int worldWidth = 1200;
constexpr int worldHeight = 1200;

constexpr int populationSize = 50;
constexpr int foodCount = 100;

// Update steps per simulated second, and the length of one step in seconds
// (computed in single precision: 0.0083333338).
constexpr int ticksPerSecond = 120;
constexpr float stepSeconds = 1.0f / static_cast<float>(ticksPerSecond);

struct Animal {
    Network network;              // the brain; its colour is the body colour
    Vector2 position = {0, 0};    // centre of the body
    Vector2 facing = {0, 0};      // (cos, sin) of the heading before the latest step's turn
    Vector2 foodDirection = {0, 0};  // (cos, sin) of foodBearing, from the latest feeding
    Vector2 velocity = {0, 0};    // Momentum model only, pixels per second
    float heading = 50.0f;        // radians to cos and sin, but wrapped at 360
    float acceleration = 200.0f;  // Kinematic speed change per second, never changes
    float speed = 0.0f;           // Kinematic forward speed, pixels per second
    float energy = 250.0f;        // drains 25 per second; each meal adds the pellet's nutrition
    float fitness = 0.0f;         // this generation's score; may be negative
    bool alive = true;            // a dead animal keeps its place and fitness until breeding
    bool elite = false;           // kept unchanged by the latest breeding
    float foodDistance = 0.0f;    // to the nearest uneaten pellet, from the latest sensing
    float foodBearing = 0.0f;     // atan2 toward that pellet, -pi..pi
};

struct Food {
    float nutrition = 50.0f;
    Vector2 position = {0, 0};
    Vector2 velocity = {0, 0};  // drift, pixels per second
    bool eaten = false;         // an eaten pellet still drifts, but is not sensed, eaten or drawn
    float radius = 5.0f;
    Color innerColor = {0, 0, 0, 255};
    Color outerColor = {0, 0, 0, 255};
};
