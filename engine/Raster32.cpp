/*
 * Implements drawing on 32-bit surfaces with eight bits per channel. As in the 16-bit version,
 * public methods convert their colours once and give a kernel to Blit32, Masked32 or Filter32, but
 * blends are computed directly in place of using shared tables. Products of two channels fit in
 * 16-bit lanes, which BlendRows works on, while additions and subtractions run on bytes. Some
 * blits take a faster row routine when FastPaths allows it and the rows do not overlap, and use
 * the general kernel otherwise. Dodge blends and scaled mask opacities go through tables made
 * here.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/DrawingSurface32.h"
#include "engine/RectClip.h"
#include "engine/raster/Kernels.h"
#include "engine/raster/PixelFamily.h"
#include "engine/raster/RasterFrame.h"
#include "engine/raster/Rows32.h"
#include "engine/raster/Simd32.h"

// 0x00RRGGBB family. Composed pixels get a zero top byte; copies carry it.

using raster::BlitRows;
using raster::Div255;
using raster::Splat;
using raster::V16u8;
using raster::V8u16;
using raster::View;
using raster::Xrgb32;
using P32 = uint32_t;

namespace {

template <class Kernel>
EngineError Blit32(DrawingSurface* self, int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                   Kernel&& kernel) {
    return raster::RunBlit<DrawingSurface32, P32>(self, x, y, source, sourceRect, kernel);
}

template <class Kernel>
EngineError Masked32(DrawingSurface* self, int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                     DrawingSurface* mask, int32_t maskX, int32_t maskY, Kernel&& kernel) {
    return raster::RunMaskedBlit<DrawingSurface32, P32>(self, x, y, source, sourceRect, mask, maskX, maskY, kernel);
}

// For operations that need nothing but the pixel itself; f maps the old value to the new one.
template <class F>
EngineError Filter32(DrawingSurface* self, const Rect* rect, F f) {
    return raster::RunRect<P32>(self, rect, [&](const View<P32>& v, const Rect& r) { raster::EachRectPixel(v, r, f); });
}

// A per-channel formula f(d, s) applied to the three channels of two pixels.
template <class F>
inline P32 PerChannel(P32 d, P32 s, F f) {
    // f must return at most 255, because its results are shifted into place without a mask and a
    // larger one would change the next channel. The top byte comes out zero.
    return (f((d >> 16) & 255u, (s >> 16) & 255u) << 16) | (f((d >> 8) & 255u, (s >> 8) & 255u) << 8) |
           f(d & 255u, s & 255u);
}

template <class F>
EngineError ChannelFilter32(DrawingSurface* self, uint32_t colour, const Rect* rect, F f) {
    // A COLORREF has red in its low byte, so it is brought into pixel order before channels are
    // paired: 0x0000FF, pure red, becomes 0xFF0000.
    const P32 c = Xrgb32::FromColorref(colour);
    return Filter32(self, rect, [c, f](P32 p) { return PerChannel(p, c, f); });
}

// min(255, (p + 1) * 255 / (256 - k)): the exact integer form of the floating-point
// dodge, indexed p * 256 + k.
const std::array<uint8_t, 65536>& DodgeTable() {
    // Built on first use and kept, so pointers taken from it stay valid. The divisor is at least 1
    // because k stops at 255. With k = 0 the value p is unchanged, with k = 255 the result is 255,
    // and p = 100 with k = 128 gives 101 * 255 / 128 = 201.
    static const std::array<uint8_t, 65536> table = [] {
        std::array<uint8_t, 65536> t{};
        for (uint32_t p = 0; p < 256; ++p)
            for (uint32_t k = 0; k < 256; ++k) t[p * 256 + k] = uint8_t(std::min(255u, (p + 1) * 255 / (256 - k)));
        return t;
    }();
    return table;
}

inline P32 Dodge(const uint8_t* t, P32 d, P32 k) {
    // The destination picks the table row and k the entry in it. Swapping them would give another
    // blend, since the formula is not symmetric.
    return PerChannel(d, k, [t](uint32_t p, uint32_t c) { return uint32_t(t[p * 256 + c]); });
}

// m * opacity truncated, for every mask value; opacity is kept in 0..1 (NaN counts as 0).
double OpacityTable(float opacity, uint16_t* out) {
    double o = double(opacity);
    if (!(o >= 0.0)) o = 0.0;
    if (o > 1.0) o = 1.0;
    for (uint32_t m = 0; m < 256; ++m) out[m] = uint16_t(double(m) * o);
    // The clamped opacity is returned so that ExactOpacityFactor searches with the same value the
    // table was made from.
    return o;
}

// A 16-bit fixed-point factor k with (m * k) >> 16 equal to the table for every m, or 0
// when none is found (the table is then used lane by lane).
uint32_t ExactOpacityFactor(double o, const uint16_t* table) {
    // The truncated product can be a little too small, so the next integer is tried too. For
    // opacity 1/3, 21845 turns m = 3 into 0 where the table has 1, and 21846 is accepted. Factors
    // stop at 65535 to fit a 16-bit lane, so opacity 1 skips the loop and uses the table.
    for (uint32_t k = uint32_t(o * 65536.0); k <= std::min(uint32_t(o * 65536.0) + 1, 65535u); ++k) {
        // A factor of 0 is rejected because 0 is the answer for no factor found. Opacity 0 is
        // still covered, as k = 1 gives 0 for all mask values below 256.
        bool exact = k > 0;
        for (uint32_t m = 0; m < 256 && exact; ++m) exact = ((m * k) >> 16) == table[m];
        if (exact) return k;
    }
    return 0;
}

} // namespace

EngineError DrawingSurface32::FillRect(uint32_t colour, const Rect* rect) {
    const P32 c = Xrgb32::FromColorref(colour);
    return raster::RunRect<P32>(this, rect, [c](const View<P32>& v, const Rect& r) { raster::Fill(v, r, c); });
}

EngineError DrawingSurface32::FrameRect(uint32_t colour, const Rect* rect) {
    // Resolved first, so the test below and the drawing use the same rectangle.
    const Rect r = ResolveRect(rect);
    // No rows, or rows without columns: the outline would fall outside the surface.
    if (r.top >= r.bottom || r.left >= r.right) return 28;
    const P32 c = Xrgb32::FromColorref(colour);
    return raster::RunRect<P32>(this, &r, [c](const View<P32>& v, const Rect& rr) { raster::Frame(v, rr, c); });
}

EngineError DrawingSurface32::AddColour(uint32_t colour, const Rect* rect) {
    // The cap keeps the sum in its byte: 200 + 100 gives 255.
    return ChannelFilter32(this, colour, rect, [](uint32_t p, uint32_t c) { return std::min(p + c, 255u); });
}

EngineError DrawingSurface32::SubtractColour(uint32_t colour, const Rect* rect) {
    // The comparison is needed because the values are unsigned and p - c would wrap below zero.
    return ChannelFilter32(this, colour, rect, [](uint32_t p, uint32_t c) { return p > c ? p - c : 0u; });
}

EngineError DrawingSurface32::ScreenColour(uint32_t colour, const Rect* rect) {
    // Adds a share of the distance to 255. For p = 100 and c = 200 that is 155 * 200 / 256 = 121,
    // giving 221. The share is smaller than the distance, so no cap is needed.
    return ChannelFilter32(this, colour, rect, [](uint32_t p, uint32_t c) { return p + ((255 - p) * c) / 256; });
}

EngineError DrawingSurface32::MultiplyColour(uint32_t colour, const Rect* rect) {
    // The shift divides by 256, not 255, so 255 * 255 gives 254.
    return ChannelFilter32(this, colour, rect, [](uint32_t p, uint32_t c) { return (p * c) >> 8; });
}

EngineError DrawingSurface32::GreyAverage(const Rect* rect) {
    return Filter32(this, rect, [](P32 p) {
        const uint32_t g = (Xrgb32::R(p) + Xrgb32::G(p) + Xrgb32::B(p)) / 3;
        return Xrgb32::Make(g, g, g);
    });
}

EngineError DrawingSurface32::GreyWeighted(const Rect* rect) {
    return Filter32(this, rect, [](P32 p) {
        // The terms are truncated one by one: white gives 95 + 127 + 31 = 253.
        const uint32_t g = (3 * Xrgb32::R(p)) / 8 + Xrgb32::G(p) / 2 + Xrgb32::B(p) / 8;
        return Xrgb32::Make(g, g, g);
    });
}

// Large blocks with a small step get a coarser step to limit the samples taken. Block 64 with step
// 4 has a ratio of 16, so the step becomes 8; block 60 with step 4 has 15 and keeps its step. The
// raised step is at least 2, since the block is then 16 or larger.
EngineError DrawingSurface32::Mosaic(int32_t blockSize, const Rect* rect, int32_t step, int32_t originX,
                                     int32_t originY) {
    if (blockSize <= 0 || step <= 0) return 2;
    // At most about eight samples per block side.
    if (blockSize / step > 15) step = blockSize / 8;
    return raster::RunRect<P32>(this, rect, [&](const View<P32>& v, const Rect& r) {
        raster::Mosaic<Xrgb32>(v, r, blockSize, step, originX, originY);
    });
}

EngineError DrawingSurface32::Blur(int32_t radius, DrawingSurface* source, const Rect* rect, int32_t step) {
    if (radius <= 0) return 2;
    if (!source) return 3;
    if (step <= 0) return 2;
    // Both views below use 32-bit pixels, so a source of another class is refused with 27 before
    // it is locked.
    if (!dynamic_cast<DrawingSurface32*>(source)) return 27;
    Rect r = ResolveRect(rect);
    // The area is read and written at the same coordinates, so it must lie inside both surfaces.
    r.right = std::min(r.right, source->GetWidth());
    r.bottom = std::min(r.bottom, source->GetHeight());
    // Rounds the radius down to a multiple of the step: 7 with step 3 reaches 6.
    const int64_t reach = int64_t(radius) / step * step;
    P32* d = static_cast<P32*>(LockPixels());
    if (!d) return GetLastError();
    const P32* s = static_cast<const P32*>(source->LockPixels());
    if (!s) {
        // Releases this surface's lock, which is already held when the source cannot be locked.
        UnlockPixels();
        return source->GetLastError();
    }
    View<const P32> sv{s, source->GetPitch(), source->GetWidth(), source->GetHeight()};
    // Blurring a surface into itself reads a copy, not pixels already written.
    std::vector<P32> copy;
    if (source == this) {
        // The copy includes row padding, so the source view changes its pixel pointer but keeps
        // its pitch.
        copy.assign(s, s + int64_t(m_pitch) * m_height);
        sv.pixels = copy.data();
    }
    raster::Blur<Xrgb32>(View<P32>{d, m_pitch, m_width, m_height}, sv, r, reach, step);
    source->UnlockPixels();
    return UnlockPixels();
}

// Double arithmetic on the float weights, summed blue, red, green.
EngineError DrawingSurface32::Sepia(const Rect* rect) {
    // The row routine stands in for the per-pixel formula below, so a change to the weights or
    // tint has to be made in both.
    if (raster::FastPaths())
        return raster::RunRect<P32>(this, rect, [](const View<P32>& v, const Rect& r) {
            for (int32_t y = r.top; y < r.bottom; ++y)
                if (r.left < r.right) raster::SepiaRow(v.Row(y) + r.left, r.right - r.left);
        });
    const double wr = double(0.3f), wg = double(0.59f), wb = double(0.11f), k = double(0.003921569f);
    return Filter32(this, rect, [=](P32 p) {
        // The order of the additions matters: floating-point sums depend on it, and after
        // truncation a change in the last bit can move a channel by one level.
        const double l = (wb * double(Xrgb32::B(p)) + wr * double(Xrgb32::R(p)) + wg * double(Xrgb32::G(p))) * k;
        // White gives an l just above 1 and so exactly 240, 200 and 145, the brightest sepia this
        // can produce.
        return Xrgb32::Make(uint32_t(240.0 * l), uint32_t(200.0 * l), uint32_t(145.0 * l));
    });
}

EngineError DrawingSurface32::Rotate(DrawingSurface* target, float angle, int32_t unused) {
    if (!target) return 3;
    // Drawing into itself is refused because target pixels would be written while they are still
    // needed as source. A non-finite angle gets the same code.
    if (target == this || !std::isfinite(angle)) return 2;
    if (!dynamic_cast<DrawingSurface32*>(target)) return 27;
    const P32* s = static_cast<const P32*>(LockPixels());
    if (!s) return GetLastError();
    P32* d = static_cast<P32*>(target->LockPixels());
    if (!d) {
        UnlockPixels();
        // The error is taken from the target, whose lock failed, after this surface's own lock is
        // released.
        return target->GetLastError();
    }
    raster::Rotate<P32>(View<const P32>{s, m_pitch, m_width, m_height},
                        View<P32>{d, target->GetPitch(), target->GetWidth(), target->GetHeight()}, angle);
    target->UnlockPixels();
    return UnlockPixels();
}

EngineError DrawingSurface32::Blit(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) {
    return Blit32(this, x, y, source, sourceRect, [](const BlitRows<P32>& a) { raster::CopyRows(a); });
}

// The key compare is of the whole source pixel, so a source top byte keeps a pixel.
EngineError DrawingSurface32::BlitKeyed(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                        uint32_t key) {
    const P32 k = Xrgb32::FromColorref(key);
    return Blit32(this, x, y, source, sourceRect, [k](const BlitRows<P32>& a) {
        // Overlapping rows, as when a surface is drawn onto itself, go to the general copy along
        // with the case where fast paths are off.
        if (!raster::FastPaths() || raster::Overlaps(a)) return raster::CopyKeyed(a, k);
        // Rows without padding on both sides are one line.
        if (a.width == a.dstPitch && a.width == a.srcPitch)
            return raster::CopyKeyedRow(a.dst, a.src, int64_t(a.width) * a.height, k);
        // Rows with padding, or parts of wider surfaces, are copied one at a time so that pixels
        // between them are untouched.
        for (int32_t i = 0; i < a.height; ++i) raster::CopyKeyedRow(a.dst + i * a.dstPitch, a.src + i * a.srcPitch, a.width, k);
    });
}

EngineError DrawingSurface32::BlitKeyedCheckered(int32_t x, int32_t y, DrawingSurface* source,
                                                 const Rect* sourceRect, uint32_t key) {
    const P32 k = Xrgb32::FromColorref(key);
    return Blit32(this, x, y, source, sourceRect,
                  [k](const BlitRows<P32>& a) { raster::CopyCheckered(a, true, k); });
}

namespace {

// Lane order of a pixel pair: blue, green, red, top byte.
inline V8u16 PairLanes(uint32_t b, uint32_t g, uint32_t r) {
    // The same three values are repeated for both pixels of the pair, so one vector weighs two
    // pixels at once.
    return V8u16{uint16_t(b), uint16_t(g), uint16_t(r), 0, uint16_t(b), uint16_t(g), uint16_t(r), 0};
}

// (s*a + d*(255-a)) >> 8 with the alpha in COLORREF order (low byte red); key pixels
// are skipped when kKeyed.
template <bool kKeyed>
EngineError AlphaBlit32(DrawingSurface* self, int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                        P32 key, uint32_t alpha) {
    // Red comes from the low byte and blue from bits 16 to 23, matching COLORREF order, and
    // PairLanes puts them in pixel order.
    const V8u16 a = PairLanes((alpha >> 16) & 255u, (alpha >> 8) & 255u, alpha & 255u);
    // Each channel's two weights add up to 255, so s * a + d * na is at most 255 * 255 = 65025 and
    // fits an unsigned 16-bit lane.
    const V8u16 na = Splat(255) - a;
    auto blend = [a, na](V8u16 d, V8u16 s, V8u16) { return (s * a + d * na) >> 8; };
    return Blit32(self, x, y, source, sourceRect, [&](const BlitRows<P32>& rows) {
        if (!kKeyed) {
            // AlphaRow is used for separate rows of at least 8 pixels; narrower or overlapping
            // ones go through BlendRows.
            if (raster::FastPaths() && !raster::Overlaps(rows) && rows.width >= 8) {
                // AlphaRow takes the three alphas packed in pixel order, unlike the COLORREF order
                // the caller used.
                const uint32_t lanes = Xrgb32::FromColorref(alpha);
                for (int32_t i = 0; i < rows.height; ++i)
                    raster::AlphaRow(rows.dst + i * rows.dstPitch, rows.src + i * rows.srcPitch, rows.width, lanes);
                return;
            }
            raster::BlendRows(rows, blend);
            return;
        }
        // Key pixels keep the destination: blend a stretch, then put those back.
        for (int32_t i = 0; i < rows.height; ++i)
            for (int32_t j0 = 0; j0 < rows.width; j0 += 64) {
                // Copies all fields and then narrows the record to part of one row, so BlendRows
                // can be used unchanged.
                BlitRows<P32> stretch = rows;
                stretch.dst = rows.dst + i * rows.dstPitch + j0;
                stretch.src = rows.src + i * rows.srcPitch + j0;
                stretch.height = 1;
                // The last stretch takes what is left: a row of 150 pixels is done as 64, 64 and
                // 22.
                stretch.width = std::min(64, rows.width - j0);
                P32 kept[64];
                // Has to happen before the blend, which overwrites the destination pixels that key
                // positions need back.
                std::memcpy(kept, stretch.dst, size_t(stretch.width) * 4);
                raster::BlendRows(stretch, blend);
                for (int32_t j = 0; j < stretch.width; ++j)
                    if (stretch.src[j] == key) stretch.dst[j] = kept[j];
            }
    });
}

} // namespace

EngineError DrawingSurface32::BlitKeyedAlpha(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                             uint32_t key, uint32_t alpha) {
    // The key is converted to pixel order here, but the alpha is passed as given because
    // AlphaBlit32 splits it itself.
    return AlphaBlit32<true>(this, x, y, source, sourceRect, Xrgb32::FromColorref(key), alpha);
}

EngineError DrawingSurface32::BlitCheckered(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) {
    return Blit32(this, x, y, source, sourceRect,
                  [](const BlitRows<P32>& a) { raster::CopyCheckered(a, false, P32(0)); });
}

EngineError DrawingSurface32::BlitPattern(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                          int32_t step) {
    // Steps run from 0 to 15; others draw nothing and return 2.
    if (step < 0 || step > 15) return 2;
    return Blit32(this, x, y, source, sourceRect, [step](const BlitRows<P32>& a) { raster::CopyPattern(a, step); });
}

EngineError DrawingSurface32::BlitAdd(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) {
    return Blit32(this, x, y, source, sourceRect, [](const BlitRows<P32>& a) {
        raster::ByteRows(a, [](V16u8 d, V16u8 s) {
            // Bytes wrap, so a sum below d means a carry was lost. Then the comparison gives all
            // ones and the OR makes the byte 255: 200 + 100 wraps to 44, which is below 200.
            const V16u8 sum = d + s;
            return sum | (V16u8)(sum < d); // saturate
        });
    });
}

EngineError DrawingSurface32::BlitSubtract(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) {
    return Blit32(this, x, y, source, sourceRect, [](const BlitRows<P32>& a) {
        // Where d is not greater than s the mask is zero and clears the wrapped difference: 50 -
        // 80 gives 226 before the mask and 0 after it.
        raster::ByteRows(a, [](V16u8 d, V16u8 s) { return (d - s) & (V16u8)(d > s); });
    });
}

EngineError DrawingSurface32::BlitMultiply(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) {
    return Blit32(this, x, y, source, sourceRect, [](const BlitRows<P32>& a) {
        // The largest product is 65025, so it fits the lane before the shift. 128 with 128 gives
        // 64.
        raster::BlendRows(a, [](V8u16 d, V8u16 s, V8u16) { return (d * s) >> 8; });
    });
}

EngineError DrawingSurface32::BlitAlphaRgb(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                           uint32_t alpha) {
    // The zero key is not used, because the unkeyed version returns before any key comparison.
    return AlphaBlit32<false>(this, x, y, source, sourceRect, 0, alpha);
}

EngineError DrawingSurface32::BlitMasked(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                         DrawingSurface* mask, int32_t maskX, int32_t maskY) {
    return Masked32(this, x, y, source, sourceRect, mask, maskX, maskY, [](const BlitRows<P32>& a) {
        // Each mask channel weighs its own colour channel. With d = 100, s = 200 and m = 128 the
        // sum is 12700 + 25600 = 38300, and the shift gives 149.
        raster::BlendRows(a, [](V8u16 d, V8u16 s, V8u16 m) { return (d * (Splat(255) - m) + s * m) >> 8; });
    });
}

// a = m * opacity, truncated; evaluated in double (opacity 0.7 and m = 10 give 6).
EngineError DrawingSurface32::BlitMaskedOpacity(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                                DrawingSurface* mask, int32_t maskX, int32_t maskY, float opacity) {
    uint16_t scaled[256];
    const double o = OpacityTable(opacity, scaled);
    // A single factor lets the mask be scaled by one vector multiplication; 0 means the table has
    // to be read for each lane.
    const uint32_t k = ExactOpacityFactor(o, scaled);
    return Masked32(this, x, y, source, sourceRect, mask, maskX, maskY, [&](const BlitRows<P32>& a) {
        if (k) {
            raster::BlendRows(a, [k](V8u16 d, V8u16 s, V8u16 m) {
                // The high half of the 32-bit product is (m * k) >> 16, the expression
                // ExactOpacityFactor checked against the table. At opacity 0.5, k is 32768 and a
                // mask value of 200 gives 100.
                const V8u16 al = raster::MulHigh(m, k);
                return (d * (Splat(255) - al) + s * al) >> 8;
            });
            return;
        }
        raster::BlendRows(a, [&](V8u16 d, V8u16 s, V8u16 m) {
            V8u16 al;
            // Mask lanes hold bytes, so the index stays below the table's 256 entries.
            for (int i = 0; i < 8; ++i) al[i] = scaled[m[i]];
            return (d * (Splat(255) - al) + s * al) >> 8;
        });
    });
}

EngineError DrawingSurface32::BlitMaskedMultiply(int32_t x, int32_t y, DrawingSurface* source,
                                                 const Rect* sourceRect, DrawingSurface* mask, int32_t maskX,
                                                 int32_t maskY) {
    return Masked32(this, x, y, source, sourceRect, mask, maskX, maskY, [](const BlitRows<P32>& a) {
        raster::BlendRows(a, [](V8u16 d, V8u16 s, V8u16 m) {
            // First mixes source into destination by the mask, then multiplies the mix by the
            // source again. For d = 100, s = 200 and m = 128, t is 149 and the result is 29800 >>
            // 8 = 116.
            const V8u16 t = (d * (Splat(255) - m) + s * m) >> 8;
            return (t * s) >> 8;
        });
    });
}

EngineError DrawingSurface32::BlitMultiplyMasked(int32_t x, int32_t y, DrawingSurface* source,
                                                 const Rect* sourceRect, DrawingSurface* mask, int32_t maskX,
                                                 int32_t maskY) {
    return Masked32(this, x, y, source, sourceRect, mask, maskX, maskY, [](const BlitRows<P32>& a) {
        // The row routine is used when no source or destination pixel is shared; it must follow
        // the same formula as the blend below.
        if (raster::FastPaths() && !raster::Overlaps(a)) {
            for (int32_t i = 0; i < a.height; ++i)
                raster::MultiplyMaskedRow(a.dst + i * a.dstPitch, a.src + i * a.srcPitch, a.mask + i * a.maskPitch, a.width);
            return;
        }
        raster::BlendRows(a, [](V8u16 d, V8u16 s, V8u16 m) {
            // Gives the source itself at m = 255 and the product d*s/255 at m = 0. The weights m
            // and 255 - m keep the sum within a byte.
            return Div255(Div255(d * s) * (Splat(255) - m)) + Div255(s * m);
        });
    });
}

EngineError DrawingSurface32::BlitMaskThreshold(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                                DrawingSurface* mask, int32_t maskX, int32_t maskY, int32_t level) {
    return Masked32(this, x, y, source, sourceRect, mask, maskX, maskY,
                    [level](const BlitRows<P32>& a) { raster::CopyThreshold(a, 255u, level); });
}

EngineError DrawingSurface32::BlitDodge(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) {
    const uint8_t* t = DodgeTable().data();
    return Blit32(this, x, y, source, sourceRect, [t](const BlitRows<P32>& a) {
        // Works pixel by pixel, since each channel is a table lookup. A black source channel
        // leaves the destination channel as it was, and 255 turns it white.
        raster::EachPixel(a, [t](P32 d, P32 s) { return Dodge(t, d, s); });
    });
}

EngineError DrawingSurface32::BlitDodgeKeyed(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                             uint32_t key) {
    const uint8_t* t = DodgeTable().data();
    const P32 k = Xrgb32::FromColorref(key);
    return Blit32(this, x, y, source, sourceRect, [t, k](const BlitRows<P32>& a) {
        // The whole source pixel is compared, top byte included. A key pixel returns d unchanged.
        raster::EachPixel(a, [t, k](P32 d, P32 s) { return s != k ? Dodge(t, d, s) : d; });
    });
}

// Clipped to the surface like FillRect, though callers keep the area inside.
EngineError DrawingSurface32::DodgeColour(int32_t x, int32_t y, uint32_t colour, const Rect* rect) {
    // Only the size of rect is used; the position comes from x and y. Without a rect the size is
    // that of the surface. The 64-bit type keeps the subtraction, and x + w below, from
    // overflowing.
    const int64_t w = rect ? int64_t(rect->right) - rect->left : m_width;
    const int64_t h = rect ? int64_t(rect->bottom) - rect->top : m_height;
    if (w < 0 && h < 0) return 29;
    // The area is cut at both ends: x = -5 with width 20 covers columns 0 to 14. If nothing is
    // left, the loops do not run.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + w, m_width), bottom = std::min<int64_t>(int64_t(y) + h, m_height);
    P32* p = static_cast<P32*>(LockPixels());
    if (!p) return GetLastError();
    const uint8_t* t = DodgeTable().data();
    const P32 c = Xrgb32::FromColorref(colour);
    for (int64_t row = top; row < bottom; ++row) {
        // The pitch counts pixels here, not bytes, because the pointer is already typed.
        P32* line = p + row * m_pitch;
        for (int64_t col = left; col < right; ++col) line[col] = Dodge(t, line[col], c);
    }
    return UnlockPixels();
}

EngineError DrawingSurface32::BlitMaskedDodge(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                              DrawingSurface* mask, int32_t maskX, int32_t maskY) {
    const uint8_t* t = DodgeTable().data();
    return Masked32(this, x, y, source, sourceRect, mask, maskX, maskY, [t](const BlitRows<P32>& a) {
        raster::EachMaskedPixel(a, [t](P32 d, P32 s, P32 m) {
            // An empty mask pixel leaves the destination as it is, top byte included, and saves
            // three lookups.
            if (m == 0) return d;
            // The mask weakens the source before the dodge. A source channel of 200 under a mask
            // of 128 becomes 100, and a destination of 100 is then raised to 101 * 255 / 156 =
            // 165.
            const P32 e = PerChannel(s, m, [](uint32_t sc, uint32_t mc) { return (sc * mc) >> 8; });
            return Dodge(t, d, e);
        });
    });
}

// Grey from the red channels only; 1/255 is the single-precision 0.003921569.
EngineError DrawingSurface32::BlitMaskedOverlay(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                                DrawingSurface* mask, int32_t maskX, int32_t maskY) {
    return Masked32(this, x, y, source, sourceRect, mask, maskX, maskY, [](const BlitRows<P32>& a) {
        raster::EachMaskedPixel(a, [](P32 d, P32 s, P32 m) {
            if (m == 0) return d;
            const float k = 0.003921569f;
            // Mask and source are combined as bytes first, so full red in both gives 254 / 255,
            // slightly below 1.
            const float t = float((Xrgb32::R(m) * Xrgb32::R(s)) >> 8) * k;
            const uint32_t o = Xrgb32::R(d);
            const float on = float(o) * k;
            // Dark destinations are multiplied and bright ones screened, with the split at 128.
            // With full mask and source red, a destination red of 64 gives 127 and 192 gives 255.
            // The doubled product stays below 255 on either side, so v fits a byte without a cap.
            const uint32_t v = o >= 128 ? 255u - uint32_t((1.0f - t) * (1.0f - on) * 2.0f * 255.0f)
                                        : uint32_t(t * on * 2.0f * 255.0f);
            return Xrgb32::Make(v, v, v);
        });
    });
}
