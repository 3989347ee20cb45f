#include <benchmark/benchmark.h>

#include <vector>

#include "platform/Clock.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"
#include "bench/BenchSupport.h"

namespace {

// One 800x600 present on the headless backend: the blit into the client frame (with the
// RGB555 expansion for the 16-bit family) plus the frame hash the log carries.
void PresentFrame(benchmark::State& state, platform::DibFamily family)
{
    platform::headless::Reset();
    const platform::WindowHandle w = platform::CreateMainWindow("bench", bench::DefaultProc);
    const int bpp = family == platform::DibFamily::Rgb555 ? 2 : 4;
    std::vector<uint8_t> pixels(800 * 600 * bpp, 0x5A);
    const platform::Picture picture{pixels.data(), 800, 600, 800 * bpp, family};
    for (auto _ : state) {
        platform::Present(w, picture);
        platform::headless::ClearLog();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 800 * 600 * 4);
    platform::headless::Reset();
}

void BM_PresentXrgb8888(benchmark::State& state) { PresentFrame(state, platform::DibFamily::Xrgb8888); }
void BM_PresentRgb555(benchmark::State& state) { PresentFrame(state, platform::DibFamily::Rgb555); }
BENCHMARK(BM_PresentXrgb8888);
BENCHMARK(BM_PresentRgb555);

// The frame loop's idle turn: wait for the next window timer and dispatch it.
void BM_TimerTurn(benchmark::State& state)
{
    platform::headless::Reset();
    platform::headless::SetCloseWhenExhausted(false);
    platform::headless::SetLogTimerDispatch(false);
    const platform::WindowHandle w = platform::CreateMainWindow("bench", bench::DefaultProc);
    platform::SetTimer(w, 0, 2);
    platform::Message m;
    for (auto _ : state) {
        platform::GetMessage(&m);
        platform::DispatchMessage(&m);
        if (platform::headless::Log().size() > 1000) platform::headless::ClearLog();
    }
    platform::headless::Reset();
}
BENCHMARK(BM_TimerTurn);

} // namespace
