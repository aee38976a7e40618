// The long-lived pieces every drawing of the game reads: the matrix stack,
// the glow table, the models, the horizon and the palette. The game builds
// them at start-up, and so does every program that runs its code outside it
// (tests, benchmarks, tools), so that all of them draw with the same pieces.
#pragma once
#include <allegro.h>

// Builds them in start-up's order and fills `palette` with the game's.
void buildGamePieces(PALETTE palette);
// Frees what buildGamePieces allocated (the models and the horizon).
void freeGamePieces();
