// Driving the screens in-process through the loop's own pass.
#include "support/screen_driver.h"

#include <typeinfo>

#include "app/game_pieces.h"
#include "app/main_loop.h"
#include "platform/display.h"
#include "render/glow_line.h"
#include "render/matrix_stack.h"
#include "screens/aim_screen.h"
#include "screens/city_screen.h"
#include "screens/controls_screen.h"
#include "screens/flight_screen.h"
#include "screens/game_over_screen.h"
#include "screens/penalty_screen.h"
#include "screens/target_screen.h"
#include "screens/title_screen.h"
#include "support/allegro_env.h"
#include "world/city.h"
#include "world/ground.h"
#include "world/models.h"

namespace {
// Runs the game's screens from test code on the same global stack, key array, draw target and city
// that the game uses. startScreenTests has to succeed before anything is drawn; a test then fills
// the stack with setStack, sets keys and runs passes, which update the top screen and draw the new
// one. Results are read back as class names on the stack, as pixels in the draw target or as a
// building found in the city's tree.
bool gStarted = false;
LoopState gPass; // the loop's state between passes: the held Escape

// A null pointer fails each cast too, so it gives "?" just as an unlisted class does.
const char* screenName(Screen* s) {
    if (dynamic_cast<TitleScreen*>(s))
        return "Title";
    if (dynamic_cast<ControlsScreen*>(s))
        return "Controls";
    if (dynamic_cast<CityScreen*>(s))
        return "City";
    if (dynamic_cast<TargetScreen*>(s))
        return "Target";
    if (dynamic_cast<AimScreen*>(s))
        return "Aim";
    if (dynamic_cast<FlightScreen*>(s))
        return "Flight";
    if (dynamic_cast<PenaltyScreen*>(s))
        return "Penalty";
    if (dynamic_cast<GameOverScreen*>(s))
        return "GameOver";
    return "?";
}

// Searches depth first, children 0 to 3, and writes cx, cz and half only on a match. Empty lots
// and rubble do not count as buildings.
bool findIn(CityNode* node, float x0, float z0, float x1, float z1, bool target, float& cx,
            float& cz, float& half) {
    if (node->children) {
        for (int c = 0; c < 4; c++) {
            float b[4];
            childBounds(c, x0, z0, x1, z1, b);
            if (findIn(&node->children[c], b[0], b[1], b[2], b[3], target, cx, cz, half))
                return true;
        }
        return false;
    }
    if (!node->model || node->model == getModel(ModelRubble) || node->isTarget != target)
        return false;
    // World positions are 1.4 times cell coordinates: a cell from 96 to 128 has its centre at (96
    // + 128) * 0.7 = 156.8. The half width is a third of the cell's width, here 10.67.
    cx = (x0 + x1) * 0.7f;
    cz = (z0 + z1) * 0.7f;
    half = (x1 - x0) * 0.33333334f;
    return true;
}
} // namespace

bool startScreenTests() {
    if (gStarted)
        return true;
    if (!openTestWindow(640, 480))
        return false;
    static PALETTE palette; // the screens here draw without one
    buildGamePieces(palette);
    gDrawTarget = createTestBitmap(640, 480);
    // Set last, so that after a failed start the next call tries again.
    gStarted = true;
    return true;
}

void setStack(std::initializer_list<Screen*> screens) {
    destroyAllScreens();
    int i = 0;
    for (Screen* s : screens)
        gScreenStack.slots[i++] = s;
    // An empty list leaves top at -1, and no screen is entered.
    gScreenStack.top = i - 1;
    if (i > 0)
        topScreen()->enter();
}

std::string stackShape() {
    std::string shape;
    for (int i = 0; i <= gScreenStack.top; i++) {
        if (i)
            shape += ",";
        shape += screenName(gScreenStack.slots[i]);
    }
    return shape;
}

void setKey(int k, bool down) {
    key[k] = down ? 1 : 0;
}

void releaseAllKeys() {
    for (int k = 0; k < KEY_MAX; k++)
        key[k] = 0;
    // Cleared with the keys, or an Escape held in one test would still count as held in the next.
    gPass.prevEsc = false;
}

Transition runPass(bool draw) {
    const Transition code = updateScreens(gPass);
    // The transition may have emptied the stack, and drawTop needs a screen on it.
    if (draw && topScreen())
        drawTop();
    return code;
}

bool runPassesKeepingShape(int n) {
    const std::string shape = stackShape();
    for (int i = 0; i < n; i++) {
        runPass();
        // Only class names are compared, so a screen replaced by another of its own class goes
        // unnoticed.
        if (stackShape() != shape)
            return false;
    }
    return true;
}

void drawTop() {
    clear_bitmap(gDrawTarget);
    topScreen()->draw();
}

int countLit(int ramp, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            const int p = getpixel(gDrawTarget, x, y);
            // Colour 0 has the same top bits as the grey ramp and must be ruled out by itself;
            // 0x45 counts for ramp 0x40.
            if (p != 0 && (p & 0xC0) == ramp)
                n++;
        }
    return n;
}

bool findBuilding(bool target, float& cx, float& cz, float& halfWidth) {
    if (!gCity.root)
        return false;
    return findIn(gCity.root, -128, -128, 128, 128, target, cx, cz, halfWidth);
}
