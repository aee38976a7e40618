// Starting, driving and ending the real game and private X servers for tests.
#include "support/game_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xlib.h>

// Starts the game and private X servers with fork and exec, then drives them from outside with
// xdotool, Xlib and signals, polling against deadlines on this monotonic clock. A GameProcess
// carries the pid between calls: startGame sets it, and waitGame or stopGame reaps the child and
// puts it back to -1, after which both return at once. startPrivateDisplay changes DISPLAY for the
// whole test process, so it has to come before the games and xdotool commands meant for that
// server.
double nowSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

void sleepSeconds(double seconds) {
    timespec ts;
    ts.tv_sec = time_t(seconds);
    ts.tv_nsec = long((seconds - double(ts.tv_sec)) * 1e9);
    // nanosleep writes the time left back into ts, so a signal does not cut the sleep short.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

bool startGame(GameProcess& game, const std::string& workDir, const std::vector<std::string>& env) {
    game.stderrPath = workDir + "/stderr.txt";
    std::string binary =
        game.binary.empty() ? std::string(VORHALT_BINARY_DIR) + "/vorhalt" : game.binary;
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Everything below runs inside workDir, so workDir and game.binary are best given as
        // absolute paths.
        if (chdir(workDir.c_str()) != 0)
            _exit(127);
        int err = open(game.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_RDWR);
        if (err < 0 || null < 0)
            _exit(127);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        for (const std::string& e : env) {
            // Splits at the first '=', so a value may hold more of them: "A=b=c" sets A to "b=c",
            // and "A=" sets it empty rather than unsetting it.
            size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        execl(binary.c_str(), binary.c_str(), (char*)nullptr);
        // Reached only when exec failed. startGame has already returned true in the parent by
        // then, so the failure shows up as status 127 from waitGame.
        _exit(127);
    }
    game.pid = pid;
    return true;
}

bool useMeasuredCopy(GameProcess& game, const std::string& dir) {
    const std::string exe = readWholeFile(std::string(VORHALT_BINARY_DIR) + "/vorhalt_measure");
    game.binary = dir + "/vorhalt_measure";
    FILE* f = fopen(game.binary.c_str(), "wb");
    if (!f)
        return false;
    const bool written = !exe.empty() && fwrite(exe.data(), 1, exe.size(), f) == exe.size();
    // Closed before anything else is checked: buffered bytes may fail to reach the disk only here,
    // and Linux refuses to execute a file still open for writing.
    return fclose(f) == 0 && written && chmod(game.binary.c_str(), 0755) == 0;
}

int waitGame(GameProcess& game, double timeoutSeconds, int* signal) {
    // Lets the caller tell two -1 results apart: a non-zero signal means the game died by it, zero
    // that it was killed at the deadline.
    if (signal)
        *signal = 0;
    if (game.pid <= 0)
        return -1;
    double deadline = nowSeconds() + timeoutSeconds;
    for (;;) {
        int status = 0;
        // Asked before the deadline is looked at, so a game that has already ended gives its
        // status even with a tiny timeout.
        pid_t r = waitpid(game.pid, &status, WNOHANG);
        if (r == game.pid) {
            game.pid = -1;
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            if (signal && WIFSIGNALED(status))
                *signal = WTERMSIG(status);
            return -1;
        }
        if (r < 0 || nowSeconds() > deadline) {
            stopGame(game);
            return -1;
        }
        sleepSeconds(0.05);
    }
}

bool gameRunning(const GameProcess& game) {
    // Asks without reaping, so waitGame still gets the exit status.
    if (game.pid <= 0)
        return false;
    siginfo_t info;
    // waitid returns 0 whether or not the child has ended; an si_pid still zero is what says it
    // runs.
    memset(&info, 0, sizeof info);
    return waitid(P_PID, id_t(game.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

void stopGame(GameProcess& game) {
    if (game.pid <= 0)
        return;
    // A child that has ended but is not yet reaped keeps its pid, so this cannot hit an unrelated
    // process.
    kill(game.pid, SIGKILL);
    waitpid(game.pid, nullptr, 0);
    game.pid = -1;
}

bool startPrivateDisplay(PrivateDisplay& display) {
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    fflush(nullptr);
    display.pid = fork();
    if (display.pid == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        const std::string fd = std::to_string(fds[1]);
        // With -displayfd the server picks a free display itself and writes its number and a
        // newline to the pipe once it is ready, which spares a guess at the number and a wait.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", (char*)nullptr);
        _exit(127);
    }
    // The server must hold the only write end: if it dies early, the read below then sees the end
    // of the pipe instead of blocking forever.
    close(fds[1]);
    std::string number;
    char c;
    while (display.pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    // Also covers a failed fork. The name is still empty here, so stopPrivateDisplay leaves
    // DISPLAY alone.
    if (number.empty()) {
        stopPrivateDisplay(display);
        return false;
    }
    const char* outer = getenv("DISPLAY");
    display.hadOuter = outer != nullptr;
    display.outer = outer ? outer : "";
    display.name = ":" + number;
    setenv("DISPLAY", display.name.c_str(), 1);
    return true;
}

void stopPrivateDisplay(PrivateDisplay& display) {
    // A non-empty name means DISPLAY was changed; clearing it keeps a second call from restoring
    // an old value again.
    if (!display.name.empty()) {
        if (display.hadOuter)
            setenv("DISPLAY", display.outer.c_str(), 1);
        else
            unsetenv("DISPLAY");
        display.name.clear();
    }
    if (display.pid > 0) {
        // SIGTERM rather than SIGKILL, so the server can remove its lock file and socket.
        kill(display.pid, SIGTERM);
        waitpid(display.pid, nullptr, 0);
    }
    display.pid = -1;
}

std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p))
        out += buf;
    pclose(p);
    return out;
}

// A full-screen mode's window does not count as visible to xdotool, and
// Allegro's window exists unmapped before the mode is set: callers take any
// window of the class only after a visible one has been looked for a while.
static std::string searchWindow(bool visibleOnly) {
    std::string out =
        commandOutput(visibleOnly ? "xdotool search --onlyvisible --class Vorhalt 2>/dev/null"
                                  : "xdotool search --class Vorhalt 2>/dev/null");
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    // Takes the last id listed: "12\n34" gives "34". For a single id rfind returns npos, and
    // adding 1 wraps to 0, which keeps the whole string.
    return out.empty() ? out : out.substr(out.rfind('\n') + 1);
}

std::string visibleGameWindow() {
    return searchWindow(true);
}

std::string findGameWindow(double timeoutSeconds) {
    double start = nowSeconds();
    do {
        // Only visible windows count for the first 3 seconds, then any window of the class.
        std::string window = searchWindow(nowSeconds() < start + 3);
        if (!window.empty())
            return window;
        sleepSeconds(0.1);
    } while (nowSeconds() < start + timeoutSeconds);
    return "";
}

std::string startGameWithWindow(GameProcess& game, const std::string& workDir,
                                const std::vector<std::string>& env, double timeoutSeconds) {
    // One deadline is shared by all attempts, so restarts do not lengthen the wait.
    double deadline = nowSeconds() + timeoutSeconds;
    for (int attempt = 0; attempt < 3; attempt++) {
        if (!startGame(game, workDir, env))
            return "";
        double start = nowSeconds();
        while (gameRunning(game) && nowSeconds() < deadline) {
            std::string window = searchWindow(nowSeconds() < start + 3);
            if (!window.empty())
                return window;
            sleepSeconds(0.1);
        }
        // The game is left running here; the caller still has to stop it.
        if (gameRunning(game))
            break; // running without a window until the deadline
        int status = waitGame(game, 1);
        bool noDisplay =
            readWholeFile(game.stderrPath).find("cannot initialise Allegro") != std::string::npos;
        // Only exit status 1 together with the Allegro message earns another attempt; any other
        // ending would likely repeat, so it is given back as no window.
        if (status != 1 || !noDisplay)
            return "";
        sleepSeconds(0.5);
    }
    return "";
}

bool focusGameWindow(const std::string& window) {
    std::string cmd = "xdotool windowfocus --sync " + window + " >/dev/null 2>&1 && xdotool " +
                      "mousemove --window " + window + " 100 100 >/dev/null 2>&1";
    // A window that has only just been mapped may refuse the focus for a while.
    double deadline = nowSeconds() + 5;
    do {
        if (system(cmd.c_str()) == 0)
            return true;
        sleepSeconds(0.2);
    } while (nowSeconds() < deadline);
    return false;
}

bool pressCloseButton(const std::string& window) {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = Window(strtoul(window.c_str(), nullptr, 10));
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    // Format 32 means the data is read as longs, which is why the atom and the time go into
    // data.l.
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. Success means
    // it was sent, not that the game has closed.
    bool ok = XSendEvent(d, ev.xclient.window, False, NoEventMask, &ev) != 0;
    // Waits until the server has handled the event before the connection goes.
    XSync(d, False);
    XCloseDisplay(d);
    return ok;
}

bool keyDown(const char* keyName) {
    return system((std::string("xdotool keydown ") + keyName).c_str()) == 0;
}

bool keyUp(const char* keyName) {
    return system((std::string("xdotool keyup ") + keyName).c_str()) == 0;
}

void holdKey(const char* keyName, int milliseconds) {
    if (!keyDown(keyName))
        return;
    sleepSeconds(milliseconds / 1000.0);
    keyUp(keyName);
}

int quitWithEscape(GameProcess& game, const std::string& window, int presses, double secondsEach) {
    for (int press = 0; press < presses && gameRunning(game); press++) {
        if (!window.empty())
            focusGameWindow(window);
        holdKey("Escape");
        const double deadline = nowSeconds() + secondsEach;
        while (gameRunning(game) && nowSeconds() < deadline)
            sleepSeconds(0.05);
    }
    // The short timeout suffices: the game has either ended, and its status is collected, or used
    // up its presses and is killed.
    return waitGame(game, 0.1);
}

std::vector<std::string> takeScreenshots(const std::string& dir, int holdMilliseconds) {
    const std::vector<std::string> old = shotFilesIn(dir);
    // Shots are told apart by name alone, so one written over an existing file does not count as
    // new.
    const std::set<std::string> before(old.begin(), old.end());
    std::set<std::string> made;
    auto collect = [&] {
        for (const std::string& s : shotFilesIn(dir))
            if (!before.count(s))
                made.insert(s);
    };
    for (int attempt = 0; attempt < 3 && made.empty(); attempt++) {
        holdKey("F12", holdMilliseconds);
        const double deadline = nowSeconds() + 5;
        // The key is pressed again only after 5 seconds without a new file, so a slow write is not
        // mistaken for a lost press.
        while (made.empty() && nowSeconds() < deadline) {
            sleepSeconds(0.1);
            collect();
        }
    }
    sleepSeconds(0.3); // let a file being written be finished
    collect();
    return std::vector<std::string>(made.begin(), made.end());
}

bool captureSoundInto(const std::string& home, const std::string& wav) {
    // The result is ignored because the directory may exist already; if it is really missing,
    // fopen fails below.
    mkdir(home.c_str(), 0755);
    FILE* f = fopen((home + "/.asoundrc").c_str(), "w");
    if (!f)
        return false;
    // The '!' replaces ALSA's own default instead of merging with it, and the null slave means no
    // sound card is needed.
    fprintf(f, "pcm.!default { type file; slave.pcm \"null\"; file \"%s\"; format \"wav\" }\n",
            wav.c_str());
    return fclose(f) == 0;
}
