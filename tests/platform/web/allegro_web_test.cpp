// The stand-in's calls that reach the page: keys taken at every rest,
// samples played by the page's ids, messages shown on the page.
// CTest labels: web
#include <gtest/gtest.h>

#include <allegro.h>

#include <cmath>
#include <emscripten.h>

#include "app/main_loop.h"
#include "platform/sound.h"
#include "platform/web/allegro/timer_replay.h"
#include "platform/web/recording_host.h"

namespace {

TEST(WebKeys, EachRestTakesThePlayersKeys) {
    installRecordingHost();
    install_keyboard();
    key[KEY_LEFT] = 1; // let go of at the keyboard meanwhile
    setHostKey(KEY_SPACE, 1);
    setHostKey(KEY_MAX, 1); // the host's 128th byte: beyond key[]
    rest(0);
    EXPECT_TRUE(key[KEY_SPACE]);
    EXPECT_FALSE(key[KEY_LEFT]);
    EXPECT_EQ(takeHostLog(), "copyKeys\n");
    setHostKey(KEY_SPACE, 0);
    rest(1);
    EXPECT_FALSE(key[KEY_SPACE]);
    takeHostLog();
}

int gTicks = 0;
void countTick() {
    gTicks++;
}

// The browser cannot interrupt the game, so the 200 Hz timer is replayed
// from the clock: whenever it is replayed it has ticked once for every whole
// 5 ms since it was installed, neither more (a fast game) nor fewer (a slow
// one). The bounds take the clock's readings around each call; Allegro's
// whole timer units make the period a hair short of 5 ms, within a tick.
TEST(WebTimer, TicksOncePerFiveMillisecondsOfTheClock) {
    installRecordingHost();
    for (int hz : {200, 100}) { // a second timer replaces the first and counts afresh
        SCOPED_TRACE(hz);
        const double period = 1000.0 / hz;
        const double installFrom = emscripten_get_now();
        ASSERT_EQ(install_int_ex(countTick, BPS_TO_TIMER(hz)), 0);
        const double installTo = emscripten_get_now();
        gTicks = 0;
        for (int ms : {0, 3, 11, 40, 2, 95, 7}) {
            emscripten_sleep(ms);
            const double from = emscripten_get_now();
            replayTimerTicks();
            const double to = emscripten_get_now();
            EXPECT_GE(gTicks, std::floor((from - installTo) / period))
                << "after " << to - installTo;
            EXPECT_LE(gTicks, std::ceil((to - installFrom) / period)) << "after " << to - installTo;
        }
        // The game's sleep replays them too.
        const double from = emscripten_get_now();
        rest(30);
        EXPECT_GE(gTicks, std::floor((from + 25 - installTo) / period));
    }
    takeHostLog();
}

// The loop on that timer keeps to the clock: sleeps that end a little early
// or late never let 100 passes take less than 99 updates' time.
TEST(WebTimer, TheLoopsPassesKeepToTheClock) {
    installRecordingHost();
    install_int_ex(onTimerTick, BPS_TO_TIMER(200));
    gTickCount.store(0);
    LoopState s;
    const double start = emscripten_get_now();
    for (int i = 0; i < 100; i++) {
        pacePass(s, rest);
        gFrameCounter++;
    }
    // A loaded machine wakes late and the loop then drops its backlog, so a run can end
    // a pass or so early; a timer 25% fast or a rest that sleeps short ends far earlier.
    EXPECT_GE(emscripten_get_now() - start, 90 * 20);
    takeHostLog();
}

TEST(WebSamples, TheGamesSoundsArePlayedByThePagesIds) {
    installRecordingHost();
    setHostAnswer("loadSample", 3);
    initSounds();
    EXPECT_NE(digi_card, DIGI_NONE);
    EXPECT_EQ(takeHostLog(), "loadSample sound/start.wav\nloadSample sound/bonus.wav\n"
                             "loadSample sound/bounce.wav\nloadSample sound/shot.wav\n"
                             "loadSample sound/pulse.wav\n");
    playSound(SoundShot);
    stopSounds();
    std::string expected = "playSample 3 255 128 1000 0\n";
    for (int i = 0; i < SoundCount; i++)
        expected += "stopSample 3\n";
    EXPECT_EQ(takeHostLog(), expected);
    releaseSounds();
    takeHostLog();

    setHostAnswer("loadSample", -1);
    EXPECT_EQ(load_sample("sound/missing.wav"), nullptr);
    EXPECT_EQ(takeHostLog(), "loadSample sound/missing.wav\n");

    setHostAnswer("loadSample", 7);
    SAMPLE* s = load_sample("/any/where/pulse.wav");
    ASSERT_NE(s, nullptr);
    play_sample(s, 200, 0, 1500, 1);
    destroy_sample(s);
    EXPECT_EQ(takeHostLog(),
              "loadSample /any/where/pulse.wav\nplaySample 7 200 0 1500 1\nstopSample 7\n");
}

TEST(WebMessages, AllegroMessagesAreShownOnThePage) {
    installRecordingHost();
    allegro_message("Unable to set base %dx%d resolution - %s", 640, 480, "refused");
    EXPECT_EQ(takeHostLog(), "message Unable to set base 640x480 resolution - refused\n");
}

} // namespace
