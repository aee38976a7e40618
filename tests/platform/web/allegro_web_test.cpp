// The stand-in's calls that reach the page: keys taken at every rest,
// samples played by the page's ids, messages shown on the page.
// CTest labels: web
#include <gtest/gtest.h>

#include <allegro.h>

#include "platform/sound.h"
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
