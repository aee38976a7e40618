// The penalty banner over the next aiming screen.
#include "screens/penalty_screen.h"

#include "render/matrix_stack.h"
#include "render/stroke_font.h"

Transition PenaltyScreen::update() {
    frame++;
    return frame == PenaltyFrames ? TransPop : TransNone;
}

void PenaltyScreen::draw() {
    // Leans 2.5 degrees one way at the start, level halfway, and the other
    // way at the end.
    setColour(ColourRed);
    pushMatrix();
    translate(0, 0, 8);
    rotate((PenaltyFrames - frame) * 0.02f * 5 - 2.5f, 0, 0, 1);
    drawText(AlignCentre, "Penalty!!");
    popMatrix();
}
