// Effects that read the caller's parameters: the rule-image transition, the shake and the
// two flashes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "app/AppContext.h"
#include "effects/Transition.h"
#include "effects/TransitionPixels.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter.h"
#include "engine/raster/FastPaths.h"
#include "platform/Clock.h"
#include "platform/Random.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace transition_pixels;

namespace {

constexpr int32_t kPixels = kScreenWidth * kScreenHeight;
constexpr int32_t kLevels = 32;

// Signed difference: true once the clock has reached `deadline`.
bool Reached(uint32_t deadline) { return int32_t(platform::TimeGetTime() - deadline) >= 0; }

// rand() % amplitude × 2 − amplitude, C semantics for a negative amplitude.
int32_t ShakeOffset(int32_t amplitude) {
    if (amplitude == 0)
        return 0;
    return int32_t(int64_t(platform::Rand() % amplitude) * 2 - amplitude);
}

uint32_t Colorref(int64_t red, int64_t green, int64_t blue) {
    return uint32_t(red & 0xFF) | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF) << 16;
}

// The 32-bit rule fade: per level a list of pixel indexes in index order; each level
// fades in over 17 steps, one step after the level below it.
class RuleLists {
public:
    ~RuleLists() {
        for (uint32_t* list : m_lists) delete[] list;
    }
    // false when a list cannot be allocated.
    bool Build(const uint32_t* rule, int64_t rulePitch) {
        for (int32_t p = 0; p < kPixels; ++p) {
            const uint32_t level = Level(rule, rulePitch, p);
            if (level < kLevels)
                ++m_counts[level];
        }
        for (int32_t g = 0; g < kLevels; ++g) {
            m_lists[g] = new (std::nothrow) uint32_t[size_t(m_counts[g]) + 1];
            if (!m_lists[g])
                return false;
        }
        int32_t fill[kLevels] = {};
        for (int32_t p = 0; p < kPixels; ++p) {
            const uint32_t level = Level(rule, rulePitch, p);
            if (level < kLevels)
                m_lists[level][fill[level]++] = uint32_t(p);
        }
        return true;
    }
    int32_t Count(int32_t level) const { return m_counts[level]; }
    const uint32_t* List(int32_t level) const { return m_lists[level]; }

private:
    static uint32_t Level(const uint32_t* rule, int64_t pitch, int32_t p) {
        return rule[(p / kScreenWidth) * pitch + p % kScreenWidth] & 0xFF;
    }
    int32_t m_counts[kLevels] = {};
    uint32_t* m_lists[kLevels] = {};
};

inline uint32_t* At(uint32_t* base, int64_t pitch, uint32_t p) {
    return base + int64_t(p / kScreenWidth) * pitch + p % kScreenWidth;
}

// One row of step u of the rule fade, in memory order: a pixel whose level has an alpha
// (a >= 0) takes (n a + o (255 - a)) >> 8 per channel, red and blue in one word (no
// channel's sum reaches 2^16, so none carries into the next); the others keep theirs.
// A pixel's old value is taken into `old` at its level's first step (alpha 0), when back
// still holds it, so the old picture is never copied whole.
inline uint32_t RulePixel(uint32_t out, uint32_t rule, uint32_t& oldSlot, uint32_t now, const int32_t* alpha) {
    const int32_t a = alpha[rule & 0xFF];
    if (a == 0)
        oldSlot = out;
    const uint32_t old = oldSlot;
    const uint32_t ua = uint32_t(a) & 255u, na = 255 - ua, keep = uint32_t(a >> 31);
    const uint32_t rb = (((now & 0xFF00FFu) * ua + (old & 0xFF00FFu) * na) >> 8) & 0xFF00FFu;
    const uint32_t g = (((now & 0xFF00u) * ua + (old & 0xFF00u) * na) >> 8) & 0xFF00u;
    return ((rb | g) & ~keep) | (out & keep);
}

