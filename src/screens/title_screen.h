// The attract sequence at the bottom of the screen stack: the rising and
// tumbling title with the turning wrapped box, then the crawl of the story
// and instructions. Space starts a game, K shows the controls.
#pragma once
#include "app/screen_stack.h"
#include "render/mesh.h"

// The story and instructions, one crawl line each, ended by a null entry.
extern const char* const gInstructionLines[];

// Adds the eight ribbon segments of the x = 1 face, both face indices set to
// face, under the current matrix.
void addRibbon(int face);

class TitleScreen : public Screen {
  public:
    TitleScreen();
    ~TitleScreen() override;
    Transition update() override;
    void draw() override;
    void enter() override;

    int frame = 0;       // updates since the sequence last started
    int scrollLimit = 0; // crawl distance after which the sequence restarts
    Mesh* titleModel = nullptr;

  private:
    void drawTitlePhase(int f);
    void drawInstructions(int f);
};
