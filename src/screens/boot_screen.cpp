/*
 * Draws a ringed star with the title beneath it straight onto gDrawTarget, turning it 0.02 radians
 * per update by a counter that enter() sets back to 0.
 */
#include "screens/boot_screen.h"

#include <cmath>

#include "platform/display.h"
#include "platform/sound.h"

Transition BootScreen::update() {
    age_++;
    return TransNone;
}

void BootScreen::enter() {
    age_ = 0;
    playSound(SoundStart);
}

void BootScreen::draw() {
    BITMAP* b = gDrawTarget;
    int cx = b->w / 2, cy = b->h / 2;
    int radius = b->h / 3;
    float turn = age_ * 0.02f;
    // Eight spokes in the four ramps at full intensity (level 63).
    for (int i = 0; i < 8; i++) {
        float a = turn + i * float(M_PI) / 4;
        // Opposite spokes share a colour: spokes 1 and 5 both get 127.
        int colour = (i % 4) * 64 + 63;
        line(b, cx, cy, cx + int(radius * std::cos(a)), cy + int(radius * std::sin(a)), colour);
    }
    circle(b, cx, cy, radius, 192 + 40);
    textout_centre_ex(b, font, "Vorhalt!", cx, cy + radius + 16, 63, -1);
}
