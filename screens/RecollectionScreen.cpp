/*
 * Drives the scene gallery on top of ThumbnailGridScreen, adding the arrow key rules, the unlock
 * test, the captions and the jump into a replay. Run sets up and shows the first page in one call,
 * then leaves input to the inherited HandleInput. Choosing an open cell leads from ChooseItem to
 * StartScene, which puts back the scene's script position, background and music and switches to
 * the game screen in replay mode. Cells count within a page and scenes across all pages: scene =
 * 18 * page + cell.
 */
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

constexpr int32_t kTransitionCrossFade = 20;
constexpr int32_t kTitleTrack = 1;
constexpr int32_t kLastTrack = 99;
constexpr int32_t kCaptionLineStep = 20;
constexpr uint32_t kCaptionShadow = 0xFF888888;
constexpr uint32_t kCaptionColour = 0xFF444444;
constexpr uint32_t kCaptionClear = 0xFF000000;
constexpr Rect kCaptionRegion{0, 0, RecollectionScreen::kCaptionWidth, RecollectionScreen::kCaptionHeight};

}  // namespace

int32_t RecollectionScreen::KeyTarget(int32_t current, int32_t key, int32_t page, int32_t sceneCount) {
    const bool shortPage = page == kShortPage;
    // The shared grid rules answer first; a negative result means they have no target, and the
    // rules below decide.
    if (const int32_t to = gallery::GridArrowTarget(kLayout, current, key, shortPage); to >= 0)
        return to;
    const int32_t i = current;
    const bool left = key == 37, up = key == 38, down = key == 40;
    const int32_t lastTab = kFirstTab + kTabCount - 1;
    if (i >= 0 && i < kCells) {
        if (down) {
            if (i >= 13 || (shortPage && i >= 2 && i < kShortPageCells))
                return kFirstTab;
            // The next row is used only if it holds a scene there, otherwise the step is two rows.
            // On page 0 with 12 scenes, Down from cell 10 finds 16 outside the count and gets 10 +
            // 12 = 22, which is past back and becomes the first tab.
            const int32_t to = kCells * page + i + kColumns < sceneCount ? i + kColumns : i + 2 * kColumns;
            // Past back the indexes name nothing: the first tab instead.
            return to > kBack ? kFirstTab : to;
        }
        return i;
    }
    if (i >= kFirstTab && i <= lastTab) {
        // Up enters the grid at the first cell of its bottom row: 6 on the short page, 12 on the
        // others.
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
    // Reached when no item is current, such as -1: Left starts at back, the other keys at the
    // first cell.
    return left ? kBack : 0;
}

RecollectionScreen::~RecollectionScreen() = default;

void RecollectionScreen::Release() {
    // The base class lets go of its own surfaces; only the two caption surfaces belong to this
    // class.
    ThumbnailGridScreen::Release();
    ScreenCalls& calls = CurrentScreenCalls();
    calls.ReleaseSurface(captionText);
    calls.ReleaseSurface(captionColour);
    captionText = captionColour = nullptr;
}

int32_t RecollectionScreen::EntryCount() const { return CurrentGalleryCalls().SceneCount(); }

int32_t RecollectionScreen::ArrowTarget(int32_t key) const {
    return KeyTarget(keyItem, key, page, CurrentGalleryCalls().SceneCount());
}

int32_t RecollectionScreen::IsUnlocked(int32_t scene) const {
    // The count is tested first: pages reach past the flag table.
    const int32_t limit = std::min(CurrentGalleryCalls().SceneCount(), kSceneCount);
    // Just the value 1 opens a scene; any other flag value counts as locked.
    return scene >= 0 && scene < limit && CurrentScreenCalls().Settings().sceneFlags[scene] == 1 ? 1 : 0;
}

void RecollectionScreen::Init() {
    ScreenCalls& calls = CurrentScreenCalls();
    CreateSurfaces();
    // The text surface is cleared at creation and again at the end of DrawCaption, so each caption
    // starts on an empty one.
    if (!captionText) {
        captionText = calls.CreateSurface(1, kCaptionWidth, kCaptionHeight);
        if (captionText)
            captionText->FillRect(kCaptionClear, nullptr);
    }
    if (!captionColour)
        captionColour = calls.CreateSurface(0, kCaptionWidth, kCaptionHeight);
    captionFont.face = calls.MessageFaceName();
    RestoreWork();
}

void RecollectionScreen::DrawCaption(DrawingSurface* target, int32_t scene) {
    ScreenCalls& calls = CurrentScreenCalls();
    GalleryCalls& g = CurrentGalleryCalls();
    if (!captionText)
        return;
    // The two caption parts are joined by the same "@n" that breaks lines within them, so the
    // second part starts on a line of its own.
    std::string rest = g.SceneCaption(scene, 0) + "@n" + g.SceneCaption(scene, 1);
    int32_t line = 0;
    // A caption "a@nb" with second part "c" puts a at y 0, b at 20 and, after the loop, c at 40,
    // since the last piece has no "@n" behind it.
    for (size_t at; (at = rest.find("@n")) != std::string::npos; ++line) {
        calls.DrawGlyphString(captionText, captionFont, 0, kCaptionLineStep * line, rest.substr(0, at));
        rest.erase(0, at + 2);
    }
    calls.DrawGlyphString(captionText, captionFont, 0, kCaptionLineStep * line, rest);
    // The clean background wipes the previous caption before the new one goes on.
    if (work)
        target->Blit(kCaptionRect.left, kCaptionRect.top, work, &kCaptionRect);
    // The text surface serves as the mask and the other as a plain fill of colour. The shadow goes
    // first, one pixel right and down, so that the text covers it.
    if (captionColour) {
        captionColour->FillRect(kCaptionShadow, nullptr);
        target->BlitMasked(133, 365, captionColour, &kCaptionRegion, captionText, 0, 0);
        captionColour->FillRect(kCaptionColour, nullptr);
        target->BlitMasked(132, 364, captionColour, &kCaptionRegion, captionText, 0, 0);
    }
    captionText->FillRect(kCaptionClear, nullptr);
}

// The scene must index the settings tables, as nothing here tests it; ChooseItem calls this only
// after IsUnlocked has checked the range.
void RecollectionScreen::StartScene(int32_t scene) {
    ScreenCalls& calls = CurrentScreenCalls();
    GalleryCalls& g = CurrentGalleryCalls();
    const SystemDataBlock& settings = calls.Settings();
    const uint32_t position = uint32_t(settings.sceneStartPositions[scene]);
    // The settings file gives the name without a promise of its terminator.
    const char* field = settings.sceneBackgrounds[scene];
    // At most kSceneBackgroundNameSize - 1 characters are taken, so a field filled to its end
    // still gives a bounded string.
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
        // The mode is set after Reset, so the reset cannot undo it.
        game->Reset();
        game->SetMode(kReplayMode);
    }
    // The next visit starts from set-up again.
    state = kStateSetUp;
    calls.RefreshFlagWindow();
}

void RecollectionScreen::ChooseItem(int32_t item) {
    ScreenCalls& calls = CurrentScreenCalls();
    if (item >= 0 && item < kCells) {
        const int32_t s = kCells * page + item;
        // A locked or absent scene is ignored and the page stays as it is.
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
        ShowGrid(kTransitionCrossFade);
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
    return EndStep();
}
