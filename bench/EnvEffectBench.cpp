// One period of the environment effect on the headless window: the full-screen alpha
// blend of the rising drops (type 11, every 10 ms while it runs) and the 256 petals of
// type 7. The budget is well under the 10 ms period (aim: under 2 ms).
#include <benchmark/benchmark.h>

#include "app/AppContext.h"
#include "effects/EnvEffect.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter32.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"
#include "bench/BenchSupport.h"

namespace {

// Points the global app context and effect at a headless window and a presenter owned by this
// object, and undoes that at the end. A benchmark must test ok before starting an effect: when the
// presenter fails, the constructor returns early and leaves those globals untouched.
struct EnvBench {
    platform::WindowHandle window = 0;
    Presenter32 presenter;
    bool ok = false;

    EnvBench() {
        platform::UseBackend(platform::BackendKind::Headless);
        platform::headless::Reset();
        platform::headless::SetPollStep(0);
        window = platform::CreateMainWindow("env bench", &bench::DefaultProc);
        ok = bench::InitPresenter(presenter, window, 24) == 0;
        if (!ok) return;
        g_AppContext.presenter = &presenter;
        g_AppContext.backBuffer = presenter.GetPrimarySurface();
        g_AppContext.mainWindow = window;
        g_EnvEffect.Init();
        g_AppContext.backBuffer->FillRect(0x336699, nullptr);
        // Init has to come first, since alphaImage is used through its pointer here.
        g_EnvEffect.alphaImage->Create(800, 600);
        g_EnvEffect.alphaImage->FillRect(0x808080, nullptr);
        // Stand-in sheets: the real ones come from the game's archive.
        auto sheet = [&](int32_t w, int32_t h) {
            DrawingSurface* s = presenter.CreateDrawingSurface(0);
            s->Create(w, h);
            s->FillRect(0xC0C0C0, nullptr);
            return s;
        };
        // Only a sheet that Init left null is made. The widths, 16 * 14 = 224 and 24 * 14 = 336,
        // go with the i % 14 given to the petals below.
        if (!g_EnvEffect.roseSmall) g_EnvEffect.roseSmall = sheet(16 * 14, 32);
        if (!g_EnvEffect.roseLarge) g_EnvEffect.roseLarge = sheet(24 * 14, 48);
        platform::SRand(1);
    }
    ~EnvBench() {
        // The effect lets go while the presenter that made the sheets still exists. The context is
        // cleared too, as its pointers would otherwise outlive this object.
        g_EnvEffect.Reset();
        g_EnvEffect.Release();
        g_AppContext.presenter = nullptr;
        g_AppContext.backBuffer = nullptr;
        g_AppContext.mainWindow = 0;
        presenter.Term();
        if (window) platform::DestroyWindow(window);
        platform::headless::Reset();
    }
};

void BM_EnvRisingDropsPeriod(benchmark::State& state) {
    EnvBench b;
    if (!b.ok) {
        state.SkipWithError("no presenter");
        return;
    }
    g_EnvEffect.Start(11);
    for (auto _ : state) {
        // Zeroing the due time lets every iteration do a period's work instead of waiting for the
        // clock.
        g_EnvEffect.nextPeriod = 0;
        g_EnvEffect.Update();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 800 * 600);
}
BENCHMARK(BM_EnvRisingDropsPeriod)->Unit(benchmark::kMicrosecond);

void BM_EnvPetalsPeriod(benchmark::State& state) {
    EnvBench b;
    if (!b.ok) {
        state.SkipWithError("no presenter");
        return;
    }
    g_EnvEffect.Start(7);
    // Fills every slot after Start, so the load is full from the first iteration. With 256 petals
    // the last, i = 255, sits at 765, 510, still inside 800x600.
    for (int i = 0; i < EnvEffect::kMaxParticles; ++i)
        g_EnvEffect.petals[i] = EnvPetal{float(i * 3), float(i * 2), 0.5f, 0, i % 14, i & 1, 1};
    for (auto _ : state) {
        g_EnvEffect.nextPeriod = 0;
        g_EnvEffect.Update();
        g_EnvEffect.Draw();
    }
}
BENCHMARK(BM_EnvPetalsPeriod)->Unit(benchmark::kMicrosecond);

}  // namespace
