// Drawing the sight cross and the altitude, distance and missile read-out.
#include "screens/flight_readout.h"

#include "render/line_pipeline.h"
#include "render/matrix_stack.h"
#include "render/pose.h"
#include "render/stroke_font.h"
#include "screens/city_screen.h"
#include "screens/flight_screen.h"
#include "world/city.h"
#include "world/ground.h"

void drawFlightReadout() {
    setColour(ColourGreen);
    // The sight cross, open in the middle; in flight it marks the direction
    // of travel.
    drawLine3D(0, 0.25f, 1, 0, 0.05f, 1);
    drawLine3D(0, -0.25f, 1, 0, -0.05f, 1);
    drawLine3D(0.25f, 0, 1, 0.05f, 0, 1);
    drawLine3D(-0.25f, 0, 1, -0.05f, 0, 1);

    const float* pos = gMissilePose.position;
    pushMatrix();
    translate(0, 10.5f, 20);
    drawText(AlignCentre, "Altitude %0.2f", pos[1]);
    translate(0, -1.5f, 0);
    drawText(AlignCentre, "Distance %0.2f", gCity.distanceToTarget(pos));
    translate(-20, 5.5f, 0);
    drawText(AlignLeft, "Missiles %d", gMissilesLeft);
    popMatrix();
}

void drawViewWithReadout(const Pose& eye) {
    Pose view;
    viewFromPose(&eye, &view);
    pushMatrix();
    multPose(&view);
    drawGround();
    gCity.drawCity();
    popMatrix();
    drawFlightReadout();
}
