// The BMP file of a frame against Allegro's own writer.
// CTest labels: linux
#include "shots/bmp_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/shot_fixtures.h"
#include "support/temp_files.h"

namespace {

// The game's own BMP writing gives exactly the bytes of Allegro's writer.
TEST(ScreenshotBmpTest, SameBytesAsAllegrosWriter) {
    ASSERT_TRUE(startAllegroWithoutDisplay());
    std::string dir = makeTempDir("vorhalt-bmp");
    PALETTE pal;
    patternPalette(pal);
    const struct {
        int w, h;
    } sizes[] = {{640, 480}, {1024, 768}, {37, 5}}; // the last pads its rows
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
        BITMAP* frame = patternFrame(size.w, size.h);
        ASSERT_NE(frame, nullptr);
        std::string path = dir + "/allegro.bmp";
        ASSERT_EQ(save_bmp(path.c_str(), frame, pal), 0);
        std::string expected = readWholeFile(path);
        std::string ours(bmpFileSize(size.w, size.h), '\xAA');
        copyBmpRows(frame, reinterpret_cast<unsigned char*>(&ours[0]));
        writeBmpHeader(size.w, size.h, pal, reinterpret_cast<unsigned char*>(&ours[0]));
        ASSERT_EQ(ours.size(), expected.size());
        EXPECT_TRUE(ours == expected)
            << "first difference at byte "
            << std::mismatch(ours.begin(), ours.end(), expected.begin()).first - ours.begin();
        destroy_bitmap(frame);
    }
    removeTree(dir);
}

} // namespace
