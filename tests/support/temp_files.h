// Scratch directories, whole-file reads and the screenshots in a directory
// for tests, on Linux and on Windows (under Wine) alike.
#pragma once
#include <string>
#include <vector>

std::string readWholeFile(const std::string& path);
// A new empty directory under the system's temporary directory (/tmp on
// Linux); removeTree deletes it again. "" when none could be made.
std::string makeTempDir(const char* prefix);
void removeTree(const std::string& path);
// The names in dir that start with "shot", sorted: every screenshot and
// anything else the game might leave under a shot's name.
std::vector<std::string> shotFilesIn(const std::string& dir);
// The root-proof way to make a directory refuse new entries (and take that
// back): the immutable flag. False where the file system or the system has
// no such flag (then a test falls back to modes or skips).
bool setImmutable(const std::string& dir, bool on);
