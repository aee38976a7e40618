#include "support/game_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xlib.h>

double nowSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

void sleepSeconds(double seconds) {
    timespec ts;
    ts.tv_sec = time_t(seconds);
    ts.tv_nsec = long((seconds - double(ts.tv_sec)) * 1e9);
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
            size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        execl(binary.c_str(), binary.c_str(), (char*)nullptr);
        _exit(127);
    }
    game.pid = pid;
    return true;
}

int waitGame(GameProcess& game, double timeoutSeconds, int* signal) {
    if (signal)
        *signal = 0;
    if (game.pid <= 0)
        return -1;
    double deadline = nowSeconds() + timeoutSeconds;
    for (;;) {
        int status = 0;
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
    memset(&info, 0, sizeof info);
    return waitid(P_PID, id_t(game.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

void stopGame(GameProcess& game) {
    if (game.pid <= 0)
        return;
    kill(game.pid, SIGKILL);
    waitpid(game.pid, nullptr, 0);
    game.pid = -1;
}

static std::string commandOutput(const char* command) {
    std::string out;
    FILE* p = popen(command, "r");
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
    return out.empty() ? out : out.substr(out.rfind('\n') + 1);
}

std::string findGameWindow(double timeoutSeconds) {
    double start = nowSeconds();
    do {
        std::string window = searchWindow(nowSeconds() < start + 3);
        if (!window.empty())
            return window;
        sleepSeconds(0.1);
    } while (nowSeconds() < start + timeoutSeconds);
    return "";
}

std::string startGameWithWindow(GameProcess& game, const std::string& workDir,
                                const std::vector<std::string>& env, double timeoutSeconds) {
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
        if (gameRunning(game))
            break; // running without a window until the deadline
        int status = waitGame(game, 1);
        bool noDisplay =
            readWholeFile(game.stderrPath).find("cannot initialise Allegro") != std::string::npos;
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
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    bool ok = XSendEvent(d, ev.xclient.window, False, NoEventMask, &ev) != 0;
    XSync(d, False);
    XCloseDisplay(d);
    return ok;
}

void holdKey(const char* keyName, int milliseconds) {
    std::string down = std::string("xdotool keydown ") + keyName;
    std::string up = std::string("xdotool keyup ") + keyName;
    if (system(down.c_str()) != 0)
        return;
    sleepSeconds(milliseconds / 1000.0);
    if (system(up.c_str()) != 0)
        return;
}
