// A long evening of play: the demo game headless for the given minutes of virtual time,
// looping from the title through the story (its choice, its movie, its ending) and back,
// with a save, a load and the configuration screen in every loop. The program's resident
// memory is read at the start of each loop; after the first loop it should stay flat
// (caches have fixed bounds).
//
// VELM_LONG_PLAY_MINUTES replaces the 30 minutes (of both benchmarks). Counters: loops, rss_loop1_kB (after the first loop), rss_last_kB, growth_per_loop_kB
// (the least-squares slope over the loops after the first), peak_kB, and
// sanitizer_reports: files the sanitizers wrote (a program built with VELM_SANITIZE; point
// VELM_DEMO_GAME at that build's demo/game folder).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "DemoGame.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kLoopMs = 90000;

// One loop: F12 (which the game ignores) marks its start in the log; then the title's
// new game, clicks on the choice's first row and at the top (each advances the story),
// the game bar's save screen (a row, then Yes of the overwrite box), its load screen (the
// row loads) and its configuration screen, left with Esc.
std::string LoopInput() {
    std::ostringstream s;
    s << "+0 press F12\n+100 move 480 40\n+500 click left 480 40\n";
    uint32_t used = 600;
    auto round = [&] {
        s << "+300 move 300 148\n+100 click left 300 148\n+300 move 480 40\n+100 click left 480 40\n";
        used += 800;
    };
    for (int i = 0; i < 8; ++i) round();
    s << "+500 move 747 470\n+300 click left 747 470\n+1500 move 400 125\n+300 click left 400 125\n"
      << "+1000 move 349 325\n+300 click left 349 325\n+1500 press ESCAPE\n"
      << "+1500 move 480 40\n+300 move 747 485\n+300 click left 747 485\n+1500 move 400 125\n+300 click left 400 125\n"
      << "+1500 press ESCAPE\n+1500 move 480 40\n+300 move 747 500\n+300 click left 747 500\n+1500 press ESCAPE\n";
    used += 14400;
    while (used + 800 <= kLoopMs) round();
    s << '+' << kLoopMs - used << " move 1 1\n";
    return s.str();
}

// Least-squares slope of the samples per loop.
double Slope(const std::vector<int64_t>& y) {
    const double n = double(y.size());
    if (y.size() < 2) return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        sx += double(i), sy += double(y[i]), sxx += double(i) * double(i), sxy += double(i) * double(y[i]);
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// The whole evening's input: the logo, the loops, then the title's end.
std::string EveningInput(int loops) {
    std::string input = "3900 move 1 1\n";
    const std::string loop = LoopInput();
    for (int i = 0; i < loops; ++i) input += loop;
    input += "+0 press F12\n+500 press ESCAPE\n+300 press LEFT\n+200 press RETURN\n+3000 move 1 1\n";
    return input;
}

// VELM_LONG_PLAY_MINUTES shortens (or lengthens) the evening.
int Minutes(const benchmark::State& state) {
    const char* asked = std::getenv("VELM_LONG_PLAY_MINUTES");
    return asked && std::atoi(asked) > 0 ? std::atoi(asked) : int(state.range(0));
}

void BM_LongPlay(benchmark::State& state) {
    const int minutes = Minutes(state);
    std::string error;
    const fs::path game = bench::FreshGame("long_play", &error);
    if (game.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int loops = int(uint64_t(minutes) * 60000 / kLoopMs);
    platform::MeasuredRunSpec spec = bench::HeadlessRun(game, "0", EveningInput(loops), "input.txt");
    spec.lineFileVariable = "VELM_HEADLESS_LOG";
    spec.sampleMark = "WM_KEYDOWN w=0x7b";
    spec.environment.push_back("ASAN_OPTIONS=log_path=" + (game / "sanitizer").string() + ":detect_leaks=1");
    spec.environment.push_back("UBSAN_OPTIONS=log_path=" + (game / "sanitizer").string());
    platform::MeasuredRun run;
    for (auto _ : state) {
        run = platform::RunMeasured(spec);
        if (!run.started) {
            state.SkipWithError("the program did not start");
            return;
        }
        state.SetIterationTime(run.wallMs / 1000.0);
    }
    // The first sample is the first loop's start: the loops' ends are the later ones.
    std::vector<int64_t> after(run.residentKbAtSamples.begin() + (run.residentKbAtSamples.empty() ? 0 : 1),
                               run.residentKbAtSamples.end());
    int reports = 0;
    for (const auto& e : fs::directory_iterator(game))
        reports += e.path().filename().string().rfind("sanitizer", 0) == 0;
    state.counters["exit_code"] = run.exitCode;
    state.counters["loops"] = double(after.size());
    state.counters["rss_loop1_kB"] = after.empty() ? 0 : double(after.front());
    state.counters["rss_last_kB"] = after.empty() ? 0 : double(after.back());
    state.counters["growth_per_loop_kB"] = Slope(after);
    state.counters["peak_kB"] = double(run.peakResidentKb);
    state.counters["saves_made"] = fs::exists(game / "tovu_save.sav") ? 1 : 0;
    state.counters["sanitizer_reports"] = reports;
    std::string samples;
    for (int64_t kb : after) samples += std::to_string(kb) + " ";
    state.SetLabel("rss_kB per loop: " + samples);
}
BENCHMARK(BM_LongPlay)->ArgName("minutes")->Arg(30)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The same evening played as a player's script plays it, with no log, capture or sound file
// asked for: nothing the backend records may stay in memory. The peak of one loop's play is
// set against the peak of the whole evening; growth_per_minute_kB is their difference per
// minute of play beyond the first loop.
void BM_LongPlayUnrecorded(benchmark::State& state) {
    const int minutes = Minutes(state);
    const int loops = std::max(2, int(uint64_t(minutes) * 60000 / kLoopMs));
    std::string error;
    const fs::path game = bench::FreshGame("long_play_unrecorded", &error);
    if (game.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    platform::MeasuredRun shortRun, longRun;
    for (auto _ : state) {
        shortRun = platform::RunMeasured(bench::HeadlessRun(game, "0", EveningInput(1), "input.txt"));
        longRun = platform::RunMeasured(bench::HeadlessRun(game, "0", EveningInput(loops), "input.txt"));
        if (!shortRun.started || !longRun.started) {
            state.SkipWithError("the program did not start");
            return;
        }
        state.SetIterationTime(longRun.wallMs / 1000.0);
    }
    state.counters["exit_code"] = longRun.exitCode;
    state.counters["loops"] = loops;
    state.counters["peak_one_loop_kB"] = double(shortRun.peakResidentKb);
    state.counters["peak_kB"] = double(longRun.peakResidentKb);
    state.counters["growth_per_minute_kB"] =
        double(longRun.peakResidentKb - shortRun.peakResidentKb) / (double(loops - 1) * kLoopMs / 60000.0);
}
BENCHMARK(BM_LongPlayUnrecorded)->ArgName("minutes")->Arg(30)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
