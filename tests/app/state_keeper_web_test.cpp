// The browser's state keeper: state.dat follows every change of its five
// bytes while the game runs, and is not written again when none changed.
#include "app/state_keeper.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/saved_state.h"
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

} // namespace
