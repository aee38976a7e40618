// The dense city and the view from a building's corner.
#include "support/dense_city.h"

#include "screens/city_screen.h"
#include "screens/flight_screen.h"
#include "screens/target_screen.h"
#include "support/screen_driver.h"
#include "world/city.h"
#include "world/ground.h"
#include "world/random.h"

// Makes a repeatable city by seeding the generator before the city is generated, then sets the
// globals a flight starts from; flightAtACorner puts the missile beside a building on top of that.
void denseCity() {
    seedRandom(7);
    gCity.generateCity(30);
    gCurrentCity = 30;
    gMissilesLeft = 2;
    gHorizonAngle = 200;
    placeLauncher();
}

Screen* flightAtACorner() {
    denseCity();
    float cx, cz, half;
    findBuilding(false, cx, cz, half);
    gMissilePose.position[0] = cx - half - 0.5f;
    gMissilePose.position[1] = half * 0.7f;
    gMissilePose.position[2] = cz - half - 0.5f;
    gMissileVelocity[0] = 1;
    gMissileVelocity[1] = -0.2f;
    gMissileVelocity[2] = 0.8f;
    // Comes after the velocity is set, since the pose's direction follows from it.
    alignMissileToVelocity();
    return new FlightScreen;
}
