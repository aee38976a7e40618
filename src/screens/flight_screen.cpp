// The missile's flight, its steering and what each way of ending it costs.
#include "screens/flight_screen.h"

#include <allegro.h>
#include <cmath>

#include "platform/sound.h"
#include "render/matrix_stack.h"
#include "screens/aim_screen.h"
#include "screens/city_screen.h"
#include "screens/flight_readout.h"
#include "screens/game_over_screen.h"
#include "screens/penalty_screen.h"
#include "world/city.h"

bool gUnsteered = false;
Pose gMissilePose;
float gMissileVelocity[3];

float pitchStep(int city) {
    static const float steps[] = {0.1f, 0.075f, 0.075f, 0.06f, 0.06f, 0.04f, 0.04f, 0.02f};
    const int level = city / 5;
    return level < 7 ? steps[level] : steps[7];
}

// Opposite keys cancel the turn but still count as steering.
void steerMissile() {
    float yaw = 0, pitch = 0;
    if (key[KEY_RIGHT]) {
        yaw = -YawStep;
        gUnsteered = false;
    }
    if (key[KEY_LEFT]) {
        yaw += YawStep;
        gUnsteered = false;
    }
    const float s = pitchStep(gCurrentCity);
    if (key[KEY_UP]) {
        pitch = -s;
        gUnsteered = false;
    }
    if (key[KEY_DOWN]) {
        pitch += s;
        gUnsteered = false;
    }
    // Both turns use the axes as they stand before this update.
    float up[3] = {gMissilePose.up[0], gMissilePose.up[1], gMissilePose.up[2]};
    float right[3] = {gMissilePose.right[0], gMissilePose.right[1], gMissilePose.right[2]};
    rotateVector(gMissileVelocity, yaw, up[0], up[1], up[2]);
    rotateVector(gMissileVelocity, pitch, right[0], right[1], right[2]);
}

// right stays horizontal so the view never rolls. A velocity with no
// horizontal part (straight up or down) has no such axis: the previous right
// is kept, which is still perpendicular to a vertical forward, so no NaN
// reaches the pose. A zero velocity keeps the whole orientation.
void alignMissileToVelocity() {
    const float* v = gMissileVelocity;
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(len > 0))
        return;
    float* f = gMissilePose.forward;
    float* r = gMissilePose.right;
    float* u = gMissilePose.up;
    for (int i = 0; i < 3; i++)
        f[i] = v[i] / len;
    const float h = std::sqrt(f[2] * f[2] + f[0] * f[0]);
    if (h > 0) {
        r[0] = f[2] / h;
        r[1] = 0;
        r[2] = -f[0] / h;
    }
    cross_product_f(f[0], f[1], f[2], r[0], r[1], r[2], &u[0], &u[1], &u[2]);
}

// A step that hits the target and another building at once counts as a
// target hit: the mission succeeded, and the other building is rubble too.
FlightOutcome flyMissileStep() {
    steerMissile();
    gMissileVelocity[1] -= Gravity;
    alignMissileToVelocity();
    float* pos = gMissilePose.position;
    float next[3];
    for (int i = 0; i < 3; i++)
        next[i] = pos[i] + gMissileVelocity[i];
    const int hit = gCity.testMissileStep(pos, next);
    if (hit & HitTarget)
        return FlightHitTarget;
    for (int i = 0; i < 3; i++)
        pos[i] = next[i];
    if (hit & HitWrongBuilding)
        return FlightHitWrongBuilding;
    if (next[1] < 0)
        return FlightHitGround;
    return FlightGoesOn;
}

void FlightScreen::enter() {
    gUnsteered = true;
}

Transition FlightScreen::update() {
    const FlightOutcome outcome = flyMissileStep();
    if (outcome == FlightGoesOn)
        return TransNone;
    if (outcome == FlightHitTarget) {
        // The next city's award follows at once, so a hit never ends the game.
        if (!gUnsteered)
            gMissilesLeft -= 1;
        return TransPop;
    }
    const bool wrongBuilding = outcome == FlightHitWrongBuilding;
    playSound(SoundShot);
    gMissilesLeft -= wrongBuilding ? 2 : 1; // the missile, and a penalty of one
    if (gMissilesLeft <= 0) {
        queueScreen(new GameOverScreen);
        return TransPopReplace;
    }
    queueScreen(new AimScreen);
    if (wrongBuilding) {
        queueScreen(new PenaltyScreen);
        return TransReplacePush;
    }
    return TransReplace;
}

void FlightScreen::draw() {
    drawViewWithReadout(gMissilePose);
}
