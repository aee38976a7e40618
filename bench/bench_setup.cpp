// The benchmarks' window, world and launcher view.
#include "bench_setup.h"

#include <allegro.h>

#include "render/glow_line.h"
#include "render/matrix_stack.h"
#include "world/city.h"
#include "world/ground.h"
#include "world/models.h"

bool openBenchWindow(int width, int height) {
    static bool allegroUp = false;
    if (!allegroUp) {
        if (allegro_init() != 0)
            return false;
        allegroUp = true;
    }
    if (SCREEN_W == width && SCREEN_H == height)
        return true;
    set_color_depth(8);
    return set_gfx_mode(GFX_AUTODETECT_WINDOWED, width, height, 0, 0) == 0;
}

void buildWorldOnce() {
    static bool built = false;
    if (built)
        return;
    initMatrixStack();
    buildGlowTable();
    buildModels();
    buildHorizon();
    built = true;
}

void pushLauncherView() {
    pushMatrix();
    gCity.applyLauncherView();
}
