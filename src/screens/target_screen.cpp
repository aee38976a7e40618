// The target reveal sweep and the launcher's placement.
#include "screens/target_screen.h"

#include <allegro.h>

#include "render/matrix_stack.h"
#include "render/pose.h"
#include "render/stroke_font.h"
#include "screens/aim_screen.h"
#include "world/city.h"
#include "world/ground.h"

// The launcher's view transform is built on the matrix stack and read back;
// its inverse is the launcher in the world: 5 above the ground at the
// city's range, looking level at the target.
void placeLauncher() {
    pushMatrix();
    gCity.applyLauncherView();
    poseFromMatrix(&gLauncherPose);
    popMatrix();
    invertPose(&gLauncherPose);
}

Transition TargetScreen::update() {
    frame++;
    if (frame != TargetSweepFrames && !key[KEY_SPACE])
        return TransNone;
    placeLauncher();
    queueScreen(new AimScreen);
    return TransReplace;
}

void TargetScreen::draw() {
    const int f = frame;
    setColour(64 * ((f / 2) % 4)); // grey, red, green, blue, 2 updates each
    pushMatrix();
    translate(0, 10, 15);
    drawText(AlignCentre, "Target");
    popMatrix();

    // From straight above the target (t = 1) down to the launcher's own
    // view (t = 0), circling one degree per update.
    float bearing, range;
    gCity.getLauncherPlacement(bearing, range);
    const float t = (TargetSweepFrames - f) * 0.004f;
    pushMatrix();
    translate(0, -5 * (1 - t), 32 + (range - 32) * (1 - t));
    rotate(90 * t, 1, 0, 0);
    rotate(f - TargetSweepFrames + bearing, 0, 1, 0);
    gCity.translateToTarget();
    drawGround();
    gCity.drawCity();
    popMatrix();
}
