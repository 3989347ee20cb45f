// The plain-copy transition: one full-picture copy onto the back buffer and one present,
// on the headless window.
#include <benchmark/benchmark.h>

#include "app/AppContext.h"
#include "app/SystemData.h"
#include "effects/Transition.h"
#include "effects/TransitionPixels.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter32.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"
#include "bench/BenchSupport.h"

namespace {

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

// The blur computed once before the fades through a blurred picture: 800 x 600, about 25
// samples a pixel.
void BM_TransitionBlur(benchmark::State& state) {
    platform::UseBackend(platform::BackendKind::Headless);
    platform::headless::Reset();
    const platform::WindowHandle window = platform::CreateMainWindow("transition bench", &bench::DefaultProc);
    Presenter32 presenter;
    if (bench::InitPresenter(presenter, window, 24) != 0) {
        state.SkipWithError("no presenter");
        return;
    }
    DrawingSurface* a = presenter.CreateDrawingSurface(0);
    DrawingSurface* b = presenter.CreateDrawingSurface(0);
    a->Create(800, 600);
    b->Create(800, 600);
    a->FillRect(0x336699, nullptr);
    for (auto _ : state) {
        BlurForTransition(a, b);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 800 * 600);
    presenter.ReleaseSurface(a);
    presenter.ReleaseSurface(b);
    presenter.Term();
    platform::DestroyWindow(window);
    platform::headless::Reset();
}
BENCHMARK(BM_TransitionBlur)->Unit(benchmark::kMillisecond);

}  // namespace
