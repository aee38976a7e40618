// The rules of play and the keys of each screen: awards, costs, steering,
// charging, keys held across screens, the title's timing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "app/saved_state.h"
#include "render/matrix_stack.h"
#include "screens/aim_screen.h"
#include "screens/city_screen.h"
#include "screens/controls_screen.h"
#include "screens/flight_screen.h"
#include "screens/target_screen.h"
#include "screens/title_screen.h"
#include "support/screen_driver.h"
#include "world/city.h"
#include "world/ground.h"
#include "world/models.h"
#include "world/random.h"

namespace {

// Checks the rules of play by setting the game's global state by hand, running a few updates and
// comparing missile counts, velocities, poses and the screen stack with values worked out
// beforehand. Some tests call a step function such as flyMissileStep directly, which isolates one
// calculation; others build a stack with setStack and drive it with setKey and runPass, which also
// covers the changes between screens. buildFourLotCity, placeMissile and startAiming supply known
// starting positions. The globals outlive a test, so a test has to set those it depends on; the
// fixture itself resets only the keys.
class RulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!startScreenTests())
            GTEST_SKIP() << "no display";
        releaseAllKeys();
    }
    // Runs even when an ASSERT leaves a test early with a key still down, so the next test does
    // not start with it held.
    void TearDown() override { releaseAllKeys(); }
};

// Unit axes with the nose along +z, 5 above the ground: a turn then shows directly in the x or y
// component of a velocity or forward axis.
const Pose LevelPose = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 5, 0, 1}};

