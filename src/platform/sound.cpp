#include "platform/sound.h"

#include <allegro.h>

static SAMPLE* gSamples[SoundCount] = {nullptr, nullptr, nullptr, nullptr, nullptr};

static const char* const SoundFiles[SoundCount] = {
    "sound/start.wav", "sound/bonus.wav", "sound/bounce.wav", "sound/shot.wav", "sound/pulse.wav",
};

void initSounds() {
    releaseSounds(); // a second call must not leak the first set
    if (install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) != 0) {
        for (SAMPLE*& s : gSamples)
            s = nullptr;
        return;
    }
    for (int i = 0; i < SoundCount; i++)
        gSamples[i] = load_sample(SoundFiles[i]);
}

void playSound(int index) {
    if (index >= 0 && index < SoundCount && gSamples[index])
        play_sample(gSamples[index], 255, 128, 1000, 0);
}

void stopSounds() {
    for (int i = SoundCount - 1; i >= 0; i--)
        if (gSamples[i])
            stop_sample(gSamples[i]);
}

void releaseSounds() {
    for (int i = SoundCount - 1; i >= 0; i--) {
        if (gSamples[i]) {
            stop_sample(gSamples[i]);
            destroy_sample(gSamples[i]);
            gSamples[i] = nullptr;
        }
    }
}

bool soundLoaded(int index) {
    return index >= 0 && index < SoundCount && gSamples[index] != nullptr;
}
