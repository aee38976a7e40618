// Scratch directories and whole-file reads for tests, on Linux and on
// Windows (under Wine) alike.
#pragma once
#include <string>

std::string readWholeFile(const std::string& path);
// A new empty directory under the system's temporary directory (/tmp on
// Linux); removeTree deletes it again. "" when none could be made.
std::string makeTempDir(const char* prefix);
void removeTree(const std::string& path);
