// The browser's screenshot writer: no thread and no directory; each shot is
// handed to the page whole, at once, as the file the desktop would write.
#include "shots/shot_writer.h"

#include <cstdio>
#include <vector>

#include "shots/bmp_file.h"
#include "shots/shot_names.h"
#include "platform/web/host.h"

namespace {
std::vector<unsigned char> gFile; // reused: the page copies the bytes at once
int gNextShot = 0;
unsigned long gTaken = 0;
bool gRefusalReported = false;
} // namespace

// The player's downloads are the one place: the browser's.
void initScreenshots(ScreenshotPlace) {
    gRefusalReported = false;
}

// Numbered from shot0000.bmp in each run of the page, since the game cannot
// see the downloads folder; the browser renames a download whose name is
// taken. A shot the page refuses (past its memory bound) keeps its number.
void takeScreenshot(BITMAP* frame, const PALETTE pal) {
    if (!frame || bitmap_color_depth(frame) != 8)
        return;
    gFile.resize(bmpFileSize(frame->w, frame->h));
    copyBmpRows(frame, gFile.data());
    writeBmpHeader(frame->w, frame->h, pal, gFile.data());
    gTaken++;
    if (hostSaveFile(shotFileName(gNextShot).c_str(), gFile.data(), gFile.size())) {
        if (gNextShot < ShotNames - 1)
            gNextShot++;
    } else if (!gRefusalReported) {
        gRefusalReported = true;
        fprintf(stderr, "vorhalt: screenshot not saved (the page took no more); later failures "
                        "are not reported\n");
    }
}

// Nothing is ever queued.
void finishScreenshots() {}

unsigned long screenshotsTaken() {
    return gTaken;
}
