// Installs the build into a temporary prefix and plays the installed game the
// way a player starts it: through the launcher, on a private X server, with
// keys sent by xdotool.
// CTest labels: linux game
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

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

std::string captureShell(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p))
        out += buf;
    pclose(p);
    return out;
}

Bytes readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// An X server of the test's own, so no other test's window can take the keys.
class PrivateXServer {
  public:
    bool start() {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return false;
        display_ = ":" + number;
        return true;
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// Environment changes for one child: a value to set, or nullptr to unset.
using EnvChanges = std::vector<std::pair<std::string, const char*>>;

pid_t spawn(const std::string& program, const EnvChanges& env, const fs::path& cwd) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        // ALSA complains about the missing sound card; keep that out of the log.
        if (FILE* quiet = freopen("/dev/null", "w", stderr))
            (void)quiet;
        for (const auto& [name, value] : env) {
            if (value)
                setenv(name.c_str(), value, 1);
            else
                unsetenv(name.c_str());
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits up to the given time; true with the exit status when the child ended.
bool waitForExit(pid_t pid, double seconds, int& exitStatus) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        if (r < 0 && errno != EINTR)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string findGameWindow(const std::string& display) {
    std::string out = captureShell("DISPLAY=" + display +
                                   " timeout 20 xdotool search --sync --class Vorhalt 2>/dev/null");
    return out.substr(0, out.find('\n'));
}

// The game samples keys every 20 ms, so a tap is too short: hold the key.
void holdKey(const std::string& display, const std::string& window, const std::string& key) {
    std::string x = "DISPLAY=" + display + " xdotool ";
    runShell(x + "windowfocus --sync " + window + " >/dev/null 2>&1");
    runShell(x + "mousemove --window " + window + " 20 20 >/dev/null 2>&1");
    runShell(x + "keydown " + key + " && sleep 0.15 && " + x + "keyup " + key);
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
        serverUp_ = server_.start();
    }
    static void TearDownTestSuite() {
        server_.stop();
        if (!root_.empty())
            fs::remove_all(root_);
    }
    void SetUp() override {
        ASSERT_EQ(installStatus_, 0) << "cmake --install failed:\n" << installLog_;
        ASSERT_TRUE(serverUp_) << "Xvfb did not start";
    }

    // Starts the launcher from cwd, waits for the window, presses Escape on the title
    // screen and returns the exit status (-1 when the game never ended).
    static int playAndQuit(const fs::path& launcher, const EnvChanges& env, const fs::path& cwd,
                           double secondsBeforeEscape = 0.0,
                           const char* keyBeforeEscape = nullptr) {
        EnvChanges all = env;
        all.emplace_back("DISPLAY", server_.display().c_str());
        pid_t pid = spawn(launcher.string(), all, cwd);
        if (pid <= 0)
            return -1;
        std::string window = findGameWindow(server_.display());
        std::this_thread::sleep_for(std::chrono::duration<double>(secondsBeforeEscape));
        if (keyBeforeEscape && !window.empty()) {
            holdKey(server_.display(), window, keyBeforeEscape);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        int status = -1;
        for (int attempt = 0; attempt < 5 && !window.empty(); ++attempt) {
            holdKey(server_.display(), window, "Escape");
            if (waitForExit(pid, 4.0, status))
                return status;
        }
        if (!waitForExit(pid, 0.0, status)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        return status;
    }

    static fs::path root_;
    static fs::path prefix_;
    static int installStatus_;
    static std::string installLog_;
    static PrivateXServer server_;
    static bool serverUp_;
};

fs::path InstallTest::root_;
fs::path InstallTest::prefix_;
int InstallTest::installStatus_ = -1;
std::string InstallTest::installLog_;
PrivateXServer InstallTest::server_;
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
        EnvChanges env = {{"HOME", home.c_str()},
                          {"XDG_STATE_HOME", c.xdg == XdgUnset ? nullptr : xdg.c_str()}};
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
    std::ofstream(home / ".asoundrc") << "pcm.!default { type file; slave.pcm \"null\"; file \""
                                      << capture.string() << "\"; format \"wav\" }\n";
    EnvChanges env = {{"HOME", home.c_str()}, {"XDG_STATE_HOME", nullptr}};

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
        EnvChanges env = {{"HOME", home.c_str()},
                          {"XDG_STATE_HOME", nullptr},
                          {"XDG_CONFIG_HOME", nullptr},
                          {"XDG_PICTURES_DIR", c.xdgPictures ? pictures.c_str() : nullptr}};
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
