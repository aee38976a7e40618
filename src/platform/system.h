// What the game needs from the operating system beyond Allegro: reading a
// small file without ever blocking on it, replacing a small file so that a
// crash never tears it, the screenshot writer's files and directories, the
// run statistics, and turning the quit signals into the quit flag. Paths are the game's own
// relative or absolute names in UTF-8 (on Windows they reach the system as
// wide characters, so any folder name works); nothing here keeps state
// between calls except the signal handlers. Failures leave errno set, on
// Windows too (translated from the system's own error). system_posix.cpp is the POSIX version
// (Linux and the browser), system_win32.cpp the Windows one; both read and write every byte as it
// is, never in a text mode.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Reads up to capacity bytes from the start of a regular file (links are
// followed). False when the file is missing, unreadable or anything but a
// regular file (a FIFO, socket, device or directory is never read).
bool readSmallFile(const char* path, unsigned char* buffer, size_t capacity, size_t* length);

enum class FileWrite {
    Replaced,  // the new contents are in place, written beside and renamed over
    InPlace,   // the existing file was rewritten: the directory takes no new file, or
               // the file has other (hard-linked) names that keep sharing it
    LeftAlone, // not a regular file, or one the user may not read or write: untouched
    Failed,    // nothing changed (the previous file, if any, is intact); errno says why
};
// Gives path the new contents, durably: once it returns Replaced the new
// file and its name are on disk. Through a symbolic link the link's final
// target is replaced and the link stays. An existing file keeps its
// permission bits (and its owner, where the user may set it).
FileWrite replaceFile(const char* path, const unsigned char* bytes, size_t length);

// Termination requests (SIGTERM, SIGINT, SIGHUP; on other systems their
// equivalents), in three steps around the library's start, which puts its
// own handlers in (Allegro's end the game without saving, and abort it when
// they come at the wrong moment):
// holdQuitSignals, first thing: notes what the process was started with
// and holds the requests back in this thread (and in every thread the
// library starts from it).
void holdQuitSignals();
// releaseQuitSignals, once the library has started: puts back what the
// process was started with (the library's handlers go) and lets a held
// request through. Until installQuitSignals a request ends the process as
// its default action would: nothing could be saved yet.
void releaseQuitSignals();
// installQuitSignals, once the game can save: a request sets *quit and
// nothing else, so the game shuts down and saves as through its close
// button. Another request after the first ends the process at once, as
// what the process was started with would (the default action). A request
// the process was started to ignore (nohup) stays ignored throughout, and
// so does an ignored SIGQUIT.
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
// The errno that names a Windows error (GetLastError's) for strerror: a full
// disk is ENOSPC, a missing folder ENOENT. EIO for errors without a match.
int errnoFromWindowsError(unsigned long error);
#endif

// The directory the running program is in, ending in its separator; ""
// (the current directory) when the system cannot say.
std::string executableDirectory();

// The screenshot writer's calls.
// Creates a new file (fails with EEXIST when the name is taken) or, with
// overwrite, replaces the contents of whatever file has the name. -1 on
// failure.
int openShotFile(const char* path, bool overwrite);
// Writes all bytes and closes the file; false on the first failure, which on
// a full disk comes at once instead of byte after byte.
bool writeAndClose(int fd, const unsigned char* bytes, size_t size);
void removeFile(const char* path);
// Gives the file at from the name to, which no entry may have yet: false
// with EEXIST when one has it (it stays as it was, and so does from).
bool moveToNewName(const char* from, const char* to);
// Gives the file at from the name to, in one step, in place of the file
// that had it.
bool moveOverName(const char* from, const char* to);
// This process's id, and whether a process with another id still runs (a
// screenshot writer's temporary files carry its id).
long processId();
bool processRunning(long id);
// mkdir -p; the components it makes get the mode (the umask applies; Windows
// has no modes).
bool makeDirectories(const std::string& path, unsigned mode);
// Calls taken(name) for every entry of the directory ("" is the current
// one); false when it cannot be read.
bool listDirectory(const std::string& dir, const std::function<void(const char*)>& taken);
// A watch on a directory's entries: -1 when none can be had (then the writer
// lists the directory for every shot; so always on Windows).
int watchDirectory(const std::string& dir);
// Reports the changes since the last call: changed(name, present) for each
// entry created or removed, in order. False when the watch lost track (its
// queue overflowed, or the directory itself was moved or removed).
bool readWatch(int watch, const std::function<void(const char*, bool)>& changed);
void closeWatch(int watch);

// A file rewritten from its start again and again (the run statistics).
using RewrittenFile = intptr_t;
constexpr RewrittenFile NoFile = -1;
// Creates or truncates path; NoFile when it cannot.
RewrittenFile openRewrittenFile(const char* path);
// Writes the bytes at the start of the file in one call; false when the
// system refused it.
bool rewriteFile(RewrittenFile file, const unsigned char* bytes, size_t length);
void closeRewrittenFile(RewrittenFile file);
