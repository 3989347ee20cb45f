// Effects that mix the old and the new picture as a whole: dissolves, cross-fades, single
// blends, fades through a blurred picture, spinning fades and mosaics.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/AppContext.h"
#include "effects/Transition.h"
#include "effects/TransitionPixels.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter.h"
#include "engine/raster/FastPaths.h"

using namespace transition_pixels;

namespace {

struct CrossFadeKind {
    int32_t steps;
    int32_t alphaStep;
    int32_t interval;
    bool presentsDest;
};

constexpr CrossFadeKind kCrossFades[] = {
    {4, 64, 100, false},   // 20
    {8, 32, 100, true},    // 21
    {16, 16, 100, true},   // 22
    {32, 8, 100, true},    // 23
    {4, 64, 10, false},    // 24
};

struct SpinKind {
    int32_t steps;
    int32_t firstAngle;  // degrees per (i + 1) at step 1
    int32_t angleStep;
    int32_t alphaStep;
};

constexpr SpinKind kSpins[] = {
    {15, -10, -3, 16},  // 33
    {15, 10, 3, 16},    // 34
    {31, -10, -2, 8},   // 35
    {31, 10, 2, 8},     // 36
};

struct MosaicKind {
    int32_t oldBlocks[8];
    int32_t oldCount;
    int32_t oldInterval;
    int32_t newBlocks[8];
    int32_t newCount;
    int32_t newInterval;
};

constexpr MosaicKind kMosaics[] = {
    {{8, 16, 32, 64}, 4, 30, {128, 64, 32, 16, 8}, 5, 30},                                   // 60
    {{2, 4, 8, 16, 32, 64, 128, 256}, 8, 160, {256, 128, 64, 32, 16, 8, 4}, 7, 100},        // 61
};

constexpr uint32_t kBlendAlphas[] = {64, 128, 192};  // 25, 26, 27

}  // namespace

void Transition::Dissolve(int32_t x, int32_t y, const TransitionParams*, const Rect* dest) {
    DrawingSurface* back = Back();
    const int32_t steps = type == 10 ? 4 : type == 11 ? 8 : 16;
    const int32_t perStep = 16 / steps;
    const Rect* shown = type == 12 && dest ? dest : &area;
    stepInterval = 100;
    StartClock();
    for (int32_t s = 0; s < steps; ++s) {
        for (int32_t q = 0; q < perStep; ++q) back->BlitPattern(x, y, image, &area, s * perStep + q);
        Show(shown);
        WaitStep();
    }
}

void Transition::CrossFade(int32_t x, int32_t y, const TransitionParams*, const Rect* dest) {
    const CrossFadeKind& k = kCrossFades[type - 20];
    DrawingSurface* back = Back();
    stepInterval = k.interval;
    if (!SnapshotToWork(x, y)) {
        Finish(x, y);
        return;
    }
    const Rect* shown = k.presentsDest && dest ? dest : &area;
    StartClock();
    for (int32_t i = 1; i < k.steps; ++i) {
        back->Blit(x, y, work, &area);
        back->BlitAlpha(x, y, image, &area, uint32_t(k.alphaStep * i));
        Show(shown);
        WaitStep();
    }
    Finish(x, y);
}

void Transition::SingleBlend(int32_t x, int32_t y, const TransitionParams*, const Rect*) {
    DrawingSurface* back = Back();
    if (!SnapshotToWork(x, y)) {
        Finish(x, y);
        return;
    }
    back->Blit(x, y, work, &area);
    back->BlitAlpha(x, y, image, &area, kBlendAlphas[type - 25]);
    Show(&area);
    work->Destroy();
}

