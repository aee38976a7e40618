// The page's host object (Module.host), as the web build calls it: the
// canvas's mode, palette and frames, the keys, the samples, files handed to
// the player, and the end of the game. Pointers are into the wasm heap; the
// host copies what it needs before returning.
#pragma once
#include <cstddef>
#include <cstdint>

bool hostSetMode(int width, int height, bool fullScreen);
// 256 entries of {r, g, b, filler}, 6-bit values.
void hostSetPalette(const unsigned char* entries);
// width * height palette indices, row after row.
void hostPresent(const unsigned char* pixels, int width, int height, uint32_t frameCounter);
// 128 bytes, one per scancode.
void hostCopyKeys(char* keys);
int hostLoadSample(const char* name);
void hostPlaySample(int id, int volume, int pan, int frequency, bool loop);
void hostStopSample(int id);
bool hostSaveFile(const char* name, const unsigned char* bytes, size_t length);
void hostGameEnded(int status);
void hostMessage(const char* text);
