// The quit signals: the first one only sets the flag, another ends the
// process; each case runs in a child process of its own.
// CTest labels: linux
#include "platform/exit_now.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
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
        exitNow(body() ? 0 : 1);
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

// A stand-in for the library's handlers (Allegro's emergency exit), put in
// between holdQuitSignals and releaseQuitSignals as allegro_init does: they
// must never run.
void libraryHandler(int) {
    _exit(7);
}

void libraryStarts() {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        signal(sig, libraryHandler);
}

// A request while the library starts waits for it, then ends the process as
// the default action would: nothing could be saved yet.
TEST(QuitSignals, HeldWhileTheLibraryStartsThenTheDefaultAction) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        int status = inChild([&] {
            holdQuitSignals();
            libraryStarts();
            raise(sig);
            releaseQuitSignals();
            return false; // still alive
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
            << "status " << std::hex << status;
    }
}

// The second request goes where it would have gone without the game (a
// handler of whoever started it here), never to the library's.
TEST(QuitSignals, SecondRequestGoesWhereItWouldHaveWithoutTheGame) {
    static volatile sig_atomic_t previousRan = 0;
    int status = inChild([] {
        signal(SIGTERM, [](int) { previousRan = 1; });
        holdQuitSignals();
        libraryStarts();
        releaseQuitSignals();
        if (!installQuitSignals(&gQuit))
            return false;
        raise(SIGTERM);
        raise(SIGTERM);
        return gQuit.load() && previousRan == 1;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
}

// Started under nohup, or as a shell's background job: the hang-up, the
// interrupt and SIGQUIT stay ignored, though the library put handlers in.
TEST(QuitSignals, IgnoredSignalsStayIgnored) {
    int status = inChild([] {
        for (int sig : {SIGHUP, SIGINT, SIGQUIT})
            signal(sig, SIG_IGN);
        holdQuitSignals();
        libraryStarts();
        releaseQuitSignals();
        raise(SIGINT);
        if (!installQuitSignals(&gQuit))
            return false;
        for (int sig : {SIGHUP, SIGINT, SIGQUIT})
            raise(sig);
        return !gQuit.load();
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
}

} // namespace
