// Where the game is shut down in order: state.dat is saved at shutdown only.
#include "app/state_keeper.h"

void keepStateSaved(bool, bool) {}
