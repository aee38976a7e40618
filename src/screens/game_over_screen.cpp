// The tumbling game-over banner.
#include "screens/game_over_screen.h"

#include <allegro.h>

#include "render/matrix_stack.h"
#include "render/stroke_font.h"
#include "screens/city_screen.h"

// A Space already held when the screen opens is only recorded; its release
// closes the screen.
Transition GameOverScreen::update() {
    frame++;
    const bool spaceDown = key[KEY_SPACE] != 0;
    if (spaceWasDown && !spaceDown)
        return TransPop;
    spaceWasDown = spaceDown;
    return TransNone;
}

void GameOverScreen::draw() {
    const float f = static_cast<float>(frame);
    setColour(ColourRed);
    pushMatrix();
    translate(0, 0, 8);
    rotate(-0.75f * f, 0, 0, 1);
    rotate(f, 0.25f, 0.5f, 0);
    drawText(AlignCentre, "Game Over");
    popMatrix();

    setColour(ColourGreen);
    pushMatrix();
    translate(0, -11, 16);
    drawText(AlignCentre, "City %d", gCurrentCity);
    popMatrix();
}
