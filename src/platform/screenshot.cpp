#include "platform/screenshot.h"

#include <cstdio>
#include <cstring>

#include "platform/display.h"

bool nextScreenshotPathIn(const char* directory, char* buffer, int size) {
    size_t dirLength = strlen(directory);
    const char* separator = (dirLength > 0 && directory[dirLength - 1] != '/') ? "/" : "";
    for (int n = 0; n <= 9999; n++) {
        int length = snprintf(buffer, size, "%s%sshot%04d.bmp", directory, separator, n);
        if (length < 0 || length >= size)
            return false;
        if (n == 9999 || !exists(buffer))
            return true;
    }
    return false;
}

bool nextScreenshotPath(char* buffer, int size) {
    char directory[ScreenshotPathSize];
    get_executable_name(directory, sizeof directory);
    directory[sizeof directory - 1] = '\0';
    *get_filename(directory) = '\0';
    return nextScreenshotPathIn(directory, buffer, size);
}

void takeScreenshot(const PALETTE pal) {
    if (!gDrawTarget)
        return;
    int w = gDrawTarget->w, h = gDrawTarget->h;
    BITMAP* copy = create_bitmap_ex(bitmap_color_depth(gDrawTarget), w, h);
    if (!copy)
        return;
    blit(gDrawTarget, copy, 0, 0, 0, 0, w, h);
    char path[ScreenshotPathSize];
    if (nextScreenshotPath(path, sizeof path))
        save_bitmap(path, copy, pal); // a failed save (read-only directory) costs only this shot
    destroy_bitmap(copy);
}
