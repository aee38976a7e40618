// The stack of game screens: only the top one is updated and drawn.
// Screens never touch the stack; they queue their successors with
// queueScreen inside update and return a Transition for the main loop.
#pragma once

typedef int Transition;
enum {
    TransNone = 0,
    TransPop = 1,
    TransPush = 2,
    TransReplace = 3,
    TransReplacePush = 4,
    TransPopReplace = 5,
};

class Screen {
  public:
    virtual ~Screen() {}
    virtual Transition update() = 0;
    virtual void draw() = 0;
    virtual void enter() {}
    virtual void leave() {}
};

constexpr int ScreenStackSize = 5;

struct ScreenStack {
    Screen* slots[ScreenStackSize];
    int top;      // -1 when empty
    int queuePos; // slot the next queueScreen fills
};

extern ScreenStack gScreenStack;

// Main loop, before each update: queue position = top + 1.
void beginScreenUpdate();
// Called from inside update only; the stack owns s from now on.
void queueScreen(Screen* s);
void applyTransition(Transition code);
// Escape: remove every screen above the bottom one, each with its leave.
void unwindToBottom();
// Shutdown: destroy what is left without leave.
void destroyAllScreens();
Screen* topScreen(); // null when empty
