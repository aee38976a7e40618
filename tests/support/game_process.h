// Running the real game from a test: start build/vorhalt in a directory of
// the test's choosing, find and focus its window, hold keys with xdotool,
// wait for it with a deadline (killing it past the deadline).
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
// Exit status, or -1 when the deadline passed (the game is then killed) or
// it died by a signal (*signal set).
int waitGame(GameProcess& game, double timeoutSeconds, int* signal = nullptr);
bool gameRunning(const GameProcess& game);
// Kills the game if it still runs; safe to call twice.
void stopGame(GameProcess& game);

// The game's window id ("" when none appeared before the deadline).
std::string findGameWindow(double timeoutSeconds);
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
// Holds a key down long enough for the 50 Hz loop to sample it.
void holdKey(const char* keyName, int milliseconds = 150);

// Seconds on a monotonic clock.
double nowSeconds();
void sleepSeconds(double seconds);
