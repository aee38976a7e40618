// A plain stand-in for the bottom screen: a turning star of lines and the
// game's name, drawn with Allegro's own primitives. Plays the start sound
// when it becomes the top.
#pragma once
#include "app/screen_stack.h"

class BootScreen : public Screen {
  public:
    Transition update() override;
    void draw() override;
    void enter() override;

  private:
    int age_ = 0;
};
