// The measurement variant's pass-count line, rewritten in place.
#include "app/run_stats.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/main_loop.h"
#include "shots/shot_writer.h"
#include "platform/system.h"

namespace {
RewrittenFile gStatsFile = NoFile;
uint32_t gDrawnFrames = 0;
std::chrono::steady_clock::time_point gStartTime;

double secondsSinceStart() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - gStartTime).count();
}
} // namespace

bool openRunStats() {
    const char* path = std::getenv("VORHALT_STATS");
    if (!path || !*path)
        return false;
    gStatsFile = openRewrittenFile(path);
    gDrawnFrames = 0;
    gStartTime = std::chrono::steady_clock::now();
    return gStatsFile != NoFile;
}

void recordPass(bool drawn) {
    if (gStatsFile == NoFile)
        return;
    gDrawnFrames += drawn ? 1 : 0;
    // Fixed width, so each rewrite covers the last one completely.
    char line[64];
    int n = snprintf(line, sizeof line, "%10u %10u %12.3f %10lu\n", unsigned(gFrameCounter),
                     unsigned(gDrawnFrames), secondsSinceStart(), screenshotsTaken());
    if (n > 0 && !rewriteFile(gStatsFile, reinterpret_cast<unsigned char*>(line), size_t(n))) {
        // A full disk or a removed file only ends the statistics.
        closeRewrittenFile(gStatsFile);
        gStatsFile = NoFile;
    }
}

void closeRunStats() {
    if (gStatsFile != NoFile)
        closeRewrittenFile(gStatsFile);
    gStatsFile = NoFile;
}
