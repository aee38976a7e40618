// The page listing the keys; closes when Space is released.
#pragma once
#include "app/screen_stack.h"

class ControlsScreen : public Screen {
  public:
    ControlsScreen();
    Transition update() override;
    void draw() override;

    bool spaceWasDown; // Space at the previous update
};
