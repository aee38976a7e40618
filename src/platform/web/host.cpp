// The calls into the page's host object. The heap may have grown since the
// last call, so every call views it afresh.
#include "platform/web/host.h"

#include <emscripten.h>

#include <allegro.h>

EM_JS(int, jsSetMode, (int width, int height, int fullScreen),
      { return Module.host.setMode(width, height, fullScreen) ? 1 : 0; });
EM_JS(void, jsSetPalette, (const unsigned char* entries), { Module.host.setPalette(entries); });
EM_JS(void, jsPresent, (const unsigned char* pixels, int width, int height, unsigned frame),
      { Module.host.present(pixels, width, height, frame >>> 0); });
EM_JS(void, jsCopyKeys, (char* keys), { Module.host.copyKeys(keys); });
EM_JS(int, jsLoadSample, (const char* name), {
    const id = Module.host.loadSample(name);
    return typeof id == "number" ? id : -1;
});
EM_JS(void, jsPlaySample, (int id, int volume, int pan, int frequency, int loop),
      { Module.host.playSample(id, volume, pan, frequency, loop); });
EM_JS(void, jsStopSample, (int id), { Module.host.stopSample(id); });
EM_JS(int, jsSaveFile, (const char* name, const unsigned char* bytes, size_t length),
      { return Module.host.saveFile(name, bytes, length >>> 0) ? 1 : 0; });
EM_JS(void, jsGameEnded, (int status), { Module.host.gameEnded(status); });
EM_JS(void, jsMessage, (const char* text), { Module.host.message(text); });
EM_JS(void, jsGameKey, (const char* name, int code),
      { (Module.gameKeys = Module.gameKeys || {})[UTF8ToString(name)] = code; });

namespace {

// The keys the game reads, named as the page's key events name them
// (KeyboardEvent.code). The page takes the codes from here; the keypad's
// Enter keeps its own code, as on the desktop, where it does not toggle full
// screen.
struct GameKey {
    const char* name;
    int code;
};
const GameKey GameKeys[] = {
    {"KeyK", KEY_K},
    {"F1", KEY_F1},
    {"F2", KEY_F2},
    {"F12", KEY_F12},
    {"Escape", KEY_ESC},
    {"Enter", KEY_ENTER},
    {"NumpadEnter", KEY_ENTER_PAD},
    {"Space", KEY_SPACE},
    {"ArrowLeft", KEY_LEFT},
    {"ArrowRight", KEY_RIGHT},
    {"ArrowUp", KEY_UP},
    {"ArrowDown", KEY_DOWN},
};

// Given while the module starts, before the page may start main.
[[maybe_unused]] const bool gameKeysGiven = [] {
    for (const GameKey& k : GameKeys)
        jsGameKey(k.name, k.code);
    return true;
}();

} // namespace

bool hostSetMode(int width, int height, bool fullScreen) {
    return jsSetMode(width, height, fullScreen ? 1 : 0) != 0;
}
void hostSetPalette(const unsigned char* entries) {
    jsSetPalette(entries);
}
void hostPresent(const unsigned char* pixels, int width, int height, uint32_t frameCounter) {
    jsPresent(pixels, width, height, frameCounter);
}
void hostCopyKeys(char* keys) {
    jsCopyKeys(keys);
}
int hostLoadSample(const char* name) {
    return jsLoadSample(name);
}
void hostPlaySample(int id, int volume, int pan, int frequency, bool loop) {
    jsPlaySample(id, volume, pan, frequency, loop ? 1 : 0);
}
void hostStopSample(int id) {
    jsStopSample(id);
}
bool hostSaveFile(const char* name, const unsigned char* bytes, size_t length) {
    return jsSaveFile(name, bytes, length) != 0;
}
void hostGameEnded(int status) {
    jsGameEnded(status);
}
void hostMessage(const char* text) {
    jsMessage(text);
}
