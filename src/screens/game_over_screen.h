// The tumbling "Game Over" with the city reached; a Space release returns to
// the title.
#pragma once
#include "app/screen_stack.h"

class GameOverScreen : public Screen {
  public:
    Transition update() override;
    void draw() override;

    bool spaceWasDown = false;
    int frame = 0;
};
