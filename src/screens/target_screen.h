// The camera sweep from above the target down to the launcher; places the
// launcher and hands over to the aiming screen.
#pragma once
#include "app/screen_stack.h"

constexpr int TargetSweepFrames = 250;

// Sets gLauncherPose from the city: 5 above the ground at its launcher range,
// looking level at the target.
void placeLauncher();

class TargetScreen : public Screen {
  public:
    Transition update() override;
    void draw() override;

    int frame = 0;
};
