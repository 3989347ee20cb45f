#pragma once

#include <cstdint>

// Channel access for the two pixel families. Composed pixels carry 0 in RGB555 bit 15
// and in the 32-bit top byte.
namespace raster {

struct Rgb555 {
    using Pixel = uint16_t;
    static constexpr uint32_t kMax = 31;
    static uint32_t R(Pixel p) { return (p >> 10) & 31u; }
    static uint32_t G(Pixel p) { return (p >> 5) & 31u; }
    static uint32_t B(Pixel p) { return p & 31u; }
    static Pixel Make(uint32_t r, uint32_t g, uint32_t b) { return Pixel((r << 10) | (g << 5) | b); }
    // COLORREF 0x00BBGGRR: the top five bits of each byte.
    static Pixel FromColorref(uint32_t c) { return Make((c >> 3) & 31u, (c >> 11) & 31u, (c >> 19) & 31u); }
    // 0x00RRGGBB (keys and per-channel alphas of this family).
    static Pixel FromRgb(uint32_t c) { return Make((c >> 19) & 31u, (c >> 11) & 31u, (c >> 3) & 31u); }
};

struct Xrgb32 {
    using Pixel = uint32_t;
    static constexpr uint32_t kMax = 255;
    static uint32_t R(Pixel p) { return (p >> 16) & 255u; }
    static uint32_t G(Pixel p) { return (p >> 8) & 255u; }
    static uint32_t B(Pixel p) { return p & 255u; }
    static Pixel Make(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }
    // COLORREF 0x00BBGGRR swapped to 0x00RRGGBB; the top byte is dropped.
    static Pixel FromColorref(uint32_t c) { return Make(c & 255u, (c >> 8) & 255u, (c >> 16) & 255u); }
};

// Rows of pixels at a pitch; pitch and indexes are in pixels.
template <class P>
struct View {
    P* pixels = nullptr;
    int64_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;

    P* Row(int64_t y) const { return pixels + y * pitch; }
    P& At(int64_t x, int64_t y) const { return pixels[y * pitch + x]; }
};

} // namespace raster
