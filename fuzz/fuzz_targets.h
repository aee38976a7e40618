// The fuzz targets' bodies. Each libFuzzer program in fuzz/*_fuzz.cpp calls
// one of them, and the corpus replay test runs them over fuzz/corpus/ in the
// ordinary build. A body aborts with a message when an invariant breaks;
// memory faults are left to the sanitizers and the guarded draw target.
#pragma once
#include <cstddef>
#include <cstdint>

// Enters a fresh scratch directory (state.dat is read from the current one).
bool setUpStateLoaderFuzz();
// Arbitrary bytes as state.dat, then loadState.
int fuzzStateLoader(const uint8_t* data, size_t size);

// Opens a window of this size (SCREEN_W/SCREEN_H) and installs a guarded draw
// target of exactly that size as gDrawTarget. False without a display.
bool setUpDrawingFuzz(int width, int height);
void tearDownDrawingFuzz();
// Arbitrary 16.16 point pairs to drawGlowLine.
int fuzzGlowLine(const uint8_t* data, size_t size);
// Arbitrary transforms and float segments (NaN, infinities, extremes) to
// drawLine3D.
int fuzzLine3D(const uint8_t* data, size_t size);
// Arbitrary bytes and lengths to drawText under arbitrary transforms.
int fuzzDrawText(const uint8_t* data, size_t size);

// Builds the models the city is made of.
bool setUpMissileStepFuzz();
// A city generated from a fuzzed seed and number, then arbitrary steps
// through testMissileStep.
int fuzzMissileStep(const uint8_t* data, size_t size);
