// The game screen's input maps, the backlog, the yes/no boxes and the ways out.
#include "app/InputState.h"
#include "engine/DrawingSurface.h"
#include "screens/GameScreen.h"
#include "screens/ScreenInput.h"

namespace {

constexpr int32_t kTransitionCrossFade = 20;
// Passed to SetMode of the config and save pages, which is why it is not one of the GameMode
// values.
constexpr int32_t kReturnToGame = 2;
constexpr InputCode kKeyEnter = 13, kKeyEsc = 27, kKeySpace = 32, kKeyUp = 38, kKeyDown = 40;

}  // namespace

// Opens an input step: keeps the old selection for the panel drawing, then reads the input and the
// pointer. During the step hover is the pure pointer hit, so a click beside the bar counts as -1
// even if the keyboard had a button selected.
void GameScreen::BeginInputStep() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    // Must be read before hover is overwritten below.
    items.previous = items.hover != -1 ? items.hover : items.keyIndex;
    in.Update();
    const int32_t hit = in.HitTest(calls.MainWindow());
    if (hit != -1)
        items.keyIndex = -1;
    items.hover = hit;
}

// Puts the keyboard's selection back for drawing when the pointer hits nothing: keyIndex 2 with
// hover -1 ends as hover 2.
void GameScreen::EndInputStep() {
    if (items.hover == -1)
        items.hover = items.keyIndex;
}

void GameScreen::StartSkip() {
    // The typewriter's next step is due at once.
    nextTextStep = 0;
    mode = kModeSkip;
}

// Shows the current line again in full. The typewriter has to start over first, since glyphs
// already put out would not be drawn a second time.
void GameScreen::ShowWindowWithText() {
    ScreenCalls& calls = CurrentScreenCalls();
    calls.RestartTypewriter();
    DrawAllGlyphs();
    const Rect text = calls.TextRect();
    calls.Present(&text);
}

void GameScreen::ToggleWindow() {
    ScreenCalls& calls = CurrentScreenCalls();
    // While a movie plays the window stays as it is.
    if (calls.MoviePoll())
        return;
    // Read before the toggle: only a window that was hidden needs its text drawn.
    const bool wasVisible = calls.IsWindowVisible() != 0;
    calls.ToggleWindowVisible();
    if (!wasVisible)
        ShowWindowWithText();
}

void GameScreen::BarButtonAction(int32_t button) {
    ScreenCalls& calls = CurrentScreenCalls();
    switch (button) {
    case kBarSave:
        calls.RestoreScreen();
        OpenSave();
        break;
    case kBarLoad:
        calls.RestoreScreen();
        OpenLoad();
        break;
    case kBarConfig:
        calls.RestoreScreen();
        OpenConfig();
        break;
    case kBarSkip:
        StartSkip();
        break;
    case kBarBacklog:
        calls.RestoreScreen();
        // Only the state is set; the next Run opens the backlog and draws its page.
        state = kStateBacklogOpen;
        break;
    case kBarAuto:
        StartAuto();
        break;
    case kBarVoice:
        calls.ReplayVoice(shownEntry);
        break;
    case kBarTitle:
        OpenTitleConfirm();
        break;
    default:
        break;
    }
    calls.Input().Consume();
}

// The input map for normal play. Keys that need the text window, such as save or config, do
// nothing while it is hidden.
void GameScreen::HandleInput() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    BeginInputStep();
    const InputCode code = in.GetCode();
    const bool visible = calls.IsWindowVisible() != 0;
    switch (code) {
    case kInputNone:
        // The typewriter moves on only in steps without input.
        TypewriterStep();
        break;
    case kInputLeftButton:
        // The first click on a hidden window only brings it back; it neither presses a button nor
        // advances.
        if (!visible) {
            calls.ToggleWindowVisible();
            ShowWindowWithText();
        } else if (items.hover >= 0 && items.hover < kBarButtonCount) {
            BarButtonAction(items.hover);
        } else {
            Advance();
            in.Consume();
        }
        break;
    case kInputRightButton:
    case kKeySpace:
        ToggleWindow();
        break;
    case kInputControl:
        // Control completes the line and runs the script in the same step, where Advance needs two
        // clicks for a line still being typed.
        if (visible) {
            DrawAllGlyphs();
            const Rect text = calls.TextRect();
            calls.Present(&text);
            calls.StopVoice();
            RunScript();
        }
        in.Consume();
        break;
    case kKeyEsc:
        OpenQuitConfirm();
        break;
    case kKeyUp:
    case kInputWheelUp:
        calls.RestoreScreen();
        state = kStateBacklogOpen;
        break;
    case 'A':
        if (visible)
            StartAuto();
        break;
    case 'C':
        if (visible) {
            calls.RestoreScreen();
            OpenConfig();
        }
        break;
    case 'F':
    case 'W':
        screen_input::SwitchDisplay(calls, code);
        break;
    case 'L':
        if (visible) {
            calls.RestoreScreen();
            OpenLoad();
        }
        break;
    case 'P':
        if (visible)
            StartSkip();
        break;
    case 'Q':
        calls.RestoreScreen();
        OpenTitleConfirm();
        break;
    case 'R':
        calls.ReplayVoice(shownEntry);
        in.Consume();
        break;
    case 'S':
        if (visible) {
            calls.RestoreScreen();
            OpenSave();
        }
        break;
    // Kept apart from the default, where a drag would advance the text.
    case kInputDrag:
        break;
    // Any key without a meaning of its own, Enter among them, advances the text.
    default:
        Advance();
        in.Consume();
        break;
    }
    EndInputStep();
}

