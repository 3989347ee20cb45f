#include "screens/RecollectionScreen.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/InputState.h"
#include "app/SystemData.h"
#include "engine/DrawingSurface.h"
#include "screens/CgGalleryScreen.h"
#include "screens/ConfirmBox.h"

namespace {

constexpr const char* kSheetName = "p_memory";
constexpr const char* kPageSheetPrefix = "p_metn";
constexpr int32_t kTransitionCrossFade = 20;
constexpr int32_t kTitleTrack = 1;
constexpr int32_t kLastTrack = 99;
constexpr int32_t kThumbWidth = 80;
constexpr int32_t kThumbHeight = 60;
constexpr int32_t kLitThumbOffset = 180;
constexpr int32_t kTabX = 179;
constexpr int32_t kTabStep = 40;
constexpr int32_t kTabScreenY = 534;
constexpr int32_t kBackX = 694;
constexpr int32_t kBackY = 64;
constexpr float kTabOpacity = 0.7f;
constexpr int32_t kCaptionLineStep = 20;
constexpr uint32_t kCaptionShadow = 0xFF888888;
constexpr uint32_t kCaptionColour = 0xFF444444;
constexpr uint32_t kCaptionClear = 0xFF000000;
constexpr Rect kCaptionRegion{0, 0, RecollectionScreen::kCaptionWidth, RecollectionScreen::kCaptionHeight};

}  // namespace

HitRect RecollectionScreen::ItemRect(int32_t item) {
    if (item >= 0 && item < kCells)
        return HitRect{117 + 96 * (item % kColumns), 127 + 76 * (item / kColumns), 86, 66, 1, 0};
    if (item >= kFirstTab && item < kFirstTab + kTabCount)
        return HitRect{kTabX + kTabStep * (item - kFirstTab), kTabScreenY, 32, 32, 1, 0};
    if (item == kBack)
        return HitRect{kBackX, kBackY, 76, 36, 1, 0};
    return HitRect{};
}

int32_t RecollectionScreen::KeyTarget(int32_t current, int32_t key, int32_t page, int32_t sceneCount) {
    const int32_t i = current;
    const bool shortPage = page == kShortPage;
    const bool left = key == 37, up = key == 38, right = key == 39, down = key == 40;
    const int32_t lastTab = kFirstTab + kTabCount - 1;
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
            if (i >= 13 || (shortPage && i >= 2 && i < kShortPageCells))
                return kFirstTab;
            const int32_t to = kCells * page + i + kColumns < sceneCount ? i + kColumns : i + 2 * kColumns;
            // Past back the indexes name nothing: the first tab instead.
            return to > kBack ? kFirstTab : to;
        }
        return i;
    }
    if (i >= kFirstTab && i <= lastTab) {
        if (left)
            return i == kFirstTab ? lastTab : i - 1;
        if (right)
            return i == lastTab ? kFirstTab : i + 1;
        if (up)
            return shortPage ? kColumns : 2 * kColumns;
        if (down)
            return 0;
        return i;
    }
    if (i == kBack) {
        if (up)
            return kFirstTab;
        if (down)
            return 0;
        return kBack;
    }
    return left ? kBack : 0;
}

RecollectionScreen::~RecollectionScreen() = default;

void RecollectionScreen::Release() {
    ScreenCalls& calls = CurrentScreenCalls();
    for (DrawingSurface** s : {&work, &sheet, &pageSheet, &captionText, &captionColour}) {
        calls.ReleaseSurface(*s);
        *s = nullptr;
    }
}

int32_t RecollectionScreen::PageCount() const { return CurrentGalleryCalls().SceneCount() / kCells + 1; }

int32_t RecollectionScreen::IsUnlocked(int32_t scene) const {
    // The count is tested first: pages reach past the flag table.
    const int32_t limit = std::min(CurrentGalleryCalls().SceneCount(), kSceneCount);
    return scene >= 0 && scene < limit && CurrentScreenCalls().Settings().sceneFlags[scene] == 1 ? 1 : 0;
}

