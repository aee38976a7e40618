// What the game needs from the operating system beyond Allegro: reading a
// small file without ever blocking on it, replacing a small file so that a
// crash never tears it, and turning the quit signals into the quit flag.
// Paths are the game's own relative or absolute names; nothing here keeps
// state between calls except the signal handlers.
#pragma once
#include <atomic>
#include <cstddef>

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
