// Running the real game from a test: start build/vorhalt (or any program
// that starts it, such as the installed launcher) in a directory of the
// test's choosing, on the display the test run provides or on a private one,
// find and focus its window, hold keys with xdotool, take its screenshots,
// quit it with Escape and wait for it with a deadline (killing it past the
// deadline). tools/lib/game_session.sh does the same for scripts.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

#include "support/temp_files.h"

struct GameProcess {
    // The program to start: build/vorhalt when empty.
    std::string binary;
    pid_t pid = -1;
    std::string stderrPath; // the game's stderr, captured into the working directory
};

// Starts game.binary (VORHALT_BINARY_DIR/vorhalt by default) with workDir as its working directory.
// env holds "NAME=value" to set or "NAME" to unset.
bool startGame(GameProcess& game, const std::string& workDir,
               const std::vector<std::string>& env = {});
// Points game.binary at a copy of the measurement variant (which counts its
// passes and shots in $VORHALT_STATS) in dir, so that its screenshots go
// there; false when it could not be copied.
bool useMeasuredCopy(GameProcess& game, const std::string& dir);
// Exit status, or -1 when the deadline passed (the game is then killed) or
// it died by a signal (*signal set).
int waitGame(GameProcess& game, double timeoutSeconds, int* signal = nullptr);
bool gameRunning(const GameProcess& game);
// Kills the game if it still runs; safe to call twice.
void stopGame(GameProcess& game);

// An X server of the test's own (Xvfb on a free display), so that no other
// test's window can take the keys. DISPLAY names it from start to stop, for
// the games started meanwhile and for xdotool.
struct PrivateDisplay {
    pid_t pid = -1;
    std::string name;  // ":N"
    std::string outer; // DISPLAY before, given back by stopPrivateDisplay
    bool hadOuter = false;
};
bool startPrivateDisplay(PrivateDisplay& display);
// Ends the server (a game on it loses its display) and gives DISPLAY back.
void stopPrivateDisplay(PrivateDisplay& display);

// The game's window id ("" when none appeared before the deadline).
std::string findGameWindow(double timeoutSeconds);
// The game's visible window now, "" when there is none (a full-screen
// mode's window does not count as visible).
std::string visibleGameWindow();
// Starts the game and waits for its window. A display that refused the
// connection for a moment (the X server resets when its last client leaves)
// makes the game exit at once: it is started again, up to three times.
std::string startGameWithWindow(GameProcess& game, const std::string& workDir,
                                const std::vector<std::string>& env = {},
                                double timeoutSeconds = 30);
// Focuses the window and moves the pointer into it, so keys reach it.
bool focusGameWindow(const std::string& window);
// Asks the window to close, as a window manager does for its close button
// (WM_DELETE_WINDOW).
bool pressCloseButton(const std::string& window);
// Key names as xdotool knows them ("space", "F12", "Escape").
bool keyDown(const char* keyName);
bool keyUp(const char* keyName);
// Holds a key down long enough for the 50 Hz loop to sample it.
void holdKey(const char* keyName, int milliseconds = 150);
// Escape (on the title it ends the game), pressed again while the game still
// runs secondsEach later: a press can be lost to a busy machine. With a
// window, it is focused before each press. The exit status, or -1 when the
// game did not end (it is then killed) or died by a signal.
int quitWithEscape(GameProcess& game, const std::string& window = "", int presses = 3,
                   double secondsEach = 10);
// Holds F12 (again, up to three times, until a screenshot appears in dir)
// and returns the names of the screenshots it added to dir, sorted, once the
// last of them is written.
std::vector<std::string> takeScreenshots(const std::string& dir, int holdMilliseconds = 150);
// Writes home/.asoundrc sending ALSA's default output into the WAV file wav,
// for a game started with HOME=home.
bool captureSoundInto(const std::string& home, const std::string& wav);

// A shell command's standard output.
std::string commandOutput(const std::string& command);
// Seconds on a monotonic clock.
double nowSeconds();
void sleepSeconds(double seconds);
