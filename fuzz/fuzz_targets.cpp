// The fuzz targets' bodies: the input decoded into calls of the game's code.
#include "fuzz_targets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/main_loop.h"
#include "app/saved_state.h"
#include "fuzz_input.h"
#include "guarded_bitmap.h"
#include "platform/display.h"
#include "render/glow_line.h"
#include "render/line_pipeline.h"
#include "render/matrix_stack.h"
#include "render/stroke_font.h"
#include "world/city.h"
#include "world/models.h"
#include "world/random.h"

namespace {

// Each fuzz body decodes a byte string into calls of the game's code and aborts through check when
// a result breaks a rule, which the fuzzer records as a crash. Its set-up function must have
// succeeded first: the state loader works on a file in the current directory, the drawing bodies
// share gGuarded as draw target, and the missile body needs the models built. A body starts by
// resetting or regenerating the state it works on, so that a failing input can be replayed alone.
[[noreturn]] void fail(const char* what) {
    fprintf(stderr, "fuzz invariant broken: %s\n", what);
    abort();
}

// An ordinary function rather than assert, so its argument is evaluated in every build;
// fuzzStateLoader relies on that for its fwrite.
void check(bool ok, const char* what) {
    if (!ok)
        fail(what);
}

// Owned here: made by setUpDrawingFuzz, freed by tearDownDrawingFuzz, and null outside that span.
BITMAP* gGuarded = nullptr;

// The four ramps the game draws in.
int rampFrom(uint8_t v) {
    // Only the low two bits count, giving 0, 64, 128 or 192; 7 gives 3 * 64 = 192.
    return (v & 3) * 64;
}

void checkTarget() {
    check(gDrawTarget == gGuarded, "gDrawTarget was replaced");
    check(guardsIntact(gGuarded), "a pixel outside the draw target was written");
}

// Coordinates are 16.16 fixed point, so 0x10000 is one pixel; at a width of 640, x may run from 1
// to 638 inclusive.
bool insideClampBox(const ScreenPoint& p) {
    const fixed lo = 0x10000;
    return p.x >= lo && p.x <= (SCREEN_W - 2) * 0x10000 && p.y >= lo &&
           p.y <= (SCREEN_H - 2) * 0x10000;
}

} // namespace

bool setUpStateLoaderFuzz() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array. Changing
    // into the new directory keeps the fuzzer from overwriting a real state.dat.
    char dir[] = "/tmp/vorhalt-fuzz-XXXXXX";
    if (!mkdtemp(dir))
        return false;
    return chdir(dir) == 0;
}

int fuzzStateLoader(const uint8_t* data, size_t size) {
    FILE* f = fopen("state.dat", "wb");
    check(f != nullptr, "cannot write state.dat in the scratch directory");
    if (size > 0)
        check(fwrite(data, 1, size, f) == size, "short write of state.dat");
    fclose(f);

    // Back to the defaults for each input, since the checks below expect these values wherever the
    // file supplies none.
    bool fullScreen = false, highRes = false;
    gHighestCity = 1;
    loadState(fullScreen, highRes);

    // The expected flags, worked out independently of the loader: a first byte of 2 means highRes
    // alone, while 4 or more leaves both false.
    bool flagsValid = size >= 1 && data[0] <= 3;
    check(fullScreen == (flagsValid && (data[0] & 1)), "fullScreen flag");
    check(highRes == (flagsValid && (data[0] & 2)), "highRes flag");
    int32_t city = 1;
    // The city is expected even when the flag byte is invalid. It is stored low byte first, so 2C
    // 01 00 00 is 300; fewer than 5 bytes leave it at 1.
    if (size >= 5)
        city = int32_t(uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 |
                       uint32_t(data[4]) << 24);
    check(gHighestCity == city, "highest city");
    return 0;
}

bool setUpDrawingFuzz(int width, int height) {
    if (!openFuzzWindow(width, height))
        return false;
    // A bitmap of another size is replaced; one of the same size is kept, and only the drawing
    // state below is set again.
    if (gGuarded && (gGuarded->w != width || gGuarded->h != height))
        tearDownDrawingFuzz();
    if (!gGuarded)
        gGuarded = createGuardedBitmap(width, height);
    if (!gGuarded)
        return false;
    gDrawTarget = gGuarded;
    buildGlowTable();
    initMatrixStack();
    return true;
}

void tearDownDrawingFuzz() {
    // Cleared before the bitmap is freed, so that gDrawTarget never dangles; a target set by
    // someone else is left alone.
    if (gDrawTarget == gGuarded)
        gDrawTarget = nullptr;
    if (gGuarded)
        destroyGuardedBitmap(gGuarded);
    gGuarded = nullptr;
}