#if defined(__x86_64__)
// Step u's alphas worked out per lane: min(16 (u - g), 255) for a level g < 32 with
// 0 <= u - g < 17, else -1 (kept). Eight pixels that all keep theirs are not touched, so
// the first steps, where few levels move, read little more than the rule.
__attribute__((target("avx2"))) void RuleRow32Avx2(uint32_t* out, const uint32_t* rule, uint32_t* old,
                                                   const uint32_t* now, const int32_t* alpha, int32_t u, int32_t n) {
    const __m256i low = _mm256_set1_epi32(0xFF), rbMask = _mm256_set1_epi32(0xFF00FF), gMask = _mm256_set1_epi32(0xFF00);
    const __m256i step = _mm256_set1_epi32(u), levels = _mm256_set1_epi32(kLevels), span = _mm256_set1_epi32(17);
    int32_t c = 0;
    for (; c + 8 <= n; c += 8) {
        const __m256i rv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rule + c));
        const __m256i level = _mm256_and_si256(rv, low), k = _mm256_sub_epi32(step, level);
        const __m256i moves = _mm256_and_si256(_mm256_cmpgt_epi32(levels, level),
                                               _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), k),
                                                                   _mm256_cmpgt_epi32(span, k)));
        if (_mm256_testz_si256(moves, moves))
            continue;
        const __m256i a = _mm256_or_si256(_mm256_and_si256(moves, _mm256_min_epi32(_mm256_slli_epi32(k, 4), low)),
                                          _mm256_andnot_si256(moves, _mm256_set1_epi32(-1)));
        const __m256i ua = _mm256_and_si256(a, low), na = _mm256_sub_epi32(low, ua);
        const __m256i was = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + c));
        const __m256i starts = _mm256_cmpeq_epi32(a, _mm256_setzero_si256());
        __m256i nv, ov;
        if (_mm256_testc_si256(starts, moves)) {
            // Every lane that moves starts: alpha 0 needs neither the new picture nor the
            // old one kept so far. The other lanes' old values are never read again (or
            // not yet), so the whole eight are stored.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(old + c), was);
            nv = _mm256_setzero_si256();
            ov = was;
        } else {
            nv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(now + c));
            ov = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(old + c));
            if (!_mm256_testz_si256(starts, starts)) {
                ov = _mm256_blendv_epi8(ov, was, starts);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(old + c), ov);
            }
        }
        const __m256i rb = _mm256_and_si256(
            _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(nv, rbMask), ua),
                                               _mm256_mullo_epi32(_mm256_and_si256(ov, rbMask), na)), 8),
            rbMask);
        const __m256i g = _mm256_and_si256(
            _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(nv, gMask), ua),
                                               _mm256_mullo_epi32(_mm256_and_si256(ov, gMask), na)), 8),
            gMask);
        // Lanes whose alpha is negative keep the picture.
        const __m256i blended = _mm256_blendv_epi8(_mm256_or_si256(rb, g), was, _mm256_srai_epi32(a, 31));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c), blended);
    }
    for (; c < n; ++c) out[c] = RulePixel(out[c], rule[c], old[c], now[c], alpha);
}
#endif

void RuleRow32(uint32_t* out, const uint32_t* rule, uint32_t* old, const uint32_t* now, const int32_t* alpha,
               int32_t u, int32_t n) {
#if defined(__x86_64__)
    if (raster::HasAvx2())
        return RuleRow32Avx2(out, rule, old, now, alpha, u, n);
#endif
    for (int32_t c = 0; c < n; ++c) out[c] = RulePixel(out[c], rule[c], old[c], now[c], alpha);
}

// The 16-bit step: the new picture where the rule's blue is the step.
__attribute__((target_clones("avx2", "default"))) void RuleRow16(uint16_t* __restrict out,
                                                                   const uint16_t* __restrict rule,
                                                                   const uint16_t* __restrict now, uint16_t step,
                                                                   int32_t n) {
    for (int32_t c = 0; c < n; ++c) {
        const uint16_t take = uint16_t(0u - uint16_t((rule[c] & 31u) == step));
        out[c] = uint16_t((now[c] & take) | (out[c] & ~take));
    }
}

