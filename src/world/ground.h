// The dotted ground grid and the skyline that follow the camera.
#pragma once

extern float* gHorizonData; // groups: count, then count points of x, y, z; 0 ends
extern float gHorizonAngle; // degrees, turned anew for every city

void buildHorizon();
void freeHorizon();
void chooseHorizonAngle();
void drawGround();
