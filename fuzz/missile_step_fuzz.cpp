// libFuzzer entry: testMissileStep in generated cities.
#include <cstdio>
#include <cstdlib>

#include "fuzz_targets.h"

// Builds the city's models once before the first input, exiting with status 1 on failure, then
// passes each input to fuzzMissileStep.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!setUpMissileStepFuzz()) {
        fprintf(stderr, "missile_step_fuzz: the models could not be built\n");
        exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzMissileStep(data, size);
}
