#pragma once

// The headless backend: virtual time, scripted input, an in-memory frame buffer and logs.
// Selected with VELM_PLATFORM=headless (or platform::UseBackend). This header is the C++
// API tests use to drive it, and the hook the mixer and the movie backend register with.
//
// Virtual time. The clock starts at a fixed value (SetClock) and moves only when:
//  - Sleep(n) is called: +n;
//  - a wait (GetMessage, WaitMessage) finds the queue empty: it jumps to the earliest
//    pending thing: a window timer falling due, the next scripted event (including key
//    repeats), a periodic-timer tick, a deadline a hook asks for;
//  - TimeGetTime is read again without any advance since the previous read: +PollStep
//    (default 1 ms) before the value is returned, so a loop polling the clock ends;
//    likewise a PeekMessage that finds nothing, again with no advance since the last
//    empty one, so a loop polling the queue gets its scripted input.
// The clock never reads 0: where it would, it reads 1.
// Every advance runs, in order, for each stretch of time it covers: due scripted input
// goes into the queue, due periodic timers call back, Mixer hooks, then Movie hooks.
//
// Environment: VELM_HEADLESS_INPUT (script file), VELM_HEADLESS_CAPTURE (folder for a PNG
// per presented frame), VELM_HEADLESS_LOG (file the log is written to, line by line),
// VELM_HEADLESS_CLOCK (start value, decimal or 0x hex), VELM_HEADLESS_BPP (desktop depth),
// VELM_HEADLESS_AUDIO (WAV file of the mixer's output from the start, written at exit).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Window.h"

namespace platform::headless {

// --- Time -----------------------------------------------------------------------------

constexpr uint32_t kDefaultStartClock = 0x00010000;

// Sets the virtual clock (no hooks run) and makes it the origin of the script's times.
// Call it before timers are set or events pushed: their times count from here.
void SetClock(uint32_t now);
// The clock without the poll step.
uint32_t PeekClock();
// Milliseconds of virtual time since SetClock / Reset (64-bit, never wraps).
uint64_t Elapsed();
void SetPollStep(uint32_t ms);
// Moves virtual time forward by ms, running everything that falls due (as Sleep does).
void Advance(uint32_t ms);

enum class Stage { Mixer = 0, Movie = 1 };

struct AdvanceInfo {
    uint64_t fromElapsed = 0; // Elapsed() before this stretch
    uint64_t toElapsed = 0;   // Elapsed() after it
    uint32_t fromClock = 0;
    uint32_t toClock = 0;
};
using AdvanceHook = std::function<void(const AdvanceInfo&)>;
// Optional: the Elapsed() value at which the hook next needs time to reach (a movie frame
// falling due); waits jump no further than that. Return UINT64_MAX for none.
using DeadlineHook = std::function<uint64_t()>;

// Registers a hook for a stage; returns its id (never 0). Hooks of a stage run in the
// order they were added. Hooks must not advance time themselves.
int AddAdvanceHook(Stage stage, AdvanceHook hook, DeadlineHook deadline = nullptr);
void RemoveAdvanceHook(int id);

// --- Input ----------------------------------------------------------------------------

enum class EventKind { KeyDown, KeyUp, ButtonDown, ButtonUp, Wheel, Move, Focus, Close };
enum class Button { Left = 0, Right = 1, Middle = 2 };

struct InputEvent {
    uint64_t at = 0; // Elapsed() at which it happens
    EventKind kind = EventKind::Move;
    uint32_t key = 0;            // KeyDown/KeyUp: virtual-key code
    Button button = Button::Left;
    int32_t x = 0, y = 0;        // client coordinates (buttons, wheel, move)
    int32_t wheelDelta = 0;      // Wheel: multiples of 120, positive = forward
    bool focus = true;           // Focus: gained or lost
};

// Appends an event; events must come in time order (an earlier one is moved to the end's
// time). Auto-repeat of a held key is made by the backend (500 ms, then every 33 ms).
void PushEvent(const InputEvent& event);
// Parses a script (format in the README's Testing section); false with a message
// (line number first) on a bad line, nothing queued then.
bool LoadScript(const std::string& text, std::string* error);
bool LoadScriptFile(const std::string& path, std::string* error);
// Answers for the next message boxes, in order (IDOK, IDYES, ...).
void PushBoxAnswer(int id);
// When every scripted event has been delivered (and the script's end time passed), the
// next wait on an empty queue closes the main window as its close box would. On by
// default.
void SetCloseWhenExhausted(bool on);
bool ScriptExhausted();

// --- Output ---------------------------------------------------------------------------

// The log: one line per dispatched message, timer set or killed, caption, message box,
// present (with the frame's hash), full-screen change, periodic timer start or stop.
// Each line starts with the virtual time since the start: "t=1234 ". With
// VELM_HEADLESS_LOG the lines go to that file only.
// A program played from VELM_HEADLESS_INPUT keeps in memory none of what only a test
// reads (log lines, message-box records, the sound capture): its files get what they ask
// for, and a long run does not grow by its records.
bool KeepsRecords();
const std::vector<std::string>& Log();
void ClearLog();
// Lines about WM_TIMER and WM_MOUSEMOVE dispatches are many; they can be left out.
void SetLogTimerDispatch(bool on);
void AddLogLine(const std::string& line); // for other headless services (the mixer...)

struct BoxRecord {
    WindowHandle owner = 0;
    std::string text;    // Shift-JIS bytes
    std::string caption; // Shift-JIS bytes
    uint32_t flags = 0;
    int answer = 0;
};
const std::vector<BoxRecord>& MessageBoxes();

// The client area as last presented: 0x00RRGGBB words, width x height.
const std::vector<uint32_t>& FrameBuffer();
int32_t FrameWidth();
int32_t FrameHeight();
// 64-bit FNV-1a over the frame buffer's 32-bit words (one word per step).
uint64_t FrameHash();
uint32_t PresentCount();
// PNG of every present into the folder ("frame_000001.png", ...); "" stops it.
void SetCaptureFolder(const std::string& folder);
bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int32_t width, int32_t height);

std::string WindowCaption(); // Shift-JIS bytes of the main window's caption
Point WindowOrigin();        // screen position of the client area's top-left corner

// --- Set-up and failure injection -----------------------------------------------------

// Back to the start: no windows, empty queue, no timers, no script, logs and records
// cleared, clock at kDefaultStartClock, settings at their defaults. Hooks stay.
void Reset();
void SetDesktopMode(const DisplayMode& mode);
void FailNextWindowCreation();
void SetFullScreenFails(bool fails);
// A window of another instance of the program with this caption.
void AddForeignWindow(const std::string& captionSjis);

} // namespace platform::headless
