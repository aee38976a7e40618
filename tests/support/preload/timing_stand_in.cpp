// Loaded into the real game with LD_PRELOAD by the end-to-end tests: raises
// signals at chosen moments of its start, and makes the disk slow. Every
// call goes on to the real one.
//   VORHALT_RAISE=POINT:SIG[,SIG...]  the signals, raised once at POINT:
//     allegro      just after Allegro put in its handlers for SIGTERM and SIGINT
//     state-read   just before state.dat is opened for reading
//     mode         just before the first graphics mode is set
//   VORHALT_WRITE_DELAY_MS=N  each write to a regular file waits N ms first
#include <allegro.h>

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "support/interpose.h"

namespace {

std::atomic<bool> gRaised{false};

void raiseAt(const char* point) {
    const char* plan = getenv("VORHALT_RAISE");
    if (!plan)
        return;
    size_t len = strlen(point);
    if (strncmp(plan, point, len) != 0 || plan[len] != ':' || gRaised.exchange(true))
        return;
    for (const char* p = plan + len + 1; *p;) {
        char* end;
        long sig = strtol(p, &end, 10);
        if (end == p)
            break;
        raise(int(sig));
        p = *end == ',' ? end + 1 : end;
    }
}

bool isStateFile(const char* path) {
    size_t n = strlen(path);
    return n >= 9 && strcmp(path + n - 9, "state.dat") == 0 && (n == 9 || path[n - 10] == '/');
}

void slowDisk(int fd) {
    static const char* delay = getenv("VORHALT_WRITE_DELAY_MS");
    struct stat st;
    if (!delay || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    long ms = atol(delay);
    timespec t{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&t, &t) != 0) {
    }
}

using OpenFn = int (*)(const char*, int, ...);

int openWith(OpenFn next, const char* path, int flags, va_list ap) {
    const mode_t mode = openMode(flags, ap);
    if ((flags & O_ACCMODE) == O_RDONLY && isStateFile(path))
        raiseAt("state-read");
    return next(path, flags, mode);
}

} // namespace

extern "C" {

sighandler_t signal(int sig, sighandler_t handler) {
    static auto next = realCall<sighandler_t (*)(int, sighandler_t)>("signal");
    sighandler_t previous = next(sig, handler);
    if (sig == SIGINT && handler != SIG_DFL && handler != SIG_IGN) // after SIGTERM's
        raiseAt("allegro");
    return previous;
}

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    static auto next = realCall<OpenFn>("open");
    int fd = openWith(next, path, flags, ap);
    va_end(ap);
    return fd;
}

int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    static auto next = realCall<OpenFn>("open64");
    int fd = openWith(next, path, flags, ap);
    va_end(ap);
    return fd;
}

int set_gfx_mode(int card, int w, int h, int vw, int vh) {
    static auto next = realCall<int (*)(int, int, int, int, int)>("set_gfx_mode");
    raiseAt("mode");
    return next(card, w, h, vw, vh);
}

ssize_t write(int fd, const void* bytes, size_t n) {
    static auto next = realCall<ssize_t (*)(int, const void*, size_t)>("write");
    slowDisk(fd);
    return next(fd, bytes, n);
}

} // extern "C"
