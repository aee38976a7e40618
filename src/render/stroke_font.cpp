// The font's glyph strokes and the text drawing on the matrix stack.
#include "render/stroke_font.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "render/line_pipeline.h"
#include "render/matrix_stack.h"

// Per glyph: a point count, that many (x, y) points, the next count, ...,
// ended by a count of 0. Coordinates lie in the unit box, y up.
const float gStrokeFont[GlyphCount][GlyphFloats] = {
    /* 32 space */ {0},
    /* 33 '!' */ {2, 0.5f, 0.2f, 0.5f, 1.0f, 2, 0.5f, 0.0f, 0.5f, 0.0f, 0},
    /* 34 '"' */ {0},
    /* 35 '#' */ {0},
    /* 36 '$' */ {0},
    /* 37 '%' */ {0},
    /* 38 '&' */ {0},
    /* 39 "'" */ {2, 0.5f, 0.9f, 0.5f, 1.0f, 0},
    /* 40 '(' */ {4, 0.75f, 1.0f, 0.5f, 0.75f, 0.5f, 0.25f, 0.75f, 0.0f, 0},
    /* 41 ')' */ {4, 0.25f, 1.0f, 0.5f, 0.75f, 0.5f, 0.25f, 0.25f, 0.0f, 0},
    /* 42 '*' */ {0},
    /* 43 '+' */ {0},
    /* 44 ',' */ {2, 0.5f, 0.1f, 0.4f, 0.0f, 0},
    /* 45 '-' */ {2, 0.1f, 0.5f, 0.9f, 0.5f, 0},
    /* 46 '.' */ {2, 0.5f, 0.0f, 0.5f, 0.0f, 0},
    /* 47 '/' */ {2, 0.0f, 0.0f, 1.0f, 1.0f, 0},
    /* 48 '0' */ {6, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0},
    /* 49 '1' */ {3, 0.5f, 0.0f, 0.5f, 1.0f, 0.22f, 0.75f, 2, 0.0f, 0.0f, 1.0f, 0.0f, 0},
    /* 50 '2' */ {6, 0.0f, 0.75f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.75f, 0.0f, 0.0f, 1.0f, 0.0f, 0},
    /* 51 '3' */ {4, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 2, 0.5f, 0.5f, 1.0f, 0.5f, 0},
    /* 52 '4' */ {3, 0.0f, 1.0f, 0.0f, 0.25f, 1.0f, 0.25f, 2, 0.5f, 0.5f, 0.5f, 0.0f, 0},
    /* 53 '5' */ {6, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f, 1.0f, 1.0f, 0},
    /* 54 '6' */ {6, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.5f, 0},
    /* 55 '7' */ {3, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0},
    /* 56 '8' */
    {5, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 2, 0.0f, 0.5f, 1.0f, 0.5f, 0},
    /* 57 '9' */
    {5, 0.0f, 0.5f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 2, 0.0f, 0.5f, 1.0f, 0.5f, 0},
    /* 58 ':' */ {2, 0.5f, 0.3f, 0.5f, 0.1f, 2, 0.5f, 0.7f, 0.5f, 0.9f, 0},
    /* 59 ';' */ {0},
    /* 60 '<' */ {0},
    /* 61 '=' */ {0},
    /* 62 '>' */ {0},
    /* 63 '?' */
    {5, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.2f, 2, 0.5f, 0.0f, 0.5f, 0.0f, 0},
    /* 64 '@' */ {0},
    /* 65 'A' */ {4, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 2, 0.0f, 0.5f, 1.0f, 0.5f, 0},
    /* 66 'B' */ {9,    0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 0.25f, 0.5f, 0.0f, 0.0f,
                  0.0f, 0.0f, 1.0f, 0.5f, 1.0f, 1.0f, 0.75f, 0.5f, 0.5f, 0},
    /* 67 'C' */ {4, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0},
    /* 68 'D' */
    {7, 1.0f, 0.25f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 1.0f, 1.0f, 0.75f, 1.0f, 0.25f, 0},
    /* 69 'E' */ {4, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 2, 0.0f, 0.5f, 1.0f, 0.5f, 0},
    /* 70 'F' */ {3, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 2, 0.0f, 0.5f, 1.0f, 0.5f, 0},
    /* 71 'G' */
    {5, 1.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 2, 0.5f, 0.5f, 1.0f, 0.5f, 0},
    /* 72 'H' */
    {2, 0.0f, 0.0f, 0.0f, 1.0f, 2, 1.0f, 1.0f, 1.0f, 0.0f, 2, 0.0f, 0.5f, 1.0f, 0.5f, 0},
    /* 73 'I' */
    {2, 0.0f, 0.0f, 1.0f, 0.0f, 2, 1.0f, 1.0f, 0.0f, 1.0f, 2, 0.5f, 0.0f, 0.5f, 1.0f, 0},
    /* 74 'J' */ {2, 0.0f, 1.0f, 1.0f, 1.0f, 4, 0.5f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0},
    /* 75 'K' */ {3, 1.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 2, 0.0f, 0.0f, 0.0f, 1.0f, 0},
    /* 76 'L' */ {3, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0},
    /* 77 'M' */ {5, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 0.0f, 0},
    /* 78 'N' */ {4, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0},
    /* 79 'O' */ {5, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0},
    /* 80 'P' */ {5, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.5f, 0},
    /* 81 'Q' */
    {6, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 2, 0.67f, 0.25f,
     1.0f, 0.0f, 0},
    /* 82 'R' */
    {4, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 3, 1.0f, 0.5f, 0.0f, 0.5f, 1.0f, 0.0f, 0},
    /* 83 'S' */ {6, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f, 1.0f, 1.0f, 0},
    /* 84 'T' */ {2, 0.5f, 0.0f, 0.5f, 1.0f, 2, 0.0f, 1.0f, 1.0f, 1.0f, 0},
    /* 85 'U' */ {4, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0},
    /* 86 'V' */ {5, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f, 1.0f, 0.5f, 1.0f, 1.0f, 0},
    /* 87 'W' */ {5, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 1.0f, 0},
    /* 88 'X' */ {2, 0.0f, 0.0f, 1.0f, 1.0f, 2, 0.0f, 1.0f, 1.0f, 0.0f, 0},
    /* 89 'Y' */ {4, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, 1.0f, 1.0f, 2, 0.5f, 0.0f, 0.5f, 0.5f, 0},
    /* 90 'Z' */ {4, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0},
};

