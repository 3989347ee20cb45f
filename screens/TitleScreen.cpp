/*
 * Runs the title screen as a state machine: set-up or a return builds the surfaces and shows the
 * picture, the menu state turns input into a lit item or a choice, and the quit box takes over
 * until it is answered. Run does one step per call and ends it by presenting. Leaving for another
 * screen stores the state for the way back, which decides whether history, sounds and music are
 * dealt with again. Menu items and the box's two answers share one numbering, so both go through
 * ChooseItem.
 */
#include "screens/TitleScreen.h"

#include "app/InputState.h"
#include "app/SystemData.h"
#include "engine/DrawingSurface.h"
#include "screens/ScreenInput.h"

namespace {

constexpr const char* kMenuSheetName = "p_menu";
constexpr int32_t kTransitionCrossFade = 20;
constexpr int32_t kTitleTrack = 1;
constexpr int32_t kLoadReturnScreen = 1;

}  // namespace

Rect TitleScreen::ItemRect(int32_t item) {
    // Items 0 to 5 fill two columns of three and item 6 sits centred below. Item 4 gives x = 399 +
    // 200 = 599 and y = 20 + 60 = 80.
    const int32_t x = item == 6 ? 499 : 399 + 200 * (item / 3);
    const int32_t y = item == 6 ? 200 : 20 + 60 * (item % 3);
    return Rect{x, y, x + kItemWidth, y + kItemHeight};
}

Rect TitleScreen::LitSource(int32_t item) {
    // The lit pictures are stacked without gaps right of the 800-pixel title picture; 246 is 41 *
    // 6, so item 6 continues the row of the others.
    const int32_t top = item == 6 ? 246 : 41 * item;
    return Rect{800, top, 800 + kItemWidth, top + kItemHeight};
}

TitleScreen::~TitleScreen() = default;

void TitleScreen::Release() {
    ScreenCalls& calls = CurrentScreenCalls();
    calls.ReleaseSurface(menuSheet);
    calls.ReleaseSurface(titlePicture);
    // CreateSurfaces makes only what is null, so the pointers must be cleared for a later return
    // to rebuild them.
    menuSheet = titlePicture = nullptr;
    box.Release(calls);
}

void TitleScreen::CreateSurfaces() {
    ScreenCalls& calls = CurrentScreenCalls();
    // Run calls this on set-up and on each return, so surfaces that still exist are kept. The menu
    // sheet comes first because the title picture is copied out of its left 800 by 600 pixels.
    if (!menuSheet) {
        menuSheet = calls.CreateSurface(0, 0, 0);
        if (menuSheet)
            calls.LoadImage(menuSheet, kMenuSheetName);
    }
    if (!titlePicture) {
        titlePicture = calls.CreateSurface(0, 800, 600);
        if (titlePicture && menuSheet) {
            const Rect left{0, 0, 800, 600};
            titlePicture->Blit(0, 0, menuSheet, &left);
        }
    }
    box.Init(calls, 280, 80);
}

void TitleScreen::ShowTitle() {
    ScreenCalls& calls = CurrentScreenCalls();
    calls.StartTransition(titlePicture, kTransitionCrossFade);
    calls.SetReplayMode(0);
    // SetHitAreas goes by state; Run calls this before entering the menu state but never from the
    // quit box, so the menu's rectangles are set.
    SetHitAreas();
}

int32_t TitleScreen::Run() {
    ScreenCalls& calls = CurrentScreenCalls();
    switch (state) {
    case kStateSetUp:
        calls.ClearHistory();
        calls.Input().Consume();
        CreateSurfaces();
        ShowTitle();
        items = ConfirmItems();
        calls.StopSE();
        calls.StopLoopSE();
        calls.StopVoice();
        calls.ClearMusicRestart();
        calls.FadeMusic(3);
        calls.PlayMusic(kTitleTrack, 1);
        state = kStateMenu;
        break;
    case kStateBackWithMusic:
    case kStateBack:
        // A plain return from the config or load page leaves history, sounds and music as they
        // are.
        if (state == kStateBackWithMusic) {
            calls.ClearHistory();
            calls.StopSE();
            calls.StopLoopSE();
            calls.StopVoice();
            // The title track is not started over if it is already playing, for example after No
            // in the quit box.
            if (calls.CurrentMusicTrack() != kTitleTrack) {
                calls.ClearMusicRestart();
                calls.FadeMusic(1);
                calls.PlayMusic(kTitleTrack, 1);
            }
        }
        CreateSurfaces();
        calls.Input().Consume();
        ShowTitle();
        // The item lit when the title was left is forgotten: only the one under the
        // pointer is lit, so a click elsewhere starts nothing.
        items = ConfirmItems();
        items.hover = items.keyIndex = calls.Input().HitTest(calls.MainWindow());
        state = kStateMenu;
        break;
    case kStateMenu:
        HandleInput();
        // The input may have opened the quit box or another screen; the menu is then not drawn
        // over it.
        if (state == kStateMenu)
            DrawHover(calls.BackBuffer(), items.hover);
        break;
    case kStateQuitBox:
        HandleConfirmInput();
        break;
    default:
        break;
    }
    calls.Present(nullptr);
    return 0;
}

