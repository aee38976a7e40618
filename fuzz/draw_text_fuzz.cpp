// libFuzzer entry: drawText at 640x480.
#include <cstdio>
#include <cstdlib>

#include "fuzz_targets.h"

// Opens the window and guarded draw target once, before the first input, and exits with status 1
// if that fails; inputs share them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!setUpDrawingFuzz(640, 480)) {
        fprintf(
            stderr,
            "draw_text_fuzz: no X display (run under xvfb-run -a -s \"-screen 0 1280x1024x24\")\n");
        exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzDrawText(data, size);
}