// Walks one glyph's strokes until the closing count of 0, joining the points of each stroke and
// lifting the pen between strokes. Nothing else bounds the walk, so each row needs that 0 within
// its GlyphFloats entries. 'L' holds 3, (1, 0), (0, 0), (0, 1), 0 and gives two lines: the foot
// from right to left, then the stem upwards.
void drawGlyph(const float* glyph) {
    for (;;) {
        const int count = static_cast<int>(*glyph++);
        // A glyph that starts with 0, such as the space, returns here without drawing.
        if (count <= 0)
            return;
        float penX = glyph[0], penY = glyph[1];
        glyph += 2;
        // The first point was consumed above, so count points make count - 1 lines, and the
        // pointer ends on the next count. A dot is stored as two equal points because a single
        // point would draw nothing.
        for (int i = 1; i < count; ++i, glyph += 2) {
            drawLine2D(penX, penY, glyph[0], glyph[1]);
            penX = glyph[0];
            penY = glyph[1];
        }
    }
}

void drawText(int alignment, const char* format, ...) {
    // Bounded: a longer text is cut at 99 characters. A format without
    // conversions is its own text (the ground's 400 dots are drawn this way
    // every frame), so it skips the formatting.
    char buffer[TextBufferSize];
    const char* text = format;
    int len;
    // Any percent sign, even a doubled one, takes the formatting path; otherwise text points
    // straight at the caller's string and nothing is copied.
    if (std::strchr(format, '%') == nullptr) {
        // strnlen applies the same 99-character limit as the buffer does on the other path.
        len = static_cast<int>(strnlen(format, TextBufferSize - 1));
    } else {
        va_list args;
        va_start(args, format);
        // A negative result means formatting failed and the buffer can't be relied on, so it
        // becomes an empty text.
        if (vsnprintf(buffer, sizeof buffer, format, args) < 0)
            buffer[0] = '\0';
        va_end(args);
        text = buffer;
        // The length is measured in the buffer because vsnprintf returns the length the whole text
        // would have had: for 120 characters it returns 120, while only 99 are stored.
        len = static_cast<int>(std::strlen(buffer));
    }

    // The push and pop keep the alignment, scale and advances below from reaching the caller. The
    // keys page and the story crawl rely on this when they step from line to line with their own
    // translations.
    pushMatrix();
    // Offsets are in text units, one per character, so "City 1" with its 6 characters starts at -3
    // when centred and at -6 when right-aligned. AlignLeft, like any other value, keeps 0.
    float offset = 0.0f;
    if (alignment == AlignCentre)
        offset = -static_cast<float>(len) * 0.5f;
    else if (alignment == AlignRight)
        offset = -static_cast<float>(len);
    // This must come before the scale, or the offset would shrink to 0.8 of its size. The -0.5
    // centres the unit-high glyph box on y = 0.
    translate(offset, -0.5f, 0.0f);
    // Glyphs become 0.8 wide, and the advance of 1.25 in the loop is scaled too: 1.25 * 0.8 = 1,
    // one unit per character with a gap of 0.2.
    scale(0.8f, 1.0f, 1.0f);
    for (int i = 0; i < len; ++i) {
        // The cast keeps bytes above 127 from turning negative where char is signed.
        int code = static_cast<unsigned char>(text[i]);
        // The table ends at 'Z', so small letters borrow the capitals: 'a' is 97, becomes 65 and
        // uses row 33.
        if (code >= 'a' && code <= 'z')
            code -= 'a' - 'A';
        // Codes 32 to 90 map to rows 0 to 58, exactly GlyphCount of them. Any other code draws
        // nothing but still takes its advance, so the width stays equal to len and the alignment
        // holds.
        if (code >= 32 && code <= 90)
            drawGlyph(gStrokeFont[code - 32]);
        // The advance after the last character would be popped unused.
        if (i + 1 < len)
            translate(1.25f, 0.0f, 0.0f);
    }
    popMatrix();
}
