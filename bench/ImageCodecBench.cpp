// Picture decoding and pixel conversion at the game's 800x600, against plain libpng and
// memcpy of the same bytes.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/CwpCodec.h"
#include "engine/MemoryFile.h"
#include "engine/Presenter16.h"
#include "engine/Presenter32.h"
#include "engine/Surface.h"

namespace {

constexpr int32_t kW = 800, kH = 600;

// A picture-like image: gradients with a little noise, so deflate has work but wins.
std::vector<uint32_t> TestPicture() {
    std::vector<uint32_t> px(size_t(kW) * kH);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Bits 16 to 18 give noise of 0 to 7; the lowest bits of such a generator repeat too
            // soon to serve. The fixed seed makes the same picture in every run.
            const uint32_t n = (seed >> 16) & 7;
            // At x = 400, y = 300 this gives red and green 127 + n and blue 700 & 255 = 188.
            px[size_t(y) * kW + x] = (uint32_t(x * 255 / kW) + n) << 16 | (uint32_t(y * 255 / kH) + n) << 8 |
                                     uint32_t((x + y) & 255);
        }
    return px;
}

// Holds one picture in three forms, raw pixels, PNG and CWP, each made from the one before, so the
// decoders are compared on the same image. The presenters can be 8x8 because they only serve to
// create surfaces here.
struct Fixture {
    Fixture() {
        PresenterDesc desc;
        desc.width = 8;
        desc.height = 8;
        p32.Init(&desc);
        p16.Init(&desc);
        picture = TestPicture();
        Surface* s = p32.CreateSurface(kSurfaceKindMemory);
        s->Create(kW, kH);
        // A single copy relies on the surface's rows lying back to back, 800 * 4 = 3200 bytes
        // each.
        std::memcpy(s->LockPixels(), picture.data(), picture.size() * 4);
        s->UnlockPixels();
        CwpCodec codec;
        MemoryFile file;
        codec.SavePngStream(&file, s);
        const uint8_t* b = static_cast<const uint8_t*>(static_cast<const void*>(file.GetBuffer()));
        // The position after saving is taken as the PNG's length.
        png.assign(b, b + file.GetBufferPosition());
        uint8_t* c = nullptr;
        int64_t n = 0;
        CwpCodec::PngToCwp(png.data(), int64_t(png.size()), &c, &n);
        cwp.assign(c, c + n);
        // PngToCwp hands over a buffer that the caller must free, so the bytes are copied into cwp
        // first.
        std::free(c);
        p32.ReleaseSurface(s);
    }
    Presenter32 p32;
    Presenter16 p16;
    std::vector<uint32_t> picture;
    std::vector<uint8_t> png;
    std::vector<uint8_t> cwp;
};

// Built on the first call and then reused. The benchmarks call it before their loops, which keeps
// the encoding out of the timings.
Fixture& Shared() {
    static Fixture f;
    return f;
}

// The presenter passed in decides the surface's pixel format and so which conversion is timed. The
// file is filled once and loaded again in each iteration with no rewind here, so the loop depends
// on LoadStream being repeatable.
void LoadCwp(benchmark::State& state, Presenter& presenter) {
    Fixture& f = Shared();
    MemoryFile file;
    file.SetBufferSize(int32_t(f.cwp.size()));
    std::memcpy(static_cast<void*>(file.GetBuffer()), f.cwp.data(), f.cwp.size());
    Surface* s = presenter.CreateSurface(kSurfaceKindMemory);
    CwpCodec codec;
    for (auto _ : state) {
        if (codec.LoadStream(s, &file) != 0) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(s->LockPixels());
    }
    presenter.ReleaseSurface(s);
}

void BM_CwpDecode800x600To32(benchmark::State& state) { LoadCwp(state, Shared().p32); }
BENCHMARK(BM_CwpDecode800x600To32)->Unit(benchmark::kMillisecond);

void BM_CwpDecode800x600To555Dithered(benchmark::State& state) { LoadCwp(state, Shared().p16); }
BENCHMARK(BM_CwpDecode800x600To555Dithered)->Unit(benchmark::kMillisecond);

// The same PNG bytes through libpng alone: the container's cost is the difference.
void BM_LibpngDecode800x600(benchmark::State& state) {
    Fixture& f = Shared();
    std::vector<uint8_t> out(size_t(kW) * kH * 4);
    for (auto _ : state) {
        // A new zeroed image is needed each time, because finishing a read releases libpng's state
        // for it.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, f.png.data(), f.png.size());
        image.format = PNG_FORMAT_BGRA;
        // A row stride of 0 means packed rows, so out's 800 * 600 * 4 = 1920000 bytes fit exactly.
        if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LibpngDecode800x600)->Unit(benchmark::kMillisecond);

void BM_Dither32To555_800x600(benchmark::State& state) {
    Fixture& f = Shared();
    std::vector<uint16_t> out(size_t(kW) * kH);
    CwpCodec codec;
    for (auto _ : state) {
        codec.Convert32To555(out.data(), kW, kH, reinterpret_cast<const uint8_t*>(f.picture.data()), kW, kH);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the 32-bit side, 1920000 bytes per iteration, as the reverse conversion and the
    // memcpy reference do, so the three rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_Dither32To555_800x600);

void BM_Rgb555To32_800x600(benchmark::State& state) {
    std::vector<uint16_t> in(size_t(kW) * kH);
    // As 7 is odd, the first 65536 entries take each 16-bit value once before the pattern repeats.
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint16_t(i * 7);
    std::vector<uint32_t> out(in.size());
    CwpCodec codec;
    for (auto _ : state) {
        codec.Rgb555To32(out.data(), in.data(), kW, kH);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_Rgb555To32_800x600);

// Reference: copying the 32-bit picture's bytes.
void BM_Memcpy800x600x4(benchmark::State& state) {
    Fixture& f = Shared();
    std::vector<uint32_t> out(f.picture.size());
    for (auto _ : state) {
        std::memcpy(out.data(), f.picture.data(), f.picture.size() * 4);
        benchmark::DoNotOptimize(out.data());
        // Forces the copied bytes to count as read, so the compiler can't drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_Memcpy800x600x4);

} // namespace
