// Transitions on the headless window. Time there is virtual, so a run costs only its
// drawing: a step is what lies between two waits (the first from the start, set-up
// included). Presents are counted, not shown (their cost is the presenter's, measured on
// its own). Goal: every step of every number within 1 ms in both families.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/SystemData.h"
#include "bench/BenchSupport.h"
#include "effects/Transition.h"
#include "effects/TransitionPixels.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter16.h"
#include "engine/Presenter32.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"

namespace {

using Clock = std::chrono::steady_clock;

// Step boundaries in seconds since the run began.
struct StepLog {
    Clock::time_point start;
    std::vector<double> ticks;  // one per wait
    std::vector<double> presentsAt;
    double Now() const { return std::chrono::duration<double>(Clock::now() - start).count(); }
};
StepLog* g_log = nullptr;

void Tick() {
    if (g_log) g_log->ticks.push_back(g_log->Now());
}

template <class Base>
class TimedPresenter : public Base {
public:
    EngineError Present(const Rect*) override {
        if (g_log) g_log->presentsAt.push_back(g_log->Now());
        return 0;
    }
};

// The slowest step of a run. An effect that never waits is timed between presents.
double SlowestStep(const StepLog& log, double end) {
    const std::vector<double>& marks = log.ticks.empty() ? log.presentsAt : log.ticks;
    double slowest = 0, from = 0;
    for (double t : marks) {
        slowest = std::max(slowest, t - from);
        from = t;
    }
    return std::max(slowest, end - from);
}

uint32_t OldRgb(int32_t x, int32_t y) { return uint32_t((x * 7) & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | 0x40u; }
uint32_t NewRgb(int32_t x, int32_t y) { return 0xC0u << 16 | uint32_t((x + 2 * y) & 0xFF) << 8 | uint32_t((y * 5) & 0xFF); }

void Paint(DrawingSurface* s, uint32_t (*f)(int32_t, int32_t)) {
    const bool is16 = s->GetFormat() == kPixelFormatRgb555;
    void* p = s->LockPixels();
    for (int32_t y = 0; y < s->GetHeight(); ++y)
        for (int32_t x = 0; x < s->GetWidth(); ++x) {
            const uint32_t c = f(x, y);
            const size_t i = size_t(y) * s->GetPitch() + x;
            if (is16)
                static_cast<uint16_t*>(p)[i] = uint16_t(((c >> 19) & 31u) << 10 | ((c >> 11) & 31u) << 5 | ((c >> 3) & 31u));
            else
                static_cast<uint32_t*>(p)[i] = c;
        }
    s->UnlockPixels();
}

// An 800 x 600 rule image of 24-bit rows whose blue byte walks all 32 levels (and a few
// past them) in a noisy order, so every level has pixels in every row.
std::string WriteRule(const std::filesystem::path& folder, const char* name) {
    const int32_t w = 800, h = 600;
    std::vector<uint8_t> f(54 + size_t(w) * h * 3, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, uint32_t(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    f[26] = 1;
    f[28] = 24;
    put32(34, uint32_t(w * h * 3));
    uint32_t x = 7;
    for (size_t i = 54; i < f.size(); i += 3) {
        x = x * 1664525u + 1013904223u;
        f[i] = uint8_t((x >> 24) % 40);
    }
    std::filesystem::create_directories(folder);
    FILE* out = std::fopen((folder / (std::string(name) + ".bmp")).string().c_str(), "wb");
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
    return folder.string() + "/";
}

// One run of every number from `first` to `last` in the family; the slowest step of each.
// With two passes the first only warms the surfaces' blocks and the caches.
template <class P>
std::vector<double> SlowestSteps(int32_t bitsPerPixel, TransitionType first = 0,
                                 TransitionType last = kTransitionTypeCount - 1, int32_t passes = 1) {
    namespace hl = platform::headless;
    platform::UseBackend(platform::BackendKind::Headless);
    hl::Reset();
    hl::SetCloseWhenExhausted(false);
    const platform::WindowHandle window = platform::CreateMainWindow("transition bench", &bench::DefaultProc);
    std::vector<double> slowest;
    auto presenter = std::make_unique<TimedPresenter<P>>();
    if (bench::InitPresenter(*presenter, window, bitsPerPixel) != 0) {
        platform::DestroyWindow(window);
        return slowest;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velm_transition_bench_" + std::to_string(bitsPerPixel));
    g_AppContext.imageFolder.Assign(WriteRule(folder, "rule_bench").c_str());
    g_AppContext.looseImages = 1;
    g_AppContext.presenter = presenter.get();
    g_AppContext.backBuffer = presenter->GetPrimarySurface();
    g_AppContext.mainWindow = window;
    const SystemDataBlock saved = g_SystemData.block;
    g_SystemData.block.transitionLevel = 0;
    DrawingSurface* image = presenter->CreateDrawingSurface(0);
    image->Create(800, 600);
    Paint(image, NewRgb);
    g_Transition.SetSoundTick(&Tick);
    g_Transition.Init();
    TransitionParams params{};
    std::snprintf(params.name, sizeof params.name, "rule_bench");
    for (int32_t pass = 0; pass < passes; ++pass)
    for (TransitionType n = first; n <= last; ++n) {
        platform::Message m;
        while (platform::PeekMessage(&m, platform::PM_REMOVE)) {}
        Paint(g_AppContext.backBuffer, OldRgb);
        StepLog log;
        log.start = Clock::now();
        g_log = &log;
        g_Transition.Start(image, n, &params, nullptr, nullptr);
        const double end = log.Now();
        g_log = nullptr;
        if (pass == passes - 1)
            slowest.push_back(SlowestStep(log, end));
    }
    g_Transition.SetSoundTick(nullptr);
    g_Transition.image = nullptr;
    if (g_Transition.work) {
        presenter->ReleaseSurface(g_Transition.work);
        g_Transition.work = nullptr;
    }
    g_SystemData.block = saved;
    g_AppContext.presenter = nullptr;
    g_AppContext.backBuffer = nullptr;
    g_AppContext.mainWindow = 0;
    g_AppContext.looseImages = 0;
    g_AppContext.imageFolder.Assign("");
    presenter->ReleaseSurface(image);
    presenter->Term();
    platform::DestroyWindow(window);
    hl::Reset();
    std::filesystem::remove_all(folder);
    return slowest;
}

// Counters: the slowest step of any number (ms) and its number, and the slowest step of
// the groups a player notices first.
void ReportSteps(benchmark::State& state, const std::vector<double>& worst) {
    if (worst.empty()) {
        state.SkipWithError("no presenter");
        return;
    }
    const auto at = std::max_element(worst.begin(), worst.end());
    state.counters["slowest_ms"] = *at * 1e3;
    state.counters["slowest_number"] = double(at - worst.begin());
    auto group = [&](const char* name, int32_t first, int32_t last) {
        state.counters[name] = *std::max_element(worst.begin() + first, worst.begin() + last + 1) * 1e3;
    };
    group("blur30_31_ms", 30, 31);
    group("spin33_36_ms", 33, 36);
    group("rule50_ms", 50, 50);
    group("band80_83_ms", 80, 83);
    group("fade20_27_ms", 20, 27);
    // Every number over the goal by name.
    for (size_t n = 0; n < worst.size(); ++n)
        if (worst[n] > 1e-3) {
            char name[32];
            std::snprintf(name, sizeof name, "over_%02zu_ms", n);
            state.counters[name] = worst[n] * 1e3;
        }
}

// Each number's slowest step, the least of three runs (noise from other work left out).
template <class P>
void SlowestStepOfEveryNumber(benchmark::State& state, int32_t bitsPerPixel) {
    std::vector<double> worst;
    for (auto _ : state) {
        const std::vector<double> run = SlowestSteps<P>(bitsPerPixel);
        if (worst.empty()) worst = run;
        for (size_t i = 0; i < run.size() && i < worst.size(); ++i) worst[i] = std::min(worst[i], run[i]);
    }
    ReportSteps(state, worst);
}

void BM_TransitionSlowestStep32(benchmark::State& state) { SlowestStepOfEveryNumber<Presenter32>(state, 24); }
BENCHMARK(BM_TransitionSlowestStep32)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TransitionSlowestStep16(benchmark::State& state) { SlowestStepOfEveryNumber<Presenter16>(state, 16); }
BENCHMARK(BM_TransitionSlowestStep16)->Unit(benchmark::kMillisecond)->Iterations(3);

// One number's slowest step (ms), for following one effect: arguments number, bits per pixel.
void BM_TransitionNumber(benchmark::State& state) {
    const auto n = TransitionType(state.range(0));
    const auto bits = int32_t(state.range(1));
    double worst = 0;
    for (auto _ : state) {
        const std::vector<double> run =
            bits == 16 ? SlowestSteps<Presenter16>(16, n, n, 2) : SlowestSteps<Presenter32>(24, n, n, 2);
        if (run.empty()) {
            state.SkipWithError("no presenter");
            return;
        }
        worst = worst == 0 ? run[0] : std::min(worst, run[0]);
    }
    state.counters["slowest_ms"] = worst * 1e3;
}
BENCHMARK(BM_TransitionNumber)
    ->ArgsProduct({{30, 31, 50, 61}, {24, 16}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_TransitionPlainCopy(benchmark::State& state) {
    platform::UseBackend(platform::BackendKind::Headless);
    platform::headless::Reset();
    const platform::WindowHandle window = platform::CreateMainWindow("transition bench", &bench::DefaultProc);
    Presenter32 presenter;
    if (bench::InitPresenter(presenter, window, 24) != 0) {
        state.SkipWithError("no presenter");
        return;
    }
    g_AppContext.presenter = &presenter;
    g_AppContext.backBuffer = presenter.GetPrimarySurface();
    DrawingSurface* image = presenter.CreateDrawingSurface(0);
    image->Create(800, 600);
    image->FillRect(0x336699, nullptr);
    g_SystemData.block.transitionLevel = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(g_Transition.Start(image, 0, nullptr, nullptr, nullptr));
    state.SetItemsProcessed(int64_t(state.iterations()) * 800 * 600);
    g_Transition.image = nullptr;
    g_AppContext.presenter = nullptr;
    g_AppContext.backBuffer = nullptr;
    presenter.ReleaseSurface(image);
    presenter.Term();
    platform::DestroyWindow(window);
    platform::headless::Reset();
}
BENCHMARK(BM_TransitionPlainCopy)->Unit(benchmark::kMicrosecond);

// The blur computed once before the fades through a blurred picture, in both families.
// Blended: the faint blend of a second picture made row by row as the blur reads it.
template <class P>
void TransitionBlur(benchmark::State& state, int32_t bitsPerPixel, bool blended = false) {
    platform::UseBackend(platform::BackendKind::Headless);
    platform::headless::Reset();
    const platform::WindowHandle window = platform::CreateMainWindow("transition bench", &bench::DefaultProc);
    P presenter;
    if (bench::InitPresenter(presenter, window, bitsPerPixel) != 0) {
        state.SkipWithError("no presenter");
        return;
    }
    DrawingSurface* a = presenter.CreateDrawingSurface(0);
    DrawingSurface* b = presenter.CreateDrawingSurface(0);
    a->Create(800, 600);
    b->Create(800, 600);
    Paint(a, NewRgb);
    DrawingSurface* image = presenter.CreateDrawingSurface(0);
    image->Create(800, 600);
    Paint(image, OldRgb);
    for (auto _ : state) {
        if (blended)
            BlurBlendedForTransition(a, image, b);
        else
            BlurForTransition(a, b);
        benchmark::ClobberMemory();
    }
    presenter.ReleaseSurface(image);
    state.SetItemsProcessed(int64_t(state.iterations()) * 800 * 600);
    presenter.ReleaseSurface(a);
    presenter.ReleaseSurface(b);
    presenter.Term();
    platform::DestroyWindow(window);
    platform::headless::Reset();
}

void BM_TransitionBlur(benchmark::State& state) { TransitionBlur<Presenter32>(state, 24); }
BENCHMARK(BM_TransitionBlur)->Unit(benchmark::kMillisecond);

void BM_TransitionBlur16(benchmark::State& state) { TransitionBlur<Presenter16>(state, 16); }
BENCHMARK(BM_TransitionBlur16)->Unit(benchmark::kMillisecond);

void BM_TransitionBlurBlended(benchmark::State& state) { TransitionBlur<Presenter32>(state, 24, true); }
BENCHMARK(BM_TransitionBlurBlended)->Unit(benchmark::kMillisecond);

void BM_TransitionBlurBlended16(benchmark::State& state) { TransitionBlur<Presenter16>(state, 16, true); }
BENCHMARK(BM_TransitionBlurBlended16)->Unit(benchmark::kMillisecond);

}  // namespace