float length3(const float* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

TEST_F(RulesTest, EnteringACityAwardsMissilesByItsNumber) {
    // The cities on either side of each change of award: 4 and 5, 12 and 13.
    const struct { int city, award; } cases[] = {{1, 3}, {4, 3}, {5, 2}, {12, 2}, {13, 1}, {40, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.city);
        CityScreen screen;
        // One less than the city wanted, because enter() moves on to the next city. Set after the
        // screen is constructed, so that the construction cannot overwrite it.
        gCurrentCity = c.city - 1;
        // Starting from zero makes the count after enter() equal to the award alone.
        gMissilesLeft = 0;
        screen.enter();
        EXPECT_EQ(gCurrentCity, c.city);
        EXPECT_EQ(gMissilesLeft, c.award);
    }
}

// Each city turns the skyline with the first draw it makes and builds its
// streets from the draws after it, so a seed gives the player the same
// skyline and city as it always did.
TEST_F(RulesTest, EnteringACityTurnsTheSkylineThenBuildsTheCityFromTheNextDraws) {
    for (uint32_t seed : {1u, 7u, 2024u}) {
        SCOPED_TRACE(seed);
        seedRandom(seed);
        float angles[2];
        City expected[2];
        // Makes the same draws by hand in the order enter() must use: one for the angle, then
        // those of generateCity. The second round continues the sequence, so an extra or missing
        // draw in city 1 would also show in city 2.
        for (int i = 0; i < 2; i++) {
            angles[i] = static_cast<float>(randomFraction() * 360);
            expected[i].generateCity(i + 1);
        }

        seedRandom(seed);
        gHorizonAngle = -1;
        // A new screen for every seed: its first enter() has to build city 1 again, to match
        // expected[0], although the previous seed ended at city 2.
        CityScreen screen;
        for (int i = 0; i < 2; i++) {
            screen.enter();
            EXPECT_EQ(gHorizonAngle, angles[i]) << "city " << i + 1;
            EXPECT_EQ(gCity.targetX, expected[i].targetX);
            EXPECT_EQ(gCity.targetZ, expected[i].targetZ);
            EXPECT_EQ(gCity.launcherBearing, expected[i].launcherBearing);
            EXPECT_EQ(gCity.launcherRange, expected[i].launcherRange);
        }
        // Guards the comparison above: with equal angles, a skyline that was turned only once
        // would pass unnoticed.
        EXPECT_NE(angles[0], angles[1]);
    }
}

// A city of four quarters made by hand: a box in the low-x low-z quarter, the
// target box beside it in high x, and two empty lots.
void buildFourLotCity() {
    // The hand-made root replaces the generated one and is itself deleted by the next call, so it
    // has to come from new.
    delete gCity.root;
    gCity.root = new CityNode;
    gCity.root->children = new CityNode[4];
    CityNode* lots = gCity.root->children;
    lots[0].model = getModel(ModelBox);
    lots[1].model = getModel(ModelBox);
    lots[1].isTarget = true;
    // Points into the array of lots, so it is valid only as long as this root; target and root
    // must be replaced together.
    gCity.target = &lots[1];
    gCity.targetX = 89.6f;
    gCity.targetZ = -89.6f;
    // About 42.67, the half width of the box; its roof is at twice that, 85.3.
    gCity.targetSize = 128 * 0.33333334f;
}

enum Step { IntoTarget, IntoOther, ThroughBoth, IntoGround, InTheAir };

// The missile placed for one step of the four-lot city. Both buildings are
// 85.3 tall and span 42.7 either side of their centres at x = -89.6 and 89.6.
void placeMissile(Step s) {
    Pose p = LevelPose;
    // Straight down by 20, used by the two plain building hits: from 100 the step ends just under
    // 80, below the roof at 85.3.
    float v[3] = {0, -20, 0};
    switch (s) {
    case IntoTarget:
        p.position[0] = 89.6f, p.position[1] = 100, p.position[2] = -89.6f;
        break;
    case IntoOther:
        p.position[0] = -89.6f, p.position[1] = 100, p.position[2] = -89.6f;
        break;
    case ThroughBoth: // level, out of the other building into the target
        p.position[0] = -140, p.position[1] = 10, p.position[2] = -89.6f;
        // From -140, short of the other building's near wall at -132.3, the step reaches -140 +
        // 229.6 = 89.6, the target's centre. The step subtracts Gravity from the vertical speed
        // before moving, so starting with Gravity leaves zero and the height stays 10.
        v[0] = 229.6f, v[1] = Gravity;
        break;
    case IntoGround: // over the empty lot at high z
        p.position[0] = -89.6f, p.position[1] = 1, p.position[2] = 89.6f;
        v[1] = -2;
        break;
    case InTheAir:
        p.position[0] = -89.6f, p.position[1] = 50, p.position[2] = 89.6f;
        v[1] = -1;
        break;
    }
    gMissilePose = p;
    for (int i = 0; i < 3; i++)
        gMissileVelocity[i] = v[i];
}

TEST_F(RulesTest, EachOutcomeCostsMissilesAndLeadsOn) {
    // A target hit is free when unsteered and costs 1 when steered, a ground hit costs 1 and
    // another building 2. Entering city 2 then adds 3, so a steered hit with the last missile
    // gives 1 - 1 + 3 = 3 and the game goes on. Without a target hit, a count of zero or less ends
    // the game, and it may go negative: 1 - 2 = -1.
    const struct {
        Step step;
        bool steered;
        int before;
        int after; // including the next city's award after a target hit
        const char* shape;
    } cases[] = {
        {IntoTarget, false, 1, 1 + 3, "Title,City"},
        {IntoTarget, true, 1, 0 + 3, "Title,City"},
        {ThroughBoth, false, 2, 2 + 3, "Title,City"},
        {InTheAir, false, 2, 2, "Title,City,Flight"},
        {IntoGround, false, 2, 1, "Title,City,Aim"},
        {IntoGround, true, 1, 0, "Title,GameOver"},
        {IntoOther, false, 3, 1, "Title,City,Aim,Penalty"},
        {IntoOther, false, 2, 0, "Title,GameOver"},
        {IntoOther, false, 1, -1, "Title,GameOver"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "step " << c.step << " steered " << c.steered << " with " << c.before);
        // The loop never resets gUnsteered itself: the ThroughBoth case, a free hit right after a
        // steered one, relies on the screens made here for that. The city, count and layout are
        // set afterwards, so making the screens cannot replace them.
        setStack({new TitleScreen, new CityScreen, new FlightScreen});
        gCurrentCity = 1;
        gMissilesLeft = c.before;
        buildFourLotCity();
        placeMissile(c.step);
        // Held for the single update that decides the outcome, which is enough to make the hit
        // count as steered.
        setKey(KEY_LEFT, c.steered);
        runPass();
        setKey(KEY_LEFT, false);
        EXPECT_EQ(stackShape(), c.shape);
        EXPECT_EQ(gMissilesLeft, c.after);
    }
}

TEST_F(RulesTest, AStepThroughTargetAndAnotherBuildingIsATargetHitAndRazesBoth) {
    buildFourLotCity();
    placeMissile(ThroughBoth);
    // Called directly rather than through the flight screen, because there a target hit leads to
    // the next city and the razed lots would be gone before they could be checked.
    EXPECT_EQ(flyMissileStep(), FlightHitTarget);
    EXPECT_EQ(gCity.root->children[0].model, getModel(ModelRubble));
    EXPECT_EQ(gCity.root->children[1].model, getModel(ModelRubble));
    EXPECT_FLOAT_EQ(gMissilePose.position[0], -140) << "a target hit does not advance";
}

TEST_F(RulesTest, OnlyAStepEndingBelowTheGroundIsAGroundHit) {
    buildFourLotCity();
    // Ending exactly at height 0 still flies on; only a height below it is a hit.
    for (float endY : {0.0f, -0.001f}) {
        SCOPED_TRACE(endY);
        placeMissile(InTheAir);
        gMissileVelocity[1] = -0.99f;
        // The step first lowers the speed to -0.99 - Gravity, so this start lands on endY.
        // Starting near 1 instead of 50 also matters for precision: floats near 50 are about 4e-6
        // apart, more than the 1e-6 allowed below.
        gMissilePose.position[1] = 0.99f + Gravity + endY; // the step ends at endY
        EXPECT_EQ(flyMissileStep(), endY < 0 ? FlightHitGround : FlightGoesOn);
        EXPECT_NEAR(gMissilePose.position[1], endY, 1e-6);
    }
}

TEST_F(RulesTest, SteeringKeysTurnTheMissileAndMarkItSteered) {
    // Up lowers the nose and Down raises it. Opposite keys cancel in the velocity but still mark
    // the missile as steered. A key of 0 means none is pressed.
    const struct {
        const char* name;
        int key1, key2;
        bool unsteered;
        int dx, dy; // sign of the change of the velocity
    } cases[] = {
        {"none", 0, 0, true, 0, 0},
        {"Left", KEY_LEFT, 0, false, -1, 0},
        {"Right", KEY_RIGHT, 0, false, 1, 0},
        {"Up", KEY_UP, 0, false, 0, -1},
        {"Down", KEY_DOWN, 0, false, 0, 1},
        {"Left+Right", KEY_LEFT, KEY_RIGHT, false, 0, 0},
        {"Up+Down", KEY_UP, KEY_DOWN, false, 0, 0},
    };
    // Changes up to 1e-6 count as none, so rounding in the untouched axis does not read as a turn.
    auto sign = [](float x) { return x > 1e-6f ? 1 : (x < -1e-6f ? -1 : 0); };
    gCurrentCity = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        releaseAllKeys();
        if (c.key1)
            setKey(c.key1, true);
        if (c.key2)
            setKey(c.key2, true);
        gMissilePose = LevelPose;
        gMissileVelocity[0] = 0, gMissileVelocity[1] = 0, gMissileVelocity[2] = 1;
        // Set before each case, since otherwise the mark left by an earlier key would hide whether
        // this one set it.
        gUnsteered = true;
        steerMissile();
        EXPECT_EQ(gUnsteered, c.unsteered);
        EXPECT_EQ(sign(gMissileVelocity[0]), c.dx);
        EXPECT_EQ(sign(gMissileVelocity[1]), c.dy);
        EXPECT_NEAR(length3(gMissileVelocity), 1, 1e-6) << "steering keeps the speed";
    }
}

