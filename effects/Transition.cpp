#include "effects/Transition.h"

#include <cstdlib>

#include "app/AppContext.h"
#include "app/AppTexts.h"
#include "app/SystemData.h"
#include "effects/TransitionPixels.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

// Number -> {the number level 1 runs, effect routine}. A null routine is the plain copy.
const TransitionEntry g_TransitionTable[kTransitionTypeCount] = {
    { 0, nullptr},  //  0 plain copy
    { 1, nullptr},  //  1 plain copy
    { 2, nullptr},  //  2 plain copy
    { 3, nullptr},  //  3 plain copy
    { 4, nullptr},  //  4 plain copy
    { 5, nullptr},  //  5 plain copy
    { 6, nullptr},  //  6 plain copy
    { 7, nullptr},  //  7 plain copy
    { 8, nullptr},  //  8 plain copy
    { 9, nullptr},  //  9 plain copy
    {10, &Transition::Dissolve},  // 10 dissolve 4x4, 4 steps
    {10, &Transition::Dissolve},  // 11 dissolve 4x4, 8 steps
    {10, &Transition::Dissolve},  // 12 dissolve 4x4, 16 steps
    {13, nullptr},  // 13 plain copy
    {14, nullptr},  // 14 plain copy
    {15, nullptr},  // 15 plain copy
    {16, nullptr},  // 16 plain copy
    {17, nullptr},  // 17 plain copy
    {18, nullptr},  // 18 plain copy
    {19, nullptr},  // 19 plain copy
    {20, &Transition::CrossFade},  // 20 cross-fade, 4 steps of 100 ms
    {20, &Transition::CrossFade},  // 21 cross-fade, 8 steps
    {20, &Transition::CrossFade},  // 22 cross-fade, 16 steps
    {20, &Transition::CrossFade},  // 23 cross-fade, 32 steps
    {24, &Transition::CrossFade},  // 24 cross-fade, 4 steps of 10 ms
    {25, &Transition::SingleBlend},  // 25 one blend of 64
    {26, &Transition::SingleBlend},  // 26 one blend of 128
    {27, &Transition::SingleBlend},  // 27 one blend of 192
    {28, nullptr},  // 28 plain copy
    {29, nullptr},  // 29 plain copy
    {20, &Transition::BlurFade},  // 30 cross-fade through a blur
    {10, &Transition::BlurFade},  // 31 dissolve through a blur
    {10, nullptr},  // 32 plain copy
    {33, &Transition::SpinFade},  // 33 spin left, 16 steps
    {34, &Transition::SpinFade},  // 34 spin right, 16 steps
    {35, &Transition::SpinFade},  // 35 spin left, 32 steps
    {36, &Transition::SpinFade},  // 36 spin right, 32 steps
    {37, nullptr},  // 37 plain copy
    {38, nullptr},  // 38 plain copy
    {39, nullptr},  // 39 plain copy
    {10, &Transition::Interlace},  // 40 interlaced rows
    {10, &Transition::Interlace},  // 41 interlaced columns
    {10, &Transition::RandomTiles},  // 42 40x40 tiles at random
    {43, &Transition::Stripes},  // 43 8-pixel stripes from both edges
    {44, &Transition::CentreSplit},  // 44 split at the centre
    {45, &Transition::BandedSplit},  // 45 split in five bands
    {20, &Transition::DiagonalWipe},  // 46 diagonal soft wipe
    {20, &Transition::SoftWipe},  // 47 soft wipe downwards
    {20, &Transition::SoftWipe},  // 48 soft wipe to the right
    {49, &Transition::ColumnWipe},  // 49 20-pixel columns from the right
    {10, &Transition::RuleImage},  // 50 rule image
    {51, nullptr},  // 51 plain copy
    {52, nullptr},  // 52 plain copy
    {53, nullptr},  // 53 plain copy
    {54, nullptr},  // 54 plain copy
    {55, nullptr},  // 55 plain copy
    {56, nullptr},  // 56 plain copy
    {57, nullptr},  // 57 plain copy
    {58, nullptr},  // 58 plain copy
    {59, nullptr},  // 59 plain copy
    {10, &Transition::MosaicFade},  // 60 mosaic, fast
    {10, &Transition::MosaicFade},  // 61 mosaic, slow
    {62, nullptr},  // 62 plain copy
    {63, nullptr},  // 63 plain copy
    {64, nullptr},  // 64 plain copy
    {65, nullptr},  // 65 plain copy
    {66, nullptr},  // 66 plain copy
    {67, nullptr},  // 67 plain copy
    {68, nullptr},  // 68 plain copy
    {69, nullptr},  // 69 plain copy
    {70, &Transition::Shake},  // 70 shake
    {71, &Transition::Flash},  // 71 flash to white
    {72, &Transition::ColourFlash},  // 72 colour flash
    {73, nullptr},  // 73 plain copy
    {74, nullptr},  // 74 plain copy
    {75, nullptr},  // 75 plain copy
    {76, nullptr},  // 76 plain copy
    {77, nullptr},  // 77 plain copy
    {78, nullptr},  // 78 plain copy
    {79, nullptr},  // 79 plain copy
    {10, &Transition::BandFade},  // 80 band fade
    {10, &Transition::BandFade},  // 81 band fade
    {82, &Transition::BandFade},  // 82 band fade
    {83, &Transition::BandFade},  // 83 band fade
    {84, &Transition::Slide},  // 84 slide down
    {85, &Transition::Slide},  // 85 slide up
    {86, &Transition::Slide},  // 86 slide right
    {87, &Transition::Slide},  // 87 slide left
};

