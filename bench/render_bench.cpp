// Cost of the glow rasterizer against Allegro's plain aliased fastline on the
// same lines, and of the whole 3D line pipeline.
#include <cmath>
#include <random>
#include <vector>

#include <allegro.h>
#include <benchmark/benchmark.h>

#include "app/main_loop.h"
#include "bench_setup.h"
#include "platform/display.h"
#include "render/glow_line.h"
#include "render/line_pipeline.h"
#include "render/matrix_stack.h"

namespace {

// Times the same 4000 pseudo-random lines drawn by the glow rasterizer, by Allegro's fastline and
// by the 3D pipeline. Each benchmark asks haveScreen for the window, turns lineSet into its own
// input format before the timed loop starts, draws into an 8-bit memory bitmap and reports through
// reportPerLine. The glow and 3D runs reach the bitmap through gDrawTarget, which they clear again
// before destroying it, while fastline is handed the bitmap directly.
constexpr int Width = 640, Height = 480;

struct Line {
    double x1, y1, x2, y2;
    float z1, z2; // depths for the 3D version
};

// A fixed mix as the game draws it: many short font strokes, building edges,
// a few long ground-to-horizon lines; all slopes, ends inside the screen.
const std::vector<Line>& lineSet() {
    // Built on the first call and then shared; the constant seed gives every benchmark the same
    // lines, so their times can be compared.
    static std::vector<Line> lines = [] {
        std::mt19937 rng(1234567);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<Line> out;
        const int count = 4000;
        for (int i = 0; i < count; ++i) {
            double length;
            if (i % 20 < 11)
                length = 3 + 12 * unit(rng); // font strokes
            else if (i % 20 < 18)
                length = 20 + 100 * unit(rng); // building edges
            else
                length = 200 + 400 * unit(rng); // ground to horizon
            const double angle = 6.283185307179586 * unit(rng);
            double dx = length * std::cos(angle), dy = length * std::sin(angle);
            const double lo = 1.5, hiX = Width - 2.5, hiY = Height - 2.5;
            if (std::abs(dx) > hiX - lo)
                dx *= (hiX - lo) / std::abs(dx);
            // A steep long line can be up to 600 high where 476 fit. Only dy is cut, so the slope
            // flattens, and the room left for y0 below cannot go negative.
            if (std::abs(dy) > hiY - lo)
                dy *= (hiY - lo) / std::abs(dy);
            const double x0 = lo + (hiX - lo - std::abs(dx)) * unit(rng);
            const double y0 = lo + (hiY - lo - std::abs(dy)) * unit(rng);
            Line l;
            // x0 is the left edge of the line's box, so a line running left starts at the right
            // edge: dx = -30 and x0 = 100 give x1 = 130 and x2 = 100.
            l.x1 = dx >= 0 ? x0 : x0 - dx;
            l.x2 = l.x1 + dx;
            l.y1 = dy >= 0 ? y0 : y0 - dy;
            l.y2 = l.y1 + dy;
            l.z1 = static_cast<float>(2 + 60 * unit(rng));
            l.z2 = static_cast<float>(2 + 60 * unit(rng));
            out.push_back(l);
        }
        return out;
    }();
    return lines;
}

bool haveScreen(benchmark::State& state) {
    if (openTestWindow(Width, Height))
        return true;
    state.SkipWithError("needs a 640x480 window: run with DISPLAY set (xvfb-run)");
    return false;
}

void reportPerLine(benchmark::State& state) {
    const double lines = static_cast<double>(lineSet().size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines));
    // The flags turn the line count into elapsed time divided by lines times iterations: a pass of
    // 4 ms over 4000 lines shows as 1 us.
    state.counters["time_per_line"] = benchmark::Counter(
        lines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_GlowLine(benchmark::State& state) {
    if (!haveScreen(state))
        return;
    std::vector<ScreenPoint> points;
    for (const Line& l : lineSet()) {
        points.push_back({ftofix(l.x1), ftofix(l.y1)});
        points.push_back({ftofix(l.x2), ftofix(l.y2)});
    }
    BITMAP* bmp = create_bitmap_ex(8, Width, Height);
    clear_bitmap(bmp);
    gDrawTarget = bmp;
    buildGlowTable();
    setColour(ColourGreen);
    for (auto _ : state) {
        for (size_t i = 0; i < points.size(); i += 2) {
            // Fresh copies on each pass, because drawGlowLine may clamp the points it is given in
            // place and later passes would then draw altered lines.
            ScreenPoint p = points[i], q = points[i + 1];
            drawGlowLine(p, q);
        }
        ++gFrameCounter;
    }
    benchmark::DoNotOptimize(bmp->line[240][320]);
    reportPerLine(state);
    gDrawTarget = nullptr;
    destroy_bitmap(bmp);
}
BENCHMARK(BM_GlowLine);

void BM_AllegroFastline(benchmark::State& state) {
    if (!haveScreen(state))
        return;
    struct IntLine {
        int x1, y1, x2, y2;
    };
    std::vector<IntLine> lines;
    // Adding 0.5 before the cast rounds to the nearest pixel, as no coordinate is negative: 1.5
    // becomes 2.
    for (const Line& l : lineSet())
        lines.push_back({static_cast<int>(l.x1 + 0.5), static_cast<int>(l.y1 + 0.5),
                         static_cast<int>(l.x2 + 0.5), static_cast<int>(l.y2 + 0.5)});
    BITMAP* bmp = create_bitmap_ex(8, Width, Height);
    clear_bitmap(bmp);
    for (auto _ : state)
        for (const IntLine& l : lines)
            fastline(bmp, l.x1, l.y1, l.x2, l.y2, 128 + 63);
    benchmark::DoNotOptimize(bmp->line[240][320]);
    reportPerLine(state);
    destroy_bitmap(bmp);
}
BENCHMARK(BM_AllegroFastline);

// The same lines lifted into camera space at the recorded depths, so that they
// project back onto (about) the same screen lines, drawn through transform,
// rejection, clipping and projection under a camera transform.
void BM_DrawLine3D(benchmark::State& state) {
    if (!haveScreen(state))
        return;
    struct Segment {
        float a[3], b[3];
    };
    // Undoes the projection for a point at depth z: sx = 639 at z = 10 gives x = 319 / 319 * 10 =
    // 10.
    auto lift = [](double sx, double sy, float z, float out[3]) {
        out[0] = static_cast<float>((sx - Width / 2) / (Width / 2 - 1) * z);
        out[1] = static_cast<float>((Height / 2 - sy) / (Height / 2 - 1) * z / 1.3333334);
        out[2] = z - 10.0f; // the camera below sits 10 units back
    };
    std::vector<Segment> segments;
    for (const Line& l : lineSet()) {
        Segment s;
        lift(l.x1, l.y1, l.z1, s.a);
        lift(l.x2, l.y2, l.z2, s.b);
        segments.push_back(s);
    }
    BITMAP* bmp = create_bitmap_ex(8, Width, Height);
    clear_bitmap(bmp);
    gDrawTarget = bmp;
    buildGlowTable();
    initMatrixStack();
    setColour(ColourBlue);
    pushMatrix();
    // Cancels the 10 that lift subtracted, so a point recorded at depth 2 and stored at -8 is
    // drawn at 2 again.
    translate(0.0f, 0.0f, 10.0f);
    for (auto _ : state) {
        for (const Segment& s : segments)
            drawLineBetween(s.a, s.b);
        ++gFrameCounter;
    }
    popMatrix();
    benchmark::DoNotOptimize(bmp->line[240][320]);
    reportPerLine(state);
    gDrawTarget = nullptr;
    destroy_bitmap(bmp);
}
BENCHMARK(BM_DrawLine3D);

} // namespace
