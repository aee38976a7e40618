// The game's random numbers: the sequence of glibc's rand, computed here so
// that a seed gives the same cities on every system (other C libraries have
// other generators and a RAND_MAX of 32767).
#pragma once
#include <cstdint>

// As srand: the sequence starts afresh from the seed (0 counts as 1).
void seedRandom(uint32_t seed);
// The next value, 0 to 2^31 - 1, as glibc's rand. Unseeded, the sequence is
// seed 1's, like rand's before any srand.
int32_t nextRandom();
