// The benchmarks' window, world and launcher view.
#include "bench_setup.h"

#include <cerrno>
#include <cstdlib>

#include <allegro.h>

#include "render/glow_line.h"
#include "render/matrix_stack.h"
#include "world/city.h"
#include "world/ground.h"
#include "world/models.h"

namespace {
// One start of Allegro for the whole process: starting it again would
// replace the display driver of a window already open.
enum class Started { No, WithoutDisplay, WithDisplay };
Started gStarted = Started::No;
} // namespace

bool startBenchBitmaps() {
    if (gStarted == Started::No && install_allegro(SYSTEM_NONE, &errno, atexit) == 0)
        gStarted = Started::WithoutDisplay;
    return gStarted != Started::No;
}

bool openBenchWindow(int width, int height) {
    if (gStarted == Started::WithoutDisplay) {
        // Bitmap benchmarks ran first: a window needs the real system driver.
        allegro_exit();
        gStarted = Started::No;
    }
    if (gStarted == Started::No) {
        if (allegro_init() != 0)
            return false;
        gStarted = Started::WithDisplay;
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