TEST_F(RulesTest, PitchStepFallsWithTheCityAndTheTurnStaysTheSame) {
    // Both sides of each change of the pitch step: cities 4 and 5, 14 and 15, 24 and 25, 34 and
    // 35.
    const struct {
        int city;
        float pitch;
    } cases[] = {{1, 0.1f},   {4, 0.1f},   {5, 0.075f}, {14, 0.075f}, {15, 0.06f},
                 {24, 0.06f}, {25, 0.04f}, {34, 0.04f}, {35, 0.02f},  {90, 0.02f}};
    const float toDegrees = 180 / static_cast<float>(AL_PI);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.city);
        gCurrentCity = c.city;
        // Down measures the pitch step, which depends on the city; Left measures the turn, which
        // must equal YawStep in each of them.
        for (int k : {KEY_DOWN, KEY_LEFT}) {
            releaseAllKeys();
            setKey(k, true);
            gMissilePose = LevelPose;
            gMissileVelocity[0] = 0, gMissileVelocity[1] = 0, gMissileVelocity[2] = 1;
            steerMissile();
            const float* v = gMissileVelocity;
            // The velocity started along +z, so the angle between its components is the step
            // itself: in city 5, Down gives 0.075 degrees. Left turns towards -x, hence the minus
            // sign in the other branch.
            if (k == KEY_DOWN)
                EXPECT_NEAR(std::atan2(v[1], v[2]) * toDegrees, c.pitch, 1e-4);
            else
                EXPECT_NEAR(std::atan2(-v[0], v[2]) * toDegrees, YawStep, 1e-4);
        }
    }
}

