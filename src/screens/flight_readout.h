// The head-up read-out of aiming and flight: sight cross, altitude, distance
// to the target and missiles left, in camera space.
#pragma once

void drawFlightReadout();
