// What the player reads on stderr about sound: one line of the game's own
// when there is no device, nothing at all when there is one (the sound
// library's own error lines stay quiet). Each case starts Allegro afresh in
// a child process whose HOME holds the ALSA configuration of the case.
// CTest labels: linux
#include "platform/exit_now.h"
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <allegro.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/game_process.h"

namespace {

TEST(SoundDevice, NoDeviceIsOneLineOfOurOwnAndADeviceIsQuiet) {
    struct {
        const char* what;
        const char* asoundrc; // %s: the capture file
        int loaded;
        const char* err;
    } cases[] = {
        {"no device (a card that does not exist)", "pcm.!default { type hw; card 9 }\n", SoundCount,
         "vorhalt: no sound device, playing silently\n"},
        {"a device (ALSA writing into a file)",
         "pcm.!default { type file; slave.pcm \"null\"; file \"%s\"; format \"wav\" }\n",
         SoundCount, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = makeTempDir("vorhalt-sounddev");
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(
            symlink((std::string(VORHALT_SOURCE_DIR) + "/sound").c_str(), (dir + "/sound").c_str()),
            0);
        FILE* f = fopen((dir + "/.asoundrc").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fprintf(f, c.asoundrc, (dir + "/capture.wav").c_str());
        fclose(f);
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            int err = open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0)
                exitNow(100);
            setenv("HOME", dir.c_str(), 1);
            if (allegro_init() != 0)
                exitNow(101);
            initSounds();
            initSounds(); // a second start says nothing more
            int loaded = 0;
            for (int i = 0; i < SoundCount; i++)
                loaded += soundLoaded(i);
            releaseSounds();
            exitNow(loaded);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << std::hex << status;
        EXPECT_EQ(WEXITSTATUS(status), c.loaded);
        EXPECT_EQ(readWholeFile(dir + "/stderr.txt"), c.err);
        removeTree(dir);
    }
}

} // namespace
