/*
 * Plays the story one frame at a time. Run carries out one step chosen by state: the set-up states
 * prepare the screen and the bar's hit rectangles and lead into Play, which picks its work by
 * mode, from typing out a line to waiting for a movie or a key. The handlers write state and mode
 * directly, while SetMode filters requests through the pause rules. RunScript hands the current
 * mode to the script, so a mode the script should see is set before the call. EndFrame draws the
 * overlay and presents, but only while this screen is still the current one.
 */
#include "screens/GameScreen.h"

#include "app/InputState.h"
#include "app/SystemData.h"
#include "engine/DrawingSurface.h"
#include "screens/ScreenInput.h"

namespace {

// "選択": the speaker of a history entry replaced by the chosen text.
constexpr char kChoiceSpeaker[] = "\x91\x49\x91\xF0";
// A typewriter that keeps reporting glyphs must not hang the frame.
constexpr int32_t kGlyphCallLimit = 100000;

}  // namespace

GameScreen::~GameScreen() = default;

void GameScreen::Release() { box.Release(CurrentScreenCalls()); }

// A request is not always stored. While paused, any request ends the pause and brings back
// keptMode instead of taking effect itself: in mode 1, request 12 gives mode 12 with keptMode 1,
// and a following request 11 gives mode 1, not 11.
void GameScreen::SetMode(int32_t request) {
    if (request == kModePaused) {
        // Auto and skip are never paused; a second pause keeps the mode to go back to.
        if ((mode >= 3 && mode <= 6) || mode == kModePaused)
            return;
        keptMode = mode;
        mode = kModePaused;
        return;
    }
    // Only ends a pause. Outside one it changes nothing, so 13 is never stored as the mode here.
    if (request == kModeTextComplete) {
        if (mode == kModePaused)
            mode = keptMode;
        return;
    }
    if (mode == kModePaused) {
        mode = keptMode;
        return;
    }
    mode = request;
}

// Returns 1 from the three states that only prepare the next one (set-up, bar set-up, opening the
// backlog) and 0 from the rest.
int32_t GameScreen::Run() {
    switch (state) {
    case kStateSetUp:
        SetUp();
        return 1;
    case kStateBarSetUp:
        SetUpBar();
        return 1;
    case kStatePlay:
        Play();
        return 0;
    case kStateScriptWait:
        ScriptWait();
        return 0;
    case kStateBacklogOpen: {
        ScreenCalls& calls = CurrentScreenCalls();
        calls.OpenBacklog();
        calls.DrawBacklogPage();
        state = kStateBacklog;
        return 1;
    }
    case kStateBacklog:
        HandleBacklogInput();
        // The input step may have closed the backlog or begun a drag; then its control must not be
        // drawn again.
        if (state == kStateBacklog) {
            CurrentScreenCalls().DrawBacklogControl(items.hover);
            CurrentScreenCalls().Present(nullptr);
        }
        return 0;
    case kStateBacklogDrag: {
        ScreenCalls& calls = CurrentScreenCalls();
        InputState& in = calls.Input();
        in.Update();
        if (in.IsLeftHeld()) {
            calls.DragBacklogScrollbar();
            calls.Present(nullptr);
        } else {
            // The drag lasts as long as the left button is held; its end goes back to the backlog
            // without redrawing the page here.
            state = kStateBacklog;
            in.Consume();
        }
        return 0;
    }
    case kStateQuitBox:
    case kStateTitleBox:
        HandleConfirmInput();
        EndFrame();
        return 0;
    case kStateEvent:
        EndFrame();
        return 0;
    default:
        return 0;
    }
}

