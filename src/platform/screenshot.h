// Numbered BMP screenshots, written by a background writer so that holding
// F1/F12 records every drawn frame without slowing the game.
#pragma once
#include <allegro.h>

#include <cstddef>
#include <string>
#include <vector>

enum ScreenshotPlace {
    ShotPlaceBeside,   // beside the executable: the game run from its source tree
    ShotPlacePictures, // the player's pictures directory: the installed game
};

// Chooses where shots go (beside the executable until this is called).
// Start-up calls it once; it waits for the shots already queued.
void initScreenshots(ScreenshotPlace place);
// Copies gDrawTarget (the frame about to be shown) and queues it; the writer
// saves it as the first free shot%04d.bmp (shot9999.bmp is reused). Waits
// only when 64 MB of frames are already queued.
void takeScreenshot(const PALETTE pal);
// Writes every queued frame and stops the writer. Shutdown calls it; a later
// takeScreenshot starts the writer again.
void finishScreenshots();
// Frames queued since start-up (for the measurement variant's pass counts).
unsigned long screenshotsTaken();

// The 8-bit BMP file of a frame, built in two steps: the game's thread copies
// the rows into the file's place for them, the writer adds the header and
// the palette in front.
size_t bmpFileSize(int width, int height);
void copyBmpRows(BITMAP* frame, unsigned char* file);
void writeBmpHeader(int width, int height, const PALETTE pal, unsigned char* file);

// The directories an installed game tries, best first: the pictures directory
// (XDG_PICTURES_DIR of user-dirs.dirs, else ~/Pictures) plus /Vorhalt, then
// the per-user state directory. Read from HOME, XDG_CONFIG_HOME and
// XDG_STATE_HOME; empty entries are left out.
std::vector<std::string> picturesScreenshotDirs();
// XDG_PICTURES_DIR as xdg-user-dirs reads it from a user-dirs.dirs text: the
// last valid line wins; only "$HOME/..." and absolute values count. "" when
// there is none.
std::string picturesDirFromUserDirs(const std::string& text, const std::string& home);

// The path the next shot in a directory would take (the first free name,
// shot9999.bmp when all are taken), found as the writer finds it: the
// directory is listed once and then watched for changes others make, so the
// cost does not grow with the number of shots. For tests; creates nothing.
std::string nextScreenshotPathIn(const std::string& directory);