// Step u of the 32-bit rule fade in one pass: a pixel of level g < 32 takes the fade at
// alpha min(16 (u - g), 255) while g <= u < g + 17, the same pixels the level lists give.
void RuleStep(const Locked<uint32_t>& b, const Locked<uint32_t>& r, const Locked<uint32_t>& t,
              const Locked<uint32_t>& n, int32_t u) {
    int32_t alpha[256];
    for (int32_t level = 0; level < 256; ++level) {
        const int32_t k = u - level;
        alpha[level] = level < kLevels && k >= 0 && k < 17 ? std::min(16 * k, 255) : -1;
    }
    for (int32_t row = 0; row < kScreenHeight; ++row)
        RuleRow32(b.Row(row), r.Row(row), t.Row(row), n.Row(row), alpha, u, kScreenWidth);
}

}  // namespace

void Transition::RuleImage(int32_t x, int32_t y, const TransitionParams* params, const Rect*) {
    DrawingSurface* back = Back();
    char name[sizeof params->name + 1];
    std::memcpy(name, params->name, sizeof params->name);
    name[sizeof params->name] = '\0';
    // A rule image that is missing, or smaller than the screen, gives the plain copy.
    if (!work || !CoversScreen(image, back) || !CoversScreen(back, back) || name[0] == '\0') {
        Finish(x, y);
        return;
    }
    if (IsFamily16(back)) {
        if (!g_AppContext.LoadImage(work, name) || !CoversScreen(work, back)) {
            Finish(x, y);
            return;
        }
        const int32_t previous = stepInterval;
        const bool fast = raster::FastPaths();
        stepInterval = 80;
        StartClock();
        for (int32_t i = 0; i < 16; ++i) {
            {
                Locked<uint16_t> b(back), r(work), n(image);
                if (b && r && n)
                    for (int32_t row = 0; row < kScreenHeight; ++row) {
                        uint16_t* bRow = b.Row(row);
                        const uint16_t* rRow = r.Row(row);
                        const uint16_t* nRow = n.Row(row);
                        if (fast) {
                            RuleRow16(bRow, rRow, nRow, uint16_t(i), kScreenWidth);
                            continue;
                        }
                        for (int32_t c = 0; c < kScreenWidth; ++c)
                            if (uint32_t(rRow[c] & 31u) == uint32_t(i))
                                bRow[c] = nRow[c];
                    }
            }
            Show(&area);
            WaitStep();
        }
        stepInterval = previous;
        work->Destroy();
        return;
    }
    // The load makes the surface at the image's size.
    if (!g_AppContext.LoadImage(work, name) || !CoversScreen(work, back)) {
        Finish(x, y);
        return;
    }
    const Rect screen{0, 0, kScreenWidth, kScreenHeight};
    // The fast steps take each pixel's old value when its level starts.
    const bool fast = raster::FastPaths();
    DrawingSurface* old = fast ? CreateTemporary(true) : SnapshotToTemporary(0, 0, &screen);
    if (!old) {
        Finish(x, y);
        return;
    }
    const int32_t previous = stepInterval;
    stepInterval = 41;
    StartClock();
    {
        Locked<uint32_t> b(back), r(work), t(old), n(image);
        RuleLists lists;
        if (b && r && t && n && !fast && !lists.Build(r.Row(0), work->GetPitch()))
            FailAllocation();
        const int64_t bp = back->GetPitch(), tp = old->GetPitch(), np = image->GetPitch();
        for (int32_t u = 0; u <= 48; ++u) {
            if (b && r && t && n && fast)
                RuleStep(b, r, t, n, u);
            else if (b && r && t && n)
                for (int32_t g = 0; g < kLevels; ++g) {
                    if (u < g || u >= g + 17)
                        continue;
                    const uint32_t a = 16u * uint32_t(u - g) >= 256 ? 255u : 16u * uint32_t(u - g);
                    const uint32_t* list = lists.List(g);
                    for (int32_t q = 0; q < lists.Count(g); ++q) {
                        const uint32_t p = list[q];
                        const uint32_t nv = *At(n.Row(0), np, p), ov = *At(t.Row(0), tp, p);
                        const uint32_t red = (((nv >> 16) & 255u) * a + ((ov >> 16) & 255u) * (255 - a)) >> 8;
                        const uint32_t green = (((nv >> 8) & 255u) * a + ((ov >> 8) & 255u) * (255 - a)) >> 8;
                        const uint32_t blue = ((nv & 255u) * a + (ov & 255u) * (255 - a)) >> 8;
                        *At(b.Row(0), bp, p) = red << 16 | green << 8 | blue;
                    }
                }
            Show(&area);
            WaitStep();
        }
    }
    stepInterval = previous;
    work->Destroy();
    ReleaseTemporary(old);
}

