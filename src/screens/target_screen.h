// The camera sweep from above the target down to the launcher; places the
// launcher and hands over to the aiming screen.
#pragma once
#include "app/screen_stack.h"

constexpr int TargetSweepFrames = 250;

class TargetScreen : public Screen {
  public:
    Transition update() override;
    void draw() override;

    int frame = 0;
};
