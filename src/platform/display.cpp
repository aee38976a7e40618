#include "platform/display.h"

BITMAP* gDrawTarget = nullptr;
BITMAP* gBackPage = nullptr;
BITMAP* gFrontPage = nullptr;
