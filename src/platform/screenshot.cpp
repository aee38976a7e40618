#include "platform/screenshot.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/display.h"
#include "platform/system.h"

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

namespace {

// A write-only packfile that collects what Allegro's BMP writer produces.
long collect(const void* p, long n, void* userdata) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(userdata);
    const unsigned char* c = static_cast<const unsigned char*>(p);
    bytes->insert(bytes->end(), c, c + n);
    return n;
}
int collectChar(int c, void* userdata) {
    unsigned char b = static_cast<unsigned char>(c);
    collect(&b, 1, userdata);
    return b;
}
int noClose(void*) {
    return 0;
}
int noGetc(void*) {
    return EOF;
}
int noUngetc(int, void*) {
    return EOF;
}
long noRead(void*, long, void*) {
    return 0;
}
int noSeek(void*, int) {
    return -1;
}
int noError(void*) {
    return 0;
}
const PACKFILE_VTABLE MemoryWriter = {noClose, noGetc, noUngetc, noRead, collectChar,
                                      collect, noSeek, noError,  noError};

// The BMP is built in memory and written with one call: Allegro's own file
// writer retries a failed flush for every later byte, which on a full disk
// cost a system call per byte and froze the game for about a second per shot.
void saveBmp(const char* path, BITMAP* bmp, const PALETTE pal) {
    std::vector<unsigned char> bytes;
    bytes.reserve(1078 + size_t(bmp->w) * bmp->h);
    PACKFILE* pf = pack_fopen_vtable(&MemoryWriter, &bytes);
    if (!pf)
        return;
    // Its result is not used: it reports an allegro_errno that the line
    // drawing may have left set.
    save_bmp_pf(pf, bmp, pal);
    pack_fclose(pf);
    if (bytes.empty())
        return;
    // A failure leaves a truncated file.
    writeFile(path, bytes.data(), bytes.size());
}

} // namespace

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
        saveBmp(path, copy,
                pal); // a failed save (read-only directory, full disk) costs only this shot
    destroy_bitmap(copy);
}
