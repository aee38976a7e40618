// Drives the game's screens in-process the way the main loop does: the
// long-lived pieces built as start-up builds them, keys set by hand in
// Allegro's key array, one update and transition per pass, drawing into an
// 8-bit memory bitmap.
#pragma once
#include <initializer_list>
#include <string>
#include <allegro.h>

#include "app/screen_stack.h"

// Window (for SCREEN_W/H), matrix stack, glow table, models, horizon and a
// 640x480 draw target. Returns false without a display.
bool startScreenTests();

// Empties the stack and puts these screens on it bottom first; only the top
// one is entered.
void setStack(std::initializer_list<Screen*> screens);
// "Title,City,Aim": the classes on the stack, bottom first.
std::string stackShape();

void setKey(int k, bool down);
void releaseAllKeys();

// One pass: the loop's own updateScreens (update, Escape press, transition),
// then drawing of the new top (unless draw is false). Returns the code the
// top's update returned.
Transition runPass(bool draw = true);
// n passes; stops early and returns false when the stack shape changes.
bool runPassesKeepingShape(int n);

// Clears the draw target and draws the top screen.
void drawTop();
// Pixels in the rectangle (inclusive) lit in the given colour ramp.
int countLit(int ramp, int x0, int y0, int x1, int y1);

// The first building found by a walk of gCity (the target or another one):
// the centre of its footprint on the ground and its half width.
bool findBuilding(bool target, float& cx, float& cz, float& halfWidth);
