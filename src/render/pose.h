// Position and orientation of launcher, missile or camera: four rows of
// four floats, each row one column of the matrix.
#pragma once

struct Pose {
    float right[4];
    float up[4];
    float forward[4];
    float position[4];
};

void poseFromMatrix(Pose* out);
void multPose(const Pose* p);
void invertPose(Pose* p);
void viewFromPose(const Pose* p, Pose* out);
void rotatePose(Pose* p, float degrees, float x, float y, float z);
// Turns one vector as rotatePose turns an axis.
void rotateVector(float v[3], float degrees, float x, float y, float z);
