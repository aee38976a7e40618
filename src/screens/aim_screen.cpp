// Turning and tilting the launcher, charging and firing.
#include "screens/aim_screen.h"

#include <allegro.h>

#include "platform/sound.h"
#include "render/line_pipeline.h"
#include "render/matrix_stack.h"
#include "screens/flight_readout.h"
#include "screens/flight_screen.h"
#include "world/city.h"

Pose gLauncherPose;

// The read-out always describes the missile, so while aiming it stands on
// the launcher.
AimScreen::AimScreen() : armed(key[KEY_SPACE] == 0) {
    for (int i = 0; i < 4; i++)
        gMissilePose.position[i] = gLauncherPose.position[i];
}

Transition AimScreen::update() {
    float tilt = 0, turn = 0;
    if (key[KEY_UP])
        tilt = -AimStep;
    if (key[KEY_DOWN])
        tilt += AimStep;
    if (key[KEY_RIGHT])
        turn = -AimStep;
    if (key[KEY_LEFT])
        turn += AimStep;
    Pose& p = gLauncherPose;
    rotatePose(&p, tilt, p.right[0], p.right[1], p.right[2]);
    rotatePose(&p, turn, 0, 1, 0);

    // A Space held since creation neither charges nor launches; its release
    // only arms the screen.
    const bool spaceDown = key[KEY_SPACE] != 0;
    bool launch = false;
    if (spaceDown) {
        if (armed) {
            power += PowerStep;
            launch = power >= 1.0f;
        }
    } else {
        launch = armed;
        armed = true;
    }
    if (spaceWasDown && launch && armed) {
        launchMissile();
        return TransReplace;
    }
    spaceWasDown = spaceDown;
    return TransNone;
}

void AimScreen::launchMissile() {
    gMissilePose = gLauncherPose;
    for (int i = 0; i < 3; i++)
        gMissileVelocity[i] = gLauncherPose.forward[i] * power * LaunchSpeed;
    queueScreen(new FlightScreen);
    playSound(SoundPulse);
}

void AimScreen::draw() {
    drawViewWithReadout(gLauncherPose);
    drawPowerGauge();
}

void AimScreen::drawPowerGauge() {
    setColour(ColourGreen);
    drawLine3D(0.9f, 0.9f, 1.8f, 1.0f, 0.9f, 1.8f);   // full
    drawLine3D(0.9f, -0.9f, 1.8f, 1.0f, -0.9f, 1.8f); // empty
    setColour(ColourRed);
    const float y = power * 1.8f - 0.9f;
    drawLine3D(0.9f, y, 1.8f, 1.0f, y, 1.8f);
    drawLine3D(0.95f, y, 1.8f, 0.95f, -0.9f, 1.8f);
}
