// Loading and playing the five sound effects, silent without a device.
#include "platform/sound.h"

#include <allegro.h>
#include <cstdio>
#ifdef VORHALT_ALSA
#include <alsa/asoundlib.h>
#endif

SoundLibrary gSoundLibrary = {load_sample, play_sample, stop_sample};

static SAMPLE* gSamples[SoundCount] = {nullptr, nullptr, nullptr, nullptr, nullptr};

static const char* const SoundFiles[SoundCount] = {
    "sound/start.wav", "sound/bonus.wav", "sound/bounce.wav", "sound/shot.wav", "sound/pulse.wav",
};

#ifdef VORHALT_ALSA
// Allegro's ALSA driver (a module it loads, sharing our libasound) lets the
// library print a screenful of configuration errors when there is no sound
// card. The game says it once, in its own words.
static void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

void initSounds() {
    releaseSounds(); // a second call must not leak the first set
#ifdef VORHALT_ALSA
    snd_lib_error_set_handler(quietAlsa);
#endif
    const bool installed = install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) == 0;
    // Without a device Allegro still succeeds, with its silent driver (and
    // the effects load and play into nothing, as they always have).
    if (!installed || digi_card == DIGI_NONE) {
        static bool told = false;
        if (!told)
            fprintf(stderr, "vorhalt: no sound device, playing silently\n");
        told = true;
    }
    if (!installed) {
        for (SAMPLE*& s : gSamples)
            s = nullptr;
        return;
    }
    for (int i = 0; i < SoundCount; i++)
        gSamples[i] = gSoundLibrary.loadSample(SoundFiles[i]);
}

void playSound(int index) {
    if (index >= 0 && index < SoundCount && gSamples[index])
        gSoundLibrary.playSample(gSamples[index], 255, 128, 1000, 0);
}

void stopSounds() {
    for (int i = SoundCount - 1; i >= 0; i--)
        if (gSamples[i])
            gSoundLibrary.stopSample(gSamples[i]);
}

void releaseSounds() {
    for (int i = SoundCount - 1; i >= 0; i--) {
        if (gSamples[i]) {
            gSoundLibrary.stopSample(gSamples[i]);
            destroy_sample(gSamples[i]);
            gSamples[i] = nullptr;
        }
    }
}

bool soundLoaded(int index) {
    return index >= 0 && index < SoundCount && gSamples[index] != nullptr;
}
