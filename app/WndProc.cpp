/*
 * Turns the main window's messages into input codes and calls on the shared FrameCalls object.
 * RunFrameLoop dispatches a message here and then runs the current screen, so the handlers mostly
 * just leave state behind: a code in InputState, a changed setting or the quit screen. Volume keys
 * are the exception among keys, acting at once on the settings and the sound channels. All of this
 * depends on g_MainWindow, which WinMain sets after creating the window and clears before
 * destroying it.
 */
#include <cstdint>
#include <string>

#include "app/AppContext.h"
#include "app/FrameCalls.h"
#include "app/FrameTrace.h"
#include "app/InputState.h"
#include "app/SystemData.h"
#include "app/WinMain.h"

namespace {

constexpr int32_t kMaxVolume = 100;

void SetInput(InputState& input, InputCode code) {
    input.SetCode(code);
    FrameTrace("input code " + std::to_string(code));
}

void PressInput(InputState& input, InputCode code) {
    input.Press(code);
    FrameTrace("input code " + std::to_string(code));
}

// F1/F2 step the music volume, F3/F4 the voice volume; the indicator shows either way.
void OnVolumeKey(FrameCalls& calls, uint32_t key) {
    SystemDataBlock& s = calls.Settings();
    bool musicChanged = false;
    bool voiceChanged = false;
    switch (key) {
    case platform::VK_F1:
        if (s.musicVolume > 0) {
            --s.musicVolume;
            musicChanged = true;
        }
        break;
    case platform::VK_F2:
        if (s.musicVolume < kMaxVolume) {
            ++s.musicVolume;
            musicChanged = true;
        }
        break;
    case platform::VK_F3:
        if (s.voiceVolume > 0) {
            --s.voiceVolume;
            voiceChanged = true;
        }
        break;
    // Only F4 lands here, because the caller passes nothing outside F1 to F4.
    default:
        if (s.voiceVolume < kMaxVolume) {
            ++s.voiceVolume;
            voiceChanged = true;
        }
        break;
    }
    // Both flags stay false at a limit, so F2 at 100 sends no new volume.
    if (musicChanged) {
        calls.SetChannelVolume(calls.MusicHandle(), s.musicVolume);
        calls.SetMovieVolume(AppContext::VolumeToHundredthsDb(s.musicVolume));
    }
    if (voiceChanged) {
        calls.SetChannelVolume(kVoiceHandle, s.voiceVolume);
        calls.SetChannelVolume(kEffectHandle, s.effectVolume);
        calls.SetChannelVolume(kLoopEffectHandle, s.effectVolume);
    }
    calls.ShowVolume();
}

} // namespace

platform::LResult WndProc(platform::WindowHandle window, uint32_t message, platform::WParam wParam,
                          platform::LParam lParam) {
    using namespace platform;
    // Before start-up has its window and after shutdown, the window is only a window.
    if (window == 0 || window != g_MainWindow)
        return DefWindowProc(window, message, wParam, lParam);
    FrameCalls& calls = CurrentFrameCalls();
    InputState& input = calls.Input();
    switch (message) {
    case WM_DESTROY:
        // Ends RunFrameLoop, which tests the screen only at the top of a turn; RunScreen can
        // therefore still be called once with the quit screen set.
        calls.SetScreen(kScreenQuit);
        calls.StopMusic();
        RestoreDisplayMode();
        return 0;
    case WM_PAINT: {
        Rect r;
        if (BeginPaint(window, &r))
            calls.Present(r);
        EndPaint(window);
        return 0;
    }
    case WM_KEYDOWN:
        // Tested before the repeat bit, so a held volume key keeps stepping and these four keys
        // never reach InputState.
        if (wParam >= VK_F1 && wParam <= VK_F4)
            OnVolumeKey(calls, static_cast<uint32_t>(wParam));
        else if (static_cast<uint32_t>(lParam) & KF_REPEAT_BIT)
            SetInput(input, static_cast<InputCode>(wParam));
        else
            PressInput(input, static_cast<InputCode>(wParam));
        return 0;
    // An up that comes before any frame read its down still lets the down count once.
    case WM_KEYUP:
        input.ReleasePressed(static_cast<InputCode>(wParam));
        return 0;
    // A button-up stops the repeat timer of its own code, as a key-up does, so a quick
    // second click is not swallowed.
    case WM_LBUTTONUP:
        input.ReleasePressed(kInputLeftButton);
        return 0;
    case WM_RBUTTONUP:
        input.ReleasePressed(kInputRightButton);
        return 0;
    case WM_MBUTTONUP:
        input.ReleasePressed(kInputMiddleButton);
        return 0;
    case WM_LBUTTONDOWN:
        PressInput(input, kInputLeftButton);
        return 0;
    case WM_RBUTTONDOWN:
        PressInput(input, kInputRightButton);
        return 0;
    case WM_MBUTTONDOWN:
        PressInput(input, kInputMiddleButton);
        return 0;
    case WM_MOUSEMOVE:
        if (wParam & MK_LBUTTON)
            SetInput(input, kInputDrag);
        else
            input.ConsumeOnMove();
        return 0;
    case WM_MOUSEWHEEL: {
        // The wheel distance is the signed high word of wParam. With 0xFF88 there, the cast gives
        // -120 and so wheel down; unsigned it would be 65416 and count as up.
        const auto delta = static_cast<int16_t>(static_cast<uint16_t>((wParam >> 16) & 0xFFFF));
        SetInput(input, delta > 0 ? kInputWheelUp : kInputWheelDown);
        return 0;
    }
    case WM_TIMER:
        // Each blink slot owns two neighbouring ids, the even one for its start and the odd one
        // for its frames: 2 and 3 give slot 0, 24 and 25 give slot 11. The frame timer, id 0,
        // needs no work here, as its arrival has already woken the loop.
        if (wParam >= kFirstBlinkTimerId && wParam <= kLastBlinkTimerId) {
            const auto id = static_cast<int32_t>(wParam);
            if (id % 2 == 0)
                calls.BlinkStartTimer((id - 2) / 2);
            else
                calls.BlinkFrameTimer((id - 3) / 2);
        }
        return 0;
    case MM_MCINOTIFY:
        return 0;
    case kMusicTimerMessage:
        calls.SoundTick();
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}
