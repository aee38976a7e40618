// libFuzzer entry: drawLine3D at 1024x768.
#include <cstdio>
#include <cstdlib>

#include "fuzz_targets.h"

// Opens the 1024x768 guarded draw target once, exiting with status 1 if that fails, then hands
// each input to fuzzLine3D.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!setUpDrawingFuzz(1024, 768)) {
        fprintf(stderr, "line3d_1024_fuzz: no X display (run under xvfb-run -a -s \"-screen 0 "
                        "1280x1024x24\")\n");
        exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzLine3D(data, size);
}
