/*
 * Implements drawing on 16-bit RGB555 surfaces, together with the clipping helpers and default
 * operations that the base drawing surface shares with other pixel formats. A public method checks
 * its arguments, packs colours and keys into RGB555 and passes a small kernel to Blit16, Masked16,
 * Filter16 or RunRect, which apply it to the area concerned. Many blends exist twice, as a formula
 * on eight pixels at a time and as a lookup in the shared blend tables for the remaining pixels.
 * The two forms must give equal values, or the edge of a blit would differ from its middle. Blur
 * and Rotate lock both surfaces themselves.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/DrawingSurface16.h"
#include "engine/Rgb555BlendTables.h"
#include "engine/RectClip.h"
#include "engine/raster/Kernels.h"
#include "engine/raster/PixelFamily.h"
#include "engine/raster/RasterFrame.h"
#include "engine/raster/Simd16.h"

using raster::BlitRows;
using raster::Rgb555;
using raster::V16;
using raster::View;
using P16 = uint16_t;

// Shared frame, rectangle resolution and the operations the base writes once.

void DrawingSurface::ClipRect(Rect* rect) const {
    if (rect) *rect = ClipRectTo(*rect, m_width, m_height);
}

Rect DrawingSurface::ResolveRect(const Rect* rect) const { return ResolveRectTo(rect, m_width, m_height); }

// A rectangle given by the caller is returned unclipped. Without one the whole source is meant,
// and without a source either the result is empty.
Rect DrawingSurface::ResolveSourceRect(const Rect* sourceRect, const Surface* source) {
    if (sourceRect) return *sourceRect;
    if (!source) return Rect{0, 0, 0, 0};
    return Rect{0, 0, source->GetWidth(), source->GetHeight()};
}

namespace {

// Leaves the mask fields alone, so ClipMaskedBlit has to set them afterwards. The pointers must
// not be null; both callers check them first.
BlitClip ClipFromArgs(const int32_t* x, const int32_t* y, const Rect* r) {
    BlitClip c;
    c.x = *x;
    c.y = *y;
    c.left = r->left;
    c.top = r->top;
    c.right = r->right;
    c.bottom = r->bottom;
    return c;
}

// Clamps on the way back to int32, so a coordinate that left that range during clipping is limited
// and does not wrap. The mask origin is not written here.
void StoreClip(const BlitClip& c, int32_t* x, int32_t* y, Rect* r) {
    *x = ClampToInt32(c.x);
    *y = ClampToInt32(c.y);
    r->left = ClampToInt32(c.left);
    r->top = ClampToInt32(c.top);
    r->right = ClampToInt32(c.right);
    r->bottom = ClampToInt32(c.bottom);
}

} // namespace

void DrawingSurface::ClipBlit(int32_t* x, int32_t* y, Rect* sourceRect, const Surface* source,
                              const Surface* destination) {
    // With any pointer missing, the caller's values are left as they were.
    if (!x || !y || !sourceRect || !source || !destination) return;
    BlitClip c = ClipFromArgs(x, y, sourceRect);
    ClipBlitArea(&c, raster::SizeOf(source), raster::SizeOf(destination));
    StoreClip(c, x, y, sourceRect);
}

void DrawingSurface::ClipMaskedBlit(int32_t* x, int32_t* y, Rect* sourceRect, const Surface* source,
                                    const Surface* destination, int32_t* maskX, int32_t* maskY,
                                    const Surface* mask) {
    if (!x || !y || !sourceRect || !source || !destination || !maskX || !maskY || !mask) return;
    BlitClip c = ClipFromArgs(x, y, sourceRect);
    // The mask origin travels in the same record as the blit position, so one clipping step can
    // adjust them together. It has to be set before ClipMaskedBlitArea runs.
    c.maskX = *maskX;
    c.maskY = *maskY;
    ClipMaskedBlitArea(&c, raster::SizeOf(source), raster::SizeOf(destination), raster::SizeOf(mask));
    StoreClip(c, x, y, sourceRect);
    *maskX = ClampToInt32(c.maskX);
    *maskY = ClampToInt32(c.maskY);
}

// The operations in this part that just return 0 are defaults: a surface type without its own
// version accepts the call, draws nothing and reports success.
EngineError DrawingSurface::Sepia(const Rect* rect) { return 0; }

EngineError DrawingSurface::Rotate(DrawingSurface* target, float angle, int32_t unused) { return 0; }

// Draws the pattern steps from firstStep up to but not including endStep. Equal bounds draw
// nothing and return 0, while reversed bounds return 2. A range of -3 to 20 becomes 0 to 16, which
// is sixteen BlitPattern calls, and their results are not passed on.
EngineError DrawingSurface::BlitPatternRange(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                             int32_t firstStep, int32_t endStep) {
    if (endStep < firstStep) return 2;
    // Steps outside 0-15 draw nothing, so the loop only needs the valid ones.
    const int32_t first = std::max(firstStep, 0), end = std::min(endStep, 16);
    for (int32_t step = first; step < end; ++step) BlitPattern(x, y, source, sourceRect, step);
    return 0;
}

EngineError DrawingSurface::BlitAlpha(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                      uint32_t alpha) {
    // Copies the low byte into all three channels, so 0x80 becomes 0x808080 and higher bits of
    // alpha are ignored. With equal bytes the channel order of the alpha value does not matter.
    return BlitAlphaRgb(x, y, source, sourceRect, (alpha & 0xFF) * 0x010101u);
}

EngineError DrawingSurface::BlitHalf(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) {
    // 0x7F is 127 of 255, so the source gets slightly less than half of the weight.
    return BlitAlphaRgb(x, y, source, sourceRect, 0x7F7F7F);
}

EngineError DrawingSurface::BlitDodge(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) { return 0; }

EngineError DrawingSurface::BlitDodgeKeyed(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                           uint32_t key) {
    return 0;
}

EngineError DrawingSurface::DodgeColour(int32_t x, int32_t y, uint32_t colour, const Rect* rect) { return 0; }

EngineError DrawingSurface::BlitMaskedDodge(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                            DrawingSurface* mask, int32_t maskX, int32_t maskY) {
    return 0;
}

EngineError DrawingSurface::BlitMaskedOverlay(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                              DrawingSurface* mask, int32_t maskX, int32_t maskY) {
    return 0;
}

// RGB555 family: per-channel arithmetic through the shared blend tables.

namespace {

// The offset selects one table inside the shared block; the index added to it by the lookups
// depends on whether the table takes two or three operands.
const unsigned char* Table(int32_t offset) { return g_Rgb555BlendTables + offset; }

// p*32 + c tables.
inline P16 Lookup2(const unsigned char* t, P16 p, P16 c) {
    // Each channel has its own lookup in the same table. Values 10 and 5 read entry 325, and the
    // highest index is 31 * 32 + 31 = 1023. The operand order matters for subtraction, where p is
    // the value reduced.
    return Rgb555::Make(t[Rgb555::R(p) * 32 + Rgb555::R(c)], t[Rgb555::G(p) * 32 + Rgb555::G(c)],
                        t[Rgb555::B(p) * 32 + Rgb555::B(c)]);
}

// d*1024 + s*32 + m tables, m per channel from a third pixel.
inline P16 Lookup3(const unsigned char* t, P16 d, P16 s, P16 m) {
    // The highest index is 31 * 1024 + 31 * 32 + 31 = 32767, so such a table holds 32768 bytes.
    return Rgb555::Make(t[Rgb555::R(d) * 1024 + Rgb555::R(s) * 32 + Rgb555::R(m)],
                        t[Rgb555::G(d) * 1024 + Rgb555::G(s) * 32 + Rgb555::G(m)],
                        t[Rgb555::B(d) * 1024 + Rgb555::B(s) * 32 + Rgb555::B(m)]);
}

// The alpha table's entries for one alpha per channel, gathered into three 32 x 32
// tables (d*32 + s): the same values, in 3 KB instead of lines spread over 96 KB.
struct AlphaSlices {
    // One table per channel, because the alpha may differ between red, green and blue.
    unsigned char r[1024], g[1024], b[1024];

    explicit AlphaSlices(P16 alpha) {
        const unsigned char* t = g_Rgb555BlendTables + kRgb555BlendAlpha;
        for (int i = 0; i < 1024; ++i) {
            // With i = d * 32 + s, the index i * 32 + alpha is the one Lookup3 uses. For d = 2, s
            // = 3 and alpha 5, i is 67 and the entry is 2149, equal to 2 * 1024 + 3 * 32 + 5.
            r[i] = t[i * 32 + Rgb555::R(alpha)];
            g[i] = t[i * 32 + Rgb555::G(alpha)];
            b[i] = t[i * 32 + Rgb555::B(alpha)];
        }
    }
    P16 Blend(P16 d, P16 s) const {
        return Rgb555::Make(r[Rgb555::R(d) * 32 + Rgb555::R(s)], g[Rgb555::G(d) * 32 + Rgb555::G(s)],
                            b[Rgb555::B(d) * 32 + Rgb555::B(s)]);
    }
};

// f(d, s, m) on each channel's lanes of eight pixels.
template <class F>
inline V16 Channels16(V16 d, V16 s, V16 m, F f) {
    // Splitting into one vector per channel gives each 5-bit value a 16-bit lane, so sums and
    // products of two channels (at most 31 * 31 = 961) cannot run into a neighbour.
    const raster::Rgb555Lanes dl = raster::Split555(d), sl = raster::Split555(s), ml = raster::Split555(m);
    return raster::Join555(f(dl.r, sl.r, ml.r), f(dl.g, sl.g, ml.g), f(dl.b, sl.b, ml.b));
}

// A two-operand table blend: vector formula f(d, s) per channel, the table on the rest.
template <class F>
void TableRows16(const BlitRows<P16>& a, int32_t table, F f) {
    // The caller has to pass a formula and a table offset that describe the same blend. The source
    // also fills the unused third operand of Channels16.
    const unsigned char* t = Table(table);
    raster::Rows16(
        a, [f](V16 d, V16 s, V16) { return Channels16(d, s, s, [f](V16 x, V16 y, V16) { return f(x, y); }); },
        [t](P16 d, P16 s, P16) { return Lookup2(t, d, s); });
}

// The alpha table's blend with one alpha per channel; key pixels kept when kKeyed.
template <bool kKeyed>
void AlphaRows16(const BlitRows<P16>& a, P16 alpha, P16 key) {
    // Built once per kernel call, before any row is drawn, so the pixel loop needs one small
    // lookup per channel.
    const AlphaSlices slices(alpha);
    const V16 ar = raster::Splat16(uint16_t(Rgb555::R(alpha))), ag = raster::Splat16(uint16_t(Rgb555::G(alpha)));
    const V16 ab = raster::Splat16(uint16_t(Rgb555::B(alpha))), k = raster::Splat16(key);
    raster::Rows16(
        a,
        [&](V16 d, V16 s, V16) {
            // The vector form mixes by formula and the per-pixel form below reads the slices; both
            // use the same three channel alphas.
            const raster::Rgb555Lanes dl = raster::Split555(d), sl = raster::Split555(s);
            const V16 out = raster::Join555(raster::Mix31(dl.r, sl.r, ar), raster::Mix31(dl.g, sl.g, ag),
                                            raster::Mix31(dl.b, sl.b, ab));
            // The blend is computed for all eight pixels and the destination is then put back
            // where the source equals the key. The key test is on the source pixel, not on the
            // destination.
            return kKeyed ? raster::KeepWhereEqual(s, k, d, out) : out;
        },
        [&](P16 d, P16 s, P16) { return kKeyed && s == key ? d : slices.Blend(d, s); });
}

// Fixes the surface class and pixel type once, so the blits below supply just the work on rows.
// Masked16 does the same for blits with a mask.
template <class Kernel>
EngineError Blit16(DrawingSurface* self, int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                   Kernel&& kernel) {
    return raster::RunBlit<DrawingSurface16, P16>(self, x, y, source, sourceRect, kernel);
}

template <class Kernel>
EngineError Masked16(DrawingSurface* self, int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                     DrawingSurface* mask, int32_t maskX, int32_t maskY, Kernel&& kernel) {
    return raster::RunMaskedBlit<DrawingSurface16, P16>(self, x, y, source, sourceRect, mask, maskX, maskY, kernel);
}

// For operations where a pixel's new value depends on that pixel alone; f gets the old value and
// returns the new one.
template <class F>
EngineError Filter16(DrawingSurface* self, const Rect* rect, F f) {
    return raster::RunRect<P16>(self, rect, [&](const View<P16>& v, const Rect& r) { raster::EachRectPixel(v, r, f); });
}

// The colour is the second operand of a table blend: rows of the rectangle against one
// row of the colour.
template <class F>
EngineError ColourFilter16(DrawingSurface* self, uint32_t colour, const Rect* rect, int32_t table, F f) {
    const P16 c = Rgb555::FromColorref(colour);
    return raster::RunRect<P16>(self, rect, [&](const View<P16>& v, const Rect& r) {
        // Has to come before the row is allocated: a negative width turned into size_t would ask
        // for an enormous vector.
        if (r.left >= r.right || r.top >= r.bottom) return;
        // One row of the colour is enough for any height. It must stay alive until TableRows16
        // returns, since the kernel reads it through a.src.
        const std::vector<P16> row(size_t(r.right - r.left), c);
        BlitRows<P16> a;
        a.dst = v.Row(r.top) + r.left;
        a.dstPitch = v.pitch;
        a.src = row.data();
        // A pitch of 0 makes each destination row read the same colour row again.
        a.srcPitch = 0;
        a.width = r.right - r.left;
        a.height = r.bottom - r.top;
        TableRows16(a, table, f);
    });
}

// Sepia of every RGB555 value, in double arithmetic on the float weights.
const std::vector<P16>& SepiaTable16() {
    // Built on the first call and kept for the life of the program, so later calls and the
    // references they return stay valid.
    static const std::vector<P16> table = [] {
        std::vector<P16> t(32768);
        for (uint32_t p = 0; p < 32768; ++p) {
            const double r = Rgb555::R(P16(p)), g = Rgb555::G(P16(p)), b = Rgb555::B(P16(p));
            // Luminance is scaled by 1/64 and the factors 60, 50 and 36 then tint it. White has 31
            // in each channel, so l is about 0.484 and the result is 29, 24, 17 after truncation;
            // no channel can pass 31.
            const double l = (double(0.3f) * r + double(0.59f) * g + double(0.11f) * b) / 64.0;
            t[p] = Rgb555::Make(uint32_t(60.0 * l), uint32_t(50.0 * l), uint32_t(36.0 * l));
        }
        return t;
    }();
    return table;
}

// m * opacity truncated, for every 5-bit mask value; opacity is kept in 0..1.
void OpacityTable(float opacity, uint32_t maxValue, uint32_t* out) {
    double o = double(opacity);
    if (!(o >= 0.0)) o = 0.0; // NaN and negatives
    if (o > 1.0) o = 1.0;
    // maxValue is included, so out needs maxValue + 1 entries. With opacity 0.5 the mask value 31
    // becomes 15.
    for (uint32_t m = 0; m <= maxValue; ++m) out[m] = uint32_t(double(m) * o);
}

} // namespace

EngineError DrawingSurface16::FillRect(uint32_t colour, const Rect* rect) {
    const P16 c = Rgb555::FromColorref(colour);
    return raster::RunRect<P16>(this, rect, [c](const View<P16>& v, const Rect& r) { raster::Fill(v, r, c); });
}

EngineError DrawingSurface16::FrameRect(uint32_t colour, const Rect* rect) {
    // The emptiness test below looks at the resolved rectangle, and that same rectangle is passed
    // on, so the test and the drawing agree.
    const Rect r = ResolveRect(rect);
    // No rows, or rows without columns: the outline would fall outside the surface.
    if (r.top >= r.bottom || r.left >= r.right) return 28;
    const P16 c = Rgb555::FromColorref(colour);
    return raster::RunRect<P16>(this, &r, [c](const View<P16>& v, const Rect& rr) { raster::Frame(v, rr, c); });
}

EngineError DrawingSurface16::AddColour(uint32_t colour, const Rect* rect) {
    // The sum is capped at 31, the channel maximum: 20 + 15 gives 31. Without the cap it would
    // spill out of its five bits when the channels are joined.
    return ColourFilter16(this, colour, rect, kRgb555BlendAdd,
                          [](V16 p, V16 c) { return raster::Min16(raster::Add16(p, c), raster::Splat16(31)); });
}

EngineError DrawingSurface16::SubtractColour(uint32_t colour, const Rect* rect) {
    // Subtraction stops at 0, so 5 minus 9 gives 0 and does not wrap.
    return ColourFilter16(this, colour, rect, kRgb555BlendSubtract, [](V16 p, V16 c) { return raster::SubSat16(p, c); });
}

EngineError DrawingSurface16::ScreenColour(uint32_t colour, const Rect* rect) {
    // Screen adds to p a share c/31 of what is missing to 31. Black turns into the colour, white
    // stays white, and the result cannot pass 31, so no cap is needed.
    return ColourFilter16(this, colour, rect, kRgb555BlendScreen, [](V16 p, V16 c) {
        return raster::Add16(p, raster::Div31(raster::Mul16(c, raster::SubSat16(raster::Splat16(31), p))));
    });
}

EngineError DrawingSurface16::MultiplyColour(uint32_t colour, const Rect* rect) {
    // A channel at 31 takes the colour's value and a channel at 0 stays 0.
    return ColourFilter16(this, colour, rect, kRgb555BlendMultiply,
                          [](V16 p, V16 c) { return raster::Div31(raster::Mul16(p, c)); });
}

EngineError DrawingSurface16::GreyAverage(const Rect* rect) {
    return Filter16(this, rect, [](P16 p) {
        // The sum is divided once, so 31, 0 and 1 give 32 / 3 = 10.
        const uint32_t g = (Rgb555::R(p) + Rgb555::G(p) + Rgb555::B(p)) / 3;
        return Rgb555::Make(g, g, g);
    });
}

EngineError DrawingSurface16::GreyWeighted(const Rect* rect) {
    return Filter16(this, rect, [](P16 p) {
        // Each term is truncated separately, so white gives 12 + 15 + 3 = 30 and the grey never
        // needs a cap.
        const uint32_t g = (12 * Rgb555::R(p)) / 31 + Rgb555::G(p) / 2 + Rgb555::B(p) / 8;
        return Rgb555::Make(g, g, g);
    });
}

EngineError DrawingSurface16::Mosaic(int32_t blockSize, const Rect* rect, int32_t step, int32_t originX,
                                     int32_t originY) {
    // Both values must be positive; otherwise nothing is drawn and 2 is returned.
    if (blockSize <= 0 || step <= 0) return 2;
    return raster::RunRect<P16>(this, rect, [&](const View<P16>& v, const Rect& r) {
        raster::Mosaic<Rgb555>(v, r, blockSize, step, originX, originY);
    });
}

// Writes a blurred copy of source into this surface at the same coordinates. Bad numbers return 2,
// a missing source 3 and a source of another surface class 27, all before anything is locked.
EngineError DrawingSurface16::Blur(int32_t radius, DrawingSurface* source, const Rect* rect, int32_t step) {
    if (radius <= 0) return 2;
    if (!source) return 3;
    if (step <= 0) return 2;
    if (!dynamic_cast<DrawingSurface16*>(source)) return 27;
    // Source and destination share coordinates, so the area is also cut to the source size; a
    // larger destination keeps its pixels beyond that.
    Rect r = ResolveRect(rect);
    r.right = std::min(r.right, source->GetWidth());
    r.bottom = std::min(r.bottom, source->GetHeight());
    // The largest multiple of step that does not pass the radius: radius 10 with step 4 reaches 8,
    // and a step larger than the radius gives 0.
    const int64_t reach = int64_t(radius) / step * step;
    P16* d = static_cast<P16*>(LockPixels());
    if (!d) return GetLastError();
    const P16* s = static_cast<const P16*>(source->LockPixels());
    // This surface is already locked, so it has to be unlocked before the error is returned.
    if (!s) {
        UnlockPixels();
        return source->GetLastError();
    }
    View<const P16> sv{s, source->GetPitch(), source->GetWidth(), source->GetHeight()};
    // Blurring a surface into itself reads a copy, not pixels already written.
    std::vector<P16> copy;
    if (source == this) {
        // Copies whole rows with their padding, so the pitch already stored in sv stays right for
        // the copy.
        copy.assign(s, s + int64_t(m_pitch) * m_height);
        sv.pixels = copy.data();
    }
    raster::Blur<Rgb555>(View<P16>{d, m_pitch, m_width, m_height}, sv, r, reach, step);
    // Both locks are released even when source is this surface. The returned result is that of
    // this surface's own unlock.
    source->UnlockPixels();
    return UnlockPixels();
}

EngineError DrawingSurface16::Sepia(const Rect* rect) {
    const std::vector<P16>& t = SepiaTable16();
    // The mask drops bit 15, which keeps the index inside the 32768 entries.
    return Filter16(this, rect, [&t](P16 p) { return t[p & 0x7FFF]; });
}

// This surface is the source and target receives the picture. The last parameter is not read.
EngineError DrawingSurface16::Rotate(DrawingSurface* target, float angle, int32_t unused) {
    if (!target) return 3;
    // Target and source must differ, because no copy is taken here as Blur does. An infinite or
    // NaN angle is refused with the same code.
    if (target == this || !std::isfinite(angle)) return 2;
    if (!dynamic_cast<DrawingSurface16*>(target)) return 27;
    const P16* s = static_cast<const P16*>(LockPixels());
    if (!s) return GetLastError();
    P16* d = static_cast<P16*>(target->LockPixels());
    if (!d) {
        UnlockPixels();
        return target->GetLastError();
    }
    raster::Rotate<P16>(View<const P16>{s, m_pitch, m_width, m_height},
                        View<P16>{d, target->GetPitch(), target->GetWidth(), target->GetHeight()}, angle);
    target->UnlockPixels();
    return UnlockPixels();
}

EngineError DrawingSurface16::Blit(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) {
    return Blit16(this, x, y, source, sourceRect, [](const BlitRows<P16>& a) { raster::CopyRows(a); });
}

EngineError DrawingSurface16::BlitKeyed(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                        uint32_t key) {
    const P16 k = Rgb555::FromRgb(key);
    return Blit16(this, x, y, source, sourceRect, [k](const BlitRows<P16>& a) { raster::CopyKeyed(a, k); });
}

EngineError DrawingSurface16::BlitKeyedCheckered(int32_t x, int32_t y, DrawingSurface* source,
                                                 const Rect* sourceRect, uint32_t key) {
    // The key is packed once, outside the kernel, so the rows compare 16-bit pixels directly.
    const P16 k = Rgb555::FromRgb(key);
    return Blit16(this, x, y, source, sourceRect,
                  [k](const BlitRows<P16>& a) { raster::CopyCheckered(a, true, k); });
}

EngineError DrawingSurface16::BlitKeyedAlpha(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                             uint32_t key, uint32_t alpha) {
    // The alpha is packed like a colour, so each channel has its own weight in 32 levels.
    const P16 k = Rgb555::FromRgb(key), a = Rgb555::FromRgb(alpha);
    return Blit16(this, x, y, source, sourceRect, [&](const BlitRows<P16>& rows) { AlphaRows16<true>(rows, a, k); });
}

EngineError DrawingSurface16::BlitCheckered(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) {
    return Blit16(this, x, y, source, sourceRect,
                  [](const BlitRows<P16>& a) { raster::CopyCheckered(a, false, P16(0)); });
}

EngineError DrawingSurface16::BlitPattern(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                          int32_t step) {
    // BlitPatternRange limits its steps to this range first, so the error is met by direct
    // callers.
    if (step < 0 || step > 15) return 2;
    return Blit16(this, x, y, source, sourceRect, [step](const BlitRows<P16>& a) { raster::CopyPattern(a, step); });
}

EngineError DrawingSurface16::BlitAdd(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) {
    return Blit16(this, x, y, source, sourceRect, [](const BlitRows<P16>& a) {
        // Same table and formula as AddColour, with a source pixel in the place of the constant
        // colour. The next two blits pair with SubtractColour and MultiplyColour in the same way.
        TableRows16(a, kRgb555BlendAdd, [](V16 d, V16 s) { return raster::Min16(raster::Add16(d, s), raster::Splat16(31)); });
    });
}

EngineError DrawingSurface16::BlitSubtract(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) {
    return Blit16(this, x, y, source, sourceRect, [](const BlitRows<P16>& a) {
        TableRows16(a, kRgb555BlendSubtract, [](V16 d, V16 s) { return raster::SubSat16(d, s); });
    });
}

EngineError DrawingSurface16::BlitMultiply(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) {
    return Blit16(this, x, y, source, sourceRect, [](const BlitRows<P16>& a) {
        TableRows16(a, kRgb555BlendMultiply, [](V16 d, V16 s) { return raster::Div31(raster::Mul16(d, s)); });
    });
}

EngineError DrawingSurface16::BlitAlphaRgb(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                           uint32_t alpha) {
    // The key argument is 0 but is not consulted, because the unkeyed version of AlphaRows16 skips
    // the comparison.
    const P16 a = Rgb555::FromRgb(alpha);
    return Blit16(this, x, y, source, sourceRect, [&](const BlitRows<P16>& rows) { AlphaRows16<false>(rows, a, 0); });
}

EngineError DrawingSurface16::BlitMasked(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                         DrawingSurface* mask, int32_t maskX, int32_t maskY) {
    // The mask's red, green and blue are separate weights for the matching channels, so a coloured
    // mask mixes each channel differently.
    const unsigned char* t = Table(kRgb555BlendAlpha);
    return Masked16(this, x, y, source, sourceRect, mask, maskX, maskY, [t](const BlitRows<P16>& a) {
        raster::Rows16(
            a, [](V16 d, V16 s, V16 m) { return Channels16(d, s, m, [](V16 x, V16 y, V16 z) { return raster::Mix31(x, y, z); }); },
            [t](P16 d, P16 s, P16 m) { return Lookup3(t, d, s, m); });
    });
}

// Drawn through the alpha table with a = m * opacity, so UI parts and soft text that use
// it still show on 16-bit displays.
EngineError DrawingSurface16::BlitMaskedOpacity(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                                DrawingSurface* mask, int32_t maskX, int32_t maskY, float opacity) {
    // One entry per 5-bit mask value, filled before the blit so that the pixel loop does no
    // floating-point work.
    uint32_t scaled[32];
    OpacityTable(opacity, 31, scaled);
    const unsigned char* t = Table(kRgb555BlendAlpha);
    return Masked16(this, x, y, source, sourceRect, mask, maskX, maskY, [&](const BlitRows<P16>& a) {
        // Same index as Lookup3 but with the scaled mask value in the lowest place. At opacity 0.5
        // a mask channel of 31 reads the entry for 15.
        raster::EachMaskedPixel(a, [&](P16 d, P16 s, P16 m) {
            return Rgb555::Make(t[Rgb555::R(d) * 1024 + Rgb555::R(s) * 32 + scaled[Rgb555::R(m)]],
                                t[Rgb555::G(d) * 1024 + Rgb555::G(s) * 32 + scaled[Rgb555::G(m)]],
                                t[Rgb555::B(d) * 1024 + Rgb555::B(s) * 32 + scaled[Rgb555::B(m)]]);
        });
    });
}

EngineError DrawingSurface16::BlitMaskedMultiply(int32_t x, int32_t y, DrawingSurface* source,
                                                 const Rect* sourceRect, DrawingSurface* mask, int32_t maskX,
                                                 int32_t maskY) {
    return 0;
}

EngineError DrawingSurface16::BlitMultiplyMasked(int32_t x, int32_t y, DrawingSurface* source,
                                                 const Rect* sourceRect, DrawingSurface* mask, int32_t maskX,
                                                 int32_t maskY) {
    // The source is shown plainly where the mask is full and multiplied with the destination where
    // the mask is empty.
    const unsigned char* t = Table(kRgb555BlendMultiplyMasked);
    return Masked16(this, x, y, source, sourceRect, mask, maskX, maskY, [t](const BlitRows<P16>& a) {
        raster::Rows16(
            a,
            [](V16 d, V16 s, V16 m) {
                return Channels16(d, s, m, [](V16 dc, V16 sc, V16 mc) {
                    using namespace raster;
                    // Computes s*m/31 + (s*d/31)*(31-m)/31. With m = 31 the second term vanishes
                    // and s remains; with m = 0 the result is s*d/31. The two weights add up to
                    // 31, so the sum stays within a channel.
                    return Add16(Div31(Mul16(sc, mc)), Div31(Mul16(Div31(Mul16(sc, dc)), SubSat16(Splat16(31), mc))));
                });
            },
            [t](P16 d, P16 s, P16 m) { return Lookup3(t, d, s, m); });
    });
}

EngineError DrawingSurface16::BlitMaskThreshold(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                                DrawingSurface* mask, int32_t maskX, int32_t maskY, int32_t level) {
    // 31 is the largest channel value in this format; the 32-bit version passes 255 in its place.
    return Masked16(this, x, y, source, sourceRect, mask, maskX, maskY,
                    [level](const BlitRows<P16>& a) { raster::CopyThreshold(a, 31u, level); });
}

EngineError DrawingSurface16::BlitMaskedDodge(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                              DrawingSurface* mask, int32_t maskX, int32_t maskY) {
    // Draws an ordinary masked blend in place of a dodge. The qualified name calls this class's
    // BlitMasked even if a derived class overrides it.
    return DrawingSurface16::BlitMasked(x, y, source, sourceRect, mask, maskX, maskY);
}
