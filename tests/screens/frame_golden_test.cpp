// Whole frames of every screen, pinned by a fingerprint of every pixel. The
// renderer's hot paths are optimised by hand (inline matrix arithmetic,
// cached mesh vertices, the formatting-free text path, the rasterizer's span
// loops); none of that may move a single pixel, and these frames cover all
// of it at both resolutions, clipping and culling included.
//
// A change that is meant to alter the picture updates the table: run
//     VORHALT_PRINT_FRAME_HASHES=1 xvfb-run -a -s "-screen 0 1280x1024x24"
//         build/screens_frame_golden_test
// (one command line) and paste what it prints.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/main_loop.h"
#include "platform/display.h"
#include "render/matrix_stack.h"
#include "render/pose.h"
#include "screens/aim_screen.h"
#include "screens/city_screen.h"
#include "screens/controls_screen.h"
#include "screens/flight_screen.h"
#include "screens/game_over_screen.h"
#include "screens/penalty_screen.h"
#include "screens/target_screen.h"
#include "screens/title_screen.h"
#include "support/allegro_env.h"
#include "support/dense_city.h"
#include "support/screen_driver.h"
#include "world/city.h"
#include "world/ground.h"
#include "world/random.h"

namespace {

uint64_t fingerprint(BITMAP* b) {
    uint64_t h = 14695981039346656037ull; // FNV-1a
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++) {
            h ^= b->line[y][x];
            h *= 1099511628211ull;
        }
    return h;
}

template <class S> Screen* withFrame(int frame) {
    S* s = new S;
    s->frame = frame;
    return s;
}

// A launch tilted up by `tilt` degrees and turned by `turn`, flown `steps`
// updates: views from above the city, inside it and beside it.
Screen* flightAfter(float tilt, float turn, int steps) {
    denseCity();
    Pose& p = gLauncherPose;
    rotatePose(&p, tilt, p.right[0], p.right[1], p.right[2]);
    rotatePose(&p, turn, 0, 1, 0);
    gMissilePose = gLauncherPose;
    for (int i = 0; i < 3; i++)
        gMissileVelocity[i] = gLauncherPose.forward[i] * LaunchSpeed;
    for (int i = 0; i < steps && flyMissileStep() == FlightGoesOn; i++) {
    }
    return new FlightScreen;
}

struct Scene {
    const char* name;
    uint32_t frameCounter; // pulse row and target blink
    std::function<Screen*()> make;
};

int litPixels(BITMAP* b) {
    int n = 0;
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++)
            n += b->line[y][x] != 0;
    return n;
}

const Scene Scenes[] = {
    {"title 60", 60, [] { return withFrame<TitleScreen>(60); }},
    {"title 400", 401, [] { return withFrame<TitleScreen>(400); }},
    {"title 870", 870, [] { return withFrame<TitleScreen>(870); }},
    {"crawl 1500", 1500, [] { return withFrame<TitleScreen>(1500); }},
    {"crawl 3700", 3700, [] { return withFrame<TitleScreen>(3700); }},
    {"controls", 99, [] { return new ControlsScreen; }},
    {"city banner 0", 128,
     [] {
         gCurrentCity = 30;
         gUnsteered = true;
         return withFrame<CityScreen>(0);
     }},
    {"city banner 96", 224,
     [] {
         gCurrentCity = 7;
         gUnsteered = false;
         return withFrame<CityScreen>(96);
     }},
    {"reveal 0", 5,
     [] {
         denseCity();
         return withFrame<TargetScreen>(0);
     }},
    {"reveal 125", 130,
     [] {
         denseCity();
         return withFrame<TargetScreen>(125);
     }},
    {"reveal 249", 251,
     [] {
         denseCity();
         return withFrame<TargetScreen>(249);
     }},
    {"aim", 77,
     [] {
         denseCity();
         AimScreen* s = new AimScreen;
         s->power = 0.6f;
         return s;
     }},
    {"flight over", 190, [] { return flightAfter(6, 0, 30); }},
    {"flight low", 33, [] { return flightAfter(1, 3, 38); }},
    {"flight beside", 250, [] { return flightAfter(4, 25, 45); }},
    {"flight at a corner", 17, flightAtACorner},
    {"penalty", 20, [] { return withFrame<PenaltyScreen>(20); }},
    {"game over", 300,
     [] {
         gCurrentCity = 12;
         return withFrame<GameOverScreen>(137);
     }},
};

struct Expected {
    const char* scene;
    uint64_t at640, at1024;
};

