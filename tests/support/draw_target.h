// A 640x480 window (for SCREEN_W/SCREEN_H) and a cleared 8-bit memory bitmap
// installed as gDrawTarget, with the matrix stack, glow table and colour reset.
#pragma once
#include <allegro.h>

#include <gtest/gtest.h>

class DrawTargetTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Counts the pixels that differ between two bitmaps of the same size.
    static int countDifferences(BITMAP* a, BITMAP* b);
    // Counts the non-zero pixels.
    static int countLit(BITMAP* b);

    BITMAP* target = nullptr;
};
