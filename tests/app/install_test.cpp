// Installs the build into a temporary prefix and plays the installed game the
// way a player starts it: through the launcher, on a private X server, with
// keys sent by xdotool.
// CTest labels: linux game
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include "support/game_process.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

int runShell(const std::string& cmd) {
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Bytes readBytes(const fs::path& p) {
    const std::string data = readWholeFile(p.string());
    return Bytes(data.begin(), data.end());
}

void writeBytes(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Peak-to-peak swing of a WAV written by ALSA's file plugin: 0 for silence,
// a missing or an empty file. The header says signed 16-bit, but Allegro
// writes unsigned samples, so they are read unsigned.
int wavSwing(const fs::path& p) {
    Bytes b = readBytes(p);
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        uint32_t size =
            b[pos + 4] | b[pos + 5] << 8 | b[pos + 6] << 16 | uint32_t(b[pos + 7]) << 24;
        if (std::equal(b.begin() + pos, b.begin() + pos + 4, "data")) {
            size_t end = std::min<size_t>(b.size(), pos + 8 + size);
            int lo = 65535, hi = 0;
            for (size_t i = pos + 8; i + 1 < end; i += 2) {
                int v = b[i] | b[i + 1] << 8;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            return hi >= lo ? hi - lo : 0;
        }
        pos += 8 + size + (size & 1);
    }
    return 0;
}

class InstallTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char dir[] = "/tmp/vorhalt-install-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root_ = dir;
        prefix_ = root_ / "prefix";
        fs::path log = root_ / "install.log";
        installStatus_ = runShell("cmake --install " + quote(VORHALT_BINARY_DIR) + " --prefix " +
                                  quote(prefix_.string()) + " >" + quote(log.string()) + " 2>&1");
        std::ifstream in(log);
        installLog_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        serverUp_ = startPrivateDisplay(server_);
    }
    static void TearDownTestSuite() {
        stopPrivateDisplay(server_);
        if (!root_.empty())
            fs::remove_all(root_);
    }
    void SetUp() override {
        ASSERT_EQ(installStatus_, 0) << "cmake --install failed:\n" << installLog_;
        ASSERT_TRUE(serverUp_) << "Xvfb did not start";
    }

    // Starts the launcher from cwd, waits for the window, presses Escape on the title
    // screen and returns the exit status (-1 when the game never ended).
    static int playAndQuit(const fs::path& launcher, const std::vector<std::string>& env,
                           const fs::path& cwd, double secondsBeforeEscape = 0.0,
                           const char* keyBeforeEscape = nullptr) {
        GameProcess game;
        game.binary = launcher.string();
        const std::string window = startGameWithWindow(game, cwd.string(), env, 20);
        if (window.empty()) {
            stopGame(game);
            return -1;
        }
        sleepSeconds(secondsBeforeEscape);
        if (keyBeforeEscape) {
            focusGameWindow(window);
            holdKey(keyBeforeEscape);
            sleepSeconds(0.5);
        }
        return quitWithEscape(game, window, 5, 4);
    }

    static fs::path root_;
    static fs::path prefix_;
    static int installStatus_;
    static std::string installLog_;
    static PrivateDisplay server_;
    static bool serverUp_;
};

fs::path InstallTest::root_;
fs::path InstallTest::prefix_;
int InstallTest::installStatus_ = -1;
std::string InstallTest::installLog_;
PrivateDisplay InstallTest::server_;
bool InstallTest::serverUp_ = false;

