#pragma once

#include <cstdint>
#include <utility>

#include "engine/DrawingSurface.h"
#include "engine/RectClip.h"
#include "engine/raster/PixelFamily.h"

// The common frame of the raster operations: argument checks, clipping, the lock order
// destination -> source -> mask, and unlocking in reverse. Kernels get row pointers at
// the clipped area's top-left and never see an area that is not wholly inside every
// surface.
namespace raster {

template <class P>
struct BlitRows {
    P* dst = nullptr;
    int64_t dstPitch = 0;
    const P* src = nullptr;
    int64_t srcPitch = 0;
    const P* mask = nullptr;
    int64_t maskPitch = 0;
    int32_t width = 0;
    int32_t height = 0;
    int64_t x = 0; // clipped destination point
    int64_t y = 0;
};

// The destination area shares memory with the source's or the mask's (a blit within one
// surface): the fast paths, which read several pixels before they write, leave those
// to the plain per-pixel order.
template <class P>
bool Overlaps(const BlitRows<P>& a) {
    auto span = [&](const P* p, int64_t pitch) {
        const uintptr_t first = reinterpret_cast<uintptr_t>(p);
        return std::pair<uintptr_t, uintptr_t>(first, first + (uint64_t(a.height - 1) * uint64_t(pitch) + uint64_t(a.width)) * sizeof(P));
    };
    const auto d = span(a.dst, a.dstPitch), s = span(a.src, a.srcPitch);
    if (d.first < s.second && s.first < d.second) return true;
    if (!a.mask) return false;
    const auto m = span(a.mask, a.maskPitch);
    return d.first < m.second && m.first < d.second;
}

inline bool Inside(int64_t x, int64_t y, int64_t w, int64_t h, const Surface* s) {
    return x >= 0 && y >= 0 && x + w <= s->GetWidth() && y + h <= s->GetHeight();
}

inline ClipSize SizeOf(const Surface* s) { return ClipSize{s->GetWidth(), s->GetHeight()}; }

inline BlitClip StartClip(int32_t x, int32_t y, const Rect* sourceRect, const Surface* source) {
    const Rect r = DrawingSurface::ResolveSourceRect(sourceRect, source);
    BlitClip c;
    c.x = x;
    c.y = y;
    c.left = r.left;
    c.top = r.top;
    c.right = r.right;
    c.bottom = r.bottom;
    return c;
}

// Family is the drawing class whose pixels are P; a surface of the other family would
// be read with the wrong pixel size, so it is refused with 27.
template <class Family, class P, class Kernel>
EngineError RunBlit(DrawingSurface* dst, int32_t x, int32_t y, DrawingSurface* src, const Rect* sourceRect,
                    Kernel&& kernel) {
    if (!src) return 3;
    if (!dynamic_cast<Family*>(src)) return 27;
    BlitClip c = StartClip(x, y, sourceRect, src);
    ClipBlitArea(&c, SizeOf(src), SizeOf(dst));
    if (c.ClippedAway()) return 29;
    P* d = static_cast<P*>(dst->LockPixels());
    if (!d) return dst->GetLastError();
    const P* s = static_cast<const P*>(src->LockPixels());
    if (!s) {
        dst->UnlockPixels();
        return src->GetLastError();
    }
    const int64_t w = c.Width(), h = c.Height();
    if (c.HasPixels() && Inside(c.x, c.y, w, h, dst) && Inside(c.left, c.top, w, h, src)) {
        BlitRows<P> a;
        a.dstPitch = dst->GetPitch();
        a.srcPitch = src->GetPitch();
        a.dst = d + c.y * a.dstPitch + c.x;
        a.src = s + c.top * a.srcPitch + c.left;
        a.width = int32_t(w);
        a.height = int32_t(h);
        a.x = c.x;
        a.y = c.y;
        kernel(a);
    }
    src->UnlockPixels();
    return dst->UnlockPixels();
}

template <class Family, class P, class Kernel>
EngineError RunMaskedBlit(DrawingSurface* dst, int32_t x, int32_t y, DrawingSurface* src, const Rect* sourceRect,
                          DrawingSurface* mask, int32_t maskX, int32_t maskY, Kernel&& kernel) {
    if (!src || !mask) return 3;
    if (!dynamic_cast<Family*>(src) || !dynamic_cast<Family*>(mask)) return 27;
    BlitClip c = StartClip(x, y, sourceRect, src);
    c.maskX = maskX;
    c.maskY = maskY;
    ClipMaskedBlitArea(&c, SizeOf(src), SizeOf(dst), SizeOf(mask));
    if (c.ClippedAway()) return 29;
    P* d = static_cast<P*>(dst->LockPixels());
    if (!d) return dst->GetLastError();
    const P* s = static_cast<const P*>(src->LockPixels());
    if (!s) {
        dst->UnlockPixels();
        return src->GetLastError();
    }
    const P* m = static_cast<const P*>(mask->LockPixels());
    if (!m) {
        src->UnlockPixels();
        dst->UnlockPixels();
        return mask->GetLastError();
    }
    const int64_t w = c.Width(), h = c.Height();
    if (c.HasPixels() && Inside(c.x, c.y, w, h, dst) && Inside(c.left, c.top, w, h, src) &&
        Inside(c.maskX, c.maskY, w, h, mask)) {
        BlitRows<P> a;
        a.dstPitch = dst->GetPitch();
        a.srcPitch = src->GetPitch();
        a.maskPitch = mask->GetPitch();
        a.dst = d + c.y * a.dstPitch + c.x;
        a.src = s + c.top * a.srcPitch + c.left;
        a.mask = m + c.maskY * a.maskPitch + c.maskX;
        a.width = int32_t(w);
        a.height = int32_t(h);
        a.x = c.x;
        a.y = c.y;
        kernel(a);
    }
    mask->UnlockPixels();
    src->UnlockPixels();
    return dst->UnlockPixels();
}

// One-surface operations: kernel(view, resolved rectangle); the rectangle may be
// inverted, so kernels loop with left < right and top < bottom.
template <class P, class Kernel>
EngineError RunRect(DrawingSurface* s, const Rect* rect, Kernel&& kernel) {
    const Rect r = s->ResolveRect(rect);
    P* p = static_cast<P*>(s->LockPixels());
    if (!p) return s->GetLastError();
    View<P> v{p, s->GetPitch(), s->GetWidth(), s->GetHeight()};
    kernel(v, r);
    return s->UnlockPixels();
}

// Per-pixel walks over a clipped area.
template <class P, class F>
inline void EachPixel(const BlitRows<P>& a, F f) {
    for (int32_t i = 0; i < a.height; ++i) {
        P* d = a.dst + i * a.dstPitch;
        const P* s = a.src + i * a.srcPitch;
        for (int32_t j = 0; j < a.width; ++j) d[j] = f(d[j], s[j]);
    }
}

template <class P, class F>
inline void EachMaskedPixel(const BlitRows<P>& a, F f) {
    for (int32_t i = 0; i < a.height; ++i) {
        P* d = a.dst + i * a.dstPitch;
        const P* s = a.src + i * a.srcPitch;
        const P* m = a.mask + i * a.maskPitch;
        for (int32_t j = 0; j < a.width; ++j) d[j] = f(d[j], s[j], m[j]);
    }
}

template <class P, class F>
inline void EachRectPixel(const View<P>& v, const Rect& r, F f) {
    for (int32_t y = r.top; y < r.bottom; ++y) {
        P* row = v.Row(y);
        for (int32_t x = r.left; x < r.right; ++x) row[x] = f(row[x]);
    }
}

} // namespace raster
