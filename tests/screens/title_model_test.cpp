// The wrapped box of the title: every ribbon segment turned onto the face it
// names, the bow on top, the box edges split where the ribbon crosses them.
#include <gtest/gtest.h>

#include <cmath>

#include "render/matrix_stack.h"
#include "screens/title_screen.h"
#include "support/screen_driver.h"

namespace {

float onFace(const Mesh* m, int face, const float p[3]) {
    const MeshFace& f = m->faces[face];
    return f.normal[0] * p[0] + f.normal[1] * p[1] + f.normal[2] * p[2] - f.distance;
}

TEST(TitleModelTest, EdgesLieOnTheFacesTheyName) {
    if (!startScreenTests())
        GTEST_SKIP() << "no display";
    TitleScreen title;
    const Mesh* m = title.titleModel;
    ASSERT_EQ(m->faceCount, 6u);
    ASSERT_EQ(m->edgeCount, 79u);

    const int ribbonOrder[6] = {0, 4, 1, 5, 3, 2};
    for (int i = 0; i < 79; i++) {
        SCOPED_TRACE(i);
        const MeshEdge& e = m->edges[i];
        if (i < 48) { // ribbon, eight segments a face
            const int face = ribbonOrder[i / 8];
            EXPECT_EQ(e.faceA, face);
            EXPECT_EQ(e.faceB, face);
            EXPECT_NEAR(onFace(m, face, e.start), 0, 1e-5);
            EXPECT_NEAR(onFace(m, face, e.end), 0, 1e-5);
            EXPECT_EQ(e.colour, ColourGreen);
        } else if (i < 55) { // bow, standing on the top face
            EXPECT_EQ(e.faceA, 2);
            EXPECT_EQ(e.faceB, 2);
            EXPECT_GE(e.start[1], 1);
            EXPECT_GE(e.end[1], 1);
            EXPECT_EQ(e.colour, ColourGreen);
        } else { // box edge halves, 0.8 long, on both their faces
            for (int f : {e.faceA, e.faceB}) {
                EXPECT_NEAR(onFace(m, f, e.start), 0, 1e-6);
                EXPECT_NEAR(onFace(m, f, e.end), 0, 1e-6);
            }
            const float d[3] = {e.end[0] - e.start[0], e.end[1] - e.start[1],
                                e.end[2] - e.start[2]};
            EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 0.8f, 1e-6);
            EXPECT_EQ(e.colour, ColourBlue);
        }
    }
    // The first box edge, between faces 0 and 2, from its negative end.
    const MeshEdge& first = m->edges[55];
    EXPECT_EQ(first.faceA, 0);
    EXPECT_EQ(first.faceB, 2);
    EXPECT_FLOAT_EQ(first.start[2], -1);
    EXPECT_FLOAT_EQ(first.end[2], -0.2f);
}

} // namespace