void TitleScreen::HandleInput() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    const platform::WindowHandle window = calls.MainWindow();
    in.Update();
    if (in.CursorMoved(window)) {
        items.hover = items.keyIndex = in.HitTest(window);
        return;
    }
    switch (const InputCode code = in.GetCode()) {
    case kInputLeftButton:
    case 13:
        // With nothing lit, hover is -1 and ChooseItem does nothing.
        ChooseItem(items.hover);
        return;
    case 27:
        OpenQuitConfirm();
        return;
    case 37:
    case 38:
        // From no item, back starts at 6 and forward at 0; hover is set along so the item gets lit
        // and Enter takes it.
        items.keyIndex = screen_input::RingStep(items.keyIndex, kItemCount, false);
        items.hover = items.keyIndex;
        return;
    case 39:
    case 40:
        items.keyIndex = screen_input::RingStep(items.keyIndex, kItemCount, true);
        items.hover = items.keyIndex;
        return;
    case 'F':
    case 'W':
        screen_input::SwitchDisplay(calls, code);
        return;
    default:
        // An item picked by key stays lit while the pointer rests; the pointer counts again once
        // it moves.
        if (items.keyIndex == -1)
            items.hover = items.keyIndex = in.HitTest(window);
        return;
    }
}

void TitleScreen::DrawHover(DrawingSurface* target, int32_t item) {
    if (!target || !titlePicture)
        return;
    // Putting the plain menu area back first removes the item lit before. The area spans all seven
    // items, down to item 6 ending at y 241.
    target->Blit(kMenuRect.left, kMenuRect.top, titlePicture, &kMenuRect);
    if (item < 0 || item >= kItemCount || !menuSheet)
        return;
    const Rect to = ItemRect(item);
    const Rect from = LitSource(item);
    target->BlitKeyed(to.left, to.top, menuSheet, &from, 0);
}

void TitleScreen::ChooseItem(int32_t item) {
    ScreenCalls& calls = CurrentScreenCalls();
    switch (item) {
    case 0: {
        Screen* game = calls.GetScreen(kScreenGame);
        // Checked before anything changes, so a null game screen leaves the menu and its music
        // untouched.
        if (!game)
            return;
        calls.ClearMusicRestart();
        calls.StopMusic();
        calls.SetScreen(kScreenGame);
        game->Reset();
        game->SetMode(1);
        // Set now for the next time the title runs, when the game may have left other music and a
        // history behind.
        state = kStateBackWithMusic;
        calls.FadeMusic(1);
        calls.SaveIndicatorAreas(calls.BackBuffer());
        calls.ResetCurrentGame();
        calls.RefreshFlagWindow();
        calls.RestartScript();
        calls.RunScript(1);
        return;
    }
    case 1:
    case 2:
    case 4: {
        const ScreenIndex to = item == 1 ? kScreenRecollection : item == 2 ? kScreenMusicRoom : kScreenCgGallery;
        // Screens not in the build yet leave the menu as it is.
        Screen* s = calls.GetScreen(to);
        if (!s)
            return;
        calls.SetScreen(to);
        s->Reset();
        state = kStateBackWithMusic;
        return;
    }
    case 3:
        OpenLoad();
        calls.Input().Consume();
        return;
    case 5:
        OpenConfig();
        return;
    case 6:
        OpenQuitConfirm();
        return;
    // Yes and No are numbered 7 and 8, just past the menu items, and arrive from
    // HandleConfirmInput.
    case kYes:
        calls.SetScreen(kScreenQuit);
        return;
    case kNo:
        // The next step rebuilds the title through the return path, which also sets the menu's hit
        // rectangles again.
        state = kStateBackWithMusic;
        items = ConfirmItems();
        calls.Input().Consume();
        return;
    default:
        return;
    }
}

void TitleScreen::SetHitAreas() {
    InputState& in = CurrentScreenCalls().Input();
    in.ClearHitRects();
    // Each rectangle's index is the item number, so the hit test result can be handed to
    // ChooseItem unchanged.
    if (state == kStateQuitBox) {
        in.hitRects[kYes] = kTitleQuitBox.yesRect;
        in.hitRects[kNo] = kTitleQuitBox.noRect;
        return;
    }
    for (int32_t i = 0; i < kItemCount; ++i) {
        const Rect r = ItemRect(i);
        in.SetHitRect(i, r.left, r.top, kItemWidth, kItemHeight);
    }
}

void TitleScreen::OpenQuitConfirm() {
    ScreenCalls& calls = CurrentScreenCalls();
    box.Open(calls, kTitleQuitBox, calls.SystemMessage(kTitleQuitBox.message), boxFont, items);
    state = kStateQuitBox;
    // Keeps the key or click that opened the box from counting as its answer too.
    calls.Input().Consume();
}

void TitleScreen::HandleConfirmInput() {
    const int32_t chosen = box.HandleInput(CurrentScreenCalls(), items);
    // A negative result means no answer yet.
    if (chosen >= 0)
        ChooseItem(chosen);
}

void TitleScreen::DrawConfirmButtons() { box.DrawButtons(CurrentScreenCalls(), items.hover); }

void TitleScreen::OpenConfig() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    if (Screen* config = calls.GetScreen(kScreenConfig)) {
        calls.SetScreen(kScreenConfig);
        config->SetMode(kLoadReturnScreen);
        // The music plays on under the config page, so the title comes back without starting it
        // again.
        state = kStateBack;
    }
    // Released even if there is no config screen to open.
    screen_input::ReleaseLetter(in, 'C');
}

void TitleScreen::OpenLoad() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    if (Screen* load = calls.GetScreen(kScreenSaveLoad)) {
        // Assumes a return to the title; LeftForGame changes this once a loaded game takes over.
        state = kStateBack;
        calls.SetScreen(kScreenSaveLoad);
        load->SetMode(kLoadReturnScreen);
        load->SetLoadMode(1);
    }
    screen_input::ReleaseLetter(in, 'L');
}

void TitleScreen::LeftForGame() {
    // Other states stay as they are, since only a visit that expects the plain return needs the
    // music and history steps added.
    if (state == kStateBack)
        state = kStateBackWithMusic;
}
