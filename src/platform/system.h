// The operating system's file calls beyond the C library's streams, in one
// place: system.cpp holds the POSIX versions, system_win32.cpp the Windows
// ones (CMake builds one of the two). Every file is written in binary.
#pragma once
#include <cstddef>
#include <cstdint>

// Gives path exactly these bytes: they go to a temporary file beside it,
// are flushed to the disk and renamed over it, so path holds its old or its
// new contents, never a torn mix. False when path could not be replaced; the
// old file then stays and no temporary file is left.
bool replaceFile(const char* path, const void* data, size_t size);

// Creates or truncates path and writes the bytes. False on any failure, which
// may leave a truncated file.
bool writeFile(const char* path, const void* data, size_t size);

// A file rewritten from its start again and again (the run statistics).
using RewrittenFile = intptr_t;
constexpr RewrittenFile NoFile = -1;
// Creates or truncates path; NoFile when it cannot.
RewrittenFile openRewrittenFile(const char* path);
// Writes the bytes at the start of the file in one call; false when the
// system refused it.
bool rewriteFile(RewrittenFile file, const void* data, size_t size);
void closeRewrittenFile(RewrittenFile file);