int fuzzGlowLine(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    clearGuardedBitmap(gGuarded);
    gFrameCounter = in.u32();
    gColourRamp = rampFrom(in.u8());
    // Every round reads at least one byte, so the loop ends; a line cut short by the end of input
    // is completed with zeros.
    while (!in.empty()) {
        ScreenPoint p, q;
        if (in.u8() & 1) {
            // Near the screen: whole pixels from -2 to W + 1 (or H + 1) with
            // any fraction, where clamping and the last columns meet.
            auto near = [&](int extent) {
                // For an extent of 640 the remainder is 0 to 643, so whole runs from -2 to 641.
                int whole = int(in.u8() | in.u8() << 8) % (extent + 4) - 2;
                // The unsigned cast keeps the shift of a negative number defined: -2 with fraction
                // 0x8000 becomes -1.5.
                return fixed(uint32_t(whole) << 16 | (in.u8() | in.u8() << 8));
            };
            p.x = near(SCREEN_W);
            p.y = near(SCREEN_H);
            q.x = near(SCREEN_W);
            q.y = near(SCREEN_H);
        } else {
            p.x = in.i32();
            p.y = in.i32();
            q.x = in.i32();
            q.y = in.i32();
        }
        const ScreenPoint p0 = p, q0 = q;
        drawGlowLine(p, q);
        // Either rejected (untouched) or clamped onto the drawable area.
        bool rejected = p.x == p0.x && p.y == p0.y && q.x == q0.x && q.y == q0.y;
        // As soon as one coordinate has changed, both ends must lie in the box. A line that was
        // inside from the start also counts as untouched.
        check(rejected || (insideClampBox(p) && insideClampBox(q)),
              "drawGlowLine left an end point off the drawable area");
        checkTarget();
    }
    return 0;
}

int fuzzLine3D(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    clearGuardedBitmap(gGuarded);
    gFrameCounter = in.u32();
    gColourRamp = rampFrom(in.u8());
    initMatrixStack();
    const uint8_t how = in.u8();
    // The two bits are independent: with 3, the operations below are applied on top of the
    // arbitrary matrix.
    if (how & 1) {
        // Any matrix at all, as a broken camera could leave.
        MATRIX_f& m = *gMatrixStack.top;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m.v[r][c] = in.anyFloat();
        for (int i = 0; i < 3; ++i)
            m.t[i] = in.anyFloat();
    }
    if (how & 2) {
        // The operations the screens use, with arguments from anywhere.
        float a = in.anyFloat(), x = in.anyFloat(), y = in.anyFloat(), z = in.anyFloat();
        rotate(a, x, y, z);
        translate(in.anyFloat(), in.anyFloat(), in.anyFloat());
        scale(in.anyFloat(), in.anyFloat(), in.anyFloat());
    }
    while (!in.empty()) {
        float v[6];
        for (float& f : v)
            f = in.anyFloat();
        drawLine3D(v[0], v[1], v[2], v[3], v[4], v[5]);
        checkTarget();
    }
    return 0;
}

int fuzzDrawText(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    clearGuardedBitmap(gGuarded);
    gFrameCounter = in.u32();
    gColourRamp = rampFrom(in.u8());
    initMatrixStack();
    const int alignment = in.i32();
    const uint8_t how = in.u8();
    if (how & 1) {
        // Where the game puts text: a few units in front of the eye.
        translate(in.anyFloat(), in.anyFloat(), 2.0f + (in.u8() & 63));
        float s = in.anyFloat();
        scale(s, s, 1.0f);
    } else {
        translate(in.anyFloat(), in.anyFloat(), in.anyFloat());
        rotate(in.anyFloat(), in.anyFloat(), in.anyFloat(), in.anyFloat());
        scale(in.anyFloat(), in.anyFloat(), in.anyFloat());
    }
    // Padding from the format stretches the text without a long input; it
    // stays small because vsnprintf walks all of it.
    const int pad = (in.u8() | in.u8() << 8) & 4095;
    // All bytes left after the settings become the text, but c_str ends it at the first zero byte.
    std::string text(in.remaining(), '\0');
    in.bytes(&text[0], text.size());

    // The pointer shows a change of depth and the copy a change of contents. Comparing bytes lets
    // a matrix holding NaN still equal itself, which a float comparison would not.
    const MATRIX_f* topBefore = gMatrixStack.top;
    MATRIX_f matrixBefore;
    std::memcpy(&matrixBefore, gMatrixStack.top, sizeof matrixBefore);
    // The input is passed as an argument, never as the format, so a percent sign in it stays plain
    // text.
    if (how & 2)
        drawText(alignment, "%*s%s", pad, "", text.c_str());
    else
        drawText(alignment, "%s", text.c_str());
    check(gMatrixStack.top == topBefore, "drawText left the matrix stack at another depth");
    check(std::memcmp(&matrixBefore, gMatrixStack.top, sizeof matrixBefore) == 0,
          "drawText changed the current transform");
    checkTarget();
    return 0;
}

