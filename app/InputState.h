#pragma once

#include <cstdint>

#include "app/HitRect.h"
#include "app/InputSource.h"
#include "app/RepeatTimer.h"


// Input codes besides the virtual-key codes of the keyboard.
using InputCode = int32_t;
inline constexpr InputCode kInputNone = 0;
inline constexpr InputCode kInputLeftButton = 1;
inline constexpr InputCode kInputRightButton = 2;
inline constexpr InputCode kInputMiddleButton = 4;
inline constexpr InputCode kInputWheelUp = 275;
inline constexpr InputCode kInputWheelDown = 276;
inline constexpr InputCode kInputDrag = 277;
inline constexpr InputCode kInputControl = 17;

// The one pending input code with its key-repeat filter, and the click rectangles.
class InputState {
public:
    static constexpr int32_t kHitRectCount = 550;
    static constexpr int32_t kFirstRepeatDelay = 400;
    static constexpr int32_t kRepeatDelay = 150;

    InputState();
    explicit InputState(InputSource* source);
    virtual ~InputState();

    // Null selects the platform source.
    void SetSource(InputSource* source);

    void Update();
    void OnKey(InputCode code, int32_t pressed);
    InputCode GetCode();
    int32_t IsCode(InputCode code) const { return code == currentCode ? 1 : 0; }
    int32_t IsHeld();
    // 1 while the left button is down and no other input has come since its press or its
    // last drag move: the code a drag follows, which the repeat filter may have swallowed
    // for this step. Also 1 while its press or drag code is current.
    int32_t IsLeftHeld() const;
    void Consume();
    void Release(InputCode code);
    int32_t HitTest(platform::WindowHandle window);
    // 1 when the cursor left the position of the last hit test. A press passed by this
    // step's Update is then kept for the next step.
    int32_t CursorMoved(platform::WindowHandle window);
    int32_t FindNthEnabled(int32_t n) const;
    void SetHitRect(int32_t i, int32_t x, int32_t y, int32_t width, int32_t height);
    void ClearHitRects();

    // Written by the window procedure. A key or button going down (not an auto-repeat):
    // unlike the other codes, it counts once even when its key-up or button-up arrives
    // before any screen has read it (a quick click between two frames).
    void Press(InputCode code);
    // Drags, wheel turns and key auto-repeats.
    void SetCode(InputCode code);
    // The key-up or button-up of code: as Release, except that a press no screen has
    // read yet stays for the next Update, which passes it once and ends it after.
    void ReleasePressed(InputCode code);
    // A move without the left button: as Consume, except for a press not yet read.
    void ConsumeOnMove();

    RepeatTimer repeatTimer;
    InputCode currentCode = 0;
    HitRect hitRects[kHitRectCount];
    int32_t cursorX = 0;
    int32_t cursorY = 0;

private:
    InputSource& Source();
    void EndLatchedPress();
    void MarkRead();
    void ForgetPress();
    InputSource* source = nullptr;
    // The press written since the last Update (0 none), and whether it went up already.
    InputCode unreadPress = 0;
    bool unreadReleased = false;
    // A press that went up before it was read: Update passed it, the next one ends it.
    InputCode latchedPress = 0;
    // The press the last Update passed first; one whose step saw the cursor move
    // instead, which the next Update passes again.
    InputCode passedPress = 0;
    InputCode deferredPress = 0;
    // The left button is down with nothing else written since.
    bool leftHeld = false;
};

extern InputState g_InputState;
