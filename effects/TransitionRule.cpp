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

// (n a + o (255 - a)) >> 8 per channel, red and blue in one word: no channel's sum
// reaches 2^16, so none carries into the next.
inline uint32_t Fade(uint32_t n, uint32_t o, uint32_t a) {
    const uint32_t na = 255 - a;
    const uint32_t rb = (((n & 0xFF00FFu) * a + (o & 0xFF00FFu) * na) >> 8) & 0xFF00FFu;
    const uint32_t g = (((n & 0xFF00u) * a + (o & 0xFF00u) * na) >> 8) & 0xFF00u;
    return rb | g;
}

// Step u of the rule fade in one pass in memory order: a pixel of level g < 32 takes
// the fade at alpha min(16 (u - g), 255) while g <= u < g + 17, the same pixels the
// level lists give.
void RuleStep(const Locked<uint32_t>& b, const Locked<uint32_t>& r, const Locked<uint32_t>& t,
              const Locked<uint32_t>& n, int32_t u) {
    int16_t alpha[256];
    for (int32_t level = 0; level < 256; ++level) {
        const int32_t k = u - level;
        alpha[level] = level < kLevels && k >= 0 && k < 17 ? int16_t(std::min(16 * k, 255)) : int16_t(-1);
    }
    for (int32_t row = 0; row < kScreenHeight; ++row) {
        uint32_t* out = b.Row(row);
        const uint32_t *rule = r.Row(row), *old = t.Row(row), *now = n.Row(row);
        for (int32_t c = 0; c < kScreenWidth; ++c) {
            const int32_t a = alpha[rule[c] & 0xFF];
            if (a >= 0) out[c] = Fade(now[c], old[c], uint32_t(a));
        }
    }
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
    if (work->Create(back->GetWidth(), back->GetHeight()) != 0 || !g_AppContext.LoadImage(work, name) ||
        !CoversScreen(work, back)) {
        Finish(x, y);
        return;
    }
    const Rect screen{0, 0, kScreenWidth, kScreenHeight};
    DrawingSurface* old = SnapshotToTemporary(0, 0, &screen);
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
        const bool fast = raster::FastPaths();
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
