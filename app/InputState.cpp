#include "app/InputState.h"

InputState::InputState() = default;

InputState::InputState(InputSource* s) : source(s) {}

InputState::~InputState() = default;

void InputState::SetSource(InputSource* s) { source = s; }

InputSource& InputState::Source() { return source ? *source : PlatformInputSource(); }

void InputState::Update() {
    if (deferredPress != 0) {
        // The step that was shown this press handled a cursor move instead: it comes
        // again, neither filtered as a repeat nor ended yet.
        currentCode = deferredPress;
        deferredPress = 0;
        passedPress = 0;
        return;
    }
    EndLatchedPress();
    const InputCode fresh = unreadPress;
    repeatTimer.Update(Source().NowMs());
    if (currentCode != 0)
        OnKey(currentCode, 1);
    passedPress = fresh != 0 && currentCode == fresh ? fresh : 0;
    MarkRead();
}

// A press has been seen: an up already come ends it at the next Update, a later one
// ends it when it comes, as for any held key or button.
void InputState::MarkRead() {
    if (unreadPress == 0)
        return;
    if (unreadReleased)
        latchedPress = unreadPress;
    unreadPress = 0;
    unreadReleased = false;
}

// What the key-up would have done had it come just after the read.
void InputState::EndLatchedPress() {
    if (latchedPress == 0)
        return;
    repeatTimer.Release(latchedPress);
    if (currentCode == latchedPress)
        currentCode = 0;
    latchedPress = 0;
}

void InputState::ForgetPress() {
    EndLatchedPress();
    unreadPress = 0;
    unreadReleased = false;
    passedPress = 0;
    deferredPress = 0;
}

void InputState::Press(InputCode code) {
    EndLatchedPress();
    leftHeld = code == kInputLeftButton;
    deferredPress = 0;
    currentCode = code;
    unreadPress = code;
    unreadReleased = false;
}

void InputState::SetCode(InputCode code) {
    EndLatchedPress();
    leftHeld = code == kInputDrag;
    // A drag goes on with the press it started from, a repeat with its own key; any
    // other code overwrites the press as it overwrites every older code.
    if (code != kInputDrag && code != unreadPress) {
        unreadPress = 0;
        unreadReleased = false;
    }
    if (code != kInputDrag && code != deferredPress)
        deferredPress = 0;
    currentCode = code;
}

void InputState::ReleasePressed(InputCode code) {
    if (code == kInputLeftButton)
        leftHeld = false;
    if (unreadPress != 0 && code == unreadPress) {
        repeatTimer.Release(code);
        currentCode = unreadPress;  // also over a drag it started
        unreadReleased = true;
        return;
    }
    // The up of a press kept for the next step: that step still sees it, the one after not.
    if (deferredPress != 0 && code == deferredPress) {
        repeatTimer.Release(code);
        latchedPress = code;
        return;
    }
    Release(code);
}

void InputState::ConsumeOnMove() {
    leftHeld = false;  // a move without the button: it is up
    if (unreadPress != 0 || deferredPress != 0)
        return;
    Consume();
}

void InputState::OnKey(InputCode code, int32_t pressed) {
    if (pressed == 0) {
        repeatTimer.Release(code);
        return;
    }
    switch (repeatTimer.Poll(code)) {
    case 0:
        repeatTimer.Start(code, kFirstRepeatDelay, Source().NowMs());
        currentCode = code;
        break;
    case 1:
        // Ctrl is never swallowed: holding it skips continuously.
        currentCode = code == kInputControl ? kInputControl : 0;
        break;
    default:
        repeatTimer.Start(code, kRepeatDelay, Source().NowMs());
        currentCode = code;
        break;
    }
}

// Screens that look without an Update (the ending's "any input leaves") read the press too.
InputCode InputState::GetCode() {
    if (!Source().IsMainWindowActive())
        return 0;
    if (currentCode != 0)
        MarkRead();
    return currentCode;
}

int32_t InputState::IsHeld() { return GetCode() != 0 ? 1 : 0; }

int32_t InputState::IsLeftHeld() const {
    return leftHeld || currentCode == kInputLeftButton || currentCode == kInputDrag ? 1 : 0;
}

void InputState::Consume() {
    repeatTimer.Release(currentCode);
    currentCode = 0;
    ForgetPress();
}

void InputState::Release(InputCode code) {
    if (code == kInputLeftButton)
        leftHeld = false;
    repeatTimer.Release(code);
    currentCode = 0;
    ForgetPress();
}

int32_t InputState::HitTest(platform::WindowHandle window) {
    Source().CursorClientPos(window, cursorX, cursorY);
    for (int32_t i = 0; i < kHitRectCount; ++i) {
        const HitRect& r = hitRects[i];
        if (r.enabled != 1)
            continue;
        // 64-bit sums: records written directly may hold any values.
        if (r.x <= cursorX && int64_t(cursorX) < int64_t(r.x) + r.width && r.y <= cursorY &&
            int64_t(cursorY) < int64_t(r.y) + r.height)
            return i;
    }
    return -1;
}

int32_t InputState::CursorMoved(platform::WindowHandle window) {
    int32_t x = 0;
    int32_t y = 0;
    Source().CursorClientPos(window, x, y);
    const int32_t moved = x != cursorX || y != cursorY ? 1 : 0;
    // A press that came with the move (a tap, a click at the end of a flick) is kept for
    // the next step, which finds the cursor still and takes the press there.
    if (moved && passedPress != 0 && currentCode == passedPress)
        deferredPress = passedPress;
    passedPress = 0;
    return moved;
}

int32_t InputState::FindNthEnabled(int32_t n) const {
    if (n < 0)
        return -1;
    for (int32_t i = 0; i < kHitRectCount; ++i) {
        if (hitRects[i].enabled == 1 && n-- == 0)
            return i;
    }
    return -1;
}

void InputState::SetHitRect(int32_t i, int32_t x, int32_t y, int32_t width, int32_t height) {
    // Script hot-spot numbers reach here unchecked; ignore those past the table.
    if (i < 0 || i >= kHitRectCount)
        return;
    hitRects[i] = HitRect{x, y, width, height, 1, 0};
}

void InputState::ClearHitRects() {
    for (HitRect& r : hitRects)
        r.enabled = 0;
}
