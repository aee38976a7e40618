// What the screenshot tests share: Allegro without a display, a frame and a
// palette whose every byte tells where it came from, and a private HOME with
// the XDG directory variables cleared.
#pragma once
#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Allegro's file and bitmap functions need the library up; no display is.
bool startAllegroWithoutDisplay();

// An 8-bit frame whose pixels take every value, rows and columns told apart;
// the caller destroys it.
BITMAP* patternFrame(int w, int h);
void patternPalette(PALETTE pal);

// "shot%04d.bmp", written out here so the tests do not take the game's word.
std::string shotName(int n);
bool writeTextFile(const std::string& path, const std::string& text);
bool fileExists(const std::string& path);

// A scratch directory dir_ with HOME at dir_/home; XDG_CONFIG_HOME,
// XDG_STATE_HOME and XDG_PICTURES_DIR unset. All four are put back after.
class PrivateHomeTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string dir_, home_;

  private:
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved_;
};
