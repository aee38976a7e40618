// Effects loaded from the repository and played by index.
// CTest labels: linux
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/allegro_env.h"
#include "support/game_process.h"

namespace {

// Effects are looked up below the working directory: each case builds its
// own sound/ there. No sound card is needed; ALSA plays into nothing.
class SoundTest : public ::testing::Test {
  protected:
    // The old directory is saved before the chdir, since TearDown needs it to get back; the sound/
    // paths in the cases then resolve inside the empty temporary directory.
    void SetUp() override {
        ASSERT_TRUE(openTestWindow());
        ASSERT_NE(getcwd(oldDir_, sizeof oldDir_), nullptr);
        dir_ = makeTempDir("vorhalt-sound");
        ASSERT_FALSE(dir_.empty());
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    // Leaves the temporary directory before deleting it, so the next case does not start in a
    // directory that is gone.
    void TearDown() override {
        releaseSounds();
        ASSERT_EQ(chdir(oldDir_), 0);
        removeTree(dir_);
    }
    // Writes to a relative path, so the case must have made sound/ first. A failed ASSERT here
    // returns from this helper only; the case itself runs on.
    static void copyEffect(const char* name) {
        std::string from = std::string(VORHALT_SOURCE_DIR) + "/sound/" + name;
        std::string data = readWholeFile(from);
        ASSERT_FALSE(data.empty()) << from;
        FILE* f = fopen((std::string("sound/") + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(data.data(), 1, data.size(), f);
        fclose(f);
    }
    // Checks no result: it passes if every call returns. Besides the valid indexes it tries the
    // nearest ones outside them, -1 and SoundCount.
    static void playEverything() {
        for (int i = 0; i < SoundCount; i++)
            playSound(i);
        playSound(-1);
        playSound(SoundCount);
        stopSounds();
    }
    char oldDir_[4096];
    std::string dir_;
};

TEST_F(SoundTest, EveryEffectLoadsFromTheRepository) {
    ASSERT_EQ(symlink((std::string(VORHALT_SOURCE_DIR) + "/sound").c_str(), "sound"), 0);
    initSounds();
    for (int i = 0; i < SoundCount; i++)
        EXPECT_TRUE(soundLoaded(i)) << i;
    playEverything();
    // TearDown releases again after this, so a second release in a row has to be harmless.
    releaseSounds();
    for (int i = 0; i < SoundCount; i++)
        EXPECT_FALSE(soundLoaded(i)) << i;
}

TEST_F(SoundTest, MissingOrBrokenFilesAreSilentOthersPlay) {
    ASSERT_EQ(mkdir("sound", 0755), 0);
    copyEffect("start.wav");
    copyEffect("bonus.wav");
    copyEffect("pulse.wav");
    // bounce.wav: a WAV header cut short; shot.wav: missing.
    std::string head = readWholeFile(std::string(VORHALT_SOURCE_DIR) + "/sound/bounce.wav");
    FILE* f = fopen("sound/bounce.wav", "wb");
    ASSERT_NE(f, nullptr);
    // In a plain WAV, 20 bytes cover the 12-byte RIFF header and the 8-byte head of the format
    // chunk, so the file ends before the format itself.
    fwrite(head.data(), 1, 20, f);
    fclose(f);
    initSounds();
    // In index order; an effect added past the fifth would default to false here.
    const bool expected[SoundCount] = {true, true, false, false, true};
    for (int i = 0; i < SoundCount; i++)
        EXPECT_EQ(soundLoaded(i), expected[i]) << i;
    playEverything();
}

TEST_F(SoundTest, NoSoundDirectoryMeansSilence) {
    initSounds();
    for (int i = 0; i < SoundCount; i++)
        EXPECT_FALSE(soundLoaded(i)) << i;
    playEverything();
}

} // namespace
