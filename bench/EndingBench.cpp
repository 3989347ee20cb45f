// One frame of the ending at the busiest point of the roll (t = 87 s: the background copy,
// five masked strips) and with the logo rising over it, in both pixel families, against
// a plain copy of the back buffer's bytes. It runs every loop turn, so it must stay far
// under the loop's frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/DrawingSurface.h"
#include "engine/Presenter16.h"
#include "engine/Presenter32.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"
#include "screens/EndingScreen.h"
#include "screens/ScreenCalls.h"
#include "bench/BenchSupport.h"

namespace {

// Stand-in sheets of the right sizes; the real ones come from the game's archive.
struct EndingCalls : ScreenCalls {
    Presenter* presenter = nullptr;
    uint32_t now = 0;
    DrawingSurface* BackBuffer() override { return presenter->GetPrimarySurface(); }
    DrawingSurface* CreateSurface(int32_t kind, int32_t w, int32_t h) override {
        DrawingSurface* s = presenter->CreateDrawingSurface(kind);
        if (s && w > 0 && h > 0) s->Create(w, h);
        return s;
    }
    void ReleaseSurface(DrawingSurface* s) override {
        if (s) presenter->ReleaseSurface(s);
    }
    int32_t LoadImage(DrawingSurface* s, const char* name) override {
        const std::string n(name);
        if (n == "p_endstaff") {
            s->Create(1600, 40 * 32);
            s->FillRect(0x00C0C0C0, nullptr);
        } else if (n == "p_endlogo") {
            s->Create(2400, 400);
            s->FillRect(0x00FFFFFF, nullptr);
        } else {
            s->Create(800, 600);
            s->FillRect(0x00336699, nullptr);
        }
        return 1;
    }
    uint32_t NowMs() override { return now; }
};

void RunEndingFrame(benchmark::State& state, int32_t bits, uint32_t t) {
    platform::UseBackend(platform::BackendKind::Headless);
    platform::headless::Reset();
    platform::headless::SetPollStep(0);
    const platform::WindowHandle window = platform::CreateMainWindow("ending bench", &bench::DefaultProc);
    Presenter32 p32;
    Presenter16 p16;
    Presenter& presenter = bits == 16 ? static_cast<Presenter&>(p16) : static_cast<Presenter&>(p32);
    if (bench::InitPresenter(presenter, window, bits) != 0) {
        state.SkipWithError("no presenter");
        platform::DestroyWindow(window);
        return;
    }
    EndingCalls calls;
    calls.presenter = &presenter;
    SetScreenCalls(&calls);
    {
        EndingScreen ending;
        ending.Run();  // start: surfaces, sheets, the roll table
        calls.now = ending.startTime + t;
        ending.DrawFrame();  // loads the background of that time
        for (auto _ : state) ending.DrawFrame();
        ending.Release();
    }
    SetScreenCalls(nullptr);
    presenter.Term();
    platform::DestroyWindow(window);
    platform::headless::Reset();
    state.SetItemsProcessed(int64_t(state.iterations()) * 800 * 600);
}

void BM_EndingFrameRoll32(benchmark::State& state) { RunEndingFrame(state, 24, 87000); }
void BM_EndingFrameRoll16(benchmark::State& state) { RunEndingFrame(state, 16, 87000); }
void BM_EndingFrameLogo32(benchmark::State& state) { RunEndingFrame(state, 24, 163500); }
void BM_EndingFrameLogo16(benchmark::State& state) { RunEndingFrame(state, 16, 163500); }
BENCHMARK(BM_EndingFrameRoll32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EndingFrameRoll16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EndingFrameLogo32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EndingFrameLogo16)->Unit(benchmark::kMicrosecond);

// Reference: copying one 32-bit 800x600 picture.
void BM_EndingReferenceMemcpy(benchmark::State& state) {
    std::vector<uint32_t> from(800 * 600, 0x336699), to(800 * 600);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof from[0]);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 800 * 600);
}
BENCHMARK(BM_EndingReferenceMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
