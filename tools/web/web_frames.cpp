// Draws a screen of the game natively, as the Linux build draws it, so the
// browser end-to-end test can compare the web page's canvas with it pixel
// for pixel. The screen's own update count is not visible from the page, so
// a range of them is drawn and the test looks for the one that matches.
//
// Usage: web_frames SCREEN WIDTH HEIGHT COUNTER FIRST LAST HIGHEST > frames
//        web_frames aim WIDTH HEIGHT COUNTER FIRST LAST HIGHEST SEED TURNS
//        web_frames flight WIDTH HEIGHT COUNTER FIRST LAST HIGHEST SEED TURNS CHARGE
//   SCREEN   title, controls or city (the banner of city 1)
//   COUNTER  gFrameCounter the frame was drawn with (the glow's pulse)
//   FIRST..LAST  the screen's own update counts to draw; for aim the updates
//            of Space held, for flight the updates flown since the launch
//   HIGHEST  the highest city the title shows
//   SEED     the seed of the game's first city (time() when the game started)
//   TURNS    updates the launcher was turned: Left if positive, Right if not
//   CHARGE   updates Space was held before it was let go to launch
// Writes the palette (256 x RGB, widened to 8 bits as in a BMP), then one
// WIDTH x HEIGHT frame of palette indices per update count. Needs an X
// display (run under xvfb-run).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <allegro.h>

#include "app/game_pieces.h"
#include "app/main_loop.h"
#include "app/screen_stack.h"
#include "app/saved_state.h"
#include "platform/display.h"
#include "platform/palette.h"
#include "render/glow_line.h"
#include "render/matrix_stack.h"
#include "screens/aim_screen.h"
#include "screens/city_screen.h"
#include "screens/controls_screen.h"
#include "screens/flight_screen.h"
#include "screens/target_screen.h"
#include "screens/title_screen.h"
#include "world/ground.h"
#include "world/models.h"
#include "world/random.h"

namespace {

Screen* makeScreen(const char* name, int frame) {
    if (!std::strcmp(name, "title")) {
        TitleScreen* s = new TitleScreen;
        s->frame = frame;
        return s;
    }
    if (!std::strcmp(name, "controls"))
        return new ControlsScreen;
    if (!std::strcmp(name, "city")) {
        gCurrentCity = 1;
        gUnsteered = false;
        CityScreen* s = new CityScreen;
        gCurrentCity = 1; // the constructor clears it, as the title's Space does
        s->frame = frame;
        return s;
    }
    return nullptr;
}

// The first city of a game seeded with `seed`, as the title's Space starts
// it, with the aiming screen on top after `turns` updates of an arrow. The
// stack owns both screens.
AimScreen* startAiming(uint32_t seed, int turns) {
    destroyAllScreens();
    seedRandom(seed);
    gUnsteered = false;
    CityScreen* city = new CityScreen;
    gScreenStack.slots[0] = city;
    gScreenStack.top = 0;
    city->enter();
    placeLauncher();
    AimScreen* aim = new AimScreen;
    gScreenStack.slots[1] = aim;
    gScreenStack.top = 1;
    const int arrow = turns > 0 ? KEY_LEFT : KEY_RIGHT;
    key[arrow] = 1;
    for (int i = 0; i < std::abs(turns); i++)
        aim->update();
    key[arrow] = 0;
    return aim;
}

// Updates of the top screen with Space held; false if it left the screen.
bool holdSpace(int updates) {
    key[KEY_SPACE] = 1;
    bool stayed = true;
    for (int i = 0; i < updates && stayed; i++) {
        beginScreenUpdate();
        const Transition t = topScreen()->update();
        applyTransition(t);
        stayed = t == TransNone;
    }
    key[KEY_SPACE] = 0;
    return stayed;
}

int usage() {
    std::fprintf(stderr, "usage: web_frames title|controls|city WIDTH HEIGHT COUNTER FIRST LAST "
                         "HIGHEST\n"
                         "       web_frames aim ... HIGHEST SEED TURNS\n"
                         "       web_frames flight ... HIGHEST SEED TURNS CHARGE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 8)
        return usage();
    const char* screenName = argv[1];
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    const long counter = std::atol(argv[4]);
    const int first = std::atoi(argv[5]), last = std::atoi(argv[6]);
    const bool aim = !std::strcmp(screenName, "aim"), flight = !std::strcmp(screenName, "flight");
    const bool known = !std::strcmp(screenName, "title") || !std::strcmp(screenName, "controls") ||
                       !std::strcmp(screenName, "city") || aim || flight;
    const int wantArgs = aim ? 10 : flight ? 11 : 8;
    if (!known || argc != wantArgs ||
        !((width == 640 && height == 480) || (width == 1024 && height == 768)) || counter < 0 ||
        first < 0 || last < first)
        return usage();
    // Charging past full power launches by itself.
    if (aim && last * PowerStep >= 1.0f)
        return usage();
    gHighestCity = std::atoi(argv[7]);

    if (allegro_init() != 0 || set_gfx_mode(GFX_AUTODETECT_WINDOWED, width, height, 0, 0) != 0) {
        std::fprintf(stderr, "web_frames: no display: %s\n", allegro_error);
        return 1;
    }
    PALETTE pal;
    buildGamePieces(pal);
    gDrawTarget = create_bitmap(width, height);

    unsigned char rgb[768];
    for (int i = 0; i < 256; i++) {
        const int c[3] = {pal[i].r, pal[i].g, pal[i].b};
        for (int k = 0; k < 3; k++)
            rgb[3 * i + k] = static_cast<unsigned char>((c[k] << 2) | (c[k] >> 4));
    }
    std::fwrite(rgb, 1, sizeof rgb, stdout);

    std::vector<unsigned char> row(size_t(width) * height);
    auto emit = [&](Screen* screen) {
        initMatrixStack();
        setColour(ColourGrey);
        gFrameCounter = static_cast<uint32_t>(counter);
        clear_bitmap(gDrawTarget);
        screen->draw();
        for (int y = 0; y < height; y++)
            std::memcpy(&row[size_t(y) * width], gDrawTarget->line[y], size_t(width));
        return std::fwrite(row.data(), 1, row.size(), stdout) == row.size();
    };
    if (aim || flight) {
        const uint32_t seed = uint32_t(std::strtoul(argv[8], nullptr, 10));
        startAiming(seed, std::atoi(argv[9]));
        int done = 0;
        if (flight) {
            // The charge, then Space let go: the flight replaces the aiming.
            if (!holdSpace(std::atoi(argv[10])))
                return 1;
            beginScreenUpdate();
            applyTransition(topScreen()->update());
        }
        for (int f = first; f <= last; f++) {
            for (; done < f; done++) {
                bool stayed = true;
                if (aim) {
                    stayed = holdSpace(1);
                } else {
                    beginScreenUpdate();
                    const Transition t = topScreen()->update();
                    applyTransition(t);
                    stayed = t == TransNone;
                }
                if (!stayed) // the flight ended: no more frames of it
                    return 1;
            }
            if (!emit(topScreen()))
                return 1;
        }
        destroyAllScreens();
        return 0;
    }
    for (int f = first; f <= last; f++) {
        std::unique_ptr<Screen> screen(makeScreen(screenName, f));
        if (!emit(screen.get()))
            return 1;
    }
    destroy_bitmap(gDrawTarget);
    freeGamePieces();
    return 0;
}