TEST_F(InstallTest, InstallsEveryPieceAPlayerNeeds) {
    const char* files[] = {
        "bin/vorhalt",
        "libexec/vorhalt/vorhalt",
        "share/vorhalt/sound/start.wav",
        "share/vorhalt/sound/bonus.wav",
        "share/vorhalt/sound/bounce.wav",
        "share/vorhalt/sound/shot.wav",
        "share/vorhalt/sound/pulse.wav",
        "share/applications/vorhalt.desktop",
        "share/icons/hicolor/16x16/apps/vorhalt.png",
        "share/icons/hicolor/24x24/apps/vorhalt.png",
        "share/icons/hicolor/32x32/apps/vorhalt.png",
        "share/icons/hicolor/48x48/apps/vorhalt.png",
        "share/icons/hicolor/64x64/apps/vorhalt.png",
        "share/icons/hicolor/128x128/apps/vorhalt.png",
        "share/icons/hicolor/256x256/apps/vorhalt.png",
        "share/icons/hicolor/scalable/apps/vorhalt.svg",
        "share/man/man6/vorhalt.6",
        "share/metainfo/io.github.vorhalt.Vorhalt.metainfo.xml",
    };
    for (const char* f : files)
        EXPECT_TRUE(fs::is_regular_file(prefix_ / f)) << f;
    EXPECT_EQ(access((prefix_ / "bin/vorhalt").c_str(), X_OK), 0);

    // Each icon has its directory's size and an alpha channel (its ground is
    // transparent): the PNG header's width, height and colour type 6.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        std::string dir = std::to_string(size) + "x" + std::to_string(size);
        Bytes png = readBytes(prefix_ / "share/icons/hicolor" / dir / "apps/vorhalt.png");
        ASSERT_GE(png.size(), 26u);
        auto be32 = [&](size_t at) {
            return uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        };
        EXPECT_EQ(be32(16), uint32_t(size));
        EXPECT_EQ(be32(20), uint32_t(size));
        EXPECT_EQ(png[25], 6) << "not RGBA";
    }

    // The menu starts the launcher by its absolute path, quoted for Exec.
    std::ifstream desktop(prefix_ / "share/applications/vorhalt.desktop");
    std::string text((std::istreambuf_iterator<char>(desktop)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\nCategories=Game;ArcadeGame;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=\"" + (prefix_ / "bin/vorhalt").string() + "\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nIcon=vorhalt\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nStartupWMClass=Vorhalt\n"), std::string::npos) << text;
}

TEST_F(InstallTest, LauncherKeepsStateInThePerUserDirectory) {
    enum Xdg { XdgUnset, XdgAbsolute, XdgRelative };
    struct Case {
        const char* name;        // also the case's home directory
        Xdg xdg;                 // XDG_STATE_HOME unset, home/xdg-state, or "xdg-state"
        const char* expectedDir; // below the case's home
        bool throughSymlink;     // started through a link in another directory
    };
    const Case cases[] = {
        {"default", XdgUnset, ".local/state/vorhalt", false},
        {"xdg", XdgAbsolute, "xdg-state/vorhalt", true},
        {"relative-xdg-ignored", XdgRelative, ".local/state/vorhalt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path home = root_ / c.name;
        fs::create_directories(home);
        std::string xdg = c.xdg == XdgAbsolute ? (home / "xdg-state").string() : "xdg-state";
        const std::vector<std::string> env = {"HOME=" + home.string(),
                                              c.xdg == XdgUnset ? "XDG_STATE_HOME"
                                                                : "XDG_STATE_HOME=" + xdg};
        fs::path launcher = prefix_ / "bin/vorhalt";
        if (c.throughSymlink) {
            fs::create_directories(home / "links");
            fs::create_symlink(launcher, home / "links/vorhalt");
            launcher = home / "links/vorhalt";
        }
        fs::path dir = home / c.expectedDir;
        fs::path state = dir / "state.dat";

        // First run: the directory is made, the sounds linked, defaults saved.
        ASSERT_FALSE(fs::exists(dir));
        ASSERT_EQ(playAndQuit(launcher, env, home), 0);
        ASSERT_TRUE(fs::is_directory(dir));
        EXPECT_TRUE(fs::is_symlink(dir / "sound"));
        EXPECT_TRUE(fs::equivalent(dir / "sound", prefix_ / "share/vorhalt/sound"));
        EXPECT_EQ(readBytes(state), (Bytes{0, 1, 0, 0, 0}));

        // Second run reads what is there: high resolution remembered in a
        // window, highest city 7. Written back unchanged, but written anew.
        const Bytes saved = {2, 7, 0, 0, 0};
        writeBytes(state, saved);
        struct utimbuf old = {946684800, 946684800}; // 2000-01-01
        ASSERT_EQ(utime(state.c_str(), &old), 0);
        ASSERT_EQ(playAndQuit(launcher, env, home), 0);
        EXPECT_EQ(readBytes(state), saved);
        struct stat st {};
        ASSERT_EQ(stat(state.c_str(), &st), 0);
        EXPECT_GT(st.st_mtime, old.modtime) << "state.dat was not rewritten at exit";
    }
}

} // namespace

