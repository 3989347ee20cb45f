#pragma once

// Internal to platform/: the message queue shared by both backends and the interface a
// backend implements. Nothing outside platform/ includes this.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/PeriodicTimer.h"
#include "platform/Window.h"

namespace platform::detail {

constexpr uint64_t kNoDeadline = UINT64_MAX;
// Our own key repeat (SDL's does not repeat modifiers): Windows-like default rates.
constexpr uint32_t kKeyRepeatDelayMs = 500;
constexpr uint32_t kKeyRepeatIntervalMs = 33;

struct WindowState {
    WindowHandle handle = 0;
    WindowProc proc = nullptr;
    std::string caption; // Shift-JIS bytes
    bool visible = false;
    bool fullScreen = false;
    bool paintPending = false;
    int32_t clientWidth = kClientWidth;
    int32_t clientHeight = kClientHeight;
    std::vector<uint32_t> frame; // client area, 0x00RRGGBB
    // What is shown while movies play: the frame with their pictures drawn over it. The
    // frame itself keeps the game's picture, so it shows again when the movies end.
    std::vector<uint32_t> output;
    bool movieShown = false; // the last output shown had a movie picture in it
    void* native = nullptr;      // backend's own data
};

// Base of the backends' periodic timers.
struct PeriodicTimerBase {
    virtual ~PeriodicTimerBase() = default;
    virtual bool Start(uint32_t periodMs, PeriodicTimer::Callback callback) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    // Clock: TimeGetTime (headless may step), the stamp put on messages (never steps), and
    // the monotonic milliseconds the queue schedules timers on.
    virtual uint32_t ReadClock() = 0;
    virtual uint32_t StampClock() = 0;
    virtual uint64_t Ticks() = 0;
    virtual void Sleep(uint32_t ms) = 0;

    virtual bool CreateWindow(WindowState& window) = 0;
    virtual void DestroyWindow(WindowState& window) = 0;
    virtual void CaptionChanged(WindowState& window) = 0;
    virtual void ShowWindow(WindowState& window, bool show) = 0;
    virtual void Raise(WindowState& window) {}
    // Another running instance's window with this caption (or 0).
    virtual WindowHandle FindForeignWindow(const std::string& caption) = 0;

    // Moves pending input into the queue; never waits.
    virtual void Pump() = 0;
    // Waits until input may have arrived, a post woke it, or Ticks() reaches deadline.
    virtual void Wait(uint64_t deadline) = 0;
    // Thread-safe: ends a Wait early because a message was posted.
    virtual void Wake() {}
    // PeekMessage found nothing (a loop that polls the queue without waiting).
    virtual void EmptyPeek() {}

    virtual Point CursorScreen() = 0;
    virtual Point ScreenToClient(const WindowState& window, Point screen) = 0;

    virtual DisplayMode DesktopMode() = 0;
    virtual bool SetFullScreen(WindowState& window, bool on) = 0;
    virtual bool SetClientSize(WindowState& window, int32_t width, int32_t height) = 0;
    // The frame changed inside rect: show it.
    virtual void ShowFrame(WindowState& window, const Rect& changed) = 0;

    virtual int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                           uint32_t flags) = 0;
    virtual std::unique_ptr<PeriodicTimerBase> MakePeriodicTimer() = 0;

    // Bookkeeping the headless backend logs.
    virtual void OnDispatch(const Message& msg) {}
    virtual void OnTimer(WindowHandle window, uint32_t id, uint32_t periodMs, bool set) {}
};

Backend& CurrentBackendObject();
Backend* MakeSdlBackend();
Backend* MakeHeadlessBackend();

// What backends feed into the queue (window thread only).
void QueueKey(uint32_t virtualKey, bool down, bool altHeld);
void QueueButton(int button /*0 left, 1 right, 2 middle*/, bool down, Point client);
void QueueWheel(int32_t delta, Point client);
void QueueMove(Point client);
void QueueFocus(bool active);
void QueueClose();
void QueueInput(const Message& msg);
void InvalidateAll();

// The picture to show for the window: its frame, or with visible movies the frame
// with their current pictures over it (composed into the window's output).
const std::vector<uint32_t>& OutputFrame(WindowState& window);
// Movies make the output change without a present: true while one shows, and once more
// after the last one went, so its picture is taken away.
bool MovieOutputActive(const WindowState& window);
// How often the output is redrawn while movies show.
constexpr uint32_t kMovieRedrawMs = 10;

// State the backends and the headless API read.
WindowState* FindWindowState(WindowHandle window);
Point CursorClient(); // last position input reported, client coordinates of the main window
WindowState* MainWindowState();
uint64_t NextQueueDeadline(); // earliest timer or key repeat
bool QueueHasMessages();
void ResetQueue(); // drops every window, message and timer (headless Reset)
const char* MessageName(uint32_t message);

} // namespace platform::detail

struct platform::PeriodicTimer::Impl {
    std::unique_ptr<detail::PeriodicTimerBase> timer;
};
