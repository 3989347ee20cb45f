// Raster operations on 800 x 600 surfaces, each next to a reference: memcpy/memset for
// copies and fills, pixman's composites for the blends (rounding differs, so speed only),
// and the 32-bit family for the 16-bit table paths. The counter "x_<reference>" is our
// time over the reference's (goals: copies and fills <= 1.3 x memcpy/memset, 32-bit
// blends <= 1 x pixman); the goals are not gates.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/MemoryDrawingSurface16.h"
#include "engine/MemoryDrawingSurface32.h"
#include "engine/raster/FastPaths.h"

namespace {

constexpr int32_t kW = 800, kH = 600;

// Fills a surface with repeatable noise, so that runs compare equal data and no blend meets a flat
// picture. The pixel type follows from the surface's base class. The pixels are written as one
// unbroken run, which relies on rows without padding, as Wrap32's stride does too.
template <class S>
std::unique_ptr<S> MakeSurface(uint32_t seed) {
    auto s = std::make_unique<S>(nullptr);
    s->SetOwnerSerial(0);
    s->Create(kW, kH);
    using P = std::conditional_t<std::is_base_of_v<DrawingSurface16, S>, uint16_t, uint32_t>;
    auto* p = static_cast<P*>(s->LockPixels());
    uint32_t x = seed;
    for (int64_t i = 0; i < int64_t(kW) * kH; ++i) {
        x = x * 1664525u + 1013904223u;
        // The shift drops the generator's weakest low bits. Seed 1 first gives 1015568748, stored
        // as 0x01E442CB in a 32-bit pixel and cut to 0x42CB in a 16-bit one. The top byte of a
        // 32-bit pixel is therefore never above 7.
        p[i] = P(x >> 5);
    }
    s->UnlockPixels();
    return s;
}

// Average seconds per call over about 60 ms.
double SecondsPerCall(const std::function<void()>& f) {
    using Clock = std::chrono::steady_clock;
    // An untimed call first, to warm the caches and any tables built on first use.
    f();
    int64_t calls = 0;
    const auto start = Clock::now();
    auto now = start;
    // The body runs before the test, so there is at least one timed call and the division is never
    // by zero. A 7 ms call runs nine times, stopping at 63 ms.
    do {
        f();
        ++calls;
        now = Clock::now();
    } while (now - start < std::chrono::milliseconds(60));
    return std::chrono::duration<double>(now - start).count() / double(calls);
}

// Destination, source and mask with different seeds, so no two hold the same picture. The raw
// pointers serve memcpy, memset and the pixman wrappers, which bypass the surface methods.
struct Fixture32 {
    std::unique_ptr<MemoryDrawingSurface32> d = MakeSurface<MemoryDrawingSurface32>(1);
    std::unique_ptr<MemoryDrawingSurface32> s = MakeSurface<MemoryDrawingSurface32>(2);
    std::unique_ptr<MemoryDrawingSurface32> m = MakeSurface<MemoryDrawingSurface32>(3);
    uint32_t* dp() { return static_cast<uint32_t*>(d->LockPixels()); }
    uint32_t* sp() { return static_cast<uint32_t*>(s->LockPixels()); }
    uint32_t* mp() { return static_cast<uint32_t*>(m->LockPixels()); }
};

struct Fixture16 {
    std::unique_ptr<MemoryDrawingSurface16> d = MakeSurface<MemoryDrawingSurface16>(1);
    std::unique_ptr<MemoryDrawingSurface16> s = MakeSurface<MemoryDrawingSurface16>(2);
    std::unique_ptr<MemoryDrawingSurface16> m = MakeSurface<MemoryDrawingSurface16>(3);
};

// Called after Loop. It times both sides afresh with SecondsPerCall, so the ratio comes from
// back-to-back runs and not from the benchmark's own timing.
void Report(benchmark::State& state, const char* reference, const std::function<void()>& ours,
            const std::function<void()>& ref) {
    state.counters[std::string("x_") + reference] = SecondsPerCall(ours) / SecondsPerCall(ref);
    // Counts four bytes a pixel for the 16-bit family too, so equal rates mean equal pixels per
    // second: 1,920,000 bytes an iteration in both.
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}

// Takes the callable by its own type, so the measured loop has no std::function indirection.
// ClobberMemory makes the compiler treat the written pixels as read.
template <class F>
void Loop(benchmark::State& state, F f) {
    for (auto _ : state) {
        f();
        benchmark::ClobberMemory();
    }
}

// The image borrows the pixels and does not free them, so the surface must outlive it. The caller
// drops the image with pixman_image_unref. The default format ignores the top byte, which makes
// the noise count as opaque.
pixman_image_t* Wrap32(uint32_t* p, pixman_format_code_t format = PIXMAN_x8r8g8b8) {
    return pixman_image_create_bits(format, kW, kH, p, kW * 4);
}

// Copies and fills against memcpy and memset of the same bytes.

void BM_Blit32(benchmark::State& state) {
    Fixture32 f;
    auto ours = [&] { f.d->Blit(0, 0, f.s.get(), nullptr); };
    Loop(state, ours);
    Report(state, "memcpy", ours, [&] { std::memcpy(f.dp(), f.sp(), size_t(kW) * kH * 4); });
}
BENCHMARK(BM_Blit32);

void BM_Blit16(benchmark::State& state) {
    Fixture16 f;
    Fixture32 g;
    auto ours = [&] { f.d->Blit(0, 0, f.s.get(), nullptr); };
    Loop(state, ours);
    Report(state, "32bit", ours, [&] { g.d->Blit(0, 0, g.s.get(), nullptr); });
}
BENCHMARK(BM_Blit16);

void BM_FillRect32(benchmark::State& state) {
    Fixture32 f;
    // Black, because memset repeats a single byte and can match only a colour whose bytes are all
    // equal.
    auto ours = [&] { f.d->FillRect(0x000000, nullptr); };
    Loop(state, ours);
    Report(state, "memset", ours, [&] { std::memset(f.dp(), 0, size_t(kW) * kH * 4); });
}
BENCHMARK(BM_FillRect32);

void BM_FillRect16(benchmark::State& state) {
    Fixture16 f;
    Fixture32 g;
    // A colour with three different bytes. The reference is the 32-bit fill and not memset, so it
    // can take the same colour.
    auto ours = [&] { f.d->FillRect(0x123456, nullptr); };
    Loop(state, ours);
    Report(state, "32bit", ours, [&] { g.d->FillRect(0x123456, nullptr); });
}
BENCHMARK(BM_FillRect16);

void BM_BlitKeyed32(benchmark::State& state) {
    Fixture32 f;
    auto ours = [&] { f.d->BlitKeyed(0, 0, f.s.get(), nullptr, 0xFF00FF); };
    Loop(state, ours);
    Report(state, "memcpy", ours, [&] { std::memcpy(f.dp(), f.sp(), size_t(kW) * kH * 4); });
}
BENCHMARK(BM_BlitKeyed32);

void BM_BlitKeyed16(benchmark::State& state) {
    Fixture16 f;
    Fixture32 g;
    auto ours = [&] { f.d->BlitKeyed(0, 0, f.s.get(), nullptr, 0xFF00FF); };
    Loop(state, ours);
    Report(state, "32bit", ours, [&] { g.d->BlitKeyed(0, 0, g.s.get(), nullptr, 0xFF00FF); });
}
BENCHMARK(BM_BlitKeyed16);

void BM_BlitPatternAllSteps32(benchmark::State& state) {
    Fixture32 f;
    // Measured against the engine's own plain Blit on the same surfaces, so the counter shows what
    // the pattern costs on top of a copy.
    auto ours = [&] { f.d->BlitPatternRange(0, 0, f.s.get(), nullptr, 0, 16); };
    Loop(state, ours);
    Report(state, "blit", ours, [&] { f.d->Blit(0, 0, f.s.get(), nullptr); });
}
BENCHMARK(BM_BlitPatternAllSteps32);

// Blends against pixman.

struct Pixman32 {
    Fixture32& f;
    pixman_image_t* dst;
    pixman_image_t* src;
    explicit Pixman32(Fixture32& fx) : f(fx), dst(Wrap32(fx.dp())), src(Wrap32(fx.sp())) {}
    ~Pixman32() {
        pixman_image_unref(dst);
        pixman_image_unref(src);
    }
};

void BM_BlitAlpha32(benchmark::State& state) {
    Fixture32 f;
    Pixman32 px(f);
    // Pixman colours have 16 bits a channel, so 0x80 is widened by repeating the byte: 0x80 * 257
    // = 0x8080. For a mask without component alpha only the alpha channel counts, and the zero
    // colours do no harm.
    pixman_color_t c{0, 0, 0, 0x8080};
    pixman_image_t* mask = pixman_image_create_solid_fill(&c);
    auto ours = [&] { f.d->BlitAlpha(0, 0, f.s.get(), nullptr, 0x80); };
    Loop(state, ours);
    Report(state, "pixman", ours,
           [&] { pixman_image_composite32(PIXMAN_OP_OVER, px.src, mask, px.dst, 0, 0, 0, 0, 0, 0, kW, kH); });
    // Released only here because the reference lambda still uses the mask inside Report.
    pixman_image_unref(mask);
}
BENCHMARK(BM_BlitAlpha32);

void BM_BlitAlphaRgb32(benchmark::State& state) {
    Fixture32 f;
    Pixman32 px(f);
    // The weights of 0xC08040 from the low byte up, each byte doubled: red 0x40, green 0x80, blue
    // 0xC0.
    pixman_color_t c{0x4040, 0x8080, 0xC0C0, 0xFFFF};
    pixman_image_t* mask = pixman_image_create_solid_fill(&c);
    // Lets each mask channel weigh its own colour channel. Without it only the alpha of 0xFFFF
    // would count and the reference would become a plain opaque copy.
    pixman_image_set_component_alpha(mask, 1);
    auto ours = [&] { f.d->BlitAlphaRgb(0, 0, f.s.get(), nullptr, 0xC08040); };
    Loop(state, ours);
    Report(state, "pixman", ours,
           [&] { pixman_image_composite32(PIXMAN_OP_OVER, px.src, mask, px.dst, 0, 0, 0, 0, 0, 0, kW, kH); });
    pixman_image_unref(mask);
}
BENCHMARK(BM_BlitAlphaRgb32);

void BM_BlitAlpha16(benchmark::State& state) {
    Fixture16 f;
    Fixture32 g;
    auto ours = [&] { f.d->BlitAlpha(0, 0, f.s.get(), nullptr, 0x80); };
    Loop(state, ours);
    Report(state, "32bit", ours, [&] { g.d->BlitAlpha(0, 0, g.s.get(), nullptr, 0x80); });
}
BENCHMARK(BM_BlitAlpha16);

void BM_BlitAdd32(benchmark::State& state) {
    Fixture32 f;
    Pixman32 px(f);
    // The destination is not refilled between calls, so each call works on the result of the one
    // before. The same holds for the other blends.
    auto ours = [&] { f.d->BlitAdd(0, 0, f.s.get(), nullptr); };
    Loop(state, ours);
    Report(state, "pixman", ours,
           [&] { pixman_image_composite32(PIXMAN_OP_ADD, px.src, nullptr, px.dst, 0, 0, 0, 0, 0, 0, kW, kH); });
}
BENCHMARK(BM_BlitAdd32);

void BM_BlitAdd16(benchmark::State& state) {
    Fixture16 f;
    Fixture32 g;
    auto ours = [&] { f.d->BlitAdd(0, 0, f.s.get(), nullptr); };
    Loop(state, ours);
    Report(state, "32bit", ours, [&] { g.d->BlitAdd(0, 0, g.s.get(), nullptr); });
}
BENCHMARK(BM_BlitAdd16);

void BM_BlitMultiply32(benchmark::State& state) {
    Fixture32 f;
    Pixman32 px(f);
    // Both pixman images count as opaque, which reduces its multiply operator to source times
    // destination, with no leftover alpha terms.
    auto ours = [&] { f.d->BlitMultiply(0, 0, f.s.get(), nullptr); };
    Loop(state, ours);
    Report(state, "pixman", ours, [&] {
        pixman_image_composite32(PIXMAN_OP_MULTIPLY, px.src, nullptr, px.dst, 0, 0, 0, 0, 0, 0, kW, kH);
    });
}
BENCHMARK(BM_BlitMultiply32);

void BM_BlitMasked32(benchmark::State& state) {
    Fixture32 f;
    Pixman32 px(f);
    pixman_image_t* mask = Wrap32(f.mp(), PIXMAN_a8r8g8b8);
    // Takes the weights from the mask's colour channels. Its alpha byte is at most 7 in
    // MakeSurface's noise, so as the only weight it would leave the destination almost unchanged.
    pixman_image_set_component_alpha(mask, 1);
    auto ours = [&] { f.d->BlitMasked(0, 0, f.s.get(), nullptr, f.m.get(), 0, 0); };
    Loop(state, ours);
    Report(state, "pixman", ours,
           [&] { pixman_image_composite32(PIXMAN_OP_OVER, px.src, mask, px.dst, 0, 0, 0, 0, 0, 0, kW, kH); });
    pixman_image_unref(mask);
}
BENCHMARK(BM_BlitMasked32);

void BM_BlitMasked16(benchmark::State& state) {
    Fixture16 f;
    Fixture32 g;
    auto ours = [&] { f.d->BlitMasked(0, 0, f.s.get(), nullptr, f.m.get(), 0, 0); };
    Loop(state, ours);
    Report(state, "32bit", ours, [&] { g.d->BlitMasked(0, 0, g.s.get(), nullptr, g.m.get(), 0, 0); });
}
BENCHMARK(BM_BlitMasked16);

void BM_BlitMultiplyMasked32(benchmark::State& state) {
    Fixture32 f;
    Pixman32 px(f);
    pixman_image_t* mask = Wrap32(f.mp(), PIXMAN_a8r8g8b8);
    pixman_image_set_component_alpha(mask, 1);
    // Destination, source and mask are the very pixels the pixman composite uses, so both sides
    // walk the same memory.
    auto ours = [&] { f.d->BlitMultiplyMasked(0, 0, f.s.get(), nullptr, f.m.get(), 0, 0); };
    Loop(state, ours);
    Report(state, "pixman", ours, [&] {
        pixman_image_composite32(PIXMAN_OP_MULTIPLY, px.src, mask, px.dst, 0, 0, 0, 0, 0, 0, kW, kH);
    });
    pixman_image_unref(mask);
}
BENCHMARK(BM_BlitMultiplyMasked32);

void BM_BlitMultiplyMasked16(benchmark::State& state) {
    Fixture16 f;
    Fixture32 g;
    auto ours = [&] { f.d->BlitMultiplyMasked(0, 0, f.s.get(), nullptr, f.m.get(), 0, 0); };
    Loop(state, ours);
    Report(state, "32bit", ours, [&] { g.d->BlitMultiplyMasked(0, 0, g.s.get(), nullptr, g.m.get(), 0, 0); });
}
BENCHMARK(BM_BlitMultiplyMasked16);

void BM_BlitMaskedOpacity32(benchmark::State& state) {
    Fixture32 f;
    Pixman32 px(f);
    pixman_image_t* mask = Wrap32(f.mp(), PIXMAN_a8r8g8b8);
    pixman_image_set_component_alpha(mask, 1);
    // The reference has no counterpart for the 0.7 factor. It is the same composite as for
    // BlitMasked, so the counter includes the cost of the extra scaling.
    auto ours = [&] { f.d->BlitMaskedOpacity(0, 0, f.s.get(), nullptr, f.m.get(), 0, 0, 0.7f); };
    Loop(state, ours);
    Report(state, "pixman", ours,
           [&] { pixman_image_composite32(PIXMAN_OP_OVER, px.src, mask, px.dst, 0, 0, 0, 0, 0, 0, kW, kH); });
    pixman_image_unref(mask);
}
BENCHMARK(BM_BlitMaskedOpacity32);

// Per-frame colour modes.

void BM_MultiplyColour32(benchmark::State& state) {
    Fixture32 f;
    Pixman32 px(f);
    // 0x88 widened to 16 bits in each channel, with full alpha so that the multiply is a pure
    // product. On the reference side repeated calls darken the picture: 255 becomes 136, then
    // about 73.
    pixman_color_t c{0x8888, 0x8888, 0x8888, 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&c);
    auto ours = [&] { f.d->MultiplyColour(0x888888, nullptr); };
    Loop(state, ours);
    Report(state, "pixman", ours, [&] {
        pixman_image_composite32(PIXMAN_OP_MULTIPLY, solid, nullptr, px.dst, 0, 0, 0, 0, 0, 0, kW, kH);
    });
    pixman_image_unref(solid);
}
BENCHMARK(BM_MultiplyColour32);

void BM_Sepia32(benchmark::State& state) {
    Fixture32 f;
    auto ours = [&] { f.d->Sepia(nullptr); };
    Loop(state, ours);
    // Sepia works in place on the destination. The memcpy is only a yardstick for moving that many
    // bytes, not an equal operation.
    Report(state, "memcpy", ours, [&] { std::memcpy(f.dp(), f.sp(), size_t(kW) * kH * 4); });
}
BENCHMARK(BM_Sepia32);

// The form a processor without AVX2 runs.
void BM_Sepia32WithoutAvx2(benchmark::State& state) {
    // The switch has to stay off for the whole inner benchmark, because Report times the operation
    // again and the counter must describe the same code path.
    raster::SetAvx2(false);
    BM_Sepia32(state);
    // Turned on again for the benchmarks that run afterwards in this process.
    raster::SetAvx2(true);
}
BENCHMARK(BM_Sepia32WithoutAvx2);

void BM_Mosaic32(benchmark::State& state) {
    Fixture32 f;
    auto ours = [&] { f.d->Mosaic(8, nullptr, 1, 0, 0); };
    Loop(state, ours);
    // The mosaic changes the destination in place, while the reference copies from a second
    // surface, so the counter relates it to one whole-picture blit.
    Report(state, "blit", ours, [&] { f.d->Blit(0, 0, f.s.get(), nullptr); });
}
BENCHMARK(BM_Mosaic32);

void BM_Rotate32(benchmark::State& state) {
    Fixture32 f;
    Pixman32 px(f);
    pixman_transform_t t;
    // Cosine and sine of 0.3, the angle in radians given to Rotate: 0.9553 and 0.2955. Pixman's
    // transform maps destination positions back to source positions and turns about the top left
    // corner.
    pixman_transform_init_rotate(&t, pixman_double_to_fixed(0.9553), pixman_double_to_fixed(0.2955));
    pixman_image_set_transform(px.src, &t);
    // Nearest picks one source pixel for each destination pixel, so the reference does no
    // interpolation.
    pixman_image_set_filter(px.src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    // Here the source surface is the receiver and the destination the argument, the other way
    // round from the blits.
    auto ours = [&] { f.s->Rotate(f.d.get(), 0.3f, 0); };
    Loop(state, ours);
    Report(state, "pixman", ours,
           [&] { pixman_image_composite32(PIXMAN_OP_SRC, px.src, nullptr, px.dst, 0, 0, 0, 0, 0, 0, kW, kH); });
}
BENCHMARK(BM_Rotate32);

} // namespace
