// Where an installed game's shots go, from HOME, the XDG variables and user-dirs.dirs.
// CTest labels: linux
#include "shots/pictures_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/shot_fixtures.h"

namespace {

using PicturesDirTest = PrivateHomeTest;

// A user-dirs.dirs edited by hand or cut short: lines that end early give
// nothing, and nothing is read past the end of a line.
TEST(UserDirsTest, LinesCutShortOrOddGiveNothingOrWhatTheyHold) {
    const struct {
        const char* text;
        const char* home;
        const char* expected;
    } cases[] = {
        {"XDG_PICTURES_DIR=\"/a\"", "/h", "/a"}, // no newline at the end
        {"\n   \n\t\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/h", "/h/b"},
        {"XDG_PICTURES_DIR", "/h", ""},
        {"XDG_PICTURES_DIR  ", "/h", ""},
        {"XDG_PICTURES_DIR=", "/h", ""},
        {"XDG_PICTURES_DIR= \"", "/h", ""},
        {"XDG_PICTURES_DIR=\"/open", "/h", "/open"},
        {"XDG_PICTURES_DIR=\"/end\\", "/h", "/end\\"},
        {"XDG_PICTURES_DIR=\"$HOME/b\"", "", ""}, // no HOME to put in
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(picturesDirFromUserDirs(c.text, c.home), c.expected);
    }
}

// Where an installed game's shots go: the pictures directory the player's
// user-dirs.dirs names (read as xdg-user-dirs reads it), else ~/Pictures,
// then the state directory.
TEST_F(PicturesDirTest, InstalledGameDirectoryTable) {
    const struct {
        const char* userDirs; // nullptr: no user-dirs.dirs
        const char* configHome;
        const char* stateHome;
        std::vector<std::string> expected; // "~" is HOME
    } cases[] = {
        {nullptr, nullptr, nullptr, {"~/Pictures/Vorhalt", "~/.local/state/vorhalt"}},
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         nullptr,
         nullptr,
         {"~/Bilder/Vorhalt", "~/.local/state/vorhalt"}},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "  XDG_PICTURES_DIR = \"/srv/photo\\\"s/\"\n",
         nullptr,
         nullptr,
         {"/srv/photo\"s/Vorhalt", "~/.local/state/vorhalt"}},
        // Invalid values are skipped: relative, bare $HOME, unquoted, commented.
        {"XDG_PICTURES_DIR=\"Pictures\"\nXDG_PICTURES_DIR=\"$HOME\"\n"
         "XDG_PICTURES_DIR=$HOME/Pics\n#XDG_PICTURES_DIR=\"/x\"\nXDG_PICTURES_DIRS=\"/y\"\n",
         nullptr,
         nullptr,
         {"~/Pictures/Vorhalt", "~/.local/state/vorhalt"}},
        // The last valid line wins; the file is found through XDG_CONFIG_HOME.
        {"XDG_PICTURES_DIR=\"/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\nXDG_PICTURES_DIR=\"c\"\n",
         "~/conf",
         "/var/tmp/st/",
         {"~/b/Vorhalt", "/var/tmp/st/vorhalt"}},
        // Relative base directories are ignored, as the XDG rules say.
        {nullptr, "conf", "state", {"~/Pictures/Vorhalt", "~/.local/state/vorhalt"}},
    };
    auto expand = [&](const std::string& s) { return s[0] == '~' ? home_ + s.substr(1) : s; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userDirs ? c.userDirs : "(no user-dirs.dirs)");
        std::string config = home_ + "/.config";
        if (c.configHome) {
            setenv("XDG_CONFIG_HOME", expand(c.configHome).c_str(), 1);
            if (c.configHome[0] == '~')
                config = expand(c.configHome);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        c.stateHome ? setenv("XDG_STATE_HOME", c.stateHome, 1) : unsetenv("XDG_STATE_HOME");
        mkdir(config.c_str(), 0755);
        std::string file = config + "/user-dirs.dirs";
        unlink(file.c_str());
        if (c.userDirs) {
            ASSERT_TRUE(writeTextFile(file, c.userDirs));
        }
        std::vector<std::string> expected;
        for (const std::string& e : c.expected)
            expected.push_back(expand(e));
        EXPECT_EQ(picturesScreenshotDirs(), expected);
        unlink(file.c_str());
    }
    unsetenv("XDG_STATE_HOME");

    // XDG_PICTURES_DIR in the environment counts where the file names none,
    // as xdg-user-dir reads it; a relative one is ignored.
    const struct {
        const char* userDirs;
        const char* environment;
        const char* expected;
    } fromEnvironment[] = {
        {nullptr, "/env/pics/", "/env/pics/Vorhalt"},
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/env/pics", "~/Bilder/Vorhalt"},
        {nullptr, "pics", "~/Pictures/Vorhalt"},
    };
    const std::string file = home_ + "/.config/user-dirs.dirs";
    for (const auto& c : fromEnvironment) {
        SCOPED_TRACE(c.environment);
        unlink(file.c_str());
        if (c.userDirs) {
            ASSERT_TRUE(writeTextFile(file, c.userDirs));
        }
        setenv("XDG_PICTURES_DIR", c.environment, 1);
        std::vector<std::string> expected = {expand(c.expected), home_ + "/.local/state/vorhalt"};
        EXPECT_EQ(picturesScreenshotDirs(), expected);
    }
    unlink(file.c_str());
    unsetenv("XDG_PICTURES_DIR");

    unsetenv("HOME");
    EXPECT_TRUE(picturesScreenshotDirs().empty()) << "no HOME, no state directory";
}

} // namespace