std::optional<TransitionType> ResolveTransitionType(TransitionType type, int32_t level) {
    if (level == kTransitionLevelReduced) {
        // Only 11 to 81 are looked up; the table's other rows map to themselves anyway.
        if (type >= 11 && type <= 81)
            return g_TransitionTable[type].reduced;
        return type;
    }
    if (level == kTransitionLevelNone) {
        if (type == kTransitionShake || type == kTransitionFlash)
            return std::nullopt;
        return kTransitionCopy;
    }
    return type;
}

Transition::Transition() = default;
Transition::~Transition() = default;

void Transition::Init() {
    if (!work && g_AppContext.presenter)
        work = g_AppContext.presenter->CreateDrawingSurface(0);
    stepInterval = kDefaultStepInterval;
}

int32_t Transition::Start(DrawingSurface* newImage, TransitionType newType, const TransitionParams* params,
                          const Rect* newArea, const Rect* dest) {
    if (!newImage || running)
        return 0;
    image = newImage;
    type = newType;
    if (newArea) {
        area = *newArea;
        // Without a destination the area lands where it lies.
        if (dest)
            return Run(dest->left, dest->top, params, dest);
        return Run(area.left, area.top, params, nullptr);
    }
    area = Rect{0, 0, AppContext::kWorkWidth, AppContext::kWorkHeight};
    return Run(0, 0, params, nullptr);
}

int32_t Transition::Run(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest) {
    if (!image || running)
        return 0;
    const std::optional<TransitionType> resolved = ResolveTransitionType(type, g_SystemData.block.transitionLevel);
    if (!resolved)
        return 1;
    type = *resolved;
    // Messages dispatched between steps run the window procedure nested; a transition
    // they start is refused rather than nested.
    running = 1;
    TransitionEffect effect = type >= 0 && type < kTransitionTypeCount ? g_TransitionTable[type].effect : nullptr;
    // Without a back buffer and a presenter there is nothing to step through.
    if (!g_AppContext.backBuffer || !g_AppContext.presenter)
        effect = nullptr;
    if (effect) {
        static const TransitionParams kNoParams{};
        (this->*effect)(x, y, params ? params : &kNoParams, dest);
    } else {
        PlainCopy(x, y, dest);
    }
    running = 0;
    return 1;
}

void Transition::StartClock() { nextStepTime = platform::TimeGetTime() + uint32_t(stepInterval); }

void Transition::WaitStep() {
    if (soundTick)
        soundTick();
    else
        g_AppContext.SoundTick();
    const uint32_t now = platform::TimeGetTime();
    // A signed difference: the clock wraps every 49.7 days.
    const int32_t ahead = int32_t(nextStepTime - now);
    if (ahead > 0) {
        platform::Sleep(uint32_t(ahead));
        nextStepTime += uint32_t(stepInterval);
    } else {
        nextStepTime = now + uint32_t(stepInterval);
    }
    platform::Message msg;
    if (platform::PeekMessage(&msg, platform::PM_REMOVE)) {
        platform::TranslateMessage(&msg);
        platform::DispatchMessage(&msg);
    }
}

void Transition::PlainCopy(int32_t x, int32_t y, const Rect* dest) {
    if (DrawingSurface* back = g_AppContext.backBuffer)
        back->Blit(x, y, image, &area);
    if (Presenter* presenter = g_AppContext.presenter)
        presenter->Present(dest ? dest : &area);
}

void Transition::Finish(int32_t x, int32_t y) {
    if (DrawingSurface* back = g_AppContext.backBuffer)
        back->Blit(x, y, image, &area);
    if (Presenter* presenter = g_AppContext.presenter)
        presenter->Present(&area);
    if (work)
        work->Destroy();
}

void Transition::FailAllocation() {
    platform::MessageBox(0, kTextOutOfMemory, g_AppContext.caption.c_str(), platform::MB_ICONWARNING);
    std::exit(0);
}

DrawingSurface* Transition::Back() const { return g_AppContext.backBuffer; }

void Transition::Show(const Rect* rect) { g_AppContext.presenter->Present(rect); }

namespace {

// Back's `from` at (x, y) into t; a surface made without its clear is cleared after all
// when the copy does not fill it.
void CopyBack(DrawingSurface* t, DrawingSurface* back, int32_t x, int32_t y, const Rect* from, bool uncleared) {
    if (t->Blit(x, y, back, from) != 0 && uncleared)
        t->FillRect(0, nullptr);
}

}  // namespace

bool Transition::SnapshotToWork(int32_t x, int32_t y) {
    DrawingSurface* back = Back();
    const bool whole = transition_pixels::BlitCoversAll(back, x, y, &area);
    if (!work || (whole ? work->CreateForOverwrite(back->GetWidth(), back->GetHeight())
                        : work->Create(back->GetWidth(), back->GetHeight())) != 0)
        return false;
    CopyBack(work, back, x, y, &area, whole);
    return true;
}

DrawingSurface* Transition::CreateTemporary(bool overwritten) {
    DrawingSurface* back = Back();
    DrawingSurface* t = g_AppContext.presenter->CreateDrawingSurface(0);
    if (!t)
        return nullptr;
    const int32_t w = back->GetWidth(), h = back->GetHeight();
    if ((overwritten ? t->CreateForOverwrite(w, h) : t->Create(w, h)) != 0) {
        g_AppContext.presenter->ReleaseSurface(t);
        return nullptr;
    }
    return t;
}

DrawingSurface* Transition::SnapshotToTemporary(int32_t x, int32_t y, const Rect* from) {
    const bool whole = transition_pixels::BlitCoversAll(Back(), x, y, from);
    DrawingSurface* t = CreateTemporary(whole);
    if (t)
        CopyBack(t, Back(), x, y, from, whole);
    return t;
}

void Transition::ReleaseTemporary(DrawingSurface* surface) {
    if (surface)
        g_AppContext.presenter->ReleaseSurface(surface);
}
