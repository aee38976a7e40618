// The dotted ground grid and the skyline that follow the camera.
#pragma once

extern float* gHorizonData; // groups: count, then count points of x, y, z; 0 ends
extern float gHorizonAngle; // degrees, turned anew for every city

void buildHorizon();
void freeHorizon();
void chooseHorizonAngle();
// Corner of the dot grid for the camera in the current transform: the
// camera's ground position snapped towards zero to the 100-unit grid.
void groundGridCorner(float corner[2]);
void drawGround();