// A vertical direction does not determine a horizontal right axis, so the previous one has to be
// kept and only up worked out anew.
TEST_F(RulesTest, AVerticalVelocityKeepsThePreviousRightAxis) {
    // Both rows are level unit vectors (0.36 + 0.64 = 1); the second is off the world axes, so a
    // fixed default axis would not pass.
    const float rights[][3] = {{1, 0, 0}, {0.6f, 0, 0.8f}};
    for (const auto& r : rights) {
        // Neither speed is 1, so forward must also be normalised. With right (0.6, 0, 0.8) and a
        // speed of 2 upwards, up becomes (0.8, 0, -0.6).
        for (float vy : {-3.0f, 2.0f}) {
            Pose p = LevelPose;
            for (int i = 0; i < 3; i++)
                p.right[i] = r[i];
            gMissilePose = p;
            gMissileVelocity[0] = 0, gMissileVelocity[1] = vy, gMissileVelocity[2] = 0;
            alignMissileToVelocity();
            const Pose& m = gMissilePose;
            const float fy = vy > 0 ? 1 : -1;
            EXPECT_FLOAT_EQ(m.forward[1], fy);
            for (int i = 0; i < 3; i++)
                EXPECT_FLOAT_EQ(m.right[i], r[i]);
            // up = forward x right, still a unit axis perpendicular to both
            EXPECT_NEAR(m.up[0], fy * r[2], 1e-6);
            EXPECT_NEAR(m.up[1], 0, 1e-6);
            EXPECT_NEAR(m.up[2], -fy * r[0], 1e-6);
        }
    }
}

// Straight up until gravity stops it and back down: the velocity passes
// through vertical and through zero, and no NaN may reach the pose.
TEST_F(RulesTest, AStraightUpAndDownFlightKeepsAFinitePose) {
    gCity.generateCity(1);
    gCurrentCity = 1;
    gMissilePose = LevelPose;
    gMissilePose.position[0] = 2000; // far from the city
    gMissileVelocity[0] = 0, gMissileVelocity[1] = 0.05f, gMissileVelocity[2] = 0;
    FlightOutcome o = FlightGoesOn;
    int steps = 0;
    // The limit ends the loop if the missile never lands; the outcome check after it then fails
    // instead of the test hanging.
    while (o == FlightGoesOn && steps < 1000) {
        o = flyMissileStep();
        steps++;
        // Reads the pose as 16 consecutive floats, four rows of four starting with right, so this
        // depends on the layout of Pose.
        const float* all = &gMissilePose.right[0];
        for (int i = 0; i < 16; i++)
            ASSERT_TRUE(std::isfinite(all[i])) << "step " << steps << " value " << i;
    }
    EXPECT_EQ(o, FlightHitGround);
}

// The aiming screen on the stack above a level launcher looking along +z.
AimScreen* startAiming() {
    // A launcher pose independent of the city, so that a launch shows its whole speed in the z
    // velocity.
    gLauncherPose = LevelPose;
    auto* aim = new AimScreen;
    setStack({new TitleScreen, new CityScreen, aim});
    gCity.generateCity(1);
    return aim;
}

