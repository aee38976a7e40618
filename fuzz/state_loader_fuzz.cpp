// libFuzzer entry: arbitrary bytes as state.dat.
#include <cstdio>
#include <cstdlib>

#include "fuzz_targets.h"

// Enters a scratch directory before the first input, or exits with status 1, because
// fuzzStateLoader works on state.dat in the current directory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!setUpStateLoaderFuzz()) {
        fprintf(stderr, "state_loader_fuzz: cannot enter a scratch directory\n");
        exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzStateLoader(data, size);
}
