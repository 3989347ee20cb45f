/*
 * Runs a paged picture grid and a full-picture viewer as a state machine, with Run doing the work
 * of the current state once per step. ChooseItem turns a grid item into a page change, an exit or
 * a picture number in viewerCg, and the viewer then moves viewerCg among the seen pictures. Grid
 * and viewer share the work surface, so it has to be restored before the grid is shown again. Game
 * data and effects are reached through the bound GalleryCalls object, which falls back to the
 * game's own managers.
 */
#include "screens/CgGalleryScreen.h"

#include <algorithm>
#include <cstring>

#include "app/InputState.h"
#include "app/SystemData.h"
#include "effects/EnvEffect.h"
#include "effects/Overlay.h"
#include "engine/DrawingSurface.h"
#include "screens/ScreenInput.h"
#include "script/DefineData.h"
#include "script/SaveData.h"
#include "script/Scenario.h"

// --- the game's binding

int32_t GalleryCalls::CgCount() { return std::clamp(g_DefineData.cgCount, 0, kDefineCgCount); }

std::string GalleryCalls::CgName(int32_t n) {
    // The count and the name table are checked separately because the table may be shorter than
    // the count; either miss gives an empty name.
    if (n < 0 || n >= CgCount() || size_t(n) >= g_DefineData.cgNames.size())
        return std::string();
    return g_DefineData.cgNames[size_t(n)];
}

int32_t GalleryCalls::SceneCount() { return std::max(g_DefineData.captionCount, 0); }

std::string GalleryCalls::SceneCaption(int32_t scene, int32_t which) {
    if (scene < 0 || size_t(scene) >= g_DefineData.captions.size())
        return std::string();
    const MemoryTextPair& p = g_DefineData.captions[size_t(scene)];
    const char* t = which == 0 ? p.a : p.b;
    // The scan for the terminator is capped at the size of field a for either caption, so a and b
    // must stay equally large.
    return std::string(t, strnlen(t, sizeof p.a));
}

void GalleryCalls::StartFullAnimeGroup(const char* name, DrawingSurface* surface) {
    g_DefineData.StartFullAnimeGroup(name, surface);
}
void GalleryCalls::StopFullAnime() { g_Overlay.StopFullAnime(); }
void GalleryCalls::DrawFullAnime() { g_Overlay.DrawFullAnime(); }
void GalleryCalls::ResetEnvEffect() { g_EnvEffect.Reset(); }
int32_t GalleryCalls::IsEnvEffectActive() { return EnvEffect::Info(g_EnvEffect.type).kind != EnvKind::None; }
void GalleryCalls::UpdateEnvEffect() { g_EnvEffect.Update(); }
void GalleryCalls::DrawEnvEffect() { g_EnvEffect.Draw(); }
void GalleryCalls::SetResumePosition(uint32_t position) { g_SaveData.Current().resumePos = position; }

void GalleryCalls::ClearStageBackground() {
    // The surface can be absent, in which case just the fill is skipped.
    if (g_Scenario.background)
        g_Scenario.background->FillRect(0, nullptr);
    g_Scenario.ClearBackground();
}

void GalleryCalls::Seek(uint32_t position) { g_Scenario.Seek(position); }
void GalleryCalls::LoadBackground(const char* name) { g_Scenario.LoadBackground(name); }

namespace {
GalleryCalls g_GameGalleryCalls;
GalleryCalls* g_GalleryCalls = nullptr;
}  // namespace

// The pointer is kept as it is and never deleted here, so a bound object must outlive its binding.
void SetGalleryCalls(GalleryCalls* calls) { g_GalleryCalls = calls; }
GalleryCalls& CurrentGalleryCalls() { return g_GalleryCalls ? *g_GalleryCalls : g_GameGalleryCalls; }

// --- the gallery

namespace {

constexpr int32_t kTransitionCrossFade = 20;
constexpr int32_t kTransitionBack = 10;
constexpr int32_t kTitleTrack = 1;

}  // namespace

int32_t CgGalleryScreen::KeyTarget(int32_t current, int32_t key, bool shortPage) {
    // The shared grid rule answers first; a negative result leaves the key to the cases below.
    if (const int32_t to = gallery::GridArrowTarget(kLayout, current, key, shortPage); to >= 0)
        return to;
    const int32_t i = current;
    const int32_t firstTab = kFirstTab, lastTab = kFirstTab + kTabCount - 1;
    const bool left = key == 37, up = key == 38, down = key == 40;
    if (i >= 0 && i < kCells) {
        if (down) {
            if (shortPage && i < kShortPageCells)
                return firstTab;
            // The bottom row leads to the tabs: from cell 10 Down gives 16, while from cell 26, at
            // or past 24, it gives tab 30.
            return i >= kCells - kColumns ? firstTab : i + kColumns;
        }
        return i;
    }
    if (i >= firstTab && i <= lastTab) {
        // Up lands on the first cell of the bottom row, 24, or on cell 0 for the short page, whose
        // cells form a single row.
        if (up)
            return shortPage ? 0 : kCells - kColumns;
        if (down)
            return kBack;
        return i;
    }
    if (i == kBack) {
        // Left goes to the last tab: the indexes between the tabs and back name nothing.
        if (left)
            return lastTab;
        if (up)
            return firstTab;
        return 0;
    }
    // Reached when current names no item, for example before a key has picked one.
    return left ? kBack : 0;
}

CgGalleryScreen::~CgGalleryScreen() = default;

int32_t CgGalleryScreen::EntryCount() const { return CurrentGalleryCalls().CgCount(); }

