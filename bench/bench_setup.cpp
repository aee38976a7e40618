// The benchmarks' world and launcher view.
#include "bench_setup.h"

#include "app/game_pieces.h"
#include "render/matrix_stack.h"
#include "world/city.h"

void buildWorldOnce() {
    static bool built = false;
    if (built)
        return;
    static PALETTE palette; // drawing needs none
    buildGamePieces(palette);
    built = true;
}

void pushLauncherView() {
    pushMatrix();
    gCity.applyLauncherView();
}
