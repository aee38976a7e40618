// The part of Allegro 4 the game uses, for the browser build: bitmaps and
// their rows, the 8-bit palette, the keyboard array, the timer, samples, and
// Allegro's fixed-point and float matrix arithmetic with the library's exact
// bits. Pictures, keys and sounds go through the page's host object
// (platform/web/host.h). Only the web build includes this file.
#pragma once
#include <cerrno>
#include <cstdint>

// Allegro's 16.16 fixed point.
typedef int32_t fixed;

#define AL_PI 3.14159265358979323846
#define ALLEGRO_ERROR_SIZE 256
#define END_OF_MAIN()

extern char allegro_error[ALLEGRO_ERROR_SIZE];
extern int* allegro_errno;

// System.
#define SYSTEM_AUTODETECT 0
#define SYSTEM_NONE 0x4E4F4E45 // 'NONE'
int install_allegro(int system_id, int* errno_ptr, int (*atexit_ptr)(void (*)()));
int allegro_init();
void allegro_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void set_window_title(const char* name);
int set_close_button_callback(void (*proc)());
#define SWITCH_IN 0
#define SWITCH_OUT 1
int set_display_switch_callback(int dir, void (*cb)());
void remove_display_switch_callback(void (*cb)());
void get_executable_name(char* output, int size);
char* get_filename(const char* path);

// Keyboard: key[] holds the state of each scancode, nonzero while held.
enum {
    KEY_K = 11,
    KEY_F1 = 47,
    KEY_F2 = 48,
    KEY_F12 = 58,
    KEY_ESC = 59,
    KEY_ENTER = 67,
    KEY_SPACE = 75,
    KEY_LEFT = 82,
    KEY_RIGHT = 83,
    KEY_UP = 84,
    KEY_DOWN = 85,
    KEY_ENTER_PAD = 91,
    KEY_MAX = 127,
};
extern volatile char key[KEY_MAX];
int install_keyboard();

// Timer: the hardware timer's 1193181 Hz units, as Allegro counts them.
#define TIMERS_PER_SECOND 1193181L
#define BPS_TO_TIMER(x) (TIMERS_PER_SECOND / (long)(x))
int install_timer();
int install_int_ex(void (*proc)(), long speed);
void rest(unsigned int milliseconds);

// Bitmaps: 8-bit memory bitmaps only. line[y] is row y; cl/ct are the
// first and cr/cb one past the last clipped column and row.
struct BITMAP {
    int w, h;
    int clip;
    int cl, cr, ct, cb;
    void* dat;             // the pixels, owned unless this is a sub-bitmap
    unsigned char** line;  // row pointers
    struct BITMAP* parent; // the bitmap a sub-bitmap shares its pixels with
};
int set_color_depth(int depth);
BITMAP* create_bitmap(int width, int height);
BITMAP* create_bitmap_ex(int color_depth, int width, int height);
BITMAP* create_sub_bitmap(BITMAP* parent, int x, int y, int width, int height);
BITMAP* create_video_bitmap(int width, int height);
void destroy_bitmap(BITMAP* bitmap);
int bitmap_color_depth(BITMAP* bmp);
int is_memory_bitmap(BITMAP* bmp);
void acquire_bitmap(BITMAP* bmp);
void release_bitmap(BITMAP* bmp);
void clear_bitmap(BITMAP* bitmap);
void clear_to_color(BITMAP* bitmap, int color);
void blit(BITMAP* source, BITMAP* dest, int source_x, int source_y, int dest_x, int dest_y,
          int width, int height);
void putpixel(BITMAP* bmp, int x, int y, int color);
int getpixel(BITMAP* bmp, int x, int y);
void hline(BITMAP* bmp, int x1, int y, int x2, int color);
void rectfill(BITMAP* bmp, int x1, int y1, int x2, int y2, int color);
uintptr_t bmp_read_line(BITMAP* bmp, int line);
void bmp_unwrite_line(BITMAP* bmp);

