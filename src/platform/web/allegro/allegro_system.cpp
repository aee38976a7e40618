// The stand-in's system side: start-up, messages, callbacks, the keyboard
// array and the timer, which the browser cannot interrupt the game for: its
// ticks are replayed from the clock whenever the game sleeps or presents.
#include <allegro.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <emscripten.h>

#include "platform/web/allegro/timer_replay.h"
#include "platform/web/host.h"

char allegro_error[ALLEGRO_ERROR_SIZE] = "";
int* allegro_errno = &errno;
volatile char key[KEY_MAX];

int install_allegro(int, int* errno_ptr, int (*)(void (*)())) {
    if (errno_ptr)
        allegro_errno = errno_ptr;
    allegro_error[0] = '\0';
    return 0;
}

int allegro_init() {
    return install_allegro(SYSTEM_AUTODETECT, &errno, nullptr);
}

void allegro_message(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    hostMessage(text);
}

// The page has its own title, and no close button or display switch the
// game could be told of: closing the tab ends everything at once.
void set_window_title(const char*) {}
int set_close_button_callback(void (*)()) {
    return 0;
}
int set_display_switch_callback(int, void (*)()) {
    return 0;
}
void remove_display_switch_callback(void (*)()) {}

// The program lives at the root of the file system the page gives it.
void get_executable_name(char* output, int size) {
    if (size > 0)
        snprintf(output, size_t(size), "/vorhalt");
}

char* get_filename(const char* path) {
    const char* slash = strrchr(path, '/');
    return const_cast<char*>(slash ? slash + 1 : path);
}

int install_keyboard() {
    memset(const_cast<char*>(key), 0, sizeof key);
    return 0;
}

namespace {
void (*gTimerProc)() = nullptr;
double gTimerStartMs = 0;
double gTimerPeriodMs = 0;
long long gTicksFired = 0;
} // namespace

int install_timer() {
    return 0;
}

// One timer, as the game installs; a second call replaces it.
int install_int_ex(void (*proc)(), long speed) {
    if (!proc || speed <= 0)
        return -1;
    gTimerProc = proc;
    gTimerPeriodMs = double(speed) * 1000.0 / double(TIMERS_PER_SECOND);
    gTimerStartMs = emscripten_get_now();
    gTicksFired = 0;
    return 0;
}

void replayTimerTicks() {
    if (!gTimerProc)
        return;
    const long long due =
        (long long)std::floor((emscripten_get_now() - gTimerStartMs) / gTimerPeriodMs);
    while (gTicksFired < due) {
        gTicksFired++;
        gTimerProc();
    }
}

// The only place the page gets control back: its key events and the clock
// have moved on meanwhile.
void rest(unsigned int milliseconds) {
    emscripten_sleep(milliseconds);
    replayTimerTicks();
    // The host writes all 128 scancodes, one more than key[] holds.
    char held[128] = {};
    for (int k = 0; k < KEY_MAX; k++)
        held[k] = key[k];
    hostCopyKeys(held);
    for (int k = 0; k < KEY_MAX; k++)
        key[k] = held[k];
}
