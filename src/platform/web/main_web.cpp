// The browser's entry: the game, then word to the page that it has ended
// (state.dat is saved by then).
#include "app/main_loop.h"
#include "platform/web/host.h"

int main() {
    GameBuild build;
    const int status = runGame(build);
    hostGameEnded(status);
    return status;
}