TEST_F(RulesTest, AimKeysTiltAndTurnTheLauncherAndOppositeKeysCancel) {
    const struct {
        const char* name;
        int key1, key2;
        int dx, dy; // sign of the change of the forward axis
    } cases[] = {
        {"Down raises", KEY_DOWN, 0, 0, 1},      {"Up lowers", KEY_UP, 0, 0, -1},
        {"Left turns left", KEY_LEFT, 0, -1, 0}, {"Right turns right", KEY_RIGHT, 0, 1, 0},
        {"Up+Down", KEY_UP, KEY_DOWN, 0, 0},     {"Left+Right", KEY_LEFT, KEY_RIGHT, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        releaseAllKeys();
        startAiming();
        setKey(c.key1, true);
        if (c.key2)
            setKey(c.key2, true);
        // A quarter of a degree per update makes 10 degrees in 40.
        for (int i = 0; i < 40; i++)
            runPass(false);
        const float* f = gLauncherPose.forward;
        if (c.dx == 0 && c.dy == 0) {
            // Compared exactly: opposite keys must leave no rounding residue, even after 40
            // updates.
            EXPECT_EQ(f[0], 0);
            EXPECT_EQ(f[1], 0);
            EXPECT_EQ(f[2], 1);
        } else {
            const float toDegrees = 180 / static_cast<float>(AL_PI);
            // Picks the component that should have changed and multiplies by its expected sign, so
            // that Left, with a forward x of -sin 10, also gives +10.
            EXPECT_NEAR(std::asin(c.dx ? f[0] * c.dx : f[1] * c.dy) * toDegrees, 10, 1e-3);
        }
        EXPECT_EQ(gLauncherPose.position[1], 5) << "the launcher never moves";
    }
}

TEST_F(RulesTest, HoldingSpaceChargesAndLaunchesAtFullPowerOnThe67thUpdate) {
    startAiming();
    setKey(KEY_SPACE, true);
    // Each update adds 0.015 of full power: 66 give 0.99, which is not enough, and the 67th gives
    // 1.005 and launches without a release.
    EXPECT_TRUE(runPassesKeepingShape(66));
    runPass();
    ASSERT_EQ(stackShape(), "Title,City,Flight");
    const float speed = length3(gMissileVelocity);
    // The power is not cut back to 1 at launch; the small excess stays in the speed.
    EXPECT_GT(speed, LaunchSpeed * 1.0f);
    EXPECT_NEAR(speed, LaunchSpeed * 1.005f, 1e-3);
    EXPECT_NEAR(gMissileVelocity[2], speed, 1e-6) << "fired along the launcher's forward";
}

TEST_F(RulesTest, ATappedSpaceLaunchesOnTheReleaseAtTheLowestPower) {
    startAiming();
    setKey(KEY_SPACE, true);
    runPass();
    EXPECT_EQ(stackShape(), "Title,City,Aim");
    setKey(KEY_SPACE, false);
    runPass();
    ASSERT_EQ(stackShape(), "Title,City,Flight");
    // One update of charging, PowerStep * LaunchSpeed.
    EXPECT_NEAR(length3(gMissileVelocity), 0.12f, 1e-6);
    EXPECT_TRUE(gUnsteered) << "every launch starts unsteered";
}

TEST_F(RulesTest, SpaceHeldFromTheSweepOnlyArmsTheAimingScreen) {
    gCity.generateCity(1);
    setStack({new TitleScreen, new CityScreen, new TargetScreen});
    setKey(KEY_SPACE, true);
    runPass();
    ASSERT_EQ(stackShape(), "Title,City,Aim") << "Space ends the sweep at once";
    // More than the 67 updates that would launch if the held key were charging.
    EXPECT_TRUE(runPassesKeepingShape(100)) << "a held Space neither charges nor launches";
    setKey(KEY_SPACE, false);
    EXPECT_TRUE(runPassesKeepingShape(1)) << "its release only arms";
    setKey(KEY_SPACE, true);
    // Three updates of charging after arming; the speed below shows that the 100 held before added
    // nothing.
    EXPECT_TRUE(runPassesKeepingShape(3));
    setKey(KEY_SPACE, false);
    runPass();
    EXPECT_EQ(stackShape(), "Title,City,Flight");
    EXPECT_NEAR(length3(gMissileVelocity), 3 * PowerStep * LaunchSpeed, 1e-5);
}

TEST_F(RulesTest, SpaceBeatsKAndKStillHeldReopensTheControls) {
    setStack({new TitleScreen});
    setKey(KEY_K, true);
    setKey(KEY_SPACE, true);
    runPass();
    EXPECT_EQ(stackShape(), "Title,City");

    releaseAllKeys();
    setStack({new TitleScreen});
    setKey(KEY_K, true);
    runPass();
    ASSERT_EQ(stackShape(), "Title,Controls");
    setKey(KEY_SPACE, true);
    // K stays down all this time, which is why the title opens the controls again one pass after
    // they close.
    EXPECT_TRUE(runPassesKeepingShape(20)) << "the controls close on the release, not the press";
    setKey(KEY_SPACE, false);
    runPass();
    EXPECT_EQ(stackShape(), "Title");
    runPass();
    EXPECT_EQ(stackShape(), "Title,Controls");
}

TEST_F(RulesTest, TitleRestartsItsSequenceAfterTheCrawl) {
    TitleScreen title;
    EXPECT_EQ(title.scrollLimit, 73);
    title.enter();
    // Jumps to just before the end; 3789 is the last frame, and the update after it wraps to 0.
    title.frame = 3788;
    title.update();
    EXPECT_EQ(title.frame, 3789);
    title.update();
    EXPECT_EQ(title.frame, 0);
}

// The title at chosen frames, by the colours in two bands: the top band holds
// the red "Game Instructions" heading of the crawl, the band below the middle
// the blue box model and the top the blue highest-city line.
TEST_F(RulesTest, TitleShowsEachPhaseFromItsFirstFrame) {
    const struct {
        int frame;
        bool blue;    // highest city and model
        bool heading; // red crawl heading
        bool crawl;   // grey crawl lines at the bottom
    } cases[] = {
        {150, false, false, false},
        {151, true, false, false},
        {870, true, false, false},
        {871, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        auto* title = new TitleScreen;
        setStack({title});
        // Set after the title is on the stack, so that entering it cannot reset the frame; no
        // update runs before the drawing, so exactly this frame is checked.
        title->frame = c.frame;
        drawTop();
        EXPECT_EQ(countLit(ColourBlue, 0, 0, 639, 479) > 0, c.blue);
        EXPECT_EQ(countLit(ColourRed, 0, 0, 639, 40) > 0, c.heading);
        EXPECT_EQ(countLit(ColourGrey, 0, 400, 639, 479) > 0, c.crawl);
        // Something must be lit in every phase; without this a blank picture would pass at frame
        // 150, where the other three expect nothing.
        EXPECT_GT(countLit(c.frame <= 870 ? ColourGrey : ColourRed, 0, 0, 639, 479), 0);
    }
}

TEST_F(RulesTest, LauncherStandsAtTheCityRangeLookingLevelAtTheTarget) {
    for (int city : {1, 10, 20, 30, 40}) {
        SCOPED_TRACE(city);
        gCity.generateCity(city);
        setStack({new TitleScreen, new CityScreen, new TargetScreen});
        // Ends the sweep at once, so one pass brings up the aiming screen with the launcher placed
        // for this city.
        setKey(KEY_SPACE, true);
        runPass(false);
        setKey(KEY_SPACE, false);
        float bearing, range;
        gCity.getLauncherPlacement(bearing, range);
        const Pose& p = gLauncherPose;
        EXPECT_NEAR(p.position[1], 5, 1e-3);
        // The tolerance grows with the range, as float rounding does.
        EXPECT_NEAR(gCity.distanceToTarget(p.position), range, range * 1e-5);
        EXPECT_NEAR(p.forward[1], 0, 1e-5);
        // the target's centre lies straight ahead
        const float dx = gCity.targetX - p.position[0], dz = gCity.targetZ - p.position[2];
        // The offset to the target has length range and forward is a level unit vector, so this is
        // the cosine of the angle between them, 1 when straight ahead. The tolerance allows about
        // a quarter of a degree.
        EXPECT_NEAR((dx * p.forward[0] + dz * p.forward[2]) / range, 1, 1e-5);
    }
}

} // namespace