// Runs again after each Reset, so the face, colours and frame style follow the settings as they
// are now, while the box is initialised only once.
void GameScreen::SetUp() {
    ScreenCalls& calls = CurrentScreenCalls();
    if (!initialised) {
        box.Init(calls, 400, 60);
        initialised = true;
    }
    const SystemDataBlock& settings = calls.Settings();
    calls.SelectInstalledFace(BoxFontFace(settings).c_str());
    calls.ApplyTextColors();
    // A style outside 0 to 4 is ignored and the current frame stays.
    if (settings.frameStyle >= 0 && settings.frameStyle <= 4)
        calls.SetFrameStyle(settings.frameStyle);
    state = kStateBarSetUp;
    // Set before the script runs, because RunScript passes this field on. Only a replay starts its
    // script here.
    mode = kModeNormal;
    if (calls.IsReplay())
        RunScript();
}

// Registers the hit rectangles from nothing. Every way back from a box, the backlog or another
// page goes through this state, since those may have put their own rectangles in place.
void GameScreen::SetUpBar() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    ClearSelection();
    in.ClearHitRects();
    const bool choices = calls.IsSelectOpen() != 0;
    for (int32_t i = 0; i < kBarButtonCount; ++i) {
        // With choices open the backlog button gets no rectangle, but the others keep their
        // numbers: button 7 still lies at y 464 + 15 * 7 = 569.
        if (choices && i == kBarBacklog)
            continue;
        in.SetHitRect(i, kBarX, kBarY + kBarStep * i, kBarWidth, kBarHeight);
    }
    if (choices)
        calls.RegisterChoiceRects();
    state = kStatePlay;
}

void GameScreen::RunScript() { CurrentScreenCalls().RunScript(mode); }

// The order of the tests matters: a pause comes before the movie poll, the waiting modes before
// the script's timer, and open choices before the text input.
void GameScreen::Play() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    if (mode == kModePaused) {
        HandlePausedInput();
        EndFrame();
        return;
    }
    const int32_t moviePlaying = calls.MoviePoll();
    if (mode == kModeMovieKeyWait || mode == kModeCutMovie) {
        in.Update();
        // Any input cuts the movie short; without input the script goes on once the poll reports
        // that nothing plays.
        if (in.GetCode() != kInputNone || !moviePlaying) {
            calls.StopAllMovies();
            calls.ReleaseMovieAndForget();
            calls.SleepMs(10);
            // Back to normal before the script runs, so that it gets mode 1 and may ask for
            // another mode that then stays.
            mode = kModeNormal;
            RunScript();
        }
    } else if (mode == kModeKeyWait) {
        in.Update();
        if (in.GetCode() != kInputNone) {
            mode = kModeNormal;
            RunScript();
        }
    } else if (mode == kModeIdle) {
        // No EndFrame here: an idle screen neither draws the overlay nor presents.
        return;
    } else if (mode == kModeEvent) {
        calls.ApplyEventRects();
        // From the next frame on Run only draws and presents; Play is not reached again until
        // something else changes state.
        state = kStateEvent;
        return;
    } else {
        // A running timer holds up every mode that gets here. An active wait without a timer does
        // not hold up auto.
        if (calls.IsWaitTimerRunning() || (mode != kModeAuto && calls.IsWaitActive())) {
            savedState = state;
            state = kStateScriptWait;
            return;
        }
        if (calls.IsSelectOpen()) {
            HandleChoiceInput();
            // The choice may just have been made or a box opened; drawing the choices then would
            // put them over the new picture.
            if (state != kStateQuitBox && state != kStateTitleBox && calls.IsSelectOpen()) {
                calls.SelectDraw(items.hover);
                calls.DrawButtonPanel(items.hover, items.keyIndex, items.previous, 0);
            }
        } else {
            if (mode == kModeSkip)
                SkipStep();
            else if (mode == kModeAuto)
                HandleAutoInput();
            else
                HandleInput();
            // Tested after the step, because the handler or the script it ran may have left
            // kStatePlay, opened choices or started a timer.
            if (state == kStatePlay && CanDrawWindow())
                calls.DrawButtonPanel(items.hover, items.keyIndex, items.previous, mode == kModeAuto ? 1 : 0);
        }
    }
    EndFrame();
}

