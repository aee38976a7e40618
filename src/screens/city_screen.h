// The game's base screen: each time it becomes the top it starts the next
// city, awards missiles and shows the city banner, then pushes the target
// reveal. Owns the per-game counters.
#pragma once
#include "app/screen_stack.h"

extern int gCurrentCity;  // city being played, 1 for the first
extern int gMissilesLeft; // missiles the player holds

// Missiles added on entering city n.
int missileAward(int city);

class CityScreen : public Screen {
  public:
    CityScreen();
    Transition update() override;
    void draw() override;
    void enter() override;
    void leave() override;

    int frame = 0; // updates since the current city began
};
