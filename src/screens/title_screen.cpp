// The title's wrapped-box model, its rise and tumble, and the story crawl.
#include "screens/title_screen.h"

#include <allegro.h>

#include "app/saved_state.h"
#include "platform/sound.h"
#include "render/matrix_stack.h"
#include "render/stroke_font.h"
#include "screens/city_screen.h"
#include "screens/controls_screen.h"
#include "screens/flight_screen.h"
#include "world/models.h"

const char* const gInstructionLines[] = {
    "Faced with states he",
    "suspects of developing",
    "nuclear weapons, the",
    "leader has decided to",
    "launch a pre-emptive",
    "strike on key buildings",
    "in their command",
    "structure using the",
    "latest in mini-nukes.",
    "",
    "A missile launcher has",
    "been deployed to the",
    "outskirts of every major",
    "enemy city.",
    "",
    "OICW, a great war",
    "hero, must aim and",
    "guide the leader's",
    "missiles towards their",
    "strategically chosen",
    "targets.",
    "",
    "For each mission",
    "successfully completed",
    "you will be rewarded",
    "with more missiles for",
    "use on the next target.",
    "You will gain a further",
    "missile if you are able",
    "to hit your target without",
    "altering the path of",
    "the missile during flight.",
    "",
    "You will be penalised",
    "for every wrong building",
    "hit as this time the",
    "leader needs an",
    "ideologically clean",
    "victory.",
    nullptr,
};

namespace {

constexpr int TitleRiseFrames = 150;
constexpr int TitleEndFrame = 870; // last frame of the title phase
constexpr float CrawlStep = 0.025f;
constexpr float LineSpacing = 1.5f;

// The crawl distance at frame f. The float step is carried in double so that
// 2920 updates make a little more than 73 units: the crawl ends at 3790.
double crawlDistance(int f) {
    return (f - TitleEndFrame) * static_cast<double>(CrawlStep);
}

void addBowEdges() {
    static const float bow[7][6] = {
        {0, 1, 0, 0.4f, 1.35f, 0},         {0.4f, 1.35f, 0, 0.6f, 1.15f, 0},
        {0.6f, 1.15f, 0, 0, 1, 0},         {0, 1, 0, 0.05f, 1.5f, 0},
        {0.05f, 1.5f, 0, -0.25f, 1.5f, 0}, {-0.25f, 1.5f, 0, -0.3f, 1.1f, 0},
        {-0.3f, 1.1f, 0, 0, 1, 0},
    };
    for (const auto& e : bow)
        addEdge(2, 2, e[0], e[1], e[2], e[3], e[4], e[5]);
}

// Each box edge in two halves, the ribbon crossing the gap between them.
// Face f lies on axis f / 2, on the positive side for even f.
void addBoxEdges() {
    static const int pairs[12][2] = {{0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 2}, {1, 3},
                                     {1, 4}, {1, 5}, {2, 4}, {2, 5}, {3, 4}, {3, 5}};
    for (const auto& p : pairs) {
        float a[3], b[3];
        const int axisA = p[0] / 2, axisB = p[1] / 2;
        const int freeAxis = 3 - axisA - axisB;
        a[axisA] = b[axisA] = (p[0] % 2 == 0) ? 1.0f : -1.0f;
        a[axisB] = b[axisB] = (p[1] % 2 == 0) ? 1.0f : -1.0f;
        a[freeAxis] = -1.0f;
        b[freeAxis] = -0.2f;
        addEdge(p[0], p[1], a[0], a[1], a[2], b[0], b[1], b[2]);
        a[freeAxis] = 0.2f;
        b[freeAxis] = 1.0f;
        addEdge(p[0], p[1], a[0], a[1], a[2], b[0], b[1], b[2]);
    }
}

} // namespace

void addRibbon(int face) {
    addEdge(face, face, 1, -1, 0.2f, 1, -0.2f, 0.2f);
    addEdge(face, face, 1, 0.2f, 0.2f, 1, 1, 0.2f);
    addEdge(face, face, 1, -1, -0.2f, 1, -0.2f, -0.2f);
    addEdge(face, face, 1, 0.2f, -0.2f, 1, 1, -0.2f);
    addEdge(face, face, 1, 0.2f, -1, 1, 0.2f, -0.2f);
    addEdge(face, face, 1, 0.2f, 0.2f, 1, 0.2f, 1);
    addEdge(face, face, 1, -0.2f, -1, 1, -0.2f, -0.2f);
    addEdge(face, face, 1, -0.2f, 0.2f, 1, -0.2f, 1);
}

