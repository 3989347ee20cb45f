// Presents on the real SDL window (run under xvfb-run): a whole 800x600 frame, one
// 800x1 row, and runs of rows followed by the message pump that shows them. Without a
// display they are skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/Window.h"
#include "bench/BenchSupport.h"

namespace {

bool DisplayAvailable()
{
    const char* x11 = std::getenv("DISPLAY");
    return x11 && *x11 && platform::SdlVideoAvailable();
}

// A shown SDL main window for the benchmark's run, and the headless backend again after.
class SdlWindow {
public:
    explicit SdlWindow(benchmark::State& state)
    {
        if (!DisplayAvailable() || !platform::UseBackend(platform::BackendKind::Sdl)) {
            state.SkipWithError("no display: run under xvfb-run");
            return;
        }
        window_ = platform::CreateMainWindow("present bench", bench::DefaultProc);
        if (!window_) {
            state.SkipWithError("no SDL window");
            return;
        }
        platform::ShowWindow(window_, platform::SW_SHOWNORMAL);
        Pump();
    }
    ~SdlWindow()
    {
        if (window_) platform::DestroyWindow(window_);
        platform::UseBackend(platform::BackendKind::Headless);
    }
    platform::WindowHandle Handle() const { return window_; }
    static void Pump()
    {
        platform::Message m;
        while (platform::PeekMessage(&m, platform::PM_REMOVE)) platform::DispatchMessage(&m);
    }

private:
    platform::WindowHandle window_ = 0;
};

struct Frame {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(800 * 600, 0x336699);
    platform::Picture picture{pixels.data(), 800, 600, 800 * 4, platform::DibFamily::Xrgb8888};
    int32_t row = 0;
    // The next 800x1 row, from the top again after the last.
    void PresentRow(platform::WindowHandle window)
    {
        const platform::Rect line{0, row, 800, row + 1};
        platform::Present(window, picture, &line, 0, row);
        row = (row + 1) % 600;
    }
};

void BM_SdlPresentFullFrame(benchmark::State& state)
{
    SdlWindow window(state);
    if (!window.Handle()) return;
    Frame frame;
    for (auto _ : state) platform::Present(window.Handle(), frame.picture);
    SdlWindow::Pump();
}
BENCHMARK(BM_SdlPresentFullFrame)->Unit(benchmark::kMicrosecond);

void BM_SdlPresentOneRow(benchmark::State& state)
{
    SdlWindow window(state);
    if (!window.Handle()) return;
    Frame frame;
    for (auto _ : state) frame.PresentRow(window.Handle());
    SdlWindow::Pump();
}
BENCHMARK(BM_SdlPresentOneRow)->Unit(benchmark::kMicrosecond);

// Rows presented one by one, then a look at the queue: what a band transition does every
// step (8 rows), and a wipe that draws every row as fast as it can (600, the 16-bit forms).
void BM_SdlPresentRowsThenPump(benchmark::State& state)
{
    SdlWindow window(state);
    if (!window.Handle()) return;
    Frame frame;
    const int64_t rows = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < rows; ++i) frame.PresentRow(window.Handle());
        SdlWindow::Pump();
    }
}
BENCHMARK(BM_SdlPresentRowsThenPump)->Arg(8)->Arg(600)->Unit(benchmark::kMicrosecond);

} // namespace
