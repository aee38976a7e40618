// The effects load through Allegro's own file calls, which take the game's
// UTF-8 names (on Windows Allegro turns them into wide characters itself):
// a folder named in any language must not silence the game.
// CTest labels: desktop
#include <allegro.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/allegro_env.h"

namespace fs = std::filesystem;

namespace {

TEST(SoundFiles, EffectsLoadFromAFolderOfAnyName) {
    ASSERT_TRUE(openTestWindow());
    const fs::path source = fs::u8path(VORHALT_SOURCE_DIR "/sound/start.wav");
    SAMPLE* reference = load_sample(source.u8string().c_str());
    ASSERT_NE(reference, nullptr);

    const fs::path base = fs::temp_directory_path() / "vorhalt-sound-files";
    const fs::path before = fs::current_path();
    for (const char* folder : {"Spiele/Vorh\xc3\xa4lt", "\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b/"
                                                        "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0"}) {
        SCOPED_TRACE(folder);
        fs::remove_all(base);
        const fs::path dir = base / fs::u8path(folder);
        ASSERT_TRUE(fs::create_directories(dir / "sound"));
        fs::copy_file(source, dir / "sound" / "start.wav");
        // By its full name, and as the game names it: below the working
        // directory.
        SAMPLE* full = load_sample((dir / "sound" / "start.wav").u8string().c_str());
        fs::current_path(dir);
        SAMPLE* relative = load_sample("sound/start.wav");
        fs::current_path(before);
        for (SAMPLE* s : {full, relative}) {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->len, reference->len);
            EXPECT_EQ(s->freq, reference->freq);
            destroy_sample(s);
        }
    }
    destroy_sample(reference);
    fs::remove_all(base);
}

} // namespace
