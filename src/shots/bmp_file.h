// The 8-bit BMP file of a frame, byte for byte as Allegro's writer lays it
// out, built in two steps: the game's thread copies the rows into the file's
// place for them, the writer adds the header and the palette in front. No
// operating system calls: every build's shot writer uses it.
#pragma once
#include <allegro.h>

#include <cstddef>

size_t bmpFileSize(int width, int height);
void copyBmpRows(BITMAP* frame, unsigned char* file);
void writeBmpHeader(int width, int height, const PALETTE pal, unsigned char* file);
