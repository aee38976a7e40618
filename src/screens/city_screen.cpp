// Starting each city: the missiles it awards and its banner.
#include "screens/city_screen.h"

#include "platform/sound.h"
#include "render/matrix_stack.h"
#include "render/stroke_font.h"
#include "screens/flight_screen.h"
#include "screens/target_screen.h"
#include "world/city.h"
#include "world/ground.h"
#include "app/saved_state.h"

int gCurrentCity = 0;
int gMissilesLeft = 0;

namespace {
constexpr int BannerFrames = 100;
}

int missileAward(int city) {
    if (city < 5)
        return 3;
    if (city < 13)
        return 2;
    return 1;
}

CityScreen::CityScreen() {
    gMissilesLeft = 0;
    gCurrentCity = 0;
}

void CityScreen::enter() {
    chooseHorizonAngle();
    playSound(SoundBonus);
    frame = 0;
    gCurrentCity++;
    gMissilesLeft += missileAward(gCurrentCity);
    gCity.generateCity(gCurrentCity);
}

// Safe to repeat: Escape may call it on a screen already covered.
void CityScreen::leave() {
    if (gCurrentCity > gHighestCity)
        gHighestCity = gCurrentCity;
}

Transition CityScreen::update() {
    frame++;
    if (frame == BannerFrames) {
        queueScreen(new TargetScreen);
        return TransPush;
    }
    return TransNone;
}

void CityScreen::draw() {
    // The banner comes straight at the viewer and is clipped by the near
    // plane in its last few frames.
    setColour(ColourGrey);
    pushMatrix();
    translate(0, 0, 27 * (1 - frame * 0.01f));
    drawText(AlignCentre, "City %d", gCurrentCity);
    popMatrix();
    if (gUnsteered) {
        setColour(ColourGreen);
        pushMatrix();
        translate(0, -14, 20);
        drawText(AlignCentre, "Great shot!!");
        popMatrix();
    }
}
