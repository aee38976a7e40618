// The one entry point of vorhalt_bench; every bench/*.cpp only registers its
// benchmarks (and opens a window itself when it needs SCREEN_W/SCREEN_H, with
// openTestWindow from support/allegro_env.h). Prints the glow/fastline cost ratio when both ran.
#include <cstdio>
#include <map>
#include <string>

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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("BM_GlowLine", "BM_AllegroFastline");
    benchmark::Shutdown();
    return 0;
}
