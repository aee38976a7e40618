// Drawing a whole city with ground and skyline from the launcher's eye, and
// one missile step against a dense city. Run under xvfb-run: drawing needs a
// graphics mode for SCREEN_W/SCREEN_H.
#include <cmath>
#include <cstdlib>
#include <vector>

#include <allegro.h>
#include <benchmark/benchmark.h>

#include "app/main_loop.h"
#include "bench_setup.h"
#include "platform/display.h"
#include "render/glow_line.h"
#include "render/matrix_stack.h"
#include "render/pose.h"
#include "world/city.h"
#include "world/ground.h"
#include "world/models.h"
#include "world/random.h"

namespace {

void BM_DrawCity(benchmark::State& state) {
    int city = static_cast<int>(state.range(0));
    int width = static_cast<int>(state.range(1));
    int height = width * 3 / 4;
    if (!openTestWindow(width, height)) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    buildWorldOnce();
    BITMAP* target = create_bitmap_ex(8, width, height);
    gDrawTarget = target;
    seedRandom(1);
    chooseHorizonAngle();
    gCity.generateCity(city);
    for (auto _ : state) {
        clear_bitmap(target);
        pushLauncherView();
        drawGround();
        gCity.drawCity();
        popMatrix();
        ++gFrameCounter;
        benchmark::DoNotOptimize(target->line[height / 2][width / 2]);
    }
    gDrawTarget = nullptr;
    destroy_bitmap(target);
}
BENCHMARK(BM_DrawCity)
    ->ArgNames({"city", "width"})
    ->Args({1, 640})
    ->Args({10, 640})
    ->Args({30, 640})
    ->Args({1, 1024})
    ->Args({10, 1024})
    ->Args({30, 1024})
    ->Unit(benchmark::kMicrosecond);

void collectModels(CityNode* node, std::vector<CityNode*>& leaves) {
    if (!node->children) {
        leaves.push_back(node);
        return;
    }
    for (int c = 0; c < 4; ++c)
        collectModels(&node->children[c], leaves);
}

// Flight from the launcher over city 30 into the target: an arc 60 units
// high at its middle, in steps of 8 units. A hit ends the flight; the city
// is then put back (untimed) and the flight starts again.
void BM_TestMissileStep(benchmark::State& state) {
    buildWorldOnce();
    seedRandom(1);
    gCity.generateCity(30);
    std::vector<CityNode*> leaves;
    collectModels(gCity.root, leaves);
    std::vector<Mesh*> models;
    for (CityNode* leaf : leaves)
        models.push_back(leaf->model);

    Pose launcher;
    pushLauncherView();
    poseFromMatrix(&launcher);
    popMatrix();
    invertPose(&launcher);
    float start[3] = {launcher.position[0], launcher.position[1], launcher.position[2]};
    float end[3] = {gCity.targetX, gCity.targetSize, gCity.targetZ};
    float length = std::hypot(end[0] - start[0], end[2] - start[2]);
    int steps = static_cast<int>(length / 8);
    std::vector<float> path;
    for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        path.push_back(start[0] + (end[0] - start[0]) * t);
        path.push_back(start[1] + (end[1] - start[1]) * t + 60 * std::sin(t * float(M_PI)));
        path.push_back(start[2] + (end[2] - start[2]) * t);
    }

    int i = 0;
    long hits = 0;
    for (auto _ : state) {
        int result = gCity.testMissileStep(&path[3 * i], &path[3 * i + 3]);
        benchmark::DoNotOptimize(result);
        ++i;
        if (result != HitNone || i == steps) {
            state.PauseTiming();
            hits += result != HitNone;
            for (size_t k = 0; k < leaves.size(); ++k)
                leaves[k]->model = models[k];
            i = 0;
            state.ResumeTiming();
        }
    }
    state.counters["steps_per_flight"] = steps;
    state.counters["flights_hit"] = static_cast<double>(hits);
}
BENCHMARK(BM_TestMissileStep)->Unit(benchmark::kNanosecond);

// Down the street between the low-x and high-x halves of city 30, below the
// roofs: the cell boxes on both sides reach the street, so every step runs
// the exact face test on the buildings it passes, and misses them all.
void BM_TestMissileStepStreet(benchmark::State& state) {
    buildWorldOnce();
    seedRandom(1);
    gCity.generateCity(30);
    const int steps = 45;
    std::vector<float> path;
    for (int k = 0; k <= steps; ++k) {
        path.push_back(0);
        path.push_back(6);
        path.push_back(-180 + 8.0f * k);
    }
    int i = 0, hits = 0;
    for (auto _ : state) {
        int result = gCity.testMissileStep(&path[3 * i], &path[3 * i + 3]);
        hits |= result;
        benchmark::DoNotOptimize(result);
        if (++i == steps)
            i = 0;
    }
    if (hits)
        state.SkipWithError("the street path hit a building");
}
BENCHMARK(BM_TestMissileStepStreet)->Unit(benchmark::kNanosecond);

} // namespace
