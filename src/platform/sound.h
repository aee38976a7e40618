// The five sound effects, played by index. A missing effect is silent.
#pragma once
#include <allegro.h>

enum {
    SoundStart = 0,
    SoundBonus = 1,
    SoundBounce = 2,
    SoundShot = 3,
    SoundPulse = 4,
    SoundCount = 5,
};

// Allegro's sample calls; a test puts stand-ins here to hear what plays.
struct SoundLibrary {
    SAMPLE* (*loadSample)(const char* file);
    int (*playSample)(const SAMPLE* sample, int volume, int pan, int frequency, int loop);
    void (*stopSample)(const SAMPLE* sample);
};
extern SoundLibrary gSoundLibrary;

void initSounds();
void playSound(int index);
void stopSounds();
void releaseSounds();
bool soundLoaded(int index);
