// The pictures directory lookup: user-dirs.dirs parsing and the XDG base directories.
#include "shots/pictures_dir.h"

#include <cstdio>
#include <cstdlib>

// Turns the user's environment into an ordered list of screenshot directories. The lookup reads
// user-dirs.dirs whole and hands its text to the parser, along with a HOME already stripped of
// trailing slashes, because the parser adds its own. An empty string stands for not found, which
// is what moves the lookup on to its next source. Nothing is created or checked for existence
// here.
std::string picturesDirFromUserDirs(const std::string& text, const std::string& home) {
    const std::string key = "XDG_PICTURES_DIR";
    std::string result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        size_t p = line.find_first_not_of(" \t");
        // Only a prefix match: a longer name such as XDG_PICTURES_DIRS passes here and is turned
        // away below, where its S stands in place of the '='.
        if (p == std::string::npos || line.compare(p, key.size(), key) != 0)
            continue;
        p = line.find_first_not_of(" \t", p + key.size());
        if (p == std::string::npos || line[p] != '=')
            continue;
        p = line.find_first_not_of(" \t", p + 1);
        if (p == std::string::npos || line[p] != '"')
            continue;
        p++;
        std::string value;
        // With home /home/ann, "$HOME/Pics" starts value as /home/ann/ and moves p on to the P.
        // With an empty home the same line reaches the next branch and is skipped, as its $ is no
        // slash.
        if (line.compare(p, 6, "$HOME/") == 0 && !home.empty()) {
            value = home + "/";
            p += 6;
        } else if (p >= line.size() || line[p] != '/') {
            continue; // only $HOME-relative and absolute paths are valid
        }
        // A backslash is dropped and the character after it kept, so an escaped quote does not end
        // the value.
        for (; p < line.size() && line[p] != '"'; p++) {
            if (line[p] == '\\' && p + 1 < line.size())
                p++;
            value += line[p];
        }
        result = value;
    }
    return result;
}

namespace {
// An XDG base directory: the variable when it holds an absolute path, else
// the default below HOME ("" without HOME).
std::string baseDir(const char* variable, const std::string& home, const char* fallback) {
    const char* v = getenv(variable);
    if (v && v[0] == '/')
        return v;
    return home.empty() ? "" : home + fallback;
}

std::string withoutTrailingSlashes(std::string path) {
    // Stops at one character so that the root directory stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
} // namespace

std::vector<std::string> picturesScreenshotDirs() {
    const char* h = getenv("HOME");
    std::string home = h ? withoutTrailingSlashes(h) : "";
    std::string config = baseDir("XDG_CONFIG_HOME", home, "/.config");
    std::string pictures;
    if (!config.empty()) {
        if (FILE* f = fopen((config + "/user-dirs.dirs").c_str(), "rb")) {
            std::string text;
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, f)) > 0)
                text.append(buf, n);
            fclose(f);
            pictures = picturesDirFromUserDirs(text, home);
        }
    }
    // As xdg-user-dir does: the file's value first, then the environment's.
    if (pictures.empty()) {
        const char* v = getenv("XDG_PICTURES_DIR");
        if (v && v[0] == '/')
            pictures = v;
    }
    if (pictures.empty() && !home.empty())
        pictures = home + "/Pictures";
    std::vector<std::string> dirs;
    if (!pictures.empty())
        dirs.push_back(withoutTrailingSlashes(pictures) + "/Vorhalt");
    std::string state = baseDir("XDG_STATE_HOME", home, "/.local/state");
    if (!state.empty())
        dirs.push_back(withoutTrailingSlashes(state) + "/vorhalt");
    // Empty when HOME is unset or empty and no variable or file gave an absolute path.
    return dirs;
}
