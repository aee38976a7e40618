// What a screenshot costs the game's thread: the copy of the frame, laid out
// as the BMP file's rows (the writer thread does the rest). Held F12 pays it
// once per drawn frame.
#include <vector>

#include <allegro.h>
#include <benchmark/benchmark.h>

#include "shots/bmp_file.h"
#include "support/allegro_env.h"

namespace {

void BM_ScreenshotCopy(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = width * 3 / 4;
    BITMAP* frame = startAllegroWithoutDisplay() ? create_bitmap_ex(8, width, height) : nullptr;
    if (!frame) {
        state.SkipWithError("no bitmap");
        return;
    }
    clear_to_color(frame, 17);
    std::vector<unsigned char> file(bmpFileSize(width, height));
    for (auto _ : state) {
        copyBmpRows(frame, file.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height);
    destroy_bitmap(frame);
}
BENCHMARK(BM_ScreenshotCopy)->Arg(640)->Arg(1024)->Unit(benchmark::kMicrosecond);

} // namespace
