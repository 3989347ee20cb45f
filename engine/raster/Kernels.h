#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/Rect.h"
#include "engine/raster/FastPaths.h"
#include "engine/raster/PixelFamily.h"
#include "engine/raster/RotateRows.h"
#include "engine/raster/Rows32.h"
#include "engine/raster/RasterFrame.h"

// Kernels shared by both pixel families.
namespace raster {

struct DissolveStep {
    int32_t col;
    int32_t row;
};

// The 4x4 dissolve: step -> first column and row inside each block.
inline constexpr DissolveStep kDissolveSteps[16] = {
    {1, 1}, {3, 3}, {1, 3}, {3, 1}, {0, 0}, {2, 2}, {0, 2}, {2, 0},
    {1, 0}, {3, 2}, {1, 2}, {3, 0}, {0, 1}, {2, 3}, {0, 3}, {2, 1},
};

// Row copies are overlap-safe, so a blit within one surface is at least well defined.
template <class P>
void CopyRows(const BlitRows<P>& a) {
    const size_t bytes = size_t(a.width) * sizeof(P);
    if (std::greater<const P*>()(a.dst, a.src)) {
        for (int32_t i = a.height - 1; i >= 0; --i) std::memmove(a.dst + i * a.dstPitch, a.src + i * a.srcPitch, bytes);
    } else {
        for (int32_t i = 0; i < a.height; ++i) std::memmove(a.dst + i * a.dstPitch, a.src + i * a.srcPitch, bytes);
    }
}

template <class P>
void CopyKeyed(const BlitRows<P>& a, P key) {
    EachPixel(a, [key](P d, P s) { return s != key ? s : d; });
}

// Row i writes the pixels whose destination x has the parity of i.
template <class P>
void CopyCheckered(const BlitRows<P>& a, bool keyed, P key) {
    for (int32_t i = 0; i < a.height; ++i) {
        P* d = a.dst + i * a.dstPitch;
        const P* s = a.src + i * a.srcPitch;
        for (int32_t j = int32_t((i + a.x) & 1); j < a.width; j += 2)
            if (!keyed || s[j] != key) d[j] = s[j];
    }
}

// Phase counts from the clipped area's top-left pixel.
template <class P>
void CopyPattern(const BlitRows<P>& a, int32_t step) {
    const DissolveStep p = kDissolveSteps[step];
    for (int32_t i = p.row; i < a.height; i += 4) {
        P* d = a.dst + i * a.dstPitch;
        const P* s = a.src + i * a.srcPitch;
        for (int32_t j = p.col; j < a.width; j += 4) d[j] = s[j];
    }
}

// Whole source pixel where the mask's blue channel equals the level.
template <class P>
void CopyThreshold(const BlitRows<P>& a, uint32_t blueMask, int32_t level) {
    EachMaskedPixel(a, [blueMask, level](P d, P s, P m) { return int32_t(m & blueMask) == level ? s : d; });
}

// n pixels of one value: the string store when the value is not one repeated byte.
template <class P>
inline void FillSpan(P* p, size_t n, P value) {
    if (FastPaths()) {
        const uint8_t low = uint8_t(value);
        if (value == P(low * (sizeof(P) == 4 ? 0x01010101u : 0x0101u))) {
            std::memset(p, low, n * sizeof(P));
            return;
        }
#if defined(__x86_64__)
        if constexpr (sizeof(P) == 4) {
            asm volatile("rep stosl" : "+D"(p), "+c"(n) : "a"(value) : "memory");
            return;
        }
#endif
    }
    std::fill(p, p + n, value);
}

template <class P>
void Fill(const View<P>& v, const Rect& r, P value) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    // Whole rows without padding are one span.
    if (r.left == 0 && r.right == v.width && v.pitch == v.width && FastPaths()) {
        FillSpan(v.Row(r.top), size_t(r.bottom - r.top) * size_t(v.width), value);
        return;
    }
    for (int32_t y = r.top; y < r.bottom; ++y) FillSpan(v.Row(y) + r.left, size_t(r.right - r.left), value);
}

// The rectangle is already clipped; one with no rows or no columns gives 28.
template <class P>
EngineError Frame(const View<P>& v, const Rect& r, P value) {
    for (int32_t y = r.top; y < r.bottom; ++y) {
        v.At(r.left, y) = value;
        v.At(r.right - 1, y) = value;
    }
    for (int32_t x = r.left; x < r.right; ++x) {
        v.At(x, r.top) = value;
        v.At(x, r.bottom - 1) = value;
    }
    return 0;
}

inline int64_t FloorMod(int64_t a, int64_t n) {
    const int64_t m = a % n;
    return m < 0 ? m + n : m;
}