void RecollectionScreen::Init() {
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
    if (!captionText) {
        captionText = calls.CreateSurface(1, kCaptionWidth, kCaptionHeight);
        if (captionText)
            captionText->FillRect(kCaptionClear, nullptr);
    }
    if (!captionColour)
        captionColour = calls.CreateSurface(0, kCaptionWidth, kCaptionHeight);
    captionFont.face = BoxFontFace(calls.Settings());
    RestoreWork();
}

void RecollectionScreen::RestoreWork() {
    if (!work || !sheet)
        return;
    work->Blit(0, 0, sheet, &kScreenRect);
    if (page == kShortPage)
        work->Blit(0, kBandY, sheet, &kShortPageBand);
}

void RecollectionScreen::SetHitAreas() {
    InputState& in = CurrentScreenCalls().Input();
    in.ClearHitRects();
    for (int32_t i = 0; i <= kBack; ++i)
        in.hitRects[i] = ItemRect(i);
}

void RecollectionScreen::LoadPageSheet() {
    ScreenCalls& calls = CurrentScreenCalls();
    calls.ReleaseSurface(pageSheet);
    pageSheet = calls.CreateSurface(0, 0, 0);
    if (pageSheet && !calls.LoadImage(pageSheet, gallery::PageSheetName(kPageSheetPrefix, page).c_str())) {
        calls.ReleaseSurface(pageSheet);
        pageSheet = nullptr;
    }
}

void RecollectionScreen::DrawPage(DrawingSurface* target) {
    if (!target)
        return;
    if (work && target != work)
        target->Blit(kGridRect.left, kGridRect.top, work, &kGridRect);
    const int32_t count = CurrentGalleryCalls().SceneCount();
    for (int32_t i = 0; i < kCells; ++i) {
        const int32_t c = i % kColumns, r = i / kColumns;
        const int32_t s = kCells * page + i;
        if (IsUnlocked(s)) {
            if (pageSheet) {
                const Rect from{kThumbWidth * c, kThumbHeight * r, kThumbWidth * (c + 1), kThumbHeight * (r + 1)};
                target->Blit(gallery::CellX(c), gallery::CellY(r), pageSheet, &from);
            }
        } else if (s < count) {
            gallery::DrawNumber(target, sheet, s + 1, c, r, false);
        }
    }
}

void RecollectionScreen::DrawPageTab(DrawingSurface* target) {
    if (!target || !sheet)
        return;
    const Rect tab{gallery::kTabSize * page, gallery::kTabY, gallery::kTabSize * (page + 1),
                   gallery::kTabY + gallery::kTabSize};
    target->BlitMaskedOpacity(kTabX + kTabStep * page, kTabScreenY, sheet, &tab, sheet, gallery::kTabMaskX,
                              gallery::kTabY, kTabOpacity);
}

void RecollectionScreen::DrawCaption(DrawingSurface* target, int32_t scene) {
    ScreenCalls& calls = CurrentScreenCalls();
    GalleryCalls& g = CurrentGalleryCalls();
    if (!captionText)
        return;
    std::string rest = g.SceneCaption(scene, 0) + "@n" + g.SceneCaption(scene, 1);
    int32_t line = 0;
    for (size_t at; (at = rest.find("@n")) != std::string::npos; ++line) {
        calls.DrawGlyphString(captionText, captionFont, 0, kCaptionLineStep * line, rest.substr(0, at));
        rest.erase(0, at + 2);
    }
    calls.DrawGlyphString(captionText, captionFont, 0, kCaptionLineStep * line, rest);
    if (work)
        target->Blit(kCaptionRect.left, kCaptionRect.top, work, &kCaptionRect);
    if (captionColour) {
        captionColour->FillRect(kCaptionShadow, nullptr);
        target->BlitMasked(133, 365, captionColour, &kCaptionRegion, captionText, 0, 0);
        captionColour->FillRect(kCaptionColour, nullptr);
        target->BlitMasked(132, 364, captionColour, &kCaptionRegion, captionText, 0, 0);
    }
    captionText->FillRect(kCaptionClear, nullptr);
}

