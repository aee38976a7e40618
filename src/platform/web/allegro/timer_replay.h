// The stand-in's timer: calls the installed timer procedure once for every
// period that has passed since install_int_ex and was not yet counted.
// rest() calls it after sleeping; the web display calls it at each present.
#pragma once

void replayTimerTicks();
