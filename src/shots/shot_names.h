// Shot names (shot0000.bmp to shot9999.bmp) and saving a shot in a directory
// under its first free one. The directory is listed once and then watched
// for the changes others make, so a name costs the same with 10 shots there
// as with 10,000.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int ShotNames = 10000;

// "shot%04d.bmp".
std::string shotFileName(int n);

// What is known of one directory's shot names. Any entry of a shot's name (a
// file, a directory, a dangling link) takes the name: the shot could not be
// written there.
struct ShotDir {
    std::string path;    // with its trailing '/', or "" for the current directory
    bool create = false; // made (with its parents) when a shot first needs it
    unsigned mode = 0777;
    bool ready = false; // exists, as far as the names know
    bool known = false; // taken[] matches the directory (kept so by the watch)
    int watch = -1;
    uint64_t taken[(ShotNames + 63) / 64] = {};

    void set(int n, bool on);
    // Drops the watch: the next name lists the directory again.
    void forget();
    // The path as the system takes it: without the trailing '/'.
    std::string osPath() const;
};

// Saves a whole file under the directory's first free name (shot9999.bmp
// again when all are taken): 0, or the errno of the failure. The file is
// written under a temporary name first (shot-PID.tmp) and then takes the
// shot's name, never one that another program took meanwhile; a file that
// could not be written is removed, so no shot's name ever shows a part.
int saveShotIn(ShotDir& d, const unsigned char* bytes, size_t size);
// Removes the temporary shots that killed games left in a directory (those
// of games still running stay).
void removeLeftoverShots(const std::string& directory);

// The path the next shot in a directory would take, found as saveShotIn
// finds it. For tests; creates nothing.
std::string nextScreenshotPathIn(const std::string& directory);
