// The present of back-buffer mode into a real window (run under xvfb-run):
// presentFrame, which copies only the rows and columns that may differ from
// the screen, against the plain full-screen blit, for a dark frame and for
// frames of the aiming screen and the controls page. Allegro converts every
// copied pixel to the X server's depth, so this is where most of the game's
// own CPU time goes at 1024x768.
#include <cstdlib>
#include <memory>
#include <string>

#include <allegro.h>
#include <benchmark/benchmark.h>

#include "app/main_loop.h"
#include "bench_setup.h"
#include "platform/display.h"
#include "render/matrix_stack.h"
#include "render/pose.h"
#include "screens/aim_screen.h"
#include "screens/city_screen.h"
#include "screens/controls_screen.h"
#include "world/city.h"
#include "world/random.h"

namespace {

enum PresentScene { Dark, Aim, Controls };

Screen* makeScene(int scene) {
    if (scene == Controls)
        return new ControlsScreen;
    seedRandom(1);
    gCity.generateCity(30);
    gCurrentCity = 30;
    gMissilesLeft = 3;
    pushLauncherView();
    poseFromMatrix(&gLauncherPose);
    popMatrix();
    invertPose(&gLauncherPose);
    return new AimScreen;
}

long gPresents = 0; // in this process, for dividing a callgrind count of presentOnce

__attribute__((noinline)) void presentOnce(bool full) {
    ++gPresents;
    if (full)
        blit(gBackPage, screen, 0, 0, 0, 0, gBackPage->w, gBackPage->h);
    else
        presentFrame();
}

void presentBench(benchmark::State& state, bool full) {
    const int scene = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    const int height = width * 3 / 4;
    if (!openTestWindow(width, height) || !setDisplayMode(width, height, false) || gFrontPage) {
        state.SkipWithError("no window with a memory back page (run under xvfb-run)");
        return;
    }
    buildWorldOnce();
    if (scene != Dark) {
        std::unique_ptr<Screen> screen(makeScene(scene));
        gFrameCounter = 100;
        screen->draw();
    }
    presentFrame(); // the first frame after a mode change is copied whole
    for (auto _ : state)
        presentOnce(full);
    state.counters["presents_total"] = double(gPresents);
    destroyPages();
    gDrawTarget = nullptr;
}

void BM_PresentFrame(benchmark::State& state) {
    presentBench(state, false);
}
void BM_PresentFullBlit(benchmark::State& state) {
    presentBench(state, true);
}

void presentArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"scene", "width"});
    for (int width : {640, 1024})
        for (int scene : {Dark, Aim, Controls})
            b->Args({scene, width});
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_PresentFrame)->Apply(presentArgs);
BENCHMARK(BM_PresentFullBlit)->Apply(presentArgs);

} // namespace
