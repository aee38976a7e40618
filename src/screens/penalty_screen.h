// The "Penalty!!" banner shown for 50 updates over a new aiming screen.
#pragma once
#include "app/screen_stack.h"

constexpr int PenaltyFrames = 50;

class PenaltyScreen : public Screen {
  public:
    Transition update() override;
    void draw() override;

    int frame = 0;
};
