// What the game needs from the operating system beyond Allegro: reading a
// small file without ever blocking on it, replacing a small file so that a
// crash never tears it, writing screenshots and the run statistics, and
// turning the quit signals into the quit flag. Paths are the game's own
// relative or absolute names; nothing here keeps state between calls except
// the signal handlers. system.cpp is the POSIX version, system_win32.cpp the
// Windows one (CMake builds one of them); both read and write every byte as
// it is, never in a text mode.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// Reads up to capacity bytes from the start of a regular file (links are
// followed). False when the file is missing, unreadable or anything but a
// regular file (a FIFO, socket, device or directory is never read).
bool readSmallFile(const char* path, unsigned char* buffer, size_t capacity, size_t* length);

enum class FileWrite {
    Replaced,  // the new contents are in place, written beside and renamed over
    InPlace,   // the directory takes no new file: the existing file was rewritten
    LeftAlone, // not a regular file, or one the user may not write: untouched
    Failed,    // nothing changed (the previous file, if any, is intact)
};
// Gives path the new contents. Through a symbolic link the link's final
// target is replaced and the link stays. An existing file keeps its
// permission bits (and its owner, where the user may set it).
FileWrite replaceFile(const char* path, const unsigned char* bytes, size_t length);

// Termination requests (SIGTERM, SIGINT, SIGHUP; on other systems their
// equivalents) set *quit and nothing else, so the game shuts down and saves
// as through its close button. Another request after the first ends the
// process at once, through the handler that was there before (Allegro's
// emergency exit) or the default action. Install after allegro_init, which
// puts its own handlers in place.
bool installQuitSignals(std::atomic<bool>* quit);

// Windows: the console's Ctrl-C, Ctrl-Break, close, log-off and shut-down
// events take the place of the signals. Windows ends the process once the
// handler of a close, log-off or shut-down event returns, so that handler
// waits (a few seconds at most) until the game calls quitHandled after its
// shutdown has saved. Elsewhere quitHandled does nothing.
void quitHandled();
#ifdef _WIN32
// The console event handler that installQuitSignals installs (its test calls
// it directly).
int __stdcall onConsoleEvent(unsigned long event);
#endif

// Creates or truncates path and writes the bytes (a screenshot). False on any
// failure, which may leave a truncated file.
bool writeFile(const char* path, const unsigned char* bytes, size_t length);

// A file rewritten from its start again and again (the run statistics).
using RewrittenFile = intptr_t;
constexpr RewrittenFile NoFile = -1;
// Creates or truncates path; NoFile when it cannot.
RewrittenFile openRewrittenFile(const char* path);
// Writes the bytes at the start of the file in one call; false when the
// system refused it.
bool rewriteFile(RewrittenFile file, const unsigned char* bytes, size_t length);
void closeRewrittenFile(RewrittenFile file);
