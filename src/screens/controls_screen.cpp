// The keys page.
#include "screens/controls_screen.h"

#include <allegro.h>

#include "render/matrix_stack.h"
#include "render/stroke_font.h"

// A Space already down on opening counts as held, so letting it go closes the page without a fresh
// press.
ControlsScreen::ControlsScreen() : spaceWasDown(key[KEY_SPACE] != 0) {}

Transition ControlsScreen::update() {
    const bool spaceDown = key[KEY_SPACE] != 0;
    // Closing waits for the release because the title screen underneath starts a game whenever it
    // finds Space down.
    if (spaceWasDown && !spaceDown)
        return TransPop;
    spaceWasDown = spaceDown;
    return TransNone;
}

void ControlsScreen::draw() {
    // Each line is placed relative to the one before it.
    static const struct {
        float dx, dy, dz;
        const char* text;
    } lines[] = {
        {-17, 1, 4, "Main"},
        {3, -1.5f, 0, "Cursors -"},
        {10, 0, 0, "Aim launcher, steer"},
        {0, -1.5f, 0, "missile"},
        {-10, -2, 0, "Space -"},
        {10, 0, 0, "Launch missile - hold"},
        {0, -1.5f, 0, "longer for more power"},
        {-10, -2, 0, "Escape -"},
        {10, 0, 0, "Close program"},
        {0, -1.5f, 0, "(on title screen)"},
        {0, -1.5f, 0, "Return to title screen"},
        {0, -1.5f, 0, "(otherwise)"},
        {-13, -2, 0, "Display"},
        {3, -1.5f, 0, "Enter -"},
        {10, 0, 0, "toggle full screen"},
        {-10, -2, 0, "F1/F12 -"},
        {10, 0, 0, "take screenshot"},
        {-10, -2, 0, "F2 -"},
        {10, 0, 0, "toggle high resolution"},
        {0, -1.5f, 0, "(full screen only)"},
    };
    pushMatrix();
    setColour(ColourRed);
    translate(0, 9.5f, 14);
    drawText(AlignCentre, "Controls");
    setColour(ColourGrey);
    // The translations add up, so changing or inserting an entry moves every later one. "Main"
    // lands at (-17, 10.5, 18), the heading's (0, 9.5, 14) plus its own step, and "Cursors -"
    // follows at (-14, 9, 18).
    for (const auto& l : lines) {
        translate(l.dx, l.dy, l.dz);
        drawText(AlignLeft, "%s", l.text);
    }
    // One pop undoes the heading's move and all the line steps together.
    popMatrix();
}
