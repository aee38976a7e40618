// The quit signals: the first one only sets the flag, another ends the
// process; each case runs in a child process of its own.
// CTest labels: linux
#include "platform/system.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::atomic<bool> gQuit{false};

// Wait status of a child that installs the handlers and runs body; exit
// status 0 when body returned true.
template <typename F> int inChild(F body) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
        _exit(body() ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(QuitSignals, FirstSetsTheFlagAndASecondEndsTheProcess) {
    for (int first : {SIGTERM, SIGINT, SIGHUP}) {
        for (int second : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(testing::Message() << "signal " << first << " then " << second);
            int status = inChild([&] {
                if (!installQuitSignals(&gQuit))
                    return false;
                raise(first);
                if (!gQuit.load())
                    return false;
                raise(second);
                return false; // still alive after the second
            });
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == second)
                << "status " << std::hex << status;
        }
    }
}

// The second request goes to the handler that was installed before ours
// (Allegro's emergency exit in the game).
TEST(QuitSignals, SecondRequestReachesThePreviousHandler) {
    static volatile sig_atomic_t previousRan = 0;
    int status = inChild([] {
        signal(SIGTERM, [](int) { previousRan = 1; });
        if (!installQuitSignals(&gQuit))
            return false;
        raise(SIGTERM);
        raise(SIGTERM);
        return gQuit.load() && previousRan == 1;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
}

// Started under nohup: the hang-up stays ignored.
TEST(QuitSignals, IgnoredSignalStaysIgnored) {
    int status = inChild([] {
        signal(SIGHUP, SIG_IGN);
        if (!installQuitSignals(&gQuit))
            return false;
        raise(SIGHUP);
        return !gQuit.load();
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
}

} // namespace