void Transition::Shake(int32_t x, int32_t y, const TransitionParams* params, const Rect*) {
    DrawingSurface* back = Back();
    const int32_t* v = params->value;
    stepInterval = v[2];
    StartClock();
    if (SnapshotToWork(x, y)) {
        const uint32_t deadline = platform::TimeGetTime() + uint32_t(v[3]);
        while (!Reached(deadline)) {
            const int32_t dy = ShakeOffset(v[0]);
            const int32_t dx = ShakeOffset(v[1]);
            back->FillRect(0, nullptr);
            back->Blit(dx, dy, work, &area);
            Show(&area);
            WaitStep();
        }
    }
    back->Blit(0, 0, image, &area);
    Show(&area);
    if (work)
        work->Destroy();
}

void Transition::Flash(int32_t, int32_t, const TransitionParams* params, const Rect*) {
    DrawingSurface* back = Back();
    const Rect screen{0, 0, kScreenWidth, kScreenHeight};
    stepInterval = params->value[0] / 32;
    StartClock();
    DrawingSurface* old = SnapshotToTemporary(0, 0, &screen);
    if (old && stepInterval != 0)
        for (uint32_t v = 0; v <= 248; v += 8) {
            back->ScreenColour(v * 0x010101u, &screen);
            Show(&area);
            back->Blit(0, 0, old, &screen);
            WaitStep();
        }
    back->ScreenColour(0xFFFFFF, &screen);
    Show(&area);
    ReleaseTemporary(old);
}

void Transition::ColourFlash(int32_t, int32_t, const TransitionParams* params, const Rect*) {
    DrawingSurface* back = Back();
    const int32_t* v = params->value;
    const Rect screen{0, 0, kScreenWidth, kScreenHeight};
    // Paced by the clock alone: no music service, no messages.
    const uint32_t stepTime = uint32_t(v[0] / 16);
    uint32_t deadline = platform::TimeGetTime() + stepTime;
    DrawingSurface* old = SnapshotToTemporary(0, 0, &screen);
    const int64_t d1 = -((int64_t(v[1]) - v[4]) / 16);
    const int64_t d2 = -((int64_t(v[2]) - v[5]) / 16);
    const int64_t d3 = -((int64_t(v[3]) - v[6]) / 16);
    if (old)
        for (int64_t i = 1; i <= 15; ++i) {
            back->ScreenColour(Colorref(v[3] + i * d3, v[2] + i * d2, v[1] + i * d1), &screen);
            Show(&area);
            back->Blit(0, 0, old, &screen);
            while (!Reached(deadline)) platform::Sleep(1);
            deadline = platform::TimeGetTime() + stepTime;
        }
    back->ScreenColour(Colorref(v[6], v[5], v[4]), &screen);
    Show(&area);
    ReleaseTemporary(old);
}