void GameScreen::EndFrame() {
    ScreenCalls& calls = CurrentScreenCalls();
    // A handler may have switched screens during this frame; the new screen's picture must not be
    // drawn over.
    if (calls.CurrentScreen() != kScreenGame)
        return;
    calls.DrawOverlay();
    calls.Present(nullptr);
}

// Holds the story until the timer has run out, keeping movie and sound going meanwhile. A wait
// that is active without a timer is cleared on the first step here.
void GameScreen::ScriptWait() {
    ScreenCalls& calls = CurrentScreenCalls();
    calls.MoviePoll();
    calls.SoundTick();
    if (!calls.IsWaitTimerRunning()) {
        calls.ClearWaitActive();
        // Restored before the script runs, so that a state set by the script is not overwritten
        // afterwards.
        state = savedState;
        RunScript();
        // The script may have started the next wait at once. savedState is still right for it and
        // is not taken again.
        if (calls.IsWaitTimerRunning() || calls.IsWaitActive())
            state = kStateScriptWait;
    }
    EndFrame();
}

// Tells whether the button panel may be drawn over the text window. It does not ask whether the
// window is visible.
int32_t GameScreen::CanDrawWindow() {
    ScreenCalls& calls = CurrentScreenCalls();
    if (mode == kModeMovieKeyWait || mode == kModeKeyWait || mode == kModeIdle || mode == kModeEvent)
        return 0;
    if (state == kStateSetUp || state == kStateQuitBox || state == kStateTitleBox || state == kStateEvent)
        return 0;
    if (calls.CurrentScreen() != kScreenGame || calls.IsSelectOpen() || calls.IsWaitTimerRunning())
        return 0;
    return 1;
}

// Sets when the next glyphs are due. A nonzero lineWait goes before the text speed: at 1000 ms
// with speed 30, the next step is due at 1030, or at 1050 with a lineWait of 50. A value of 1 in
// either one shows the rest of the line at once and sets no time.
void GameScreen::StartLineTimer() {
    ScreenCalls& calls = CurrentScreenCalls();
    const int32_t speed = calls.Settings().textSpeed;
    if (speed == 1 || lineWait == 1) {
        DrawAllGlyphs();
        const Rect text = calls.TextRect();
        calls.Present(&text);
        return;
    }
    nextTextStep = calls.NowMs() + uint32_t(lineWait != 0 ? lineWait : speed);
}

int32_t GameScreen::LineTimerElapsed() { return CurrentScreenCalls().NowMs() >= nextTextStep ? 1 : 0; }

// Draws into the back buffer until no glyphs are left. It does not present; the callers choose
// which area to show.
void GameScreen::DrawAllGlyphs() {
    ScreenCalls& calls = CurrentScreenCalls();
    DrawingSurface* back = calls.BackBuffer();
    for (int32_t i = 0; i < kGlyphCallLimit && calls.DrawNextGlyphs(back, 0); ++i) {
    }
}

// Draws one step of the line when it is due. After the last glyph the timer is not set again, so
// later frames ask once more and get nothing.
void GameScreen::TypewriterStep() {
    if (!LineTimerElapsed())
        return;
    ScreenCalls& calls = CurrentScreenCalls();
    if (calls.DrawNextGlyphs(calls.BackBuffer(), 0))
        StartLineTimer();
}

// One click has two meanings: while glyphs are left it completes the line, otherwise it stops the
// voice and runs the script. With the window hidden it does nothing.
void GameScreen::Advance() {
    ScreenCalls& calls = CurrentScreenCalls();
    if (!calls.IsWindowVisible())
        return;
    // This test also draws: it puts out the next glyphs, and DrawAllGlyphs goes on from there.
    if (calls.DrawNextGlyphs(calls.BackBuffer(), 0)) {
        // The click completes the line.
        nextTextStep = 0;
        DrawAllGlyphs();
        const Rect text = calls.TextRect();
        calls.Present(&text);
        return;
    }
    calls.StopVoice();
    RunScript();
}