// The game looks for ./sound; only the launcher's working directory has it.
TEST_F(InstallTest, SoundsAreHeardThroughTheLauncherOnly) {
    fs::path home = root_ / "sound-home";
    fs::create_directories(home);
    fs::path capture = home / "capture.wav";
    ASSERT_TRUE(captureSoundInto(home.string(), capture.string()));
    const std::vector<std::string> env = {"HOME=" + home.string(), "XDG_STATE_HOME"};

    // The title screen plays its start sound as it opens.
    ASSERT_EQ(playAndQuit(prefix_ / "bin/vorhalt", env, home, 1.5), 0);
    int launched = wavSwing(capture);

    fs::remove(capture);
    ASSERT_EQ(playAndQuit(prefix_ / "libexec/vorhalt/vorhalt", env, home, 1.5), 0);
    int direct = wavSwing(capture);

    EXPECT_GT(launched, 2000) << "start sound not heard through the launcher";
    EXPECT_EQ(direct, 0) << "sound heard without the per-user directory";
}

// The installed game's directory is no place a player looks into (nor, when
// installed for the system, may write to): screenshots go to the pictures
// directory. No user-dirs.dirs exists in these homes.
TEST_F(InstallTest, ScreenshotsGoIntoThePicturesDirectory) {
    struct Case {
        const char* name;        // also the case's home directory
        bool xdgPictures;        // XDG_PICTURES_DIR set to home/shots
        const char* expectedDir; // below the case's home
    };
    const Case cases[] = {
        {"pictures-default", false, "Pictures/Vorhalt"},
        {"pictures-xdg", true, "shots/Vorhalt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path home = root_ / c.name;
        fs::create_directories(home);
        std::string pictures = (home / "shots").string();
        const std::vector<std::string> env = {
            "HOME=" + home.string(), "XDG_STATE_HOME", "XDG_CONFIG_HOME",
            c.xdgPictures ? "XDG_PICTURES_DIR=" + pictures : "XDG_PICTURES_DIR"};
        ASSERT_EQ(playAndQuit(prefix_ / "bin/vorhalt", env, home, 1.5, "F12"), 0);
        EXPECT_TRUE(fs::is_regular_file(home / c.expectedDir / "shot0000.bmp"));
        for (const auto& entry : fs::directory_iterator(prefix_ / "libexec/vorhalt"))
            if (entry.path().filename() != "vorhalt") {
                ADD_FAILURE() << entry.path() << " beside the installed game";
                fs::remove(entry.path()); // not to be taken for an uninstall fault
            }
    }
}

// The README's uninstall steps, run last: nothing installed is left.
TEST_F(InstallTest, UninstallStepsRemoveEverything) {
    std::string manifest = quote(std::string(VORHALT_BINARY_DIR) + "/install_manifest.txt");
    ASSERT_EQ(runShell("xargs -d '\\n' rm -f -- < " + manifest), 0);
    ASSERT_EQ(runShell("xargs -d '\\n' -n1 dirname < " + manifest +
                       " | sort -ru | xargs -d '\\n' rmdir -p --ignore-fail-on-non-empty"),
              0);
    std::vector<std::string> left;
    if (fs::exists(prefix_))
        for (const auto& entry : fs::recursive_directory_iterator(prefix_))
            left.push_back(entry.path().string());
    EXPECT_TRUE(left.empty()) << left.size() << " left, first " << left.front();
}
