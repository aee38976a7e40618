// The stand-in's samples: the page fetched and decoded the sound files
// before the game started; a sample here is the host's id for one of them.
#include <allegro.h>

#include <new>

#include "platform/web/host.h"

int digi_card = DIGI_NONE;

// Web Audio is always there once the page runs the game.
int install_sound(int, int, const char*) {
    digi_card = DIGI_WEBAUDIO;
    return 0;
}

SAMPLE* load_sample(const char* filename) {
    const int id = hostLoadSample(filename);
    if (id < 0)
        return nullptr;
    SAMPLE* s = new (std::nothrow) SAMPLE{};
    if (s)
        s->param = (unsigned long)id;
    return s;
}

void destroy_sample(SAMPLE* spl) {
    if (!spl)
        return;
    stop_sample(spl);
    delete spl;
}

int play_sample(const SAMPLE* spl, int vol, int pan, int freq, int loop) {
    if (!spl)
        return -1;
    hostPlaySample(int(spl->param), vol, pan, freq, loop != 0);
    return 0;
}

void stop_sample(const SAMPLE* spl) {
    if (spl)
        hostStopSample(int(spl->param));
}
