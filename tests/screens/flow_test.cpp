// The road of a game through the screen stack, from the title to the next
// city, back to aiming, the penalty banner, game over and Escape.
#include <gtest/gtest.h>

#include "app/saved_state.h"
#include "screens/aim_screen.h"
#include "screens/city_screen.h"
#include "screens/flight_screen.h"
#include "screens/title_screen.h"
#include "support/screen_driver.h"
#include "world/city.h"

namespace {

class FlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!startScreenTests())
            GTEST_SKIP() << "no display";
        releaseAllKeys();
        gHighestCity = 0;
        setStack({new TitleScreen});
    }
    void TearDown() override { releaseAllKeys(); }
};

void tap(int k) {
    setKey(k, true);
    runPass();
    setKey(k, false);
}

// Space pressed and released again: a game starts from the title, or a
// missile is launched from the aiming screen on the release.
void tapSpace() {
    tap(KEY_SPACE);
    runPass();
}

// The missile placed above a point and falling by drop this update.
void dropMissileAt(float x, float y, float z, float drop) {
    gMissilePose = Pose{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}};
    gMissileVelocity[0] = 0;
    gMissileVelocity[1] = -drop;
    gMissileVelocity[2] = 0;
}

enum Outcome { OnTarget, OnOtherBuilding, OnGround };

void flyInto(Outcome o) {
    float cx, cz, half;
    if (o == OnGround) {
        dropMissileAt(2000, 1, 2000, 2);
    } else {
        ASSERT_TRUE(findBuilding(o == OnTarget, cx, cz, half));
        dropMissileAt(cx, 2 * half + 4, cz, 8); // ends 4 below the roof
    }
    runPass();
}

// From the city banner to a launched missile, ending the sweep with Space.
void bannerToFlight() {
    for (int i = 0; i < 100; i++)
        runPass(false);
    ASSERT_EQ(stackShape(), "Title,City,Target");
    setKey(KEY_SPACE, true);
    runPass();
    ASSERT_EQ(stackShape(), "Title,City,Aim");
    setKey(KEY_SPACE, false);
    runPass(); // the held Space only arms the aiming screen
    ASSERT_EQ(stackShape(), "Title,City,Aim");
    tapSpace();
    ASSERT_EQ(stackShape(), "Title,City,Flight");
}

TEST_F(FlowTest, AGameRunsThroughTheStackAsPlanned) {
    gUnsteered = true;
    tap(KEY_SPACE);
    EXPECT_EQ(stackShape(), "Title,City");
    EXPECT_EQ(gCurrentCity, 1);
    EXPECT_EQ(gMissilesLeft, 3);
    EXPECT_FALSE(gUnsteered) << "a new game shows no praise on its first banner";

    EXPECT_TRUE(runPassesKeepingShape(99));
    runPass();
    EXPECT_EQ(stackShape(), "Title,City,Target");
    EXPECT_EQ(gHighestCity, 1) << "a city counts as reached once its banner ends";

    EXPECT_TRUE(runPassesKeepingShape(249));
    runPass();
    ASSERT_EQ(stackShape(), "Title,City,Aim");
    float bearing, range;
    gCity.getLauncherPlacement(bearing, range);
    EXPECT_NEAR(gMissilePose.position[1], 5, 1e-3) << "the read-out stands on the launcher";
    EXPECT_NEAR(gCity.distanceToTarget(gMissilePose.position), range, 1e-2);

    tapSpace();
    ASSERT_EQ(stackShape(), "Title,City,Flight");
    flyInto(OnTarget);
    EXPECT_EQ(stackShape(), "Title,City");
    EXPECT_EQ(gCurrentCity, 2);
    EXPECT_EQ(gMissilesLeft, 6) << "an unsteered hit is free and city 2 adds 3";

    bannerToFlight();
    flyInto(OnGround);
    EXPECT_EQ(stackShape(), "Title,City,Aim");
    EXPECT_EQ(gMissilesLeft, 5);

    tapSpace();
    ASSERT_EQ(stackShape(), "Title,City,Flight");
    flyInto(OnOtherBuilding);
    EXPECT_EQ(stackShape(), "Title,City,Aim,Penalty");
    EXPECT_EQ(gMissilesLeft, 3);
    setKey(KEY_SPACE, true); // no key shortens the banner
    EXPECT_TRUE(runPassesKeepingShape(49));
    runPass();
    setKey(KEY_SPACE, false);
    EXPECT_EQ(stackShape(), "Title,City,Aim");

    gMissilesLeft = 1;
    runPass(); // the Space held through the banner is released
    tapSpace();
    ASSERT_EQ(stackShape(), "Title,City,Flight");
    flyInto(OnGround);
    EXPECT_EQ(stackShape(), "Title,GameOver");

    setKey(KEY_SPACE, true);
    EXPECT_TRUE(runPassesKeepingShape(30)) << "nothing happens until Space is released";
    setKey(KEY_SPACE, false);
    runPass();
    EXPECT_EQ(stackShape(), "Title");
    EXPECT_EQ(static_cast<TitleScreen*>(topScreen())->frame, 0) << "the title starts over";
    EXPECT_EQ(gHighestCity, 2);
}

// Each depth of the game, reached by playing.
enum Depth { AtControls, AtCity, AtTarget, AtAim, AtFlight, AtPenalty, AtGameOver };

void reach(Depth d) {
    if (d == AtControls) {
        tap(KEY_K);
        return;
    }
    tap(KEY_SPACE);
    if (d == AtCity)
        return;
    for (int i = 0; i < 100; i++)
        runPass(false);
    if (d == AtTarget)
        return;
    setKey(KEY_SPACE, true);
    runPass();
    setKey(KEY_SPACE, false);
    runPass();
    if (d == AtAim)
        return;
    tapSpace();
    if (d == AtFlight)
        return;
    if (d == AtGameOver)
        gMissilesLeft = 1;
    flyInto(d == AtPenalty ? OnOtherBuilding : OnGround);
}

TEST_F(FlowTest, EscapeFromEveryDepthReturnsToAFreshTitle) {
    const struct {
        Depth depth;
        const char* shape;
    } cases[] = {
        {AtControls, "Title,Controls"},  {AtCity, "Title,City"},
        {AtTarget, "Title,City,Target"}, {AtAim, "Title,City,Aim"},
        {AtFlight, "Title,City,Flight"}, {AtPenalty, "Title,City,Aim,Penalty"},
        {AtGameOver, "Title,GameOver"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        releaseAllKeys();
        gHighestCity = 0;
        setStack({new TitleScreen});
        for (int i = 0; i < 5; i++)
            runPass(false);
        reach(c.depth);
        ASSERT_EQ(stackShape(), c.shape);

        setKey(KEY_ESC, true);
        runPass();
        EXPECT_EQ(stackShape(), "Title");
        EXPECT_EQ(static_cast<TitleScreen*>(topScreen())->frame, 0);
        if (c.depth != AtControls) {
            EXPECT_EQ(gHighestCity, 1) << "leaving the game still counts the city shown";
        }
        runPass(); // Escape still held: only a new press counts
        EXPECT_EQ(stackShape(), "Title");
        setKey(KEY_ESC, false);
    }
    // On the title alone Escape empties the stack: the program ends.
    runPass();
    setKey(KEY_ESC, true);
    runPass();
    EXPECT_EQ(topScreen(), nullptr);
}

} // namespace
