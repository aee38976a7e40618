// The program's entry: which build this is, then the whole game.
#include "app/main_loop.h"

int main() {
    GameBuild build;
#ifdef VORHALT_MEASURE
    build.measured = true;
#endif
#ifdef VORHALT_INSTALLED
    build.installed = true;
#endif
    return runGame(build);
}
END_OF_MAIN()
