// The benchmark program's entry point. Opens a 640x480 window first when a
// display is available, since the renderer reads SCREEN_W/SCREEN_H; prints
// the glow/fastline cost ratio when both of those benchmarks ran.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <allegro.h>
#include <benchmark/benchmark.h>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Single runs, or the mean when repetitions are asked for.
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if ((single || mean) && !run.error_occurred)
                perIteration_[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio(const char* a, const char* b) const {
        auto ia = perIteration_.find(a), ib = perIteration_.find(b);
        if (ia != perIteration_.end() && ib != perIteration_.end() && ib->second > 0)
            std::printf("%s / %s CPU time ratio: %.3f\n", a, b, ia->second / ib->second);
    }

  private:
    std::map<std::string, double> perIteration_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (std::getenv("DISPLAY") && allegro_init() == 0) {
        set_color_depth(8);
        if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0)
            std::fprintf(stderr, "no 640x480 window: %s\n", allegro_error);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("BM_GlowLine", "BM_AllegroFastline");
    benchmark::Shutdown();
    return 0;
}
