// The coverage build's way out: the counts of the paths that end here are
// written first, which _exit alone would lose.
#include "platform/exit_now.h"

#include <cstdlib>

extern "C" void __gcov_dump();

void exitNow(int status) {
    __gcov_dump();
    std::_Exit(status);
}
