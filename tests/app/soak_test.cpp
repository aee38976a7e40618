// The soak: a seeded random player drives the real screen stack through the
// main loop's pass (runPassWork) with keys set in Allegro's key array, frames
// drawn into a guarded 640x480 target, and the game's invariants checked after
// every update:
//   - the stack top never above 4, the title always at the bottom;
//   - every pose and the missile velocity finite;
//   - gMissilesLeft and gCurrentCity change only by the rules of play;
//   - gHighestCity never decreases, and covers the city being played once its
//     banner is over;
//   - no pixel written outside the draw target.
// Without the player ending the program (Escape on the title) the stack
// restarts with a new title screen, as a new run of the game would.
//
// The short run of ./test.sh is the default. The long run:
//   VORHALT_SOAK_UPDATES=1000000 VORHALT_SOAK_DRAW_EVERY=8 xvfb-run -a -s
//     "-screen 0 1280x1024x24" build/app_soak_test
// VORHALT_SOAK_SEED picks another player and city sequence.
// CTest labels: linux
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/game_pieces.h"
#include "app/main_loop.h"
#include "app/saved_state.h"
#include "app/screen_stack.h"
#include "guarded_bitmap.h"
#include "platform/display.h"
#include "platform/palette.h"
#include "render/glow_line.h"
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
#include "world/city.h"
#include "world/ground.h"
#include "world/models.h"
#include "world/random.h"

