// Checks screenshot files as the tests' own reader does (tests/support/
// shot_reader): each must be a complete 8-bit BMP of the given size with the
// game's palette. Run on the build machine over the shots the Windows game
// wrote under Wine (tools/windows/e2e_windows.sh).
// Usage: shot_check WIDTH HEIGHT FILE...   (one line per bad file, exit 1)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/shot_reader.h"
#include "support/temp_files.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: shot_check WIDTH HEIGHT FILE...\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    int bad = 0;
    for (int i = 3; i < argc; i++) {
        ShotPicture shot;
        std::string why = readShot(readWholeFile(argv[i]), shot);
        if (why.empty() && (shot.w != width || shot.h != height))
            why = "not " + std::to_string(width) + "x" + std::to_string(height);
        if (why.empty())
            why = checkGamePalette(shot);
        if (!why.empty()) {
            std::printf("%s: %s\n", argv[i], why.c_str());
            bad++;
        }
    }
    return bad ? 1 : 0;
}
