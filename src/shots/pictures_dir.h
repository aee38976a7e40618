// Where an installed game's screenshots go: the player's pictures directory
// as xdg-user-dirs names it, then the per-user state directory.
#pragma once
#include <string>
#include <vector>

// The directories an installed game tries, best first: the pictures directory
// (XDG_PICTURES_DIR of user-dirs.dirs, else ~/Pictures) plus /Vorhalt, then
// the per-user state directory. Read from HOME, XDG_CONFIG_HOME and
// XDG_STATE_HOME; empty entries are left out.
std::vector<std::string> picturesScreenshotDirs();
// XDG_PICTURES_DIR as xdg-user-dirs reads it from a user-dirs.dirs text: the
// last valid line wins; only "$HOME/..." and absolute values count. "" when
// there is none.
std::string picturesDirFromUserDirs(const std::string& text, const std::string& home);
