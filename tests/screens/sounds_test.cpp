// Which effect each game event plays, and when: the screens driven as the
// main loop drives them, with the effects loaded from the repository and a
// stand-in for Allegro's sample calls that logs what is played and stopped.
// CTest labels: linux
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "screens/aim_screen.h"
#include "screens/city_screen.h"
#include "screens/flight_screen.h"
#include "screens/title_screen.h"
#include "support/city_fixture.h"
#include "support/screen_driver.h"
#include "world/city.h"

namespace {

using Log = std::vector<std::string>;
// Both play and stop calls land here in the order made. A case clears it once its setup is done,
// so that effects played while screens are entered don't count.
Log gHeard;
// Filled as effects load, so that the play and stop calls, which get only a pointer, can be logged
// by name.
std::map<const SAMPLE*, std::string> gNames;

// Loads through Allegro as usual and keys the file's bare name by the sample: "dir/pulse.wav" is
// logged as "pulse". Without a slash, npos + 1 wraps to 0 and the whole name is kept.
SAMPLE* loadStandIn(const char* file) {
    SAMPLE* s = load_sample(file);
    std::string name = file;
    name = name.substr(name.rfind('/') + 1);
    gNames[s] = name.substr(0, name.find('.'));
    return s;
}
int playStandIn(const SAMPLE* s, int volume, int pan, int frequency, int loop) {
    gHeard.push_back("play " + gNames[s]);
    // Full volume, centre, the sample's own pitch, once.
    EXPECT_EQ(volume, 255);
    EXPECT_EQ(pan, 128);
    EXPECT_EQ(frequency, 1000);
    EXPECT_EQ(loop, 0);
    // Play calls give back a voice number, negative on failure, so 0 reads as success.
    return 0;
}
void stopStandIn(const SAMPLE* s) {
    gHeard.push_back("stop " + gNames[s]);
}

const Pose LevelPose = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 5, 0, 1}};

// A missile one step above a spot of buildFourLotCity's city, falling.
void dropMissileOn(int lot) {
    float at[3];
    lotToWorld(lot, 0, 0, 0, at);
    gMissilePose = LevelPose;
    gMissilePose.position[0] = at[0];
    // The missile must hit within a single pass. Over empty ground it starts at 1 with speed 2,
    // enough to pass height 0; over a building it starts at 100 with speed 20.
    gMissilePose.position[1] = lot == 3 ? 1 : 100; // lot 3 is empty ground
    gMissilePose.position[2] = at[2];
    gMissileVelocity[0] = gMissileVelocity[2] = 0;
    gMissileVelocity[1] = lot == 3 ? -2 : -20;
}

// The lot picks the outcome: 3 is ground, 0 a wrong building, 1 the target. The state is set after
// the stack is built, so nothing done on entering a screen can replace it, and the log is cleared
// last, leaving only the sounds of the one pass.
void flyOneStepOnto(int lot, int missiles) {
    setStack({new TitleScreen, new CityScreen, new FlightScreen});
    gCurrentCity = 1;
    gMissilesLeft = missiles;
    buildFourLotCity(gCity);
    dropMissileOn(lot);
    gHeard.clear();
    runPass(false);
}

class SoundsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!startScreenTests())
            GTEST_SKIP() << "no display";
        releaseAllKeys();
        ASSERT_NE(getcwd(oldDir_, sizeof oldDir_), nullptr);
        ASSERT_EQ(chdir(VORHALT_SOURCE_DIR), 0); // sound/ lies below it
        // Must come before initSounds, or the effects would load without their names being
        // recorded.
        gSoundLibrary = {loadStandIn, playStandIn, stopStandIn};
        initSounds();
        for (int i = 0; i < SoundCount; i++)
            ASSERT_TRUE(soundLoaded(i)) << i;
        gHeard.clear();
    }
    void TearDown() override {
        releaseAllKeys();
        setStack({});
        releaseSounds();
        gSoundLibrary = real_;
        ASSERT_EQ(chdir(oldDir_), 0);
    }
    // Copied when the fixture is constructed, before SetUp swaps the table.
    const SoundLibrary real_ = gSoundLibrary;
    char oldDir_[4096];
};

TEST_F(SoundsTest, EachEventPlaysItsEffect) {
    // Logs are compared in order, so the sequence of the stops is checked too.
    const Log stopAll = {"stop pulse", "stop shot", "stop bounce", "stop bonus", "stop start"};
    Log spaceOnTitle = stopAll;
    spaceOnTitle.push_back("play bonus");
    const struct {
        const char* event;
        std::function<void()> act;
        Log heard;
        // Bottom screen first, as in setStack.
        const char* shape; // the stack afterwards
    } cases[] = {
        {"the title screen entered", [] { setStack({new TitleScreen}); }, {"play start"}, "Title"},
        {"the title's first 869 updates",
         [] {
             setStack({new TitleScreen});
             gHeard.clear();
             for (int i = 0; i < 869; i++)
                 runPass(false);
         },
         {},
         "Title"},
        {"the crawl begins at update 870",
         [] {
             auto* title = new TitleScreen;
             setStack({title});
             // One pass from 869 is update 870, which saves running the earlier ones.
             title->frame = 869;
             gHeard.clear();
             runPass(false);
         },
         {"play bounce"},
         "Title"},
        {"the title's cycle starts again",
         [] {
             auto* title = new TitleScreen;
             setStack({title});
             title->frame = 3788;
             // This pass's sounds are dropped; the next one must bring the frame back to 0 and
             // play the opening effect.
             runPass(false);
             gHeard.clear();
             runPass(false);
             EXPECT_EQ(title->frame, 0);
         },
         {"play start"},
         "Title"},
        {"Space on the title: everything stops, the first city's banner",
         [] {
             setStack({new TitleScreen});
             gHeard.clear();
             setKey(KEY_SPACE, true);
             runPass(false);
         },
         spaceOnTitle, "Title,City"},
        {"launch",
         [] {
             gLauncherPose = LevelPose;
             setStack({new TitleScreen, new CityScreen, new AimScreen});
             gHeard.clear();
             // The log spans both the press and the release, so the effect must play exactly once
             // over the two passes.
             setKey(KEY_SPACE, true);
             runPass(false);
             setKey(KEY_SPACE, false);
             runPass(false);
         },
         {"play pulse"},
         "Title,City,Flight"},
        {"ground hit", [] { flyOneStepOnto(3, 3); }, {"play shot"}, "Title,City,Aim"},
        {"wrong building", [] { flyOneStepOnto(0, 3); }, {"play shot"}, "Title,City,Aim,Penalty"},
        {"ground hit with the last missile",
         [] { flyOneStepOnto(3, 1); },
         {"play shot"},
         "Title,GameOver"},
        {"target hit: silent, then the next city's banner",
         [] { flyOneStepOnto(1, 3); },
         {"play bonus"},
         "Title,City"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // A case may leave Space held, which would act on the next case's screens.
        releaseAllKeys();
        gHeard.clear();
        c.act();
        EXPECT_EQ(gHeard, c.heard);
        EXPECT_EQ(stackShape(), c.shape);
    }
}

} // namespace
