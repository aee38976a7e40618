#include "app/saved_state.h"

int32_t gHighestCity = 1;
