// Aiming the launcher: cursor keys turn and tilt it, holding Space charges
// the launch, releasing it (or full power) fires.
#pragma once
#include "app/screen_stack.h"
#include "render/pose.h"

extern Pose gLauncherPose; // the launcher in world coordinates, the aiming camera

constexpr float AimStep = 0.25f;    // degrees per update
constexpr float PowerStep = 0.015f; // power per update of holding Space
constexpr float LaunchSpeed = 8.0f; // speed at power 1, units per update

class AimScreen : public Screen {
  public:
    AimScreen();
    Transition update() override;
    void draw() override;

    // Starts the flight: queues the flight screen.
    void launchMissile();
    void drawPowerGauge();

    float power = 0;
    bool spaceWasDown = false;
    bool armed; // Space seen up since creation, so a press may charge
};