// The input map while auto runs. Nearly every input ends auto; only a skip, a display switch or no
// input at all leaves normal mode alone.
void GameScreen::HandleAutoInput() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    BeginInputStep();
    switch (const InputCode code = in.GetCode()) {
    case kInputNone:
        AutoStep();
        break;
    case kInputLeftButton:
    case kKeyEnter:
        if (items.hover == kBarSkip) {
            StartSkip();
        } else if (items.hover == kBarAuto) {
            mode = kModeNormal;
        } else {
            // Runs while mode is still auto, so a script started by it gets kModeAuto; normal mode
            // applies from the next step. Bar buttons other than skip and auto end here too.
            Advance();
            mode = kModeNormal;
        }
        break;
    case kInputControl:
    case 'A':
        mode = kModeNormal;
        break;
    case kInputRightButton:
    case kKeySpace:
        // The mode is left first, so the window is never hidden with auto still running.
        mode = kModeNormal;
        ToggleWindow();
        break;
    case 'C':
        mode = kModeNormal;
        calls.RestoreScreen();
        OpenConfig();
        in.Consume();
        break;
    case 'L':
        calls.RestoreScreen();
        OpenLoad();
        mode = kModeNormal;
        in.Consume();
        break;
    case 'S':
        calls.RestoreScreen();
        OpenSave();
        mode = kModeNormal;
        in.Consume();
        break;
    case 'P':
        StartSkip();
        break;
    case 'F':
    case 'W':
        screen_input::SwitchDisplay(calls, code);
        break;
    // The wheel only stops auto here; the backlog opens with a further turn, in normal mode.
    case kInputWheelUp:
    case kInputWheelDown:
        mode = kModeNormal;
        in.Consume();
        break;
    default:
        Advance();
        mode = kModeNormal;
        break;
    }
    EndInputStep();
}

// Input during a pause. Skip leaves it through StartSkip, and config opens with the mode still
// paused.
void GameScreen::HandlePausedInput() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    BeginInputStep();
    const bool visible = calls.IsWindowVisible() != 0;
    switch (const InputCode code = in.GetCode()) {
    case kInputNone:
        break;
    case 'C':
        if (visible) {
            calls.RestoreScreen();
            OpenConfig();
        }
        break;
    case 'P':
        if (visible)
            StartSkip();
        break;
    case 'F':
    case 'W':
        screen_input::SwitchDisplay(calls, code);
        break;
    default:
        // The input is spent on ending the pause: the text does not advance, and the mode becomes
        // normal whatever keptMode holds.
        mode = kModeNormal;
        calls.HideWaitIcon();
        break;
    }
    EndInputStep();
}

// The backlog has its own rectangle numbers, which overlap those of the bar: 4 belongs to
// scrolling and 5 to 7 to the voices.
void GameScreen::HandleBacklogInput() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    const platform::WindowHandle window = calls.MainWindow();
    in.Update();
    // A moving pointer is handled alone. With the left button held it starts a drag; any other
    // input is left for a step without movement.
    if (in.CursorMoved(window)) {
        items.hover = items.keyIndex = in.HitTest(window);
        BeginBacklogDrag();
        return;
    }
    switch (const InputCode code = in.GetCode()) {
    case kInputLeftButton:
        // A click that hits no rectangle also starts a drag, just like one on rectangle 4.
        if (items.hover == 4 || items.hover == -1) {
            // At once: a click whose up came with it is gone by the next step.
            calls.DragBacklogScrollbar();
            state = kStateBacklogDrag;
        } else if (items.hover >= 5 && items.hover <= 7) {
            calls.PlayBacklogVoice(items.hover);
        }
        break;
    case kKeyUp:
    case kInputWheelUp:
        // Scrolling only moves the position; the page has to be drawn again to show it.
        calls.ScrollBacklogBack();
        calls.DrawBacklogPage();
        in.Consume();
        break;
    case kKeyDown:
    case kInputWheelDown:
        calls.ScrollBacklogForward();
        calls.DrawBacklogPage();
        in.Consume();
        break;
    case kInputRightButton:
    case kKeyEsc:
        CloseBacklog();
        in.Consume();
        break;
    case 'F':
    case 'W':
        screen_input::SwitchDisplay(calls, code);
        break;
    default:
        break;
    }
}