const Expected Fingerprints[] = {
    {"title 60", 0xa01f9169b298ee36ull, 0x31497204ef19330bull},           // 109, 174 pixels lit
    {"title 400", 0x1631fd7fe6810a0eull, 0x4d8a47254c663c01ull},          // 8755, 13893 pixels lit
    {"title 870", 0x4e7079b320ec7be4ull, 0x45c638eefd877f6eull},          // 9214, 14658 pixels lit
    {"crawl 1500", 0xd44de713cc2cdeb1ull, 0x82aa6fb1ac3af849ull},         // 22561, 35806 pixels lit
    {"crawl 3700", 0x7d57bd79b87adb5full, 0xac65aae55031fb15ull},         // 20428, 35570 pixels lit
    {"controls", 0x8d161147a18f2abcull, 0x93121ef4ab693a70ull},           // 24802, 39347 pixels lit
    {"city banner 0", 0x5ee0297a7db1e87bull, 0x1fb78851e3008257ull},      // 1277, 2051 pixels lit
    {"city banner 96", 0x02733a0154a58fc0ull, 0x50fb78c70f985fb4ull},     // 2044, 3273 pixels lit
    {"reveal 0", 0x77450f3e11c52a9eull, 0xbf8974a9acd462c2ull},           // 5647, 9123 pixels lit
    {"reveal 125", 0x909d5ed577328f65ull, 0x19e3e4bec83088efull},         // 9834, 17142 pixels lit
    {"reveal 249", 0x35ca2bf6860bae96ull, 0x6fe15842ec42bc75ull},         // 3625, 5880 pixels lit
    {"aim", 0x416724ebf91df895ull, 0x73cfc3ab292eca7aull},                // 7013, 11220 pixels lit
    {"flight over", 0x6f8c56c69717c682ull, 0x58b2f2edab3c6822ull},        // 6768, 11066 pixels lit
    {"flight low", 0x2c4ad2d06e3a4225ull, 0x2aae3e3fd3d0576dull},         // 6750, 11023 pixels lit
    {"flight beside", 0xd80bfe12b1408898ull, 0xcf90bde72c94f983ull},      // 7267, 11996 pixels lit
    {"flight at a corner", 0x05bfb2472c375d67ull, 0x74159102305e2a99ull}, // 27643, 52044 pixels lit
    {"penalty", 0x22c5e93be11d3d89ull, 0x2ab4c3f8db957c80ull},            // 1683, 2660 pixels lit
    {"game over", 0x085c4925d9ed1948ull, 0x153124c6077fa54cull},          // 2287, 3624 pixels lit
};

const Expected* expectedFor(const std::string& name) {
    for (const Expected& e : Fingerprints)
        if (name == e.scene)
            return &e;
    return nullptr;
}

TEST(FrameGolden, EveryScreenKeepsEveryPixel) {
    ASSERT_TRUE(startScreenTests()) << "needs an X display (run under xvfb-run)";
    releaseAllKeys();
    const bool print = std::getenv("VORHALT_PRINT_FRAME_HASHES") != nullptr;
    uint64_t got[sizeof Scenes / sizeof Scenes[0]][2];
    int lit[sizeof Scenes / sizeof Scenes[0]][2];
    for (int size = 0; size < 2; size++) {
        const int w = size ? 1024 : 640, h = size ? 768 : 480;
        ASSERT_TRUE(openTestWindow(w, h));
        BITMAP* target = createTestBitmap(w, h);
        BITMAP* saved = gDrawTarget;
        gDrawTarget = target;
        int i = 0;
        for (const Scene& scene : Scenes) {
            initMatrixStack();
            setColour(ColourGrey);
            std::unique_ptr<Screen> screen(scene.make());
            gFrameCounter = scene.frameCounter;
            clear_bitmap(target);
            screen->draw();
            got[i][size] = fingerprint(target);
            lit[i++][size] = litPixels(target);
        }
        gDrawTarget = saved;
        destroy_bitmap(target);
    }
    ASSERT_TRUE(openTestWindow(640, 480));

    for (size_t i = 0; i < sizeof Scenes / sizeof Scenes[0]; i++) {
        const std::string name = Scenes[i].name;
        if (print) {
            printf("    {\"%s\", 0x%016llxull, 0x%016llxull}, // %d, %d pixels lit\n", name.c_str(),
                   (unsigned long long)got[i][0], (unsigned long long)got[i][1], lit[i][0],
                   lit[i][1]);
            continue;
        }
        const Expected* e = expectedFor(name);
        ASSERT_NE(e, nullptr) << "no fingerprint for " << name;
        EXPECT_EQ(got[i][0], e->at640) << name << " at 640x480";
        EXPECT_EQ(got[i][1], e->at1024) << name << " at 1024x768";
    }
}

} // namespace
