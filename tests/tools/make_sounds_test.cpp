// The sound generator's output against the committed effects.
// CTest labels: linux
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/game_process.h"

namespace {

// Runs the sound generator into a scratch directory and compares its files byte for byte with
// those in the source tree, then reads each WAV header and its samples. The little-endian reader
// serves both the 2-byte and 4-byte fields; it does not check bounds, so a file's length is tested
// before it is used.
uint32_t le(const std::string& d, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++)
        v |= uint32_t(uint8_t(d[at + i])) << (8 * i);
    return v;
}

// The committed effects are exactly what the generator writes, and each is a
// short 16-bit mono PCM WAV that carries sound.
TEST(MakeSounds, RegeneratesTheCommittedEffects) {
    std::string dir = makeTempDir("vorhalt-sounds");
    ASSERT_FALSE(dir.empty());
    std::string cmd = std::string(VORHALT_BINARY_DIR) + "/make_sounds " + dir + " >/dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0);
    for (const char* name : {"start.wav", "bonus.wav", "bounce.wav", "shot.wav", "pulse.wav"}) {
        SCOPED_TRACE(name);
        std::string made = readWholeFile(dir + "/" + name);
        std::string committed = readWholeFile(std::string(VORHALT_SOURCE_DIR) + "/sound/" + name);
        // A file that is missing reads as empty and stops here, before the fixed offsets up to 44
        // are read.
        ASSERT_GT(made.size(), 44u);
        // Compared as a bool, so a mismatch does not print the binary contents.
        EXPECT_TRUE(made == committed) << "sound/" << name << " differs from the generator";
        EXPECT_EQ(made.substr(0, 4), "RIFF");
        EXPECT_EQ(made.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(le(made, 20, 2), 1u) << "PCM";
        EXPECT_EQ(le(made, 22, 2), 1u) << "mono";
        EXPECT_EQ(le(made, 34, 2), 16u) << "bits";
        uint32_t rate = le(made, 24, 4);
        uint32_t bytes = le(made, 40, 4);
        EXPECT_EQ(bytes + 44, made.size());
        // Two bytes a sample, one channel: 22050 bytes at a rate of 22050 last 0.5 s.
        double seconds = bytes / 2.0 / rate;
        EXPECT_GE(seconds, 0.2);
        EXPECT_LE(seconds, 1.5);
        int peak = 0;
        // The cast to int16_t restores the sign (0xFFFF is -1), and widening to int before abs
        // lets -32768 become 32768.
        for (size_t i = 44; i + 1 < made.size(); i += 2)
            peak = std::max(peak, std::abs(int(int16_t(le(made, i, 2)))));
        EXPECT_GT(peak, 16000);
    }
    removeTree(dir);
}

} // namespace