void GameScreen::StartAuto() {
    ScreenCalls& calls = CurrentScreenCalls();
    if (!calls.DrawNextGlyphs(calls.BackBuffer(), 0)) {
        calls.Present(nullptr);
        // The line was already complete, so the script goes on at once. The mode is passed by hand
        // because the field still holds the old one.
        calls.RunScript(kModeAuto);
    }
    shownEntry = 0;
    mode = kModeAuto;
}

// One unit of autoWait is 40 ms: a setting of 50 gives a wait of 2000 ms.
void GameScreen::ArmAutoTimer() {
    // Unsigned: an auto wait read from a damaged settings file only wraps.
    autoDeadline = CurrentScreenCalls().NowMs() + uint32_t(CurrentScreenCalls().Settings().autoWait) * 40u;
    autoArmed = 1;
}

// Reports the end of the wait once and disarms itself, so that the next line arms a wait of its
// own.
int32_t GameScreen::AutoTimerElapsed() {
    if (!autoArmed || CurrentScreenCalls().NowMs() < autoDeadline)
        return 0;
    autoArmed = 0;
    return 1;
}

// Types the line out, then waits for both the timer and the voice before the script goes on.
void GameScreen::AutoStep() {
    if (!LineTimerElapsed())
        return;
    ScreenCalls& calls = CurrentScreenCalls();
    if (calls.DrawNextGlyphs(calls.BackBuffer(), 0)) {
        StartLineTimer();
        return;
    }
    // Armed on the first step after the last glyph, and not again while it runs, or the deadline
    // would keep moving away.
    if (!autoArmed)
        ArmAutoTimer();
    // The voice is asked first, so the timer stays armed while it plays. With a deadline of 12000,
    // a voice ending at 11000 lets the script go on at 12000, one ending at 13000 at 13000.
    if (!calls.IsVoicePlaying() && AutoTimerElapsed())
        RunScript();
}

// Shows one whole line per frame and runs the script straight after it, without looking at the
// line timer or the voice.
void GameScreen::SkipStep() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    in.Update();
    if (calls.TakeSkipStop()) {
        mode = kModeNormal;
        return;
    }
    // Input ends the skip only once the wait deadline has passed; before that it is ignored and
    // skipping goes on.
    if (in.GetCode() != kInputNone && calls.NowMs() >= calls.WaitDeadline()) {
        calls.ClearWaitDeadline();
        mode = kModeNormal;
        in.Consume();
        return;
    }
    if (!calls.IsWindowVisible())
        return;
    DrawAllGlyphs();
    const Rect window = calls.WindowRect();
    calls.Present(&window);
    RunScript();
}

void GameScreen::UpdateChoiceHover() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    const int32_t hit = in.HitTest(calls.MainWindow());
    const InputCode code = in.GetCode();
    if (hit == -1 && (code == kInputLeftButton || code == 13) && items.keyIndex >= 0) {
        // The keyboard's choice stays the target (not the n-th enabled rectangle, which
        // would be a bar button).
        items.hover = kFirstChoiceRect + items.keyIndex;
        return;
    }
    // The pointer decides: rectangle 13 gives keyboard index 2, while a bar button or no hit
    // clears the index.
    items.hover = hit;
    items.keyIndex = hit >= kFirstChoiceRect ? hit - kFirstChoiceRect : -1;
}

