// The stand-in's bitmaps, drawing calls, graphics mode and palette, with
// Allegro's clipping rules. The mode's screen is a memory bitmap of the
// canvas's size; the web display hands frames to the page itself.
#include <allegro.h>

#include <cstdlib>
#include <cstring>

#include "platform/web/host.h"

// Each bitmap is a header, a table of row pointers and, unless it is a sub-bitmap, its own pixel
// block. Drawing goes through the row table, so a sub-bitmap, whose rows point into its parent's
// pixels, needs no special case. Fills, putpixel and blit cut their writes to the destination's
// clip box, while blit and getpixel limit reads by the bitmap's full size. set_gfx_mode replaces
// screen and frees the old one, so a pointer kept across a mode change goes stale.
BITMAP* screen = nullptr;
int gfx_capabilities = 0;
int gWebScreenW = 0, gWebScreenH = 0;

namespace {
int gColorDepth = 8;

// calloc leaves cl, ct, dat and parent zero, so destroy_bitmap can take a half-built bitmap. The
// table has at least one entry, because calloc of zero bytes may return null and look like a
// failure.
BITMAP* newBitmap(int width, int height) {
    BITMAP* b = static_cast<BITMAP*>(calloc(1, sizeof(BITMAP)));
    if (!b)
        return nullptr;
    b->line = static_cast<unsigned char**>(
        calloc(size_t(height > 0 ? height : 1), sizeof(unsigned char*)));
    if (!b->line) {
        free(b);
        return nullptr;
    }
    b->w = b->cr = width;
    b->h = b->cb = height;
    b->clip = 1;
    return b;
}
} // namespace

int set_color_depth(int depth) {
    // Any depth is accepted here, but create_bitmap then returns null unless it is 8.
    gColorDepth = depth;
    return 0;
}

BITMAP* create_bitmap(int width, int height) {
    return create_bitmap_ex(gColorDepth, width, height);
}

BITMAP* create_bitmap_ex(int color_depth, int width, int height) {
    if (color_depth != 8 || width < 0 || height < 0)
        return nullptr;
    BITMAP* b = newBitmap(width, height);
    if (!b)
        return nullptr;
    // The extra byte keeps the request above zero for an empty bitmap. The pixels start undefined.
    unsigned char* pixels = static_cast<unsigned char*>(malloc(size_t(width) * size_t(height) + 1));
    if (!pixels) {
        destroy_bitmap(b);
        return nullptr;
    }
    b->dat = pixels;
    for (int y = 0; y < height; y++)
        b->line[y] = pixels + size_t(y) * size_t(width);
    return b;
}

BITMAP* create_sub_bitmap(BITMAP* parent, int x, int y, int width, int height) {
    if (!parent || x < 0 || y < 0 || x >= parent->w || y >= parent->h || width <= 0 || height <= 0)
        return nullptr;
    if (x + width > parent->w)
        width = parent->w - x;
    if (y + height > parent->h)
        height = parent->h - y;
    BITMAP* b = newBitmap(width, height);
    if (!b)
        return nullptr;
    // A set parent marks the pixels as borrowed, so destroy_bitmap leaves them alone; the parent
    // must outlive this bitmap's use.
    b->parent = parent;
    for (int row = 0; row < height; row++)
        b->line[row] = parent->line[y + row] + x;
    return b;
}

// A page has no video memory to flip: the game draws into memory bitmaps.
BITMAP* create_video_bitmap(int, int) {
    return nullptr;
}

int show_video_bitmap(BITMAP*) {
    return -1;
}

void destroy_bitmap(BITMAP* bitmap) {
    if (!bitmap)
        return;
    if (!bitmap->parent)
        free(bitmap->dat);
    free(bitmap->line);
    free(bitmap);
}

int bitmap_color_depth(BITMAP*) {
    return 8;
}

int is_memory_bitmap(BITMAP*) {
    return 1;
}

void acquire_bitmap(BITMAP*) {}
void release_bitmap(BITMAP*) {}

void clear_bitmap(BITMAP* bitmap) {
    clear_to_color(bitmap, 0);
}

void clear_to_color(BITMAP* bitmap, int color) {
    for (int y = bitmap->ct; y < bitmap->cb; y++)
        memset(bitmap->line[y] + bitmap->cl, color, size_t(bitmap->cr - bitmap->cl));
}

