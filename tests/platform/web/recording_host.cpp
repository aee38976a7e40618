// The recording host: a JavaScript object that logs each call as a line.
#include "platform/web/recording_host.h"

#include <emscripten.h>
#include <vector>

// Each install builds a new log, answers and key array, so nothing carries over from an earlier
// test. The host's functions and Module.recording share these same objects, and the calls below
// need Module.recording to exist.
EM_JS(void, jsInstallRecordingHost, (), {
    const log = [];
    const answers = {setMode : 1, loadSample : -1, saveFile : 1};
    const keys = new Uint8Array(128);
    const hash = function(ptr, length) {
        let h = 2166136261;
        // Math.imul yields a signed 32-bit result; >>> 0 turns -1, say, into 4294967295, so the
        // logged decimal matches fnv1a's unsigned value.
        for (let i = 0; i < length; i++)
            h = Math.imul(h ^ HEAPU8[ptr + i], 16777619) >>> 0;
        return h;
    };
    Module.recording = {log : log, answers : answers, keys : keys};
    Module.host = {setMode : function(w, h, full){log.push("setMode " + w + " " + h + " " + full);
    return answers.setMode;
        },
        setPalette : function(p) {
    log.push("setPalette " + hash(p, 1024)); },
        present : function(p, w, h, counter) {
    log.push("present " + w + " " + h + " " + counter + " " + hash(p, w * h));
        },
        copyKeys : function(p) {
    // Copies all 128 bytes, so p must have room for that many.
    HEAPU8.set(keys, p);
    log.push("copyKeys");
        },
        loadSample : function(name) {
    log.push("loadSample " + UTF8ToString(name));
    return answers.loadSample;
        },
        playSample : function(id, vol, pan, freq, loop) {
    log.push("playSample " + [ id, vol, pan, freq, loop ].join(" "));
        },
        stopSample : function(id) {
    log.push("stopSample " + id); },
        saveFile : function(name, p, length) {
    log.push("saveFile " + UTF8ToString(name) + " " + length + " " + hash(p, length));
    return answers.saveFile;
        },
        gameEnded : function(status) {
    log.push("gameEnded " + status); },
        message : function(text) {
    log.push("message " + UTF8ToString(text)); },
}
;
});

EM_JS(int, jsHostLogLength, (), {
    return lengthBytesUTF8(
        Module.recording.log.map(function(line) { return line + "\n"; }).join(""));
});

// Empties the array in place, because the host's functions keep pushing to that same array.
EM_JS(void, jsTakeHostLog, (char* out, int capacity), {
    const text = Module.recording.log.map(function(line) { return line + "\n"; }).join("");
    Module.recording.log.length = 0;
    stringToUTF8(text, out, capacity);
});

EM_JS(void, jsSetHostAnswer, (const char* call, int value),
      { Module.recording.answers[UTF8ToString(call)] = value; });

// The array holds bytes: a held value of 256 would be stored as 0, and a scancode outside 0 to 127
// is dropped.
EM_JS(void, jsSetHostKey, (int scancode, int held), { Module.recording.keys[scancode] = held; });

void installRecordingHost() {
    jsInstallRecordingHost();
}

std::string takeHostLog() {
    // One byte more than the text for the closing zero; an empty log still gets a buffer of 1.
    std::vector<char> text(size_t(jsHostLogLength()) + 1);
    jsTakeHostLog(text.data(), int(text.size()));
    return text.data();
}

void setHostAnswer(const char* call, int value) {
    jsSetHostAnswer(call, value);
}

void setHostKey(int scancode, int held) {
    jsSetHostKey(scancode, held);
}

// Must stay in step with the hash in jsInstallRecordingHost; zero bytes give the starting value
// 2166136261.
unsigned fnv1a(const unsigned char* bytes, size_t length) {
    unsigned h = 2166136261u;
    for (size_t i = 0; i < length; i++)
        h = (h ^ bytes[i]) * 16777619u;
    return h;
}