namespace {

long envLong(const char* name, long fallback) {
    const char* v = getenv(name);
    return v && *v ? strtol(v, nullptr, 10) : fallback;
}

enum Kind { Title, Controls, City, Target, Aim, Flight, Penalty, GameOver, Unknown };
const char* const KindNames[] = {"Title",  "Controls", "City",     "Target", "Aim",
                                 "Flight", "Penalty",  "GameOver", "?"};

Kind kindOf(Screen* s) {
    if (dynamic_cast<TitleScreen*>(s))
        return Title;
    if (dynamic_cast<ControlsScreen*>(s))
        return Controls;
    if (dynamic_cast<CityScreen*>(s))
        return City;
    if (dynamic_cast<TargetScreen*>(s))
        return Target;
    if (dynamic_cast<AimScreen*>(s))
        return Aim;
    if (dynamic_cast<FlightScreen*>(s))
        return Flight;
    if (dynamic_cast<PenaltyScreen*>(s))
        return Penalty;
    if (dynamic_cast<GameOverScreen*>(s))
        return GameOver;
    return Unknown;
}

std::vector<Kind> stackShape() {
    std::vector<Kind> shape;
    for (int i = 0; i <= gScreenStack.top && i < ScreenStackSize; ++i)
        shape.push_back(kindOf(gScreenStack.slots[i]));
    return shape;
}

std::string describe(const std::vector<Kind>& shape) {
    std::string s;
    for (Kind k : shape)
        s += std::string(s.empty() ? "" : ",") + KindNames[k];
    return s.empty() ? "(empty)" : s;
}

// Missiles added on entering city n.
int award(int n) {
    return n < 5 ? 3 : (n < 13 ? 2 : 1);
}

bool finite(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Keys the player uses; display and screenshot keys stay up (the draw
// target must stay the guarded one, and mode switches are covered by the
// scripted run of the real game).
const int PlayerKeys[] = {KEY_SPACE, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_K, KEY_ESC};

// A player that mostly plays: it raises the aim, charges, and steers the
// missile towards the target, badly on purpose now and then, with bouts of
// random keys and the occasional Escape.
class Player {
  public:
    explicit Player(unsigned seed) : rng_(seed) {}

    void act(Kind top) {
        for (int k : PlayerKeys)
            key[k] = 0;
        if (chance(1.0 / 6000)) {
            key[KEY_ESC] = 1;
            return;
        }
        if (top != lastTop_) {
            lastTop_ = top;
            timer_ = 0;
            plan();
        }
        if (randomKeys_) {
            for (int k : {KEY_SPACE, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT})
                key[k] = chance(0.3);
            return;
        }
        ++timer_;
        switch (top) {
        case Title:
            // Sometimes watch the attract sequence, sometimes open the
            // controls page, mostly start a game.
            if (timer_ == wait_)
                key[useK_ ? KEY_K : KEY_SPACE] = 1;
            break;
        case Controls:
        case GameOver:
            if (timer_ == wait_)
                key[KEY_SPACE] = 1; // released the next update
            break;
        case City:
            key[KEY_SPACE] = holdSpaceIntoTarget_ && timer_ > 90;
            break;
        case Target:
            key[KEY_SPACE] = holdSpaceIntoTarget_ || timer_ == wait_;
            break;
        case Aim:
            aim();
            break;
        case Flight:
            steer();
            break;
        default:
            break;
        }
    }

  private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    void plan() {
        randomKeys_ = chance(0.05);
        useK_ = chance(0.15);
        wait_ = between(1, 400);
        holdSpaceIntoTarget_ = chance(0.1);
        raise_ = between(0, 70);
        turn_ = between(-12, 12);
        charge_ = between(20, 80); // above 67 the launch comes at full power
        homing_ = chance(0.7);
        handsOff_ = !homing_ && chance(0.5);
        aimWell_ = chance(0.6);
    }

    // Turns and raises the launcher for a full-power shot at the target's
    // centre: the elevation is found by trying every reachable one.
    void planGoodShot() {
        const Pose& l = gLauncherPose;
        const float d[3] = {gCity.targetX - l.position[0], gCity.targetSize - l.position[1],
                            gCity.targetZ - l.position[2]};
        const float range = std::sqrt(d[0] * d[0] + d[2] * d[2]);
        const float side = d[0] * l.right[0] + d[2] * l.right[2];
        const float ahead = d[0] * l.forward[0] + d[2] * l.forward[2];
        turn_ = int(std::lround(std::atan2(side, ahead) * 57.29578f / AimStep)); // + is right
        const double v = LaunchSpeed * 1.005, g = Gravity;
        double best = 1e30, bestAngle = 0;
        for (double a = -5; a < 45; a += AimStep) {
            double c = std::cos(a / 57.29578), t = range / (v * c);
            double miss = std::fabs(v * std::sin(a / 57.29578) * t - 0.5 * g * t * t - d[1]);
            if (miss < best) {
                best = miss;
                bestAngle = a;
            }
        }
        const double now = std::asin(std::max(-1.0f, std::min(1.0f, l.forward[1]))) * 57.29578;
        raise_ = int(std::lround((bestAngle - now) / AimStep));
        charge_ = 80;
    }

    void aim() {
        if (aimWell_ && timer_ == 1)
            planGoodShot();
        int t = timer_ - 1;
        if (t < std::abs(raise_)) {
            key[raise_ > 0 ? KEY_DOWN : KEY_UP] = 1; // Down raises the aim
            return;
        }
        t -= std::abs(raise_);
        if (t < std::abs(turn_)) {
            key[turn_ < 0 ? KEY_LEFT : KEY_RIGHT] = 1;
            return;
        }
        t -= std::abs(turn_);
        key[KEY_SPACE] = t < charge_;
    }

    void steer() {
        if (handsOff_)
            return;
        if (!homing_) {
            for (int k : {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT})
                key[k] = chance(0.2);
            return;
        }
        const float* p = gMissilePose.position;
        const float* v = gMissileVelocity;
        const float d[3] = {gCity.targetX - p[0], gCity.targetSize - p[1], gCity.targetZ - p[2]};
        const float* r = gMissilePose.right;
        float side = d[0] * r[0] + d[1] * r[1] + d[2] * r[2];
        float dist = std::sqrt(d[0] * d[0] + d[2] * d[2]);
        if (side > 0.02f * dist)
            key[KEY_RIGHT] = 1;
        else if (side < -0.02f * dist)
            key[KEY_LEFT] = 1;
        float wanted = std::atan2(d[1], dist);
        float flying = std::atan2(v[1], std::sqrt(v[0] * v[0] + v[2] * v[2]));
        if (wanted > flying + 0.01f)
            key[KEY_DOWN] = 1; // nose up
        else if (wanted < flying - 0.01f)
            key[KEY_UP] = 1;
    }

    std::mt19937 rng_;
    Kind lastTop_ = Unknown;
    int timer_ = 0, wait_ = 0, raise_ = 0, turn_ = 0, charge_ = 0;
    bool randomKeys_ = false, useK_ = false, holdSpaceIntoTarget_ = false;
    bool homing_ = false, handsOff_ = false, aimWell_ = false;
};

struct Tally {
    long games = 0, cities = 0, greatShots = 0, groundHits = 0, penalties = 0, gameOvers = 0,
         escapes = 0, restarts = 0, drawn = 0;
    int highestCity = 0;
};

void startTitle() {
    gScreenStack.top = 0;
    gScreenStack.slots[0] = new TitleScreen;
    gScreenStack.slots[0]->enter();
}

class Soak : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(openFuzzWindow(640, 480)) << "needs an X display (xvfb-run)";
        target_ = createGuardedBitmap(640, 480);
        ASSERT_NE(target_, nullptr);
        gDrawTarget = target_;
        buildGamePieces(state_.palette);
    }
    void TearDown() override {
        destroyAllScreens();
        freeGamePieces();
        gDrawTarget = nullptr;
        destroyGuardedBitmap(target_);
        for (int k : PlayerKeys)
            key[k] = 0;
    }

    // Checks one pass; false (with a failure recorded) when a rule broke.
    bool checkPass(const std::vector<Kind>& before, int city0, int missiles0, int highest0,
                   Tally& tally) {
        const std::vector<Kind> after = stackShape();
        const std::string where = describe(before) + " -> " + describe(after);
        if (gScreenStack.top > 4 || after.empty() || after[0] != Title) {
            ADD_FAILURE() << "bad stack " << where;
            return false;
        }
        for (Kind k : after)
            if (k == Unknown) {
                ADD_FAILURE() << "unknown screen on the stack " << where;
                return false;
            }
        if (!finite(&gLauncherPose.right[0], 16) || !finite(&gMissilePose.right[0], 16) ||
            !finite(gMissileVelocity, 3)) {
            ADD_FAILURE() << "a pose or the velocity is not finite after " << where;
            return false;
        }
        if (gHighestCity < highest0) {
            ADD_FAILURE() << "gHighestCity fell from " << highest0 << " to " << gHighestCity;
            return false;
        }
        for (Kind k : after)
            if ((k == Target || k == Aim || k == Flight || k == Penalty) &&
                gHighestCity < gCurrentCity) {
                ADD_FAILURE() << "city " << gCurrentCity << " played but highest is "
                              << gHighestCity;
                return false;
            }
        if (gDrawTarget != target_ || !guardsIntact(target_)) {
            ADD_FAILURE() << "drawing went outside the target after " << where;
            return false;
        }

        const int dc = gCurrentCity - city0, dm = gMissilesLeft - missiles0;
        const Kind top0 = before.back(), top1 = after.back();
        bool ok;
        const char* rule;
        if (top0 == Title && after.size() == 2 && top1 == City) {
            rule = "a new game starts at city 1 with 3 missiles";
            ok = gCurrentCity == 1 && gMissilesLeft == 3;
            ++tally.games;
            ++tally.cities;
        } else if (top0 == Flight && top1 == City) {
            rule = "a target hit costs a steered missile, then the next city's award";
            int cost = gUnsteered ? 0 : 1;
            ok = dc == 1 && dm == award(gCurrentCity) - cost;
            ++tally.cities;
            tally.greatShots += gUnsteered;
        } else if (top0 == Flight && top1 == Aim) {
            rule = "a ground hit costs one missile";
            ok = dc == 0 && dm == -1 && gMissilesLeft > 0;
            ++tally.groundHits;
        } else if (top0 == Flight && top1 == Penalty) {
            rule = "a wrong building costs two missiles";
            ok = dc == 0 && dm == -2 && gMissilesLeft > 0;
            ++tally.penalties;
        } else if (top0 == Flight && top1 == GameOver) {
            rule = "the game ends when a loss leaves no missiles";
            ok = dc == 0 && (dm == -1 || dm == -2) && gMissilesLeft <= 0 && after.size() == 2;
            ++tally.gameOvers;
        } else if (top0 == Flight && after.size() == 1) {
            rule = "Escape during a flight: the flight's own cost at most";
            ok = dc == 0 && dm <= 0 && dm >= -2;
        } else {
            rule = "nothing else changes the city or the missiles";
            ok = dc == 0 && dm == 0;
        }
        if (!ok) {
            ADD_FAILURE() << rule << ": " << where << ", city " << city0 << " -> " << gCurrentCity
                          << ", missiles " << missiles0 << " -> " << gMissilesLeft;
            return false;
        }
        tally.highestCity = std::max(tally.highestCity, gCurrentCity);
        return true;
    }

    BITMAP* target_ = nullptr;
    LoopState state_;
};

TEST_F(Soak, RandomPlayerKeepsTheRules) {
    const long updates = envLong("VORHALT_SOAK_UPDATES", 40000);
    const long drawEvery = std::max(1L, envLong("VORHALT_SOAK_DRAW_EVERY", 1));
    const unsigned seed = unsigned(envLong("VORHALT_SOAK_SEED", 1));
    seedRandom(seed);
    Player player(seed);
    Tally tally;
    gHighestCity = 1;
    gFrameCounter = 0;
    startTitle();

    const auto start = std::chrono::steady_clock::now();
    long done = 0;
    for (; done < updates; ++done) {
        const std::vector<Kind> before = stackShape();
        const int city0 = gCurrentCity, missiles0 = gMissilesLeft, highest0 = gHighestCity;
        player.act(before.back());
        const bool escape = key[KEY_ESC] && !state_.prevEsc;
        state_.skipDraw = done % drawEvery != 0;
        tally.drawn += !state_.skipDraw;
        const bool running = runPassWork(state_);
        ++gFrameCounter;
        if (escape)
            ++tally.escapes;
        if (!running) {
            // Escape on the title ended this run of the game; start the next.
            ASSERT_TRUE(escape && before.size() == 1) << "the stack emptied without Escape";
            ++tally.restarts;
            startTitle();
            continue;
        }
        if (!checkPass(before, city0, missiles0, highest0, tally))
            break;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("soak: %ld updates (%ld drawn) in %.1f s, seed %u: %ld games, %ld cities entered "
           "(highest %d), %ld great shots, %ld ground hits, %ld penalties, %ld game overs, "
           "%ld escapes, %ld restarts\n",
           done, tally.drawn, seconds, seed, tally.games, tally.cities, tally.highestCity,
           tally.greatShots, tally.groundHits, tally.penalties, tally.gameOvers, tally.escapes,
           tally.restarts);
    EXPECT_EQ(done, updates);
    // The player must have crossed every kind of event for the run to count.
    if (updates >= 40000) {
        EXPECT_GT(tally.games, 1);
        EXPECT_GT(tally.cities, tally.games) << "no target was ever hit";
        EXPECT_GT(tally.groundHits, 0);
        EXPECT_GT(tally.penalties, 0);
        EXPECT_GT(tally.gameOvers, 0);
    }
}

} // namespace