void Transition::BlurFade(int32_t x, int32_t y, const TransitionParams*, const Rect*) {
    DrawingSurface* back = Back();
    stepInterval = 100;
    const int32_t w = back->GetWidth(), h = back->GetHeight();
    DrawingSurface* b = CreateTemporary(true);  // the blur writes every pixel
    // Over the whole screen the faint blend is made row by row as the blur reads it, and
    // for 30 the old picture is kept and the first step drawn in the same pass.
    const bool whole = raster::FastPaths() && b && x == 0 && y == 0 && area.left == 0 && area.top == 0 &&
                       area.right == w && area.bottom == h;
    const bool keep = whole && type == 30 && work && work->CreateForOverwrite(w, h) == 0;
    const bool fused = whole && (type == 31 || keep) &&
                       BlurBlendedForTransition(back, image, b, keep ? work : nullptr, keep ? 16 : 0);
    DrawingSurface* a = fused ? nullptr : SnapshotToTemporary(x, y, &area);
    if (!fused && (!a || !b)) {
        ReleaseTemporary(a);
        ReleaseTemporary(b);
        Finish(x, y);
        return;
    }
    if (!fused) {
        a->BlitAlpha(x, y, image, &area, 15);
        BlurForTransition(a, b);
    }
    if (type == 31) {
        StartClock();
        for (DrawingSurface* from : {b, static_cast<DrawingSurface*>(image)})
            for (int32_t p = 0; p < 16; ++p) {
                back->BlitPattern(x, y, from, &area, p);
                Show(&area);
                WaitStep();
            }
    } else if (fused || SnapshotToWork(x, y)) {
        StartClock();
        // The back buffer holds the old picture until the first blend.
        const bool inPlace = x == area.left && y == area.top;
        for (int32_t i = 1; i <= 15; ++i) {
            if (i > 1 || !fused) {
                if (i > 1 || !inPlace)
                    back->Blit(x, y, work, &area);
                back->BlitAlpha(x, y, b, &area, uint32_t(16 * i));
            }
            Show(&area);
            WaitStep();
        }
        back->Blit(x, y, b, &area);
        Show(&area);
        for (int32_t i = 1; i <= 63; ++i) {
            back->Blit(x, y, b, &area);
            back->BlitAlpha(x, y, image, &area, uint32_t(4 * i));
            Show(&area);
            WaitStep();
        }
        Finish(x, y);
    } else {
        Finish(x, y);
    }
    ReleaseTemporary(a);
    ReleaseTemporary(b);
}

void Transition::SpinFade(int32_t x, int32_t y, const TransitionParams*, const Rect*) {
    const SpinKind& k = kSpins[type - 33];
    DrawingSurface* back = Back();
    stepInterval = 4;
    if (!SnapshotToWork(x, y)) {
        Finish(x, y);
        return;
    }
    StartClock();
    int32_t a = k.firstAngle;
    for (int32_t i = 1; i <= k.steps; ++i) {
        const float angle = float(a * (i + 1)) * 0.01745f;
        work->Rotate(back, angle, 0);
        back->BlitAlpha(x, y, image, &area, uint32_t(k.alphaStep * i));
        Show(&area);
        WaitStep();
        a += k.angleStep;
    }
    Finish(x, y);
}

void Transition::MosaicFade(int32_t x, int32_t y, const TransitionParams*, const Rect*) {
    const MosaicKind& k = kMosaics[type - 60];
    DrawingSurface* back = Back();
    const Rect screen{0, 0, kScreenWidth, kScreenHeight};
    DrawingSurface* old = SnapshotToTemporary(x, y, &area);
    if (!old) {
        Finish(x, y);
        return;
    }
    stepInterval = k.oldInterval;
    StartClock();
    for (int32_t i = 0; i < k.oldCount; ++i) {
        back->Mosaic(k.oldBlocks[i], &screen, 1, 0, 0);
        Show(&area);
        WaitStep();
        back->Blit(x, y, old, &area);
    }
    back->Blit(x, y, image, &screen);
    stepInterval = k.newInterval;
    for (int32_t i = 0; i < k.newCount; ++i) {
        back->Mosaic(k.newBlocks[i], &screen, 1, kScreenWidth, kScreenHeight);
        Show(&area);
        WaitStep();
        back->Blit(x, y, image, &area);
    }
    back->Blit(x, y, image, &area);
    Show(&area);
    ReleaseTemporary(old);
}
