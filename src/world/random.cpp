// The seeded random sequence of the cities.
#include "world/random.h"

namespace {

// glibc's default (TYPE_3) generator: an additive lagged Fibonacci generator
// over 31 words, each output the sum of the words 3 and 31 back, less its
// lowest bit.
constexpr int Degree = 31;
constexpr int Separation = 3;

uint32_t gState[Degree];
int gFront = Separation; // the word the next sum lands in
int gRear = 0;           // the word added to it
bool gSeeded = false;

uint32_t step() {
    gState[gFront] += gState[gRear];
    uint32_t value = gState[gFront] >> 1;
    gFront = (gFront + 1) % Degree;
    gRear = (gRear + 1) % Degree;
    return value;
}

} // namespace

void seedRandom(uint32_t seed) {
    if (seed == 0)
        seed = 1;
    // Park-Miller's 16807 * x mod (2^31 - 1) fills the words, on the seed
    // taken as a signed 32-bit value (Schrage's method, as glibc computes it:
    // seeds of 2^31 and more give what glibc gives them).
    int32_t word = int32_t(seed);
    gState[0] = seed;
    for (int i = 1; i < Degree; i++) {
        int64_t hi = word / 127773;
        int64_t lo = word % 127773;
        word = int32_t(16807 * lo - 2836 * hi);
        if (word < 0)
            word += 2147483647;
        gState[i] = uint32_t(word);
    }
    gFront = Separation;
    gRear = 0;
    // glibc discards the first ten rounds.
    for (int i = 0; i < 10 * Degree; i++)
        step();
    gSeeded = true;
}

int32_t nextRandom() {
    if (!gSeeded)
        seedRandom(1);
    return int32_t(step());
}
