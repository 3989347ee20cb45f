#include "screens/CgGalleryScreen.h"

#include <algorithm>
#include <cstring>

#include "app/InputState.h"
#include "app/SystemData.h"
#include "effects/EnvEffect.h"
#include "effects/Overlay.h"
#include "engine/DrawingSurface.h"
#include "script/DefineData.h"
#include "script/SaveData.h"
#include "script/Scenario.h"

// --- the game's binding

int32_t GalleryCalls::CgCount() { return std::clamp(g_DefineData.cgCount, 0, kDefineCgCount); }

std::string GalleryCalls::CgName(int32_t n) {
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

void SetGalleryCalls(GalleryCalls* calls) { g_GalleryCalls = calls; }
GalleryCalls& CurrentGalleryCalls() { return g_GalleryCalls ? *g_GalleryCalls : g_GameGalleryCalls; }

// --- shared drawing

namespace gallery {

void DrawNumber(DrawingSurface* target, DrawingSurface* sheet, int32_t number, int32_t c, int32_t r, bool lit) {
    if (!target || !sheet)
        return;
    const int32_t maskX = lit ? kLitDigitMaskX : kDigitMaskX;
    const int32_t y = 145 + 76 * r;
    const bool three = number >= 100;
    const int32_t digits[3] = {number / 100 % 10, number / 10 % 10, number % 10};
    int32_t x = (three ? 130 : 140) + 96 * c;
    for (int32_t i = three ? 0 : 1; i < 3; ++i, x += kDigitWidth)
        target->BlitMasked(x, y, sheet, &kDigitColour, sheet, maskX + kDigitWidth * digits[i], kDigitMaskY);
}

std::string PageSheetName(const char* prefix, int32_t page) {
    const int32_t n = page + 1;
    std::string name(prefix);
    name += char('0' + n / 10 % 10);
    name += char('0' + n % 10);
    return name;
}

int32_t WrapPage(int32_t page, int32_t pages) {
    if (pages <= 0)
        return 0;
    const int32_t m = page % pages;
    return m < 0 ? m + pages : m;
}

}  // namespace gallery

// --- the gallery

namespace {

constexpr const char* kSheetName = "p_cg";
constexpr const char* kPageSheetPrefix = "p_cgtn";
constexpr int32_t kTransitionCrossFade = 20;
constexpr int32_t kTransitionBack = 10;
constexpr int32_t kTitleTrack = 1;
constexpr int32_t kThumbWidth = 80;
constexpr int32_t kThumbHeight = 60;
constexpr int32_t kLitThumbOffset = 300;
constexpr int32_t kTabX = 179;
constexpr int32_t kTabStep = 40;
constexpr int32_t kTabScreenY = 534;
constexpr int32_t kBackX = 694;
constexpr int32_t kBackY = 64;
constexpr float kTabOpacity = 0.7f;

}  // namespace

HitRect CgGalleryScreen::ItemRect(int32_t item) {
    if (item >= 0 && item < kCells)
        return HitRect{117 + 96 * (item % kColumns), 127 + 76 * (item / kColumns), 86, 66, 1, 0};
    if (item >= kFirstTab && item < kFirstTab + kTabCount)
        return HitRect{kTabX + kTabStep * (item - kFirstTab), kTabScreenY, 32, 32, 1, 0};
    if (item == kBack)
        return HitRect{kBackX, kBackY, 76, 36, 1, 0};
    return HitRect{};
}

int32_t CgGalleryScreen::KeyTarget(int32_t current, int32_t key, bool shortPage) {
    const int32_t i = current;
    const int32_t firstTab = kFirstTab, lastTab = kFirstTab + kTabCount - 1;
    const bool left = key == 37, up = key == 38, right = key == 39, down = key == 40;
    if (i >= 0 && i < kCells) {
        if (left)
            return i == 0 ? (shortPage ? kShortPageCells - 1 : kCells - 1) : i - 1;
        if (right) {
            if (shortPage && i == kShortPageCells - 1)
                return 0;
            return i == kCells - 1 ? 0 : i + 1;
        }
        if (up)
            return i < kColumns ? kBack : i - kColumns;
        if (down) {
            if (shortPage && i < kShortPageCells)
                return firstTab;
            return i >= kCells - kColumns ? firstTab : i + kColumns;
        }
        return i;
    }
    if (i >= firstTab && i <= lastTab) {
        if (left)
            return i == firstTab ? lastTab : i - 1;
        if (right)
            return i == lastTab ? firstTab : i + 1;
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
    return left ? kBack : 0;
}

CgGalleryScreen::~CgGalleryScreen() = default;

void CgGalleryScreen::Release() {
    ScreenCalls& calls = CurrentScreenCalls();
    calls.ReleaseSurface(work);
    calls.ReleaseSurface(sheet);
    calls.ReleaseSurface(pageSheet);
    work = sheet = pageSheet = nullptr;
}

int32_t CgGalleryScreen::PageCount() const { return CurrentGalleryCalls().CgCount() / kCells + 1; }

int32_t CgGalleryScreen::IsSeen(int32_t n) const {
    // The count is tested first: pages reach past the flag table.
    const int32_t limit = std::min(CurrentGalleryCalls().CgCount(), kCgSeenFlagCount);
    return n >= 0 && n < limit && CurrentScreenCalls().Settings().cgSeenFlags[n] == 1 ? 1 : 0;
}

void CgGalleryScreen::Init() {
    ScreenCalls& calls = CurrentScreenCalls();
    if (!work)
        work = calls.CreateSurface(0, kScreenRect.right, kScreenRect.bottom);
    if (!sheet) {
        sheet = calls.CreateSurface(0, 0, 0);
        if (sheet && !calls.LoadImage(sheet, kSheetName)) {
            calls.ReleaseSurface(sheet);
            sheet = nullptr;
        }
    }
    RestoreWork();
}

void CgGalleryScreen::RestoreWork() {
    if (!work || !sheet)
        return;
    work->Blit(0, 0, sheet, &kScreenRect);
    // The page's own band, so the grid keeps it after every reset of the work surface.
    if (page == kShortPage)
        work->Blit(0, kBandY, sheet, &kShortPageBand);
}

void CgGalleryScreen::SetHitAreas() {
    InputState& in = CurrentScreenCalls().Input();
    in.ClearHitRects();
    for (int32_t i = 0; i <= kBack; ++i)
        if (const HitRect r = ItemRect(i); r.enabled)
            in.hitRects[i] = r;
}

void CgGalleryScreen::LoadPageSheet() {
    ScreenCalls& calls = CurrentScreenCalls();
    calls.ReleaseSurface(pageSheet);
    pageSheet = calls.CreateSurface(0, 0, 0);
    if (pageSheet && !calls.LoadImage(pageSheet, gallery::PageSheetName(kPageSheetPrefix, page).c_str())) {
        calls.ReleaseSurface(pageSheet);
        pageSheet = nullptr;
    }
}

void CgGalleryScreen::DrawPage(DrawingSurface* target) {
    if (!target)
        return;
    if (work && target != work)
        target->Blit(kGridRect.left, kGridRect.top, work, &kGridRect);
    const int32_t count = CurrentGalleryCalls().CgCount();
    for (int32_t i = 0; i < kCells; ++i) {
        const int32_t c = i % kColumns, r = i / kColumns;
        const int32_t n = kCells * page + i;
        if (IsSeen(n)) {
            if (pageSheet) {
                const Rect from{kThumbWidth * c, kThumbHeight * r, kThumbWidth * (c + 1), kThumbHeight * (r + 1)};
                target->Blit(gallery::CellX(c), gallery::CellY(r), pageSheet, &from);
            }
        } else if (n < count) {
            gallery::DrawNumber(target, sheet, n + 1, c, r, false);
        }
    }
}

void CgGalleryScreen::DrawPageTab(DrawingSurface* target) {
    if (!target || !sheet)
        return;
    const Rect tab{gallery::kTabSize * page, gallery::kTabY, gallery::kTabSize * (page + 1),
                   gallery::kTabY + gallery::kTabSize};
    target->BlitMaskedOpacity(kTabX + kTabStep * page, kTabScreenY, sheet, &tab, sheet, gallery::kTabMaskX,
                              gallery::kTabY, kTabOpacity);
}

void CgGalleryScreen::DrawHover(DrawingSurface* target) {
    if (!target || !sheet)
        return;
    target->Blit(0, 0, sheet, &kScreenRect);
    DrawPage(target);
    DrawPageTab(target);
    const int32_t item = hovered;
    if (item >= 0 && item < kCells) {
        const int32_t c = item % kColumns, r = item / kColumns;
        const int32_t n = kCells * page + item;
        if (IsSeen(n)) {
            if (pageSheet) {
                const Rect from{kThumbWidth * c, kThumbHeight * r + kLitThumbOffset, kThumbWidth * (c + 1),
                                kThumbHeight * (r + 1) + kLitThumbOffset};
                target->Blit(gallery::CellX(c), gallery::CellY(r), pageSheet, &from);
            }
        } else if (n < CurrentGalleryCalls().CgCount()) {
            gallery::DrawNumber(target, sheet, n + 1, c, r, true);
            target->BlitMultiply(gallery::CellX(c), gallery::CellY(r), sheet, &gallery::kCellHighlight);
        }
    } else if (item >= kFirstTab && item < kFirstTab + kTabCount) {
        const int32_t t = item - kFirstTab;
        const Rect tab{gallery::kTabSize * t, gallery::kTabY, gallery::kTabSize * (t + 1),
                       gallery::kTabY + gallery::kTabSize};
        target->BlitMasked(kTabX + kTabStep * t, kTabScreenY, sheet, &tab, sheet, gallery::kTabMaskX, gallery::kTabY);
    } else if (item == kBack) {
        target->BlitMasked(kBackX, kBackY, sheet, &gallery::kBackButton, sheet, gallery::kBackMaskX,
                           gallery::kBackMaskY);
    }
}

void CgGalleryScreen::Redraw() { DrawHover(CurrentScreenCalls().BackBuffer()); }

void CgGalleryScreen::ShowPage() {
    page = gallery::WrapPage(page, PageCount());
    LoadPageSheet();
    DrawPageTab(CurrentScreenCalls().BackBuffer());
    if (work && sheet)
        work->Blit(0, kBandY, sheet, page == kShortPage ? &kShortPageBand : &kBand);
}

void CgGalleryScreen::ChooseItem(int32_t item) {
    ScreenCalls& calls = CurrentScreenCalls();
    if (item >= 0 && item < kCells) {
        const int32_t n = kCells * page + item;
        if (!IsSeen(n))
            return;
        viewerCg = n;
        state = kStateOpenViewer;
        calls.Input().ClearHitRects();
    } else if (item >= kFirstTab && item < kFirstTab + kTabCount) {
        page = item - kFirstTab;
        ShowPage();
    } else if (item == kBack) {
        calls.SetScreen(kScreenTitle);
        calls.PlayMusic(kTitleTrack, 1);
        state = kStateSetUp;
    }
}

void CgGalleryScreen::OpenViewer() {
    ScreenCalls& calls = CurrentScreenCalls();
    GalleryCalls& g = CurrentGalleryCalls();
    g.ResetEnvEffect();
    const std::string name = g.CgName(viewerCg);
    if (work)
        calls.LoadImage(work, name.c_str());
    calls.StartTransition(work, kTransitionCrossFade);
    g.StartFullAnimeGroup(name.c_str(), work);
}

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
    if (in.CursorMoved(window)) {
        hovered = in.HitTest(window);
        in.Consume();
        return;
    }
    switch (in.GetCode()) {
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
        page = viewerCg / kCells;
        break;
    case 70:
        calls.SetFullScreen(1);
        break;
    case 87:
        calls.SetFullScreen(0);
        break;
    default:
        break;
    }
    // Every step consumes: a wheel code is never released and would run on.
    in.Consume();
}

void CgGalleryScreen::HandleInput() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    const platform::WindowHandle window = calls.MainWindow();
    in.Update();
    if (in.CursorMoved(window)) {
        previous = hovered;
        hovered = keyItem = in.HitTest(window);
        if (hovered != previous)
            Redraw();
        return;
    }
    switch (const InputCode code = in.GetCode()) {
    case kInputLeftButton:
    case 13:
        ChooseItem(hovered);
        in.Consume();
        if (state == kStateIdle)
            Redraw();
        return;
    case kInputRightButton:
    case 27:
        calls.SetScreen(kScreenTitle);
        calls.FadeMusic(1);
        in.Consume();
        state = kStateSetUp;
        return;
    case 33:
    case kInputWheelUp:
    case 34:
    case kInputWheelDown:
        page += code == 33 || code == kInputWheelUp ? -1 : 1;
        ShowPage();
        in.Consume();
        Redraw();
        return;
    case 70:
        calls.SetFullScreen(1);
        return;
    case 87:
        calls.SetFullScreen(0);
        return;
    case 37:
    case 38:
    case 39:
    case 40:
        previous = keyItem;
        keyItem = KeyTarget(keyItem, code, page == kShortPage);
        hovered = keyItem;
        Redraw();
        return;
    default:
        return;
    }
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
        if (!first)
            RestoreWork();
        SetHitAreas();
        LoadPageSheet();
        DrawPage(work);
        DrawPageTab(work);
        calls.StartTransition(work, first ? kTransitionCrossFade : kTransitionBack);
        RestoreWork();
        hovered = -1;
        state = kStateIdle;
        if (first)
            calls.StopMusic();
        break;
    }
    case kStateOpenViewer:
        OpenViewer();
        state = kStateViewer;
        break;
    case kStateViewer:
        HandleViewerInput();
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
    calls.Present(nullptr);
    if (calls.CurrentScreen() != kScreenCgGallery)
        Release();
    return 0;
}