// The graphics mode: the page's canvas, at the mode's size.
#define GFX_TEXT -1
#define GFX_AUTODETECT 0
#define GFX_AUTODETECT_FULLSCREEN 1
#define GFX_AUTODETECT_WINDOWED 2
#define GFX_HW_FILL 0x00000010
extern BITMAP* screen;
extern int gfx_capabilities;
extern int gWebScreenW, gWebScreenH;
#define SCREEN_W gWebScreenW
#define SCREEN_H gWebScreenH
int set_gfx_mode(int card, int w, int h, int v_w, int v_h);
int show_video_bitmap(BITMAP* bitmap);

// Palette: 6-bit components.
struct RGB {
    unsigned char r, g, b;
    unsigned char filler;
};
#define PAL_SIZE 256
typedef RGB PALETTE[PAL_SIZE];
void set_palette(const PALETTE p);
void get_palette(PALETTE p);

// Sound: samples the page has decoded, played through Web Audio.
#define DIGI_AUTODETECT -1
#define DIGI_NONE 0
#define DIGI_WEBAUDIO 0x57454241 // 'WEBA'
#define MIDI_NONE 0
struct SAMPLE {
    int bits;
    int stereo;
    int freq;
    int priority;
    unsigned long len;
    unsigned long loop_start;
    unsigned long loop_end;
    unsigned long param; // the host's id for the sample
    void* data;
};
extern int digi_card;
int install_sound(int digi, int midi, const char* cfg_path);
SAMPLE* load_sample(const char* filename);
void destroy_sample(SAMPLE* spl);
int play_sample(const SAMPLE* spl, int vol, int pan, int freq, int loop);
void stop_sample(const SAMPLE* spl);

// Fixed point, as Debian's amd64 library computes it (its generic C code):
// fixmul multiplies in 64-bit integers and drops the low 16 bits; fixdiv
// and ftofix go through doubles and round; overflow saturates with ERANGE.
inline fixed ftofix(double x) {
    if (x > 32767.0) {
        *allegro_errno = ERANGE;
        return 0x7FFFFFFF;
    }
    if (x < -32767.0) {
        *allegro_errno = ERANGE;
        return -0x7FFFFFFF;
    }
    return (fixed)(x * 65536.0 + (x < 0 ? -0.5 : 0.5));
}
inline double fixtof(fixed x) {
    return (double)x / 65536.0;
}
inline fixed fixmul(fixed x, fixed y) {
    const int64_t product = (int64_t)x * (int64_t)y;
    if (product > 0x7FFFFFFF0000LL) {
        *allegro_errno = ERANGE;
        return 0x7FFFFFFF;
    }
    if (product < -0x7FFFFFFF0000LL) {
        *allegro_errno = ERANGE;
        return (fixed)0x80000000;
    }
    return (fixed)(product >> 16);
}
inline fixed fixdiv(fixed x, fixed y) {
    if (y == 0) {
        *allegro_errno = ERANGE;
        return (x < 0) ? -0x7FFFFFFF : 0x7FFFFFFF;
    }
    return ftofix(fixtof(x) / fixtof(y));
}

// Float 3D matrices: v is the 3x3 part, t the translation.
struct MATRIX_f {
    float v[3][3];
    float t[3];
};
extern MATRIX_f identity_matrix_f;
void get_translation_matrix_f(MATRIX_f* m, float x, float y, float z);
void get_scaling_matrix_f(MATRIX_f* m, float x, float y, float z);
void get_vector_rotation_matrix_f(MATRIX_f* m, float x, float y, float z, float a);
void matrix_mul_f(const MATRIX_f* m1, const MATRIX_f* m2, MATRIX_f* out);
void apply_matrix_f(const MATRIX_f* m, float x, float y, float z, float* xout, float* yout,
                    float* zout);
float vector_length_f(float x, float y, float z);
void normalize_vector_f(float* x, float* y, float* z);
void cross_product_f(float x1, float y1, float z1, float x2, float y2, float z2, float* xout,
                     float* yout, float* zout);