// Blocks of n aligned to the origin, each filled with the average of its samples taken
// every s pixels from the clipped block's top-left. Blocks with no pixels are skipped.
template <class F>
void Mosaic(const View<typename F::Pixel>& v, const Rect& r, int32_t n, int32_t s, int32_t originX,
            int32_t originY) {
    using P = typename F::Pixel;
    const int64_t x0 = int64_t(r.left) - FloorMod(int64_t(r.left) - originX, n);
    const int64_t y0 = int64_t(r.top) - FloorMod(int64_t(r.top) - originY, n);
    if (FastPaths() && r.left < r.right && (int64_t(n) + s - 1) / s <= 16)
        return MosaicRows(v.pixels, v.pitch, r, n, s, x0, y0);
    for (int64_t by = y0; by < r.bottom; by += n) {
        const int64_t top = std::max<int64_t>(by, r.top), bottom = std::min<int64_t>(by + n, r.bottom);
        if (top >= bottom) continue;
        for (int64_t bx = x0; bx < r.right; bx += n) {
            const int64_t left = std::max<int64_t>(bx, r.left), right = std::min<int64_t>(bx + n, r.right);
            if (left >= right) continue;
            uint64_t sr = 0, sg = 0, sb = 0, count = 0;
            for (int64_t y = top; y < bottom; y += s) {
                const P* row = v.Row(y);
                for (int64_t x = left; x < right; x += s) {
                    sr += F::R(row[x]);
                    sg += F::G(row[x]);
                    sb += F::B(row[x]);
                    ++count;
                }
            }
            const P value = F::Make(uint32_t(sr / count), uint32_t(sg / count), uint32_t(sb / count));
            for (int64_t y = top; y < bottom; ++y) std::fill(v.Row(y) + left, v.Row(y) + right, value);
        }
    }
}

// First sample index >= edge that is congruent to c modulo s (c >= edge).
inline int64_t BlurStart(int64_t c, int64_t radius, int64_t edge, int64_t s) {
    return c - radius >= edge ? c - radius : edge + (c - edge) % s;
}

// Box average of src into dst over r (already inside both); radius a multiple of s.
template <class F>
void Blur(const View<typename F::Pixel>& dst, const View<const typename F::Pixel>& src, const Rect& r,
          int64_t radius, int64_t s) {
    for (int64_t y = r.top; y < r.bottom; ++y) {
        const int64_t y1 = BlurStart(y, radius, r.top, s), y2 = std::min<int64_t>(y + radius + 1, r.bottom);
        for (int64_t x = r.left; x < r.right; ++x) {
            const int64_t x1 = BlurStart(x, radius, r.left, s), x2 = std::min<int64_t>(x + radius + 1, r.right);
            uint64_t sr = 0, sg = 0, sb = 0, count = 0;
            for (int64_t yy = y1; yy < y2; yy += s) {
                const typename F::Pixel* row = src.Row(yy);
                for (int64_t xx = x1; xx < x2; xx += s) {
                    sr += F::R(row[xx]);
                    sg += F::G(row[xx]);
                    sb += F::B(row[xx]);
                    ++count;
                }
            }
            dst.At(x, y) = F::Make(uint32_t(sr / count), uint32_t(sg / count), uint32_t(sb / count));
        }
    }
}

// Nearest-neighbour rotation about the centre, sources truncated toward zero; target
// pixels whose source falls outside keep their value. Trigonometry is double of the
// float angle, evaluated per pixel.
template <class P>
void Rotate(const View<const P>& src, const View<P>& dst, float angle) {
    const double c = std::cos(double(angle)), s = std::sin(double(angle));
    const int64_t w = src.width, h = src.height, cx = w / 2, cy = h / 2;
    const int64_t tw = std::min<int64_t>(w, dst.width), th = std::min<int64_t>(h, dst.height);
    // The column terms cx + dx cos and cy + dx sin, evaluated as the per-pixel formula
    // does, so the sums below round exactly as it would.
    std::vector<double> colX(size_t(std::max<int64_t>(tw, 0))), colY(colX.size());
    for (int64_t j = 0; j < tw; ++j) {
        colX[size_t(j)] = double(cx) + double(j - cx) * c;
        colY[size_t(j)] = double(cy) + double(j - cx) * s;
    }
    const bool fast = FastPaths();
    for (int64_t i = 0; i < th; ++i) {
        P* out = dst.Row(i);
        const double dy = double(i - cy), rowX = dy * s, rowY = dy * c;
        if (fast) {
            RotateRow(colX.data(), colY.data(), tw, rowX, rowY, double(w), double(h), src.pixels, src.pitch, out);
            continue;
        }
        for (int64_t j = 0; j < tw; ++j) {
            const double fx = colX[size_t(j)] - rowX;
            const double fy = colY[size_t(j)] + rowY;
            // Truncation toward zero: (-1, w) maps inside.
            if (fx > -1.0 && fx < double(w) && fy > -1.0 && fy < double(h)) out[j] = src.At(int64_t(fx), int64_t(fy));
        }
    }
}

} // namespace raster
