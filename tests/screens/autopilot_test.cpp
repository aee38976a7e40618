// The game is winnable without steering: for each city an aim found by
// trying launches with the game's own flight step, then played with key
// presses through the aiming screen, hits the target.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "render/matrix_stack.h"
#include "screens/aim_screen.h"
#include "screens/city_screen.h"
#include "screens/flight_screen.h"
#include "screens/title_screen.h"
#include "support/screen_driver.h"
#include "world/city.h"
#include "world/random.h"

namespace {

struct Aim {
    int raise;  // updates with Down held
    int charge; // updates with Space held before the release
};

void collectLeaves(CityNode* n, std::vector<std::pair<CityNode*, Mesh*>>& out) {
    if (n->children) {
        for (int c = 0; c < 4; c++)
            collectLeaves(&n->children[c], out);
    } else {
        out.push_back({n, n->model});
    }
}

// Flies one unsteered trial launch to its end, then rebuilds what it razed.
FlightOutcome tryLaunch(const Pose& launcher, Aim a) {
    std::vector<std::pair<CityNode*, Mesh*>> leaves;
    collectLeaves(gCity.root, leaves);

    Pose p = launcher; // turned the way the aiming screen turns it
    for (int i = 0; i < a.raise; i++) {
        rotatePose(&p, AimStep, p.right[0], p.right[1], p.right[2]);
        rotatePose(&p, 0, 0, 1, 0);
    }
    float power = 0;
    for (int i = 0; i < a.charge; i++)
        power += PowerStep;
    gMissilePose = p;
    for (int i = 0; i < 3; i++)
        gMissileVelocity[i] = p.forward[i] * power * LaunchSpeed;

    FlightOutcome o = FlightGoesOn;
    for (int step = 0; step < 5000 && o == FlightGoesOn; step++)
        o = flyMissileStep();
    for (auto& leaf : leaves)
        leaf.first->model = leaf.second;
    return o;
}

bool findAim(const Pose& launcher, Aim& found) {
    for (int charge = 1; charge < 67; charge++)
        for (int raise = 0; raise <= 340; raise++)
            if (tryLaunch(launcher, {raise, charge}) == FlightHitTarget) {
                found = {raise, charge};
                return true;
            }
    return false;
}

void hold(int k, int passes) {
    setKey(k, true);
    for (int i = 0; i < passes; i++)
        runPass(false);
    setKey(k, false);
}

TEST(AutopilotTest, EightCitiesAreWonWithoutSteering) {
    if (!startScreenTests())
        GTEST_SKIP() << "no display";
    for (unsigned seed : {7u, 2024u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        releaseAllKeys();
        seedRandom(seed);
        setStack({new TitleScreen});
        hold(KEY_SPACE, 1);
        int missiles = 3;
        for (int city = 1; city <= 8; city++) {
            SCOPED_TRACE(testing::Message() << "city " << city);
            ASSERT_EQ(gCurrentCity, city);
            for (int i = 0; i < 350; i++) // banner, then the whole sweep
                runPass(false);
            ASSERT_EQ(stackShape(), "Title,City,Aim");

            Aim aim;
            ASSERT_TRUE(findAim(gLauncherPose, aim)) << "no unsteered shot hits the target";
            RecordProperty("aim", testing::PrintToString(std::make_pair(aim.raise, aim.charge)));
            hold(KEY_DOWN, aim.raise);
            hold(KEY_SPACE, aim.charge);
            runPass(false); // the release launches
            ASSERT_EQ(stackShape(), "Title,City,Flight");

            int passes = 0;
            while (stackShape() == "Title,City,Flight" && passes++ < 5000)
                runPass();
            ASSERT_EQ(stackShape(), "Title,City") << "the flight ended elsewhere";
            EXPECT_TRUE(gUnsteered);
            missiles += missileAward(city + 1);
            EXPECT_EQ(gMissilesLeft, missiles) << "an unsteered hit costs nothing";
            EXPECT_GT(countLit(ColourGreen, 0, 440, 639, 479), 0) << "no \"Great shot!!\"";
        }
    }
}

} // namespace
