// The five sound effects, played by index. A missing effect is silent.
#pragma once

enum {
    SoundStart = 0,
    SoundBonus = 1,
    SoundBounce = 2,
    SoundShot = 3,
    SoundPulse = 4,
    SoundCount = 5,
};

void initSounds();
void playSound(int index);
void stopSounds();
void releaseSounds();
bool soundLoaded(int index);