TitleScreen::TitleScreen() {
    int n = 0;
    while (gInstructionLines[n])
        n++;
    scrollLimit = (n + 10) / 2 + n + 10;

    titleModel = beginMesh(6, 79);
    pushMatrix();
    loadIdentity();
    addCubeFaces();

    // The ribbon of face 0 turned onto every other face in turn.
    setColour(ColourGreen);
    pushMatrix();
    addRibbon(0);
    rotate(90, 0, 1, 0);
    addRibbon(4);
    rotate(90, 0, 1, 0);
    addRibbon(1);
    rotate(90, 0, 1, 0);
    addRibbon(5);
    rotate(90, 0, 0, 1);
    addRibbon(3);
    rotate(180, 0, 0, 1);
    addRibbon(2);
    popMatrix();
    addBowEdges();

    setColour(ColourBlue);
    addBoxEdges();
    popMatrix();
}

TitleScreen::~TitleScreen() {
    freeMesh(titleModel);
}

void TitleScreen::enter() {
    playSound(SoundStart);
    frame = 0;
}

Transition TitleScreen::update() {
    frame++;
    if (frame == TitleEndFrame)
        playSound(SoundBounce);
    if (crawlDistance(frame) > scrollLimit) {
        playSound(SoundStart);
        frame = 0;
    }
    // Space is tested first: with both keys down a game starts.
    if (key[KEY_SPACE]) {
        stopSounds();
        gUnsteered = false; // the first city banner shows no praise
        queueScreen(new CityScreen);
        return TransPush;
    }
    if (key[KEY_K]) {
        stopSounds();
        queueScreen(new ControlsScreen);
        return TransPush;
    }
    return TransNone;
}

void TitleScreen::draw() {
    if (frame <= TitleEndFrame)
        drawTitlePhase(frame);
    else
        drawInstructions(frame);
}

void TitleScreen::drawTitlePhase(int f) {
    setColour(ColourGrey);
    pushMatrix();
    if (f <= TitleRiseFrames) {
        translate(0, (f - TitleRiseFrames) * 0.06666667f, 10);
        rotate(static_cast<float>(TitleRiseFrames - f), 0, 1, 0);
    } else {
        translate(0, 0, 10);
        rotate(static_cast<float>(f - TitleRiseFrames), 1, 0, 0);
    }
    drawText(AlignCentre, "Vorhalt!");
    popMatrix();
    if (f <= TitleRiseFrames)
        return;

    pushMatrix();
    setColour(ColourBlue);
    translate(0, 11.5f, 20);
    drawText(AlignCentre, "Highest city reached: %d", static_cast<int>(gHighestCity));
    setColour(ColourGrey);
    translate(0, -1.5f, 0);
    drawText(AlignCentre, "Press space to start");
    setColour(ColourRed);
    translate(0, -1.5f, 0);
    drawText(AlignCentre, "Press K to see controls");
    setColour(ColourGrey);
    translate(0, -13.5f, 10);
    drawText(AlignCentre, "By Quennick");
    translate(0, 0, -20);
    rotate(static_cast<float>(f), 0, 1, 0);
    drawMesh(titleModel);
    popMatrix();
}

void TitleScreen::drawInstructions(int f) {
    setColour(ColourRed);
    pushMatrix();
    translate(0, 7, 10);
    drawText(AlignCentre, "Game Instructions");
    popMatrix();

    setColour(ColourGrey);
    pushMatrix();
    translate(0, -7, 10);
    rotate(-50, 1, 0, 0); // the crawl plane leans away from the viewer
    const double s = crawlDistance(f);
    translate(0, static_cast<float>(s), 0);
    // Lines come in at the bottom and are never dropped at the top: they
    // leave the view by perspective and clipping.
    for (int i = 0; gInstructionLines[i]; i++) {
        if (!(s - LineSpacing * i > -LineSpacing))
            break;
        drawText(AlignCentre, "%s", gInstructionLines[i]);
        translate(0, -LineSpacing, 0);
    }
    popMatrix();
}
