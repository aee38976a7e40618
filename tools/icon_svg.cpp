// Writes the game's icon as SVG on stdout: the title screen's wrapped box,
// built by the title screen itself and seen as the title shows it, each
// visible edge a glowing line in its own colour on a transparent ground.
// Lines that read at 256 pixels vanish at 16, so the strokes are made for
// one size. Usage: icon_svg [PIXELS] (default 256, the scalable icon);
// tools/make_icon.sh renders every size with rsvg-convert.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "render/matrix_stack.h"
#include "render/mesh.h"
#include "screens/title_screen.h"

namespace {

struct Line {
    float x1, y1, x2, y2;
    int colour;
};

// The model's turn on the title screen at which it stands three-quarters on.
constexpr float TurnDegrees = 210.0f;

const char* colourOf(int ramp) {
    // Full intensity of the game's ramps, a little lighter in the core so
    // the blue box still reads on a dark panel.
    return ramp == ColourGreen ? "#00fc00" : "#0000fc";
}

const char* coreOf(int ramp) {
    return ramp == ColourGreen ? "#b4ffb4" : "#a0a0ff";
}

} // namespace

int main(int argc, char** argv) {
    const double pixels = argc > 1 ? std::atof(argv[1]) : 256.0;
    if (!(pixels >= 8 && pixels <= 4096)) {
        std::fprintf(stderr, "usage: icon_svg [PIXELS]\n");
        return 2;
    }
    initMatrixStack();
    TitleScreen title;
    Mesh* mesh = title.titleModel;

    // The title's view of the model: below and ahead of the eye, turning.
    loadIdentity();
    translate(0, -5, 10);
    rotate(TurnDegrees, 0, 1, 0);
    std::vector<bool> facing(mesh->faceCount);
    for (uint32_t i = 0; i < mesh->faceCount; i++)
        facing[i] = faceFacesViewer(mesh->faces[i]) > 0.0f;

    std::vector<Line> lines;
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (uint32_t i = 0; i < mesh->edgeCount; i++) {
        const MeshEdge& e = mesh->edges[i];
        if (!facing[size_t(e.faceA)] && !facing[size_t(e.faceB)])
            continue;
        float a[3], b[3];
        apply_matrix_f(gMatrixStack.top, e.start[0], e.start[1], e.start[2], &a[0], &a[1], &a[2]);
        apply_matrix_f(gMatrixStack.top, e.end[0], e.end[1], e.end[2], &b[0], &b[1], &b[2]);
        Line l = {a[0] / a[2], -a[1] / a[2], b[0] / b[2], -b[1] / b[2], e.colour};
        minX = std::min({minX, l.x1, l.x2});
        maxX = std::max({maxX, l.x1, l.x2});
        minY = std::min({minY, l.y1, l.y2});
        maxY = std::max({maxY, l.y1, l.y2});
        lines.push_back(l);
    }

    // A 256-unit square; the model fills it less a margin for the glow.
    const double units = 256.0, perPixel = units / pixels;
    // A core of at least a pixel; small icons have little room for glow.
    const double core = std::max(4.0, 1.0 * perPixel);
    const double glow = core * (pixels < 40 ? 1.7 : 2.6);
    const double span = std::max(maxX - minX, maxY - minY);
    const double fit = (units - 2 * glow) / span;
    const double offX = (units - fit * (maxX - minX)) / 2 - fit * minX;
    const double offY = (units - fit * (maxY - minY)) / 2 - fit * minY;

    std::printf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                "viewBox=\"0 0 256 256\">\n"
                "  <title>Vorhalt!</title>\n"
                "  <g fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n");
    // Glow first, cores on top, as light adds up where lines cross.
    for (int pass = 0; pass < 2; pass++) {
        std::printf("    <g stroke-width=\"%.2f\"%s>\n", pass ? core : glow,
                    pass ? "" : " stroke-opacity=\"0.45\"");
        for (const Line& l : lines)
            std::printf("      <line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" "
                        "stroke=\"%s\"/>\n",
                        offX + fit * l.x1, offY + fit * l.y1, offX + fit * l.x2, offY + fit * l.y2,
                        pass ? coreOf(l.colour) : colourOf(l.colour));
        std::printf("    </g>\n");
    }
    std::printf("  </g>\n</svg>\n");
    return 0;
}
