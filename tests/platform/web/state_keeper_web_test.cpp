// The browser's state keeper: state.dat follows every change of its five
// bytes while the game runs, and is not written again when none changed.
// CTest labels: web
#include "app/state_keeper.h"

#include <gtest/gtest.h>

#include <emscripten.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/saved_state.h"
#include "platform/web/recording_host.h"
#include "support/temp_files.h"

namespace {

TEST(WebStateKeeper, EveryChangeIsSavedOnce) {
    ASSERT_EQ(mkdir("/keeper", 0777), 0);
    ASSERT_EQ(chdir("/keeper"), 0);
    gHighestCity = 4;
    keepStateSaved(false, false); // the state the game started with, or a change: either way known
    unlink("state.dat");

    keepStateSaved(false, false); // unchanged: not written again
    EXPECT_NE(access("state.dat", F_OK), 0);

    gHighestCity = 300;
    keepStateSaved(false, false);
    EXPECT_EQ(readWholeFile("state.dat"), std::string("\0\x2c\x01\0\0", 5));

    keepStateSaved(true, true);
    EXPECT_EQ(readWholeFile("state.dat"), std::string("\3\x2c\x01\0\0", 5));

    ASSERT_EQ(chdir("/"), 0);
    gHighestCity = 1;
}

EM_JS(void, keepHost, (), { Module.keptHost = Module.host; });
EM_JS(void, restoreHost, (), { Module.host = Module.keptHost; });

// Storage that takes nothing: the page tells the player once, not at every
// change that fails to be saved.
TEST(WebStateKeeper, APlayerWhoseSavesFailIsToldOnce) {
    ASSERT_EQ(mkdir("/refusing", 0777), 0);
    ASSERT_EQ(chdir("/refusing"), 0);
    // The temporary file's name taken by a directory: no save can be written.
    ASSERT_EQ(mkdir(("state.dat." + std::to_string(getpid()) + ".tmp").c_str(), 0777), 0);
    keepHost();
    installRecordingHost();
    gHighestCity = 7;
    keepStateSaved(false, false);
    keepStateSaved(true, false);
    const std::string first = takeHostLog();
    keepStateSaved(true, true);
    const std::string second = takeHostLog();
    restoreHost();

    EXPECT_NE(access("state.dat", F_OK), 0);
    EXPECT_EQ(first.rfind("message ", 0), 0u) << first;
    EXPECT_NE(first.find("forgotten"), std::string::npos) << first;
    EXPECT_EQ(second, "");
    ASSERT_EQ(chdir("/"), 0);
    gHighestCity = 1;
}

} // namespace