// Input while choices are open. Pointer and arrow keys share one selection: hover holds the
// rectangle number and keyIndex the choice counted from 0, so choice 0 is rectangle 11.
void GameScreen::HandleChoiceInput() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    const platform::WindowHandle window = calls.MainWindow();
    const SystemDataBlock& settings = calls.Settings();
    const int32_t count = calls.SelectCount();
    in.Update();
    // A step in which the pointer moved only updates the selection; its input code is not looked
    // at.
    if (in.CursorMoved(window)) {
        items.previous = items.hover;
        UpdateChoiceHover();
        calls.ForgetWaitIcon();
        return;
    }
    const InputCode code = in.GetCode();
    const bool visible = calls.IsWindowVisible() != 0;
    if (code == kInputLeftButton || code == 13) {
        if (code == kInputLeftButton) {
            // A click counts where the pointer is now, whereas Enter takes the selection left by
            // earlier steps.
            items.hover = in.HitTest(window);
            items.keyIndex = items.hover >= kFirstChoiceRect ? items.hover - kFirstChoiceRect : -1;
        }
        int32_t target = items.hover;
        if (target == -1 && items.keyIndex != -1)
            target = items.keyIndex + kFirstChoiceRect;
        // Bounded by the number of open choices: with three of them only rectangles 11 to 13
        // count.
        if (target >= kFirstChoiceRect && target < kFirstChoiceRect + count) {
            const int32_t choice = target - kFirstChoiceRect;
            if (!settings.keepSkipAfterChoice && mode == kModeSkip)
                mode = kModeNormal;
            if (!settings.keepAutoAfterChoice && mode == kModeAuto)
                mode = kModeNormal;
            // The text is read before SelectClose. Cases count from 1, so rectangle 12 is choice 1
            // and jumps to case 2.
            calls.ReplaceCurrentMessage(kChoiceSpeaker, calls.SelectText(choice).c_str());
            calls.JumpToChosenCase(choice + 1);
            calls.SelectClose();
            // The choices' frames leave the picture before the chosen case's first line.
            calls.ShowStage();
            RunScript();
            // The old selection must not point at a rectangle of what the script has opened.
            items = ConfirmItems();
            in.Consume();
        } else if (visible && target >= 0 && target < kBarButtonCount) {
            // Only save, load, config and title answer while choices are open; the other buttons
            // do nothing.
            switch (target) {
            case kBarSave:
                calls.RestoreScreen();
                mode = kModeNormal;
                OpenSave();
                break;
            case kBarLoad:
                calls.RestoreScreen();
                OpenLoad();
                break;
            case kBarConfig:
                mode = kModeNormal;
                calls.RestoreScreen();
                OpenConfig();
                break;
            case kBarTitle:
                OpenTitleConfirm();
                break;
            default:
                break;
            }
        }
        calls.ForgetWaitIcon();
        return;
    }
    switch (code) {
    case 38:
        if (count > 0) {
            items.keyIndex = screen_input::RingStep(items.keyIndex, count, false);
            items.hover = items.keyIndex + kFirstChoiceRect;
        }
        break;
    case 40:
        if (count > 0) {
            items.keyIndex = screen_input::RingStep(items.keyIndex, count, true);
            items.hover = items.keyIndex + kFirstChoiceRect;
        }
        break;
    case 27:
        OpenQuitConfirm();
        break;
    case 'C':
        if (visible) {
            mode = kModeNormal;
            calls.RestoreScreen();
            OpenConfig();
        }
        break;
    case 'S':
        if (visible) {
            calls.RestoreScreen();
            OpenSave();
            mode = kModeNormal;
        }
        break;
    case 'L':
        if (visible) {
            calls.RestoreScreen();
            OpenLoad();
        }
        break;
    case 'Q':
        OpenTitleConfirm();
        break;
    case 'R':
        calls.ReplayVoice(shownEntry);
        break;
    case 'F':
    case 'W':
        screen_input::SwitchDisplay(calls, code);
        break;
    default:
        // An arrow-key selection stays; only without one does the selection follow the pointer.
        if (items.keyIndex == -1) {
            items.hover = in.HitTest(window);
            items.keyIndex = items.hover >= kFirstChoiceRect ? items.hover - kFirstChoiceRect : -1;
        }
        break;
    }
    calls.ForgetWaitIcon();
}
