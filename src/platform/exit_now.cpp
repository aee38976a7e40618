/*
 * Ends the process through _Exit, so static destructors are skipped too.
 */
#include "platform/exit_now.h"

#include <cstdlib>

void exitNow(int status) {
    std::_Exit(status);
}
