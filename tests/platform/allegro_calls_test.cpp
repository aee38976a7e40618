// The library calls the game relies on, as Allegro 4 answers them: run on
// the desktop against Allegro itself (which keeps these expectations
// honest) and in the browser build against its stand-in, which must answer
// alike, bit for bit.
// CTest labels: linux
#include <gtest/gtest.h>

#include <allegro.h>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "support/shot_fixtures.h"

namespace {

TEST(AllegroFixedPoint, DivisionAndConversionRoundAndSaturate) {
    ASSERT_TRUE(startAllegroWithoutDisplay()); // allegro_errno is set up by it
    struct Case {
        const char* what;
        fixed (*compute)();
        fixed expected;
        bool range; // sets ERANGE
    };
    const Case cases[] = {
        {"1/3 rounds down", [] { return fixdiv(0x10000, 0x30000); }, 21845, false},
        {"2/3 rounds up", [] { return fixdiv(0x20000, 0x30000); }, 43691, false},
        {"-2/3 rounds away from zero", [] { return fixdiv(-0x20000, 0x30000); }, -43691, false},
        {"x/0", [] { return fixdiv(5, 0); }, 0x7FFFFFFF, true},
        {"-x/0", [] { return fixdiv(-5, 0); }, -0x7FFFFFFF, true},
        {"too large a quotient", [] { return fixdiv(0x7FFF0000, 0x8000); }, 0x7FFFFFFF, true},
        {"1.5 steps", [] { return ftofix(1.5 / 65536); }, 2, false},
        {"-1.5 steps", [] { return ftofix(-1.5 / 65536); }, -2, false},
        {"above 32767", [] { return ftofix(32767.5); }, 0x7FFFFFFF, true},
        {"below -32767", [] { return ftofix(-40000.0); }, -0x7FFFFFFF, true},
        {"product too large", [] { return fixmul(0x7FFF0000, 0x20000); }, 0x7FFFFFFF, true},
        {"product too small", [] { return fixmul(-0x7FFF0000, 0x20000); }, fixed(0x80000000), true},
    };
    for (const Case& c : cases) {
        *allegro_errno = 0;
        EXPECT_EQ(c.compute(), c.expected) << c.what;
        EXPECT_EQ(*allegro_errno == ERANGE, c.range) << c.what;
    }
}

// Every float the 3D calls give, over many inputs, folded into one number:
// a single bit off anywhere changes it. The number is the desktop's.
TEST(AllegroFloatMatrices, SameBitsAsTheLibrary) {
    uint64_t h = 14695981039346656037ull;
    auto fold = [&h](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    auto foldMatrix = [&](const MATRIX_f& m) {
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++)
                fold(m.v[i][j]);
            fold(m.t[i]);
        }
    };
    // Inputs drawn into an array first: the order in which a call's
    // arguments are evaluated differs between compilers.
    uint32_t seed = 2024;
    float in[19];
    const float scales[19] = {2,   2,   2,   512, 1000, 1000, 1000, 4,  4, 4,
                              100, 100, 100, 10,  10,   10,   10,   10, 10};
    MATRIX_f acc = identity_matrix_f;
    for (int i = 0; i < 20000; i++) {
        for (int k = 0; k < 19; k++) {
            seed = seed * 1103515245u + 12345u;
            in[k] = (float(seed >> 8) / float(1 << 24) - 0.5f) * scales[k];
        }
        MATRIX_f rot, move, scale, both;
        get_vector_rotation_matrix_f(&rot, in[0], in[1], in[2], in[3]);
        get_translation_matrix_f(&move, in[4], in[5], in[6]);
        get_scaling_matrix_f(&scale, in[7], in[8], in[9]);
        matrix_mul_f(&rot, &move, &both);
        matrix_mul_f(&scale, &both, &both);
        matrix_mul_f(&acc, &rot, &acc);
        foldMatrix(rot);
        foldMatrix(both);
        float x, y, z;
        apply_matrix_f(&both, in[10], in[11], in[12], &x, &y, &z);
        fold(x), fold(y), fold(z);
        cross_product_f(in[13], in[14], in[15], in[16], in[17], in[18], &x, &y, &z);
        fold(x), fold(y), fold(z);
        fold(vector_length_f(x, y, z));
        normalize_vector_f(&x, &y, &z);
        fold(x), fold(y), fold(z);
    }
    foldMatrix(acc);
    EXPECT_EQ(h, 4858623808752823025ull);
}