int32_t CgGalleryScreen::IsSeen(int32_t n) const {
    // The count is tested first: pages reach past the flag table.
    const int32_t limit = std::min(CurrentGalleryCalls().CgCount(), kCgSeenFlagCount);
    // Just the value 1 counts as seen; other nonzero flags do not.
    return n >= 0 && n < limit && CurrentScreenCalls().Settings().cgSeenFlags[n] == 1 ? 1 : 0;
}

void CgGalleryScreen::Init() {
    CreateSurfaces();
    RestoreWork();
}

void CgGalleryScreen::ChooseItem(int32_t item) {
    ScreenCalls& calls = CurrentScreenCalls();
    if (item >= 0 && item < kCells) {
        // Cells count within the page, so item 5 on page 2 is picture 65. An unseen picture is
        // ignored and the grid stays as it is.
        const int32_t n = kCells * page + item;
        if (!IsSeen(n))
            return;
        viewerCg = n;
        state = kStateOpenViewer;
        // The grid's rectangles must go, or hit tests made in the viewer would still find
        // thumbnails.
        calls.Input().ClearHitRects();
    } else if (item >= kFirstTab && item < kFirstTab + kTabCount) {
        page = item - kFirstTab;
        ShowPage();
    } else if (item == kBack) {
        calls.SetScreen(kScreenTitle);
        calls.PlayMusic(kTitleTrack, 1);
        // The next visit then starts with Init again.
        state = kStateSetUp;
    }
}

void CgGalleryScreen::OpenViewer() {
    ScreenCalls& calls = CurrentScreenCalls();
    GalleryCalls& g = CurrentGalleryCalls();
    // An effect left from the picture shown before must not run on over the new one.
    g.ResetEnvEffect();
    const std::string name = g.CgName(viewerCg);
    if (work)
        calls.LoadImage(work, name.c_str());
    calls.StartTransition(work, kTransitionCrossFade);
    g.StartFullAnimeGroup(name.c_str(), work);
}

// Searches forward, then from 0 through the whole range. With 2 and 5 seen, 5 leads to 2; a sole
// seen picture is found again and reopened by the caller.
void CgGalleryScreen::NextSeenCg() {
    const int32_t count = std::min(CurrentGalleryCalls().CgCount(), kCgSeenFlagCount);
    for (int32_t n = viewerCg + 1; n < count; ++n)
        if (IsSeen(n)) {
            viewerCg = n;
            return;
        }
    for (int32_t n = 0; n < count; ++n)
        if (IsSeen(n)) {
            viewerCg = n;
            return;
        }
}

int32_t CgGalleryScreen::PreviousSeenCg() {
    const int32_t count = std::min(CurrentGalleryCalls().CgCount(), kCgSeenFlagCount);
    // The start is limited to count so that a viewerCg beyond the flags cannot index past them.
    // Unlike NextSeenCg, neither loop visits the current picture, so 0 means there is no other one
    // and nothing is reopened.
    for (int32_t n = std::min(viewerCg, count) - 1; n >= 0; --n)
        if (IsSeen(n)) {
            viewerCg = n;
            return 1;
        }
    // Wrapping down to the one just after the current picture.
    for (int32_t n = count - 1; n > viewerCg; --n)
        if (IsSeen(n)) {
            viewerCg = n;
            return 1;
        }
    return 0;
}

void CgGalleryScreen::HandleViewerInput() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    const platform::WindowHandle window = calls.MainWindow();
    in.Update();
    // Cursor movement takes the whole step: no input code is examined in it.
    if (in.CursorMoved(window)) {
        hovered = in.HitTest(window);
        in.Consume();
        return;
    }
    switch (const InputCode code = in.GetCode()) {
    case kInputLeftButton:
    case 13:
    case 34:
    case 39:
    case 40:
    case kInputWheelDown:
        NextSeenCg();
        state = kStateOpenViewer;
        break;
    case 33:
    case 37:
    case 38:
    case kInputWheelUp:
        if (PreviousSeenCg())
            state = kStateOpenViewer;
        break;
    case kInputRightButton:
    case 27:
        CurrentGalleryCalls().StopFullAnime();
        state = kStateBackFromViewer;
        // The grid returns on the page of the last picture viewed, which may differ from the one
        // it was opened from: picture 65 gives page 2.
        page = viewerCg / kCells;
        break;
    case 'F':
    case 'W':
        screen_input::SwitchDisplay(calls, code);
        break;
    default:
        break;
    }
    // Every step consumes: a wheel code is never released and would run on.
    in.Consume();
}

int32_t CgGalleryScreen::Run() {
    ScreenCalls& calls = CurrentScreenCalls();
    GalleryCalls& g = CurrentGalleryCalls();
    switch (state) {
    case kStateSetUp:
        calls.ClearMusicRestart();
        calls.FadeMusic(1);
        Init();
        state = kStateFirstPage;
        [[fallthrough]];
    case kStateFirstPage:
    case kStateBackFromViewer: {
        const bool first = state == kStateFirstPage;
        // OpenViewer has loaded a picture into the work surface, so it is restored on the way
        // back. On first entry Init has just done this.
        if (!first)
            RestoreWork();
        ShowGrid(first ? kTransitionCrossFade : kTransitionBack);
        if (first)
            calls.StopMusic();
        break;
    }
    case kStateOpenViewer:
        // Stepping to another picture also comes through this state, so each picture is loaded one
        // step after it is chosen.
        OpenViewer();
        state = kStateViewer;
        break;
    case kStateViewer:
        HandleViewerInput();
        // The effect is drawn before the full animation, which therefore lands on top.
        if (g.IsEnvEffectActive()) {
            g.UpdateEnvEffect();
            g.DrawEnvEffect();
        }
        g.DrawFullAnime();
        break;
    case kStateIdle:
        HandleInput();
        break;
    default:
        break;
    }
    return EndStep();
}
