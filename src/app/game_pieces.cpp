// The long-lived pieces, built once for the game and for every program that
// draws with its code.
#include "app/game_pieces.h"

#include "platform/palette.h"
#include "render/glow_line.h"
#include "render/matrix_stack.h"
#include "world/ground.h"
#include "world/models.h"

void buildGamePieces(PALETTE palette) {
    initMatrixStack();
    buildGlowTable();
    buildModels();
    buildHorizon();
    buildPalette(palette);
}

void freeGamePieces() {
    freeHorizon();
    freeModels();
}
