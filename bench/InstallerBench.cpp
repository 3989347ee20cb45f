// The installer's pictures at 640x480: LZ expansion of a background, and the whole
// window copied onto 16- and 24-bit surfaces, each against memcpy of the same bytes; and
// one menu page of markup through the text box.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "installer/SetupImageBuffer.h"
#include "installer/SetupLz.h"
#include "installer/SetupSurface.h"
#include "installer/SetupTextBox.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"

namespace {

constexpr int32_t kW = 640, kH = 480;

std::vector<uint16_t> Background() {
    std::vector<uint16_t> px(std::size_t(kW) * kH);
    uint32_t seed = 7;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t n = (seed >> 16) & 1;
            // Packs three 5-bit fields: a horizontal ramp, a vertical ramp and diagonal bands 40
            // pixels wide. At x = 320, y = 240 they are 15, 15 and 14 + n. The one-bit noise
            // breaks up the long runs that LZ would otherwise find.
            px[std::size_t(y) * kW + x] = uint16_t(((x * 31 / kW) << 10) | ((y * 31 / kH) << 5) | (((x + y) / 40 + n) & 31));
        }
    return px;
}

void BM_LzExpandBackground(benchmark::State& state) {
    const auto px = Background();
    // Encoding and compressing happen before the loop, so only the expansion is timed.
    const std::string cwd = CwdImageFormat::Encode(kW, kH, px.data(), 0, CwdImageFormat::kDefaultAddend);
    const std::string packed = LzCompress(cwd);
    std::string out;
    for (auto _ : state) {
        LzExpand(packed, &out, cwd.size());
        benchmark::DoNotOptimize(out.data());
    }
    // Counts expanded bytes, not packed ones, to make the rate comparable with the memcpy below.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(cwd.size()));
}
BENCHMARK(BM_LzExpandBackground);

void BM_MemcpyBackground(benchmark::State& state) {
    std::vector<uint8_t> a(std::size_t(kW) * kH * 2, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}
BENCHMARK(BM_MemcpyBackground);

void BM_CopyWindowToSurface(benchmark::State& state) {
    platform::UseBackend(platform::BackendKind::Headless);
    // The benchmark's argument, 16 or 32, is the desktop's depth, and it is set before the surface
    // is initialised.
    platform::headless::SetDesktopMode({1024, 768, int32_t(state.range(0)), 60});
    SetupSurface s;
    s.Initialise(0, kW, kH);
    SetupImageBuffer b;
    b.Create(kW, kH);
    for (auto _ : state) {
        b.CopyToSurface(s, 0, 0, kW, kH, 0, 0);
        benchmark::DoNotOptimize(s.Row16(0));
    }
    // Two bytes per pixel, 614400 per iteration, are counted at both depths. The two rates
    // therefore compare pixels copied, not bytes written to the surface.
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 2);
}
BENCHMARK(BM_CopyWindowToSurface)->Arg(16)->Arg(32);

void BM_MenuMarkup(benchmark::State& state) {
    platform::UseBackend(platform::BackendKind::Headless);
    platform::headless::SetDesktopMode({1024, 768, 16, 60});
    SetupSurface s;
    s.Initialise(0, kW, kH);
    SetupImageBuffer b;
    b.Create(kW, kH);
    // The markup is built once, outside the timing: a title, then ten items that each end in @n.
    std::string text = "@s018@cff9933Title of the page@cffffff@s020@n@s016";
    for (int i = 0; i < 10; ++i) text += " Menu item number " + std::to_string(i) + "@n";
    text += "@s020";
    for (auto _ : state) {
        // A new box for each iteration keeps one drawing's state out of the next; its construction
        // is part of the measured time.
        SetupTextBox box(s, b, 22, 22, 200, 300);
        benchmark::DoNotOptimize(box.DrawMarkup(text));
    }
}
BENCHMARK(BM_MenuMarkup);

}  // namespace
