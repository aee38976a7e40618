// The head-up read-out of aiming and flight: sight cross, altitude, distance
// to the target and missiles left, in camera space.
#pragma once

struct Pose;

// The ground, skyline and city as seen from eye, then the read-out over them.
void drawViewWithReadout(const Pose& eye);
void drawFlightReadout();