// What blit copies: the source rectangle clipped to the source bitmap and
// the destination's clipping rectangle, the rest untouched.
TEST(AllegroBitmaps, BlitClipsToBothBitmaps) {
    ASSERT_TRUE(startAllegroWithoutDisplay());
    BITMAP* src = patternFrame(8, 6);
    BITMAP* dst = create_bitmap_ex(8, 10, 9);
    ASSERT_TRUE(src && dst);
    const struct {
        int sx, sy, dx, dy, w, h;
    } cases[] = {
        {0, 0, 0, 0, 8, 6}, {2, 1, 3, 4, 4, 3},   {-2, -1, 0, 0, 5, 5}, {0, 0, -3, -2, 8, 6},
        {0, 0, 6, 7, 8, 6}, {5, 3, 0, 0, 10, 10}, {8, 0, 0, 0, 3, 3},   {0, 0, 10, 0, 3, 3},
        {1, 1, 1, 1, 0, 4}, {-9, 0, 0, 0, 4, 4},
    };
    for (const auto& c : cases) {
        clear_to_color(dst, 255);
        blit(src, dst, c.sx, c.sy, c.dx, c.dy, c.w, c.h);
        int differences = 0;
        for (int y = 0; y < dst->h; y++)
            for (int x = 0; x < dst->w; x++) {
                const int sx = x - c.dx + c.sx, sy = y - c.dy + c.sy;
                const bool copied = x >= c.dx && x < c.dx + c.w && y >= c.dy && y < c.dy + c.h &&
                                    sx >= 0 && sx < src->w && sy >= 0 && sy < src->h;
                differences += getpixel(dst, x, y) != (copied ? getpixel(src, sx, sy) : 255);
            }
        EXPECT_EQ(differences, 0) << c.sx << "," << c.sy << " -> " << c.dx << "," << c.dy << " "
                                  << c.w << "x" << c.h;
    }
    destroy_bitmap(src);
    destroy_bitmap(dst);
}

// A sub-bitmap shares its parent's pixels, is cut to the parent's size, and
// clips what is drawn into it to itself.
TEST(AllegroBitmaps, SubBitmapsShareAndClip) {
    ASSERT_TRUE(startAllegroWithoutDisplay());
    BITMAP* parent = create_bitmap_ex(8, 12, 10);
    ASSERT_NE(parent, nullptr);
    clear_to_color(parent, 9);
    BITMAP* sub = create_sub_bitmap(parent, 4, 3, 20, 5);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->w, 8);
    EXPECT_EQ(sub->h, 5);
    clear_bitmap(sub);
    rectfill(sub, -5, -5, 2, 1, 7); // the sub-bitmap's corner only
    hline(sub, 6, 4, 50, 8);
    putpixel(sub, 8, 0, 6); // outside: nothing
    EXPECT_EQ(getpixel(sub, 8, 0), -1);
    int nine = 0, zero = 0, seven = 0, eight = 0;
    for (int y = 0; y < parent->h; y++)
        for (int x = 0; x < parent->w; x++) {
            const int p = getpixel(parent, x, y);
            nine += p == 9, zero += p == 0, seven += p == 7, eight += p == 8;
        }
    EXPECT_EQ(seven, 3 * 2);
    EXPECT_EQ(eight, 2);
    EXPECT_EQ(zero, 8 * 5 - 6 - 2);
    EXPECT_EQ(nine, 12 * 10 - 8 * 5);
    EXPECT_EQ(getpixel(parent, 4, 3), 7);
    EXPECT_EQ(getpixel(parent, 11, 7), 8);
    destroy_bitmap(sub);
    destroy_bitmap(parent);
}

} // namespace
