#include "app/saved_state.h"

#include <cstdio>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int32_t gHighestCity = 1;

static const char StateFile[] = "state.dat";

void loadState(bool& fullScreen, bool& highRes) {
    FILE* f = fopen(StateFile, "rb");
    if (!f)
        return;
    int flags = fgetc(f);
    if (flags != EOF && (flags & ~3) == 0) {
        fullScreen = (flags & 1) != 0;
        highRes = (flags & 2) != 0;
    }
    uint32_t value = 0;
    bool complete = true;
    for (int i = 0; i < 4; i++) {
        int c = fgetc(f);
        if (c == EOF) {
            complete = false;
            break;
        }
        value |= uint32_t(c) << (8 * i);
    }
    if (complete)
        gHighestCity = int32_t(value);
    fclose(f);
}

// The new contents go to a temporary file beside state.dat that is synced and
// then renamed over it, so a failed or interrupted write never costs the
// player the old file.
bool saveState(bool fullScreen, bool highRes) {
    unsigned char bytes[5];
    bytes[0] = (fullScreen ? 1 : 0) | (highRes ? 2 : 0);
    uint32_t city = uint32_t(gHighestCity);
    for (int i = 0; i < 4; i++)
        bytes[1 + i] = (city >> (8 * i)) & 0xff;

    char tempName[64];
    snprintf(tempName, sizeof tempName, "%s.%ld.tmp", StateFile, long(getpid()));
    // Created like fopen would (0666 less the umask), never through an
    // existing file: a leftover from a crashed run with our pid is removed.
    int fd = open(tempName, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST && unlink(tempName) == 0)
        fd = open(tempName, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < sizeof bytes) {
        ssize_t n = write(fd, bytes + done, sizeof bytes - done);
        if (n > 0)
            done += size_t(n);
        else
            ok = false;
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(tempName, StateFile) == 0;
    if (!ok)
        unlink(tempName);
    return ok;
}
