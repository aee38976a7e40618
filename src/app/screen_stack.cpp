// The screen stack and the transitions the top screen asks for.
#include "app/screen_stack.h"

#include <cstddef>

ScreenStack gScreenStack = {{nullptr, nullptr, nullptr, nullptr, nullptr}, -1, 0};

static void destroySlot(int index) {
    delete gScreenStack.slots[index];
    gScreenStack.slots[index] = nullptr;
}

static void moveSlot(int from, int to) {
    gScreenStack.slots[to] = gScreenStack.slots[from];
    gScreenStack.slots[from] = nullptr;
}

static bool queued(int index) {
    return index >= 0 && index < ScreenStackSize && gScreenStack.slots[index] != nullptr;
}

// Screens queued in this pass that the applied code did not take (TransNone,
// TransPop, an Escape override, a surplus second screen) would otherwise sit
// in a slot above the top for ever: destroy them now.
static void destroyUnconsumed() {
    for (int i = gScreenStack.top + 1; i < ScreenStackSize; i++)
        destroySlot(i);
}

void beginScreenUpdate() {
    gScreenStack.queuePos = gScreenStack.top + 1;
}

void queueScreen(Screen* s) {
    int pos = gScreenStack.queuePos++;
    // A screen that has no free slot above the top is dropped rather than
    // written past the stack or over a live screen.
    if (pos <= gScreenStack.top || pos >= ScreenStackSize || gScreenStack.slots[pos]) {
        delete s;
        return;
    }
    gScreenStack.slots[pos] = s;
}

Screen* topScreen() {
    return gScreenStack.top >= 0 ? gScreenStack.slots[gScreenStack.top] : nullptr;
}

void applyTransition(Transition code) {
    ScreenStack& st = gScreenStack;
    int top = st.top;
    if (top < 0)
        return;
    // A code whose screens were never queued is treated as no change: acting
    // on it would enter or move an empty slot.
    switch (code) {
    case TransPush:
    case TransReplace:
        if (!queued(top + 1))
            code = TransNone;
        break;
    case TransReplacePush:
        if (!queued(top + 1) || !queued(top + 2))
            code = TransNone;
        break;
    case TransPopReplace:
        if (top < 1 || !queued(top + 1))
            code = TransNone;
        break;
    default:
        break;
    }

    switch (code) {
    case TransPop:
        st.slots[top]->leave();
        destroySlot(top);
        st.top = top - 1;
        destroyUnconsumed();
        if (st.top >= 0)
            st.slots[st.top]->enter();
        break;
    case TransPush:
        st.slots[top]->leave();
        st.top = top + 1;
        destroyUnconsumed();
        st.slots[st.top]->enter();
        break;
    case TransReplace:
        st.slots[top]->leave();
        destroySlot(top);
        moveSlot(top + 1, top);
        destroyUnconsumed();
        st.slots[top]->enter();
        break;
    case TransReplacePush:
        st.slots[top]->leave();
        destroySlot(top);
        moveSlot(top + 1, top);
        moveSlot(top + 2, top + 1);
        st.top = top + 1;
        destroyUnconsumed();
        st.slots[st.top]->enter();
        break;
    case TransPopReplace:
        st.slots[top]->leave();
        destroySlot(top);
        // The screen below already had its leave when it was covered.
        destroySlot(top - 1);
        moveSlot(top + 1, top - 1);
        st.top = top - 1;
        destroyUnconsumed();
        st.slots[st.top]->enter();
        break;
    default:
        destroyUnconsumed();
        break;
    }
}

void unwindToBottom() {
    while (gScreenStack.top > 1) {
        gScreenStack.slots[gScreenStack.top]->leave();
        destroySlot(gScreenStack.top);
        gScreenStack.top--;
    }
}

void destroyAllScreens() {
    for (int i = ScreenStackSize - 1; i >= 0; i--)
        destroySlot(i);
    gScreenStack.top = -1;
}
