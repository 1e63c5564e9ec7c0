#pragma once
#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "base/rules.h"
#include "network/network.h"

// The field defaults are those of the default rules; createPopulation and
// spawnFood set the ones the rules decide.

struct Animal {
    Network network;              // the brain; its colour is the body colour
    Vector2 position = {0, 0};    // centre of the body
    Vector2 facing = {0, 0};      // (cos, sin) of the heading before the latest step's turn
    Vector2 foodDirection = {0, 0};  // (cos, sin) of foodBearing, from the latest feeding
    Vector2 velocity = {0, 0};    // Momentum model only, pixels per second
    float heading = 50.0f;        // radians to cos and sin, but wrapped at 360
    float acceleration = 200.0f;  // Kinematic speed change per second, from the rules at creation; never changes
    float speed = 0.0f;           // Kinematic forward speed, pixels per second
    float energy = 250.0f;        // drains by the rules' drain per second; each meal adds the pellet's nutrition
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
