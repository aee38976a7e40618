// Where each screen draws, by colour: every region below is where a text or
// mark lands on a 640x480 screen from its camera-space anchor.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/main_loop.h"
#include "render/matrix_stack.h"
#include "screens/aim_screen.h"
#include "screens/city_screen.h"
#include "screens/controls_screen.h"
#include "screens/flight_screen.h"
#include "screens/game_over_screen.h"
#include "screens/penalty_screen.h"
#include "screens/target_screen.h"
#include "screens/title_screen.h"
#include "support/screen_driver.h"
#include "world/city.h"

namespace {

// Draws each screen once and checks, region by region, whether pixels of a given colour ramp are
// present or absent. A case pairs a set-up function, which fills the screen stack and the globals
// its screen reads, with a list of regions. One loop runs the set-up, draws the top screen and
// counts lit pixels. The city and the frame counter are prepared once and shared by all cases,
// which run in table order.
struct Region {
    int ramp;
    int x0, y0, x1, y1;
    bool lit;
};

// The set-up is a function so that the screens are built, and the globals changed, only when the
// case's turn comes.
struct Case {
    const char* name;
    std::function<void()> setUp; // puts the screen on top
    std::vector<Region> regions;
};

// Identity axes, so the launcher has no turn or tilt, and a fixed position, so the aiming case
// does not depend on an earlier launcher pose.
const Pose LevelLauncher = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 5, -2000, 1}};

TEST(DrawingTest, EachScreenDrawsItsPartsWhereTheyBelong) {
    if (!startScreenTests())
        GTEST_SKIP() << "no display";
    // Key state is global and may still hold what another test pressed.
    releaseAllKeys();
    gCity.generateCity(1);
    gFrameCounter = 0; // the target blinks green

    const Case cases[] = {
        {"controls",
         [] {
             setStack({new TitleScreen, new ControlsScreen});
         },
         {{ColourRed, 229, 12, 411, 34, true},   // "Controls"
          {ColourGrey, 10, 45, 80, 62, true},    // "Main"
          {ColourGrey, 60, 80, 140, 420, true},  // key names
          {ColourGrey, 250, 80, 560, 440, true}, // descriptions
          {ColourRed, 0, 40, 639, 479, false}}},
        {"city banner, steered",
         [] {
             // Set explicitly, because the flag is global and decides whether green text appears
             // at all. The next case sets it to true, and it stays so for the rest of the table.
             gUnsteered = false;
             setStack({new TitleScreen, new CityScreen});
         },
         {{ColourGrey, 280, 230, 360, 250, true}, {ColourGreen, 0, 0, 639, 479, false}}},
        {"city banner after an unsteered hit",
         [] {
             gUnsteered = true;
             setStack({new TitleScreen, new CityScreen});
         },
         {{ColourGreen, 200, 450, 440, 479, true}}},
        {"target sweep, red turn of the word",
         [] {
             auto* t = new TargetScreen;
             // Setting the frame directly reaches the red turn without running any passes.
             t->frame = 2;
             setStack({new TitleScreen, new CityScreen, t});
         },
         {{ColourRed, 260, 15, 380, 40, true}, {ColourGreen, 0, 0, 639, 479, true}}},
        {"target sweep, grey turn of the word",
         [] {
             setStack({new TitleScreen, new CityScreen, new TargetScreen});
         },
         {{ColourRed, 0, 0, 639, 479, false}}},
        {"aiming, half charged",
         [] {
             gLauncherPose = LevelLauncher; // far out, looking away from the city
             auto* a = new AimScreen;
             // The full mark is centred on row 80 and the level mark on row 240, so half a charge
             // spans 160 rows. The regions for the bar and for the gap above it stop short of the
             // level mark, to keep its own red pixels out.
             a->power = 0.5f;
             setStack({new TitleScreen, new CityScreen, a});
         },
         {{ColourGreen, 478, 75, 500, 85, true},   // full mark
          {ColourRed, 478, 235, 500, 245, true},   // level mark at half
          {ColourRed, 484, 260, 494, 390, true},   // bar down to the empty mark
          {ColourRed, 484, 100, 494, 220, false},  // nothing above the level
          {ColourGreen, 300, 220, 340, 260, true}, // sight
          {ColourGreen, 200, 60, 440, 110, true},  // altitude and distance
          {ColourGreen, 0, 0, 150, 20, true}}},    // missiles
        {"penalty",
         [] {
             // The aiming screen below would show green readings, so finding no green proves that
             // it is not drawn under the penalty.
             setStack({new TitleScreen, new CityScreen, new AimScreen, new PenaltyScreen});
         },
         {{ColourRed, 220, 200, 420, 280, true}, {ColourGreen, 0, 0, 639, 479, false}}},
        {"game over",
         [] {
             setStack({new TitleScreen, new GameOverScreen});
         },
         {{ColourRed, 200, 180, 440, 300, true}, {ColourGreen, 260, 445, 380, 475, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        drawTop();
        // Comparing presence with `lit` serves both kinds of region, and a mismatch does not stop
        // the remaining ones from being checked.
        for (const auto& r : c.regions)
            EXPECT_EQ(countLit(r.ramp, r.x0, r.y0, r.x1, r.y1) > 0, r.lit)
                << "ramp " << r.ramp << " in (" << r.x0 << "," << r.y0 << ")-(" << r.x1 << ","
                << r.y1 << ")";
    }
}

} // namespace
