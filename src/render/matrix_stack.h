// The one transform stack and the drawing colour. The operation called last
// acts on points first, as in a fixed-function pipeline.
#pragma once
#include <allegro.h>

constexpr int MatrixStackDepth = 25;

struct MatrixStack {
    MATRIX_f entries[MatrixStackDepth];
    MATRIX_f* top;
};

extern MatrixStack gMatrixStack;

enum {
    ColourGrey = 0,
    ColourRed = 64,
    ColourGreen = 128,
    ColourBlue = 192,
    ColourKeep = 255, // mesh edges: draw in whatever ramp is current
};

extern int gColourRamp; // ramp base ORed into every pixel drawn
extern int gEdgeColour; // colour recorded into mesh edges as they are added

void initMatrixStack();
void loadIdentity();
void pushMatrix();
void popMatrix();
void rotate(float degrees, float x, float y, float z);
void translate(float x, float y, float z);
void scale(float x, float y, float z);
void setColour(int c);
// Degrees to Allegro angle units (256 to a turn), in single precision.
float degreesToAngle(float degrees);
