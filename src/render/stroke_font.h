// The polyline font: 59 glyphs for codes 32 to 90 in a unit box.
#pragma once

constexpr int GlyphFloats = 32;
constexpr int GlyphCount = 59;
constexpr int TextBufferSize = 100;

extern const float gStrokeFont[GlyphCount][GlyphFloats];

enum {
    AlignCentre = 0,
    AlignLeft = 1,
    AlignRight = 2,
};

void drawGlyph(const float* glyph);
// Formats like printf (cut at 99 characters) and draws in the current
// colour and transform, one text unit per character, centred on y = 0.
void drawText(int alignment, const char* format, ...) __attribute__((format(printf, 2, 3)));