void blit(BITMAP* src, BITMAP* dest, int s_x, int s_y, int d_x, int d_y, int w, int h) {
    if (s_x >= src->w || s_y >= src->h || d_x >= dest->cr || d_y >= dest->cb)
        return;
    // The source is clipped first because this moves d_x, which is tested below: s_x -5, d_x 10, w
    // 20 become 0, 15, 15.
    if (s_x < 0) {
        w += s_x;
        d_x -= s_x;
        s_x = 0;
    }
    if (s_y < 0) {
        h += s_y;
        d_y -= s_y;
        s_y = 0;
    }
    if (s_x + w > src->w)
        w = src->w - s_x;
    if (s_y + h > src->h)
        h = src->h - s_y;
    // d_x briefly holds the negative overshoot: with cl 0, d_x -3 takes 3 off w and adds 3 to s_x.
    // Their sum is unchanged, so the source limit above still holds.
    if (d_x < dest->cl) {
        d_x -= dest->cl;
        w += d_x;
        s_x -= d_x;
        d_x = dest->cl;
    }
    if (d_y < dest->ct) {
        d_y -= dest->ct;
        h += d_y;
        s_y -= d_y;
        d_y = dest->ct;
    }
    if (d_x + w > dest->cr)
        w = dest->cr - d_x;
    if (d_y + h > dest->cb)
        h = dest->cb - d_y;
    // A negative w would turn into a huge size_t in memmove.
    if (w <= 0 || h <= 0)
        return;
    // Rows may overlap when both share pixels: copy in the safe order.
    if (d_y > s_y) {
        for (int y = h - 1; y >= 0; y--)
            memmove(dest->line[d_y + y] + d_x, src->line[s_y + y] + s_x, size_t(w));
    } else {
        for (int y = 0; y < h; y++)
            memmove(dest->line[d_y + y] + d_x, src->line[s_y + y] + s_x, size_t(w));
    }
}

void putpixel(BITMAP* bmp, int x, int y, int color) {
    if (x >= bmp->cl && x < bmp->cr && y >= bmp->ct && y < bmp->cb)
        bmp->line[y][x] = (unsigned char)color;
}

// The clip box plays no part here, and -1 cannot be mistaken for a pixel, which is 0 to 255.
int getpixel(BITMAP* bmp, int x, int y) {
    if (x < 0 || y < 0 || x >= bmp->w || y >= bmp->h)
        return -1;
    return bmp->line[y][x];
}

void hline(BITMAP* bmp, int x1, int y, int x2, int color) {
    rectfill(bmp, x1, y, x2, y, color);
}

// Both corners are inclusive and may come in either order: x1 5, x2 2 fills columns 2 to 5, four
// bytes a row.
void rectfill(BITMAP* bmp, int x1, int y1, int x2, int y2, int color) {
    if (x2 < x1) {
        int t = x1;
        x1 = x2;
        x2 = t;
    }
    if (y2 < y1) {
        int t = y1;
        y1 = y2;
        y2 = t;
    }
    if (x1 < bmp->cl)
        x1 = bmp->cl;
    if (x2 >= bmp->cr)
        x2 = bmp->cr - 1;
    if (y1 < bmp->ct)
        y1 = bmp->ct;
    if (y2 >= bmp->cb)
        y2 = bmp->cb - 1;
    // A box wholly outside the clip columns ends with x1 above x2, and the test keeps that from
    // reaching memset as a huge length.
    for (int y = y1; y <= y2 && x1 <= x2; y++)
        memset(bmp->line[y] + x1, color, size_t(x2 - x1 + 1));
}

uintptr_t bmp_read_line(BITMAP* bmp, int line) {
    return uintptr_t(bmp->line[line]);
}

void bmp_unwrite_line(BITMAP*) {}

// The canvas takes the mode; a refused mode leaves none, as in Allegro,
// where the old mode is gone before the new one is tried.
int set_gfx_mode(int card, int w, int h, int, int) {
    destroy_bitmap(screen);
    screen = nullptr;
    gWebScreenW = gWebScreenH = 0;
    if (card == GFX_TEXT)
        return 0;
    if (w <= 0 || h <= 0 || !hostSetMode(w, h, card != GFX_AUTODETECT_WINDOWED)) {
        strcpy(allegro_error, "The page refused the mode");
        return -1;
    }
    // The depth is given outright, so set_color_depth has no effect on the screen.
    screen = create_bitmap_ex(8, w, h);
    if (!screen) {
        strcpy(allegro_error, "Not enough memory");
        return -1;
    }
    clear_bitmap(screen);
    gWebScreenW = w;
    gWebScreenH = h;
    return 0;
}

namespace {
PALETTE gPalette;
}

void set_palette(const PALETTE p) {
    // The size comes from gPalette because p is only a pointer here. The copy is what get_palette
    // returns later.
    memcpy(gPalette, p, sizeof gPalette);
    hostSetPalette(reinterpret_cast<const unsigned char*>(gPalette));
}

void get_palette(PALETTE p) {
    memcpy(p, gPalette, sizeof gPalette);
}