namespace {

// What stood on a leaf at one moment, kept so that a later walk can be compared with it.
struct LeafState {
    CityNode* node;
    Mesh* model;
    bool isTarget;
};

// Every node in walk order; the leaves with what stands on them.
void collect(CityNode* node, std::vector<CityNode*>& nodes, std::vector<LeafState>& leaves) {
    // Parents go in before their children, in a fixed order, so two walks of an unchanged tree
    // give equal lists.
    nodes.push_back(node);
    if (node->children) {
        for (int c = 0; c < 4; ++c)
            collect(&node->children[c], nodes, leaves);
        return;
    }
    leaves.push_back({node, node->model, node->isTarget});
}

// A coordinate across the city and a little beyond (the city spans about
// -179..179 in x and z and 0..171 in height), in steps of 1/128.
float cityCoordinate(FuzzInput& in) {
    return int16_t(in.u8() | in.u8() << 8) / 128.0f;
}

} // namespace

bool setUpMissileStepFuzz() {
    // The rubble model serves as the sign that the models exist, so a repeated call does not build
    // them twice.
    if (!getModel(ModelRubble)) {
        initMatrixStack(); // the models are built through it
        buildModels();
    }
    return getModel(ModelRubble) != nullptr;
}

int fuzzMissileStep(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    seedRandom(in.u32());
    const int cityNumber = 1 + (in.u8() | in.u8() << 8) % 1000;
    gCity.generateCity(cityNumber);

    std::vector<CityNode*> nodes;
    std::vector<LeafState> leaves;
    collect(gCity.root, nodes, leaves);
    int targets = 0;
    for (const LeafState& l : leaves)
        targets += l.isTarget;
    check(targets == 1 && gCity.target && gCity.target->isTarget,
          "a generated city has exactly one target");
    const float targetX = gCity.targetX, targetZ = gCity.targetZ;
    Mesh* const rubble = getModel(ModelRubble);

    while (!in.empty()) {
        float from[3], to[3];
        const uint8_t how = in.u8();
        for (float& v : from)
            v = (how & 1) ? cityCoordinate(in) : in.anyFloat();
        // Bit 0 puts the start near the city, bit 1 makes a step of -8 to 7.9375 per axis, and bit
        // 2 matters only without bit 1. So 3 is a short step near the city and 5 has both ends
        // there.
        if (how & 2) {
            // A missile-sized step from there.
            for (int k = 0; k < 3; ++k)
                to[k] = from[k] + int8_t(in.u8()) / 16.0f;
        } else {
            for (float& v : to)
                v = (how & 4) ? cityCoordinate(in) : in.anyFloat();
        }
        const int hit = gCity.testMissileStep(from, to);
        check(hit >= HitNone && hit <= (HitWrongBuilding | HitTarget), "hit bits out of range");

        // The step changed nothing but the buildings it reports, and those
        // only into rubble.
        std::vector<CityNode*> nodesAfter;
        std::vector<LeafState> leavesAfter;
        collect(gCity.root, nodesAfter, leavesAfter);
        check(nodesAfter == nodes, "the tree changed shape");
        int wrongHit = 0, targetHit = 0;
        for (size_t i = 0; i < leaves.size(); ++i) {
            LeafState& before = leaves[i];
            const LeafState& after = leavesAfter[i];
            check(after.isTarget == before.isTarget, "a target mark moved");
            if (after.model == before.model)
                continue;
            // An empty lot has a null model and must stay empty; rubble must stay rubble.
            check(after.model == rubble && before.model != nullptr,
                  "a lot changed into something other than rubble");
            (before.isTarget ? targetHit : wrongHit) = 1;
            // The record moves on with the city, so each step answers only for what it destroyed
            // itself; reporting a hit without a new change fails the checks below.
            before.model = after.model;
        }
        check(((hit & HitWrongBuilding) != 0) == (wrongHit != 0),
              "HitWrongBuilding reported without a building destroyed, or the reverse");
        check(((hit & HitTarget) != 0) == (targetHit != 0),
              "HitTarget reported without the target destroyed, or the reverse");
        check(gCity.targetX == targetX && gCity.targetZ == targetZ, "the target moved");
    }
    return 0;
}
