// The missile in flight: steering, gravity, the collision step and the rules
// of play (missile costs, penalty, next city, game over).
#pragma once
#include "app/screen_stack.h"
#include "render/pose.h"

extern bool gUnsteered;           // the missile in flight has not been steered
extern Pose gMissilePose;         // the missile, axes along its velocity
extern float gMissileVelocity[3]; // world units per update

constexpr float YawStep = 0.25f; // degrees per update in every city
constexpr float Gravity = 0.01f; // units per update, per update

// Pitch step in degrees per update for a city number.
float pitchStep(int city);

// Reads the cursor keys and turns the velocity; a key down clears gUnsteered.
void steerMissile();
// Points the pose's forward along the velocity with right kept horizontal.
void alignMissileToVelocity();

enum FlightOutcome {
    FlightGoesOn,
    FlightHitTarget,
    FlightHitWrongBuilding,
    FlightHitGround,
};
// One step of flight: steer, gravity, align, and test the step against the
// city and the ground. The position advances unless the target was hit.
FlightOutcome flyMissileStep();

class FlightScreen : public Screen {
  public:
    Transition update() override;
    void draw() override;
    void enter() override;
};
