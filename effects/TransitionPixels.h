#pragma once

#include <cstdint>

#include "engine/DrawingSurface.h"
#include "engine/raster/PixelFamily.h"

// Direct pixel access for the effects that blend in locked memory.
namespace transition_pixels {

inline constexpr int32_t kScreenWidth = 800;
inline constexpr int32_t kScreenHeight = 600;

inline bool IsFamily16(const Surface* s) { return s->GetFormat() == kPixelFormatRgb555; }

// The effects address 800 x 600 pixels in every surface they lock; a smaller surface or
// one of the other family would be read out of bounds.
inline bool CoversScreen(const Surface* s, const Surface* back) {
    return s && s->GetFormat() == back->GetFormat() && s->GetWidth() >= kScreenWidth &&
           s->GetHeight() >= kScreenHeight;
}

// True when a blit of back's `from` to (x, y) writes every pixel of a surface of back's size.
inline bool BlitCoversAll(const Surface* back, int32_t x, int32_t y, const Rect* from) {
    return x == 0 && y == 0 && from && from->left == 0 && from->top == 0 && from->right == back->GetWidth() &&
           from->bottom == back->GetHeight();
}

// A locked surface; unlocked when it goes out of scope.
template <class P>
class Locked {
public:
    explicit Locked(Surface* s) : m_surface(s), m_pixels(static_cast<P*>(s->LockPixels())), m_pitch(s->GetPitch()) {}
    ~Locked() {
        if (m_pixels)
            m_surface->UnlockPixels();
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    explicit operator bool() const { return m_pixels != nullptr; }
    P* Row(int32_t y) const { return m_pixels + int64_t(y) * m_pitch; }

private:
    Surface* m_surface;
    P* m_pixels;
    int64_t m_pitch;
};

// Per channel (w·a + (max − w)·b) >> shift: the soft wipes' band blend.
template <class F>
inline typename F::Pixel Weigh(typename F::Pixel a, typename F::Pixel b, uint32_t w, uint32_t max, uint32_t shift) {
    const uint32_t v = max - w;
    return F::Make((w * F::R(a) + v * F::R(b)) >> shift, (w * F::G(a) + v * F::G(b)) >> shift,
                   (w * F::B(a) + v * F::B(b)) >> shift);
}

}  // namespace transition_pixels

// The blur of the fades through a blurred picture, from one surface of a family into
// another of the same family.
void BlurForTransition(Surface* from, Surface* to);
// The same blur of back with the image blended over it at 15, without a surface for the
// blend. keep (may be null) receives a copy of back; then, with an alpha, back takes the
// blur blended over it. false (nothing drawn) unless the image covers back and `to` and
// keep are back's size and family.
bool BlurBlendedForTransition(DrawingSurface* back, DrawingSurface* image, DrawingSurface* to,
                              DrawingSurface* keep = nullptr, uint32_t alpha = 0);
