// Ending the process at once, without exit's handlers: for a display that
// went away, whose connection the library's own exit handler would use.
#pragma once

[[noreturn]] void exitNow(int status);
