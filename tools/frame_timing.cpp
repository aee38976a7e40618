// Times the heaviest frame the game draws, draw and present together, in
// the same way on the desktop and in the browser, so the two can be set side
// by side: city 30 seen from beside a building's corner, at 1024x768
// (and 640x480), drawn into the game's own pages and presented through the
// platform's presentFrame (Allegro's blit to the X window on Linux, the
// page's canvas in the browser). Prints one line per size: milliseconds per
// frame, the best of several batches (the machine is shared).
// Usage: frame_timing [FRAMES_PER_BATCH]  (default 100; Linux: under xvfb-run)
#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "app/main_loop.h"
#include "platform/display.h"
#include "platform/palette.h"
#include "render/glow_line.h"
#include "render/matrix_stack.h"
#include "render/pose.h"
#include "screens/aim_screen.h"
#include "screens/city_screen.h"
#include "screens/flight_screen.h"
#include "screens/target_screen.h"
#include "world/city.h"
#include "world/ground.h"
#include "world/models.h"
#include "world/random.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
static double nowMs() {
    return emscripten_get_now();
}
#else
#include <ctime>
static double nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}
#endif

namespace {

// The first standing building other than the target in a walk of the city
// tree: the centre of its footprint and its half width.
bool firstBuilding(CityNode* node, float x0, float z0, float x1, float z1, float& cx, float& cz,
                   float& half) {
    if (node->children) {
        for (int c = 0; c < 4; c++) {
            float b[4];
            childBounds(c, x0, z0, x1, z1, b);
            if (firstBuilding(&node->children[c], b[0], b[1], b[2], b[3], cx, cz, half))
                return true;
        }
        return false;
    }
    if (!node->model || node->model == getModel(ModelRubble) || node->isTarget)
        return false;
    cx = (x0 + x1) * 0.7f;
    cz = (z0 + z1) * 0.7f;
    half = (x1 - x0) * 0.33333334f;
    return true;
}

// City 30 seen from just outside a building's corner, looking across it:
// the most lines of any frame, many crossing the near plane and every side
// of the view.
FlightScreen* heaviestFrame() {
    seedRandom(7);
    gCity.generateCity(30);
    gCurrentCity = 30;
    gMissilesLeft = 2;
    gHorizonAngle = 200;
    placeLauncher();
    float cx = 0, cz = 0, half = 0;
    firstBuilding(gCity.root, -128, -128, 128, 128, cx, cz, half);
    gMissilePose.position[0] = cx - half - 0.5f;
    gMissilePose.position[1] = half * 0.7f;
    gMissilePose.position[2] = cz - half - 0.5f;
    gMissileVelocity[0] = 1;
    gMissileVelocity[1] = -0.2f;
    gMissileVelocity[2] = 0.8f;
    alignMissileToVelocity();
    return new FlightScreen;
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 100;
    if (frames < 1) {
        std::fprintf(stderr, "usage: frame_timing [FRAMES_PER_BATCH]\n");
        return 2;
    }
    if (allegro_init() != 0) {
        std::fprintf(stderr, "frame_timing: %s\n", allegro_error);
        return 1;
    }
    install_keyboard();
    initMatrixStack();
    buildGlowTable();
    buildModels();
    buildHorizon();
    PALETTE palette;
    buildPalette(palette);
    FlightScreen* screen = heaviestFrame();
    for (int width : {640, 1024}) {
        const int height = width * 3 / 4;
        if (!setDisplayMode(width, height, false)) {
            std::fprintf(stderr, "frame_timing: no %dx%d mode\n", width, height);
            return 1;
        }
        set_palette(palette);
        double best = 1e30;
        long lit = 0;
        for (int batch = 0; batch < 7; batch++) {
            const double t0 = nowMs();
            for (int i = 0; i < frames; i++) {
                gFrameCounter++;
                acquireTarget();
                clearTarget();
                screen->draw();
                releaseTarget();
                if (i == 0 && batch == 0)
                    for (int y = 0; y < height; y++)
                        for (int x = 0; x < width; x++)
                            lit += gDrawTarget->line[y][x] != 0;
                presentFrame();
            }
            const double ms = (nowMs() - t0) / frames;
            if (ms < best)
                best = ms;
        }
        std::printf("frame_timing %dx%d: %.3f ms per frame (draw + present, best of 7 batches "
                    "of %d; %ld pixels lit)\n",
                    width, height, best, frames, lit);
        std::fflush(stdout);
    }
    delete screen;
    destroyPages();
    return 0;
}
