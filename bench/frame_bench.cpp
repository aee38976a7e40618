// One whole frame of each screen as the main loop makes it: acquire, clear,
// draw, release, and the present, here a blit into a second 8-bit bitmap of
// screen size standing in for Allegro's screen. Everything but Allegro's own
// hand-over to the X server. The "budget%" counter is the CPU time of one
// frame as a share of the 20 ms update. Run under xvfb-run: drawing needs a
// graphics mode for SCREEN_W/SCREEN_H.
#include <cstdlib>
#include <ctime>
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
#include "screens/flight_screen.h"
#include "screens/target_screen.h"
#include "screens/title_screen.h"
#include "world/city.h"
#include "world/random.h"

namespace {

constexpr int DenseCity = 30;

// City 30 from a fixed seed, with the launcher placed as the target reveal
// places it.
void setUpDenseCity() {
    seedRandom(1);
    gCity.generateCity(DenseCity);
    gCurrentCity = DenseCity;
    gMissilesLeft = 3;
    pushLauncherView();
    poseFromMatrix(&gLauncherPose);
    popMatrix();
    invertPose(&gLauncherPose);
}

Screen* titleAt(int frame) {
    TitleScreen* s = new TitleScreen;
    s->frame = frame;
    return s;
}

Screen* cityBanner(int frame) {
    gCurrentCity = DenseCity;
    gUnsteered = true; // with "Great shot!!"
    CityScreen* s = new CityScreen;
    s->frame = frame;
    return s;
}

Screen* targetReveal(int frame) {
    setUpDenseCity();
    TargetScreen* s = new TargetScreen;
    s->frame = frame;
    return s;
}

Screen* aiming() {
    setUpDenseCity();
    return new AimScreen;
}

// A full-power launch 6 degrees above level, flown to the update where it is
// nearest half-way to the target: the city fills the view from above.
Screen* flight() {
    setUpDenseCity();
    Pose& p = gLauncherPose;
    rotatePose(&p, 6, p.right[0], p.right[1], p.right[2]);
    gMissilePose = gLauncherPose;
    for (int i = 0; i < 3; i++)
        gMissileVelocity[i] = gLauncherPose.forward[i] * LaunchSpeed;
    float bearing, range;
    gCity.getLauncherPlacement(bearing, range);
    while (gCity.distanceToTarget(gMissilePose.position) > range / 2)
        if (flyMissileStep() != FlightGoesOn)
            break;
    return new FlightScreen;
}

struct Scene {
    const char* name;
    Screen* (*make)();
};

const Scene Scenes[] = {
    {"title_rise/100", [] { return titleAt(100); }},
    {"title/400", [] { return titleAt(400); }},
    {"crawl/1500", [] { return titleAt(1500); }},
    {"controls", []() -> Screen* { return new ControlsScreen; }},
    {"city_banner/0", [] { return cityBanner(0); }},
    {"city_banner/96", [] { return cityBanner(96); }},
    {"target_reveal/0", [] { return targetReveal(0); }},
    {"target_reveal/249", [] { return targetReveal(249); }},
    {"aim_city30", aiming},
    {"flight_city30", flight},
};

// One frame; kept out of line so tools/frame_instructions.sh can count the
// instructions of exactly this under callgrind.
long gFramesRendered = 0; // in this process, over all runs of the benchmarks

__attribute__((noinline)) void renderFrame(Screen* screen, BITMAP* back, BITMAP* shown) {
    ++gFramesRendered;
    // A memory bitmap has no hardware fill: acquire first, then clear.
    acquire_bitmap(back);
    clear_bitmap(back);
    screen->draw();
    release_bitmap(back);
    blit(back, shown, 0, 0, 0, 0, back->w, back->h);
}

void frameBench(benchmark::State& state, const Scene* scene, int width) {
    const int height = width * 3 / 4;
    if (!openTestWindow(width, height)) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    buildWorldOnce();
    BITMAP* back = create_bitmap_ex(8, width, height);
    BITMAP* shown = create_bitmap_ex(8, width, height);
    gDrawTarget = back;
    std::unique_ptr<Screen> screen(scene->make());
    gFrameCounter = 0;
    timespec cpu0, cpu1;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    for (auto _ : state) {
        renderFrame(screen.get(), back, shown);
        ++gFrameCounter;
        benchmark::DoNotOptimize(shown->line[0][0]);
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    const double cpuSeconds = (cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) * 1e-9;
    state.counters["budget%"] = cpuSeconds / double(state.iterations()) / 0.020 * 100;
    // How much the frame draws, so a scene that lost its content shows.
    long lit = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            lit += shown->line[y][x] != 0;
    state.counters["lit_pixels"] = double(lit);
    // All frames so far, for dividing a callgrind count of renderFrame.
    state.counters["frames_total"] = double(gFramesRendered);
    screen.reset();
    gDrawTarget = nullptr;
    destroy_bitmap(shown);
    destroy_bitmap(back);
}

const bool registered = [] {
    for (int width : {640, 1024})
        for (const Scene& scene : Scenes) {
            std::string name = std::string("BM_Frame/") + scene.name + "/" + std::to_string(width);
            benchmark::RegisterBenchmark(name.c_str(), frameBench, &scene, width)
                ->Unit(benchmark::kMicrosecond);
        }
    return true;
}();

} // namespace
