// For test programs that define a C library call themselves, so that the
// game's calls (and Allegro's) bind to theirs: the way on to the real one.
#pragma once

#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

// The C library's own `name`: the next definition after the program's.
template <typename F> F realCall(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// open() is given its mode only with the flags that create a file; reading
// it otherwise reads past the caller's arguments.
inline mode_t openMode(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, unsigned)) : 0;
}
