#include "app/run_stats.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "app/main_loop.h"
#include "platform/screenshot.h"

namespace {
int gStatsFile = -1;
uint32_t gDrawnFrames = 0;
timespec gStartTime;

double secondsSinceStart() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec - gStartTime.tv_sec) + (now.tv_nsec - gStartTime.tv_nsec) * 1e-9;
}
} // namespace

bool openRunStats() {
    const char* path = std::getenv("VORHALT_STATS");
    if (!path || !*path)
        return false;
    gStatsFile = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    gDrawnFrames = 0;
    clock_gettime(CLOCK_MONOTONIC, &gStartTime);
    return gStatsFile >= 0;
}

void recordPass(bool drawn) {
    if (gStatsFile < 0)
        return;
    gDrawnFrames += drawn ? 1 : 0;
    // Fixed width, so each rewrite covers the last one completely.
    char line[64];
    int n = snprintf(line, sizeof line, "%10u %10u %12.3f %10lu\n", unsigned(gFrameCounter),
                     unsigned(gDrawnFrames), secondsSinceStart(), screenshotsTaken());
    if (n > 0 && pwrite(gStatsFile, line, size_t(n), 0) < 0) {
        // A full disk or a removed file only ends the statistics.
        close(gStatsFile);
        gStatsFile = -1;
    }
}

void closeRunStats() {
    if (gStatsFile >= 0)
        close(gStatsFile);
    gStatsFile = -1;
}
