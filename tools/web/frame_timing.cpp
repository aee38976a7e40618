// Times the heaviest frame the game draws, draw and present together, in
// the same way on the desktop and in the browser, so the two can be set side
// by side: the golden frames' view from a building's corner in city 30
// (tests/support/dense_city), at 1024x768 (and 640x480), drawn into the game's own pages and
// presented through the platform's presentFrame (Allegro's blit to the X window on Linux, the
// page's canvas in the browser). Prints one line per size: milliseconds per
// frame, the best of several batches (the machine is shared).
// Usage: frame_timing [FRAMES_PER_BATCH]  (default 100; Linux: under xvfb-run)
#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "app/game_pieces.h"
#include "app/main_loop.h"
#include "platform/display.h"
#include "platform/palette.h"
#include "render/glow_line.h"
#include "render/matrix_stack.h"
#include "support/dense_city.h"
#include "world/ground.h"
#include "world/models.h"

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
    PALETTE palette;
    buildGamePieces(palette);
    Screen* screen = flightAtACorner();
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