void GameScreen::BeginBacklogDrag() {
    if (CurrentScreenCalls().Input().IsLeftHeld())
        state = kStateBacklogDrag;
}

void GameScreen::CloseBacklog() {
    ScreenCalls& calls = CurrentScreenCalls();
    calls.ResetTextRect();
    calls.StartTransition(calls.ComposeScreen(), kTransitionCrossFade);
    // The bar's rectangles are registered anew, because the backlog's numbers 4 to 7 would
    // otherwise still answer.
    state = kStateBarSetUp;
}

void GameScreen::OpenTitleConfirm() { OpenConfirm(CurrentScreenCalls().IsReplay() ? kGameReplayBox : kGameTitleBox); }

void GameScreen::OpenQuitConfirm() { OpenConfirm(kGameQuitBox); }

// The shared way into each yes/no box. The picture is restored and the wait icon and blinks are
// ended before the box opens on top.
void GameScreen::OpenConfirm(const ConfirmBoxUse& use) {
    ScreenCalls& calls = CurrentScreenCalls();
    calls.RestoreScreen();
    calls.ForgetWaitIcon();
    calls.StopBlinks();
    box.Open(calls, use, calls.SystemMessage(use.message), boxFont, items);
    // The state comes from the box's own record; ChooseConfirm later reads it to tell quitting
    // from leaving the story.
    state = use.boxState;
    calls.Input().Consume();
    calls.SaveIndicatorAreas(calls.BackBuffer());
}

void GameScreen::HandleConfirmInput() {
    // A negative result means that nothing has been chosen yet and the box stays open.
    const int32_t chosen = box.HandleInput(CurrentScreenCalls(), items);
    if (chosen >= 0)
        ChooseConfirm(chosen);
}

// Only kYes confirms; any other item counts as no and goes back to the story.
void GameScreen::ChooseConfirm(int32_t item) {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    if (item == kYes && state == kStateQuitBox) {
        calls.SetScreen(kScreenQuit);
        return;
    }
    // Yes in any box but the quit box: movies, blinks, effects and open choices are ended here, as
    // they belong to the story being left.
    if (item == kYes) {
        calls.StopAllMovies();
        calls.ReleaseMovieAndForget();
        calls.StopBlinks();
        calls.StopEnvEffect();
        calls.SelectClose();
        // The next visit starts with a full set-up.
        state = kStateSetUp;
        shownEntry = 0;
        // A replay goes back to the recollection screen it belongs to. Without a replay, or if
        // that screen does not exist, the title follows.
        Screen* recollection = calls.IsReplay() ? calls.GetScreen(kScreenRecollection) : nullptr;
        if (recollection) {
            calls.SetScreen(kScreenRecollection);
            recollection->SetMode(kModeNormal);
        } else {
            calls.SetScreen(kScreenTitle);
        }
        in.Consume();
        return;
    }
    // The box is gone, so the bar's or the choices' rectangles are registered again before play
    // goes on.
    state = kStateBarSetUp;
    DrawingSurface* scene = calls.ComposeScreen();
    calls.StartTransition(scene, kTransitionCrossFade);
    in.Consume();
    // Taken from the composed scene, as the transition to it has only just been started.
    calls.SaveIndicatorAreas(scene);
}

void GameScreen::DrawConfirmButtons() { box.DrawButtons(CurrentScreenCalls(), items.hover); }

void GameScreen::OpenConfig() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    // Without a config screen the story simply goes on; only the letter is released.
    if (Screen* config = calls.GetScreen(kScreenConfig)) {
        calls.StopMovieAndClear();
        calls.SetScreen(kScreenConfig);
        config->SetMode(kReturnToGame);
        // Set now for the return: the next Run of this screen registers its rectangles again.
        state = kStateBarSetUp;
        // The voice of the line before the choices is no longer offered for replay.
        if (calls.IsSelectOpen())
            shownEntry = 0;
    }
    screen_input::ReleaseLetter(in, 'C');
}

void GameScreen::OpenSave() { OpenSaveLoad(0); }

void GameScreen::OpenLoad() { OpenSaveLoad(1); }

void GameScreen::OpenSaveLoad(int32_t loadMode) {
    ScreenCalls& calls = CurrentScreenCalls();
    Screen* page = calls.GetScreen(kScreenSaveLoad);
    // During a replay neither page opens and the state stays unchanged.
    if (page && !calls.IsReplay()) {
        calls.StopMovieAndClear();
        calls.SetScreen(kScreenSaveLoad);
        // The page is told whether to save or load before SetMode reaches it.
        page->SetLoadMode(loadMode);
        page->SetMode(kReturnToGame);
        state = kStateBarSetUp;
    }
    // Done even if no page opened, so that a letter still held down does not ask again on the next
    // step.
    screen_input::ReleaseLetter(calls.Input(), loadMode == 1 ? 'L' : 'S');
}
