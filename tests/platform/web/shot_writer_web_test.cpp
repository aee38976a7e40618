// The browser's screenshots: each is the desktop's BMP file, handed to the
// page at once under the next shot name; one the page refuses keeps it.
// CTest labels: web
#include "shots/shot_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shots/bmp_file.h"
#include "platform/web/recording_host.h"
#include "support/shot_fixtures.h"

namespace {

TEST(WebShots, EachShotIsTheWholeFileUnderTheNextFreeName) {
    installRecordingHost();
    BITMAP* frame = patternFrame(37, 5); // rows padded in the file
    ASSERT_NE(frame, nullptr);
    PALETTE pal;
    patternPalette(pal);
    std::vector<unsigned char> file(bmpFileSize(37, 5));
    copyBmpRows(frame, file.data());
    writeBmpHeader(37, 5, pal, file.data());
    const std::string sent =
        " " + std::to_string(file.size()) + " " + std::to_string(fnv1a(file.data(), file.size()));

    const unsigned long before = screenshotsTaken();
    initScreenshots(ShotPlaceBeside);
    takeScreenshot(frame, pal);
    takeScreenshot(frame, pal);
    setHostAnswer("saveFile", 0); // past the page's memory bound
    takeScreenshot(frame, pal);
    setHostAnswer("saveFile", 1);
    takeScreenshot(frame, pal);
    finishScreenshots();
    EXPECT_EQ(takeHostLog(), "saveFile shot0000.bmp" + sent + "\nsaveFile shot0001.bmp" + sent +
                                 "\nsaveFile shot0002.bmp" + sent + "\nsaveFile shot0002.bmp" +
                                 sent + "\n");
    EXPECT_EQ(screenshotsTaken() - before, 4u);
    destroy_bitmap(frame);
}

// The name the log's one saveFile line carries.
std::string savedName(const std::string& log) {
    const std::string call = "saveFile ";
    if (log.compare(0, call.size(), call) != 0 || log.find('\n') != log.size() - 1)
        return "not one saveFile: " + log;
    return log.substr(call.size(), log.find(' ', call.size()) - call.size());
}

// However long the visit, the numbers end where the desktop's do: once
// shot9999.bmp is handed out, every later shot takes it again.
TEST(WebShots, NumbersCountUpToShot9999AndStayThere) {
    installRecordingHost();
    BITMAP* frame = patternFrame(4, 2);
    ASSERT_NE(frame, nullptr);
    PALETTE pal;
    patternPalette(pal);
    initScreenshots(ShotPlaceBeside);
    int last = -1;
    for (int i = 0; i < 10000 && last < 9999; i++) {
        takeScreenshot(frame, pal);
        const std::string name = savedName(takeHostLog());
        if (last >= 0)
            ASSERT_EQ(name, shotName(last + 1));
        ASSERT_EQ(name.size(), 12u) << name;
        last = std::stoi(name.substr(4, 4));
    }
    ASSERT_EQ(last, 9999);
    for (int i = 0; i < 3; i++) {
        takeScreenshot(frame, pal);
        EXPECT_EQ(savedName(takeHostLog()), "shot9999.bmp");
    }
    destroy_bitmap(frame);
}

} // namespace