void RecollectionScreen::DrawHover(DrawingSurface* target) {
    if (!target || !sheet)
        return;
    target->Blit(0, 0, sheet, &kScreenRect);
    DrawPage(target);
    DrawPageTab(target);
    const int32_t item = hovered;
    if (item >= 0 && item < kCells) {
        const int32_t c = item % kColumns, r = item / kColumns;
        const int32_t s = kCells * page + item;
        if (IsUnlocked(s)) {
            if (pageSheet) {
                const Rect from{kThumbWidth * c, kThumbHeight * r + kLitThumbOffset, kThumbWidth * (c + 1),
                                kThumbHeight * (r + 1) + kLitThumbOffset};
                target->Blit(gallery::CellX(c), gallery::CellY(r), pageSheet, &from);
            }
            DrawCaption(target, s);
        } else if (s < CurrentGalleryCalls().SceneCount()) {
            gallery::DrawNumber(target, sheet, s + 1, c, r, true);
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

void RecollectionScreen::Redraw() { DrawHover(CurrentScreenCalls().BackBuffer()); }

void RecollectionScreen::ShowPage() {
    page = gallery::WrapPage(page, PageCount());
    LoadPageSheet();
    DrawPageTab(CurrentScreenCalls().BackBuffer());
    if (work && sheet)
        work->Blit(0, kBandY, sheet, page == kShortPage ? &kShortPageBand : &kBand);
}

void RecollectionScreen::StartScene(int32_t scene) {
    ScreenCalls& calls = CurrentScreenCalls();
    GalleryCalls& g = CurrentGalleryCalls();
    const SystemDataBlock& settings = calls.Settings();
    const uint32_t position = uint32_t(settings.sceneStartPositions[scene]);
    // The settings file gives the name without a promise of its terminator.
    const char* field = settings.sceneBackgrounds[scene];
    const std::string background(field, strnlen(field, kSceneBackgroundNameSize - 1));
    const int32_t track = settings.sceneBgmTracks[scene];

    calls.ResetCurrentGame();
    calls.SaveIndicatorAreas(calls.BackBuffer());
    g.SetResumePosition(position);
    g.ClearStageBackground();
    g.Seek(position);
    g.LoadBackground(background.c_str());
    // Music files exist for tracks 1-99 only.
    if (track != 0 && track <= kLastTrack)
        calls.PlayMusic(track, 1);
    else
        calls.FadeMusic(1);
    calls.ClearHistory();
    calls.SetReplayMode(1);
    calls.SetScreen(kScreenGame);
    if (Screen* game = calls.GetScreen(kScreenGame)) {
        game->Reset();
        game->SetMode(kReplayMode);
    }
    state = kStateSetUp;
    calls.RefreshFlagWindow();
}

void RecollectionScreen::ChooseItem(int32_t item) {
    ScreenCalls& calls = CurrentScreenCalls();
    if (item >= 0 && item < kCells) {
        const int32_t s = kCells * page + item;
        if (IsUnlocked(s))
            StartScene(s);
    } else if (item >= kFirstTab && item < kFirstTab + kTabCount) {
        page = item - kFirstTab;
        ShowPage();
    } else if (item == kBack) {
        calls.SetScreen(kScreenTitle);
        calls.FadeMusic(1);
        calls.PlayMusic(kTitleTrack, 1);
        state = kStateSetUp;
    }
}

void RecollectionScreen::HandleInput() {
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
        keyItem = KeyTarget(keyItem, code, page, CurrentGalleryCalls().SceneCount());
        hovered = keyItem;
        Redraw();
        return;
    default:
        return;
    }
}

int32_t RecollectionScreen::Run() {
    ScreenCalls& calls = CurrentScreenCalls();
    switch (state) {
    case kStateSetUp:
        calls.ClearMusicRestart();
        calls.FadeMusic(1);
        Init();
        state = kStateFirstPage;
        [[fallthrough]];
    case kStateFirstPage:
        SetHitAreas();
        LoadPageSheet();
        DrawPage(work);
        DrawPageTab(work);
        calls.StartTransition(work, kTransitionCrossFade);
        RestoreWork();
        hovered = -1;
        state = kStateIdle;
        calls.StopSE();
        calls.StopLoopSE();
        calls.StopVoice();
        calls.StopMusic();
        break;
    case kStateIdle:
        HandleInput();
        break;
    default:
        break;
    }
    calls.Present(nullptr);
    if (calls.CurrentScreen() != kScreenRecollection)
        Release();
    return 0;
}
