/*
 * Runs a Win32-style window and message loop on top of a replaceable backend. Key, mouse, focus
 * and close events enter through the Queue functions, which turn them into messages for the main
 * window; Take picks the next message for GetMessage and PeekMessage, and DispatchMessage hands it
 * to the window's procedure. Paints and timers are not stored as messages but made from flags and
 * due times when Take reaches them. Pictures go the other way: Present copies into the window's
 * own frame and asks the backend to show it, and OutputFrame lays a visible movie over a copy.
 * Only posted messages and the quit request are guarded by a lock.
 */
#include "platform/Window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Movie.h"
#include "platform/WindowCore.h"

namespace platform {

namespace detail {
namespace {

// Due times are in the backend's Ticks. The period is never 0 because SetTimer raises it to
// USER_TIMER_MINIMUM, and Take divides by it.
struct Timer {
    uint32_t period = 0;
    uint64_t nextDue = 0;
};

// State of the whole process, shared by all windows. postedLock covers posted, quitPending and
// quitCode; the other members have no lock, so code that may run on another thread must not touch
// them.
struct Queue {
    std::mutex postedLock; // posts may come from other threads
    std::deque<Message> posted;
    std::deque<Message> input;
    bool quitPending = false;
    int quitCode = 0;
    // Keyed by window and id, so two windows can use the same id and setting an existing pair
    // replaces its timer.
    std::map<std::pair<WindowHandle, uint32_t>, Timer> timers;
    // Ordered by handle, and handles only grow until ResetQueue, so the first entry is the oldest
    // living window. MainWindowState relies on this.
    std::map<WindowHandle, std::unique_ptr<WindowState>> windows;
    WindowHandle nextHandle = 1;
    WindowHandle active = 0;
    bool keyDown[256] = {};
    uint32_t mouseButtons = 0; // MK_ flags of the buttons held
    Point cursor;              // client coordinates of the main window
    uint32_t repeatKey = 0;    // the key that auto-repeats, 0 none
    uint32_t repeatMessage = 0;
    LParam repeatLParam = 0;
    uint64_t repeatDue = 0;
};

// Never destroyed: global objects of the program still post, present and kill timers
// from their destructors after main returns.
Queue& Q()
{
    static Queue* queue = new Queue;
    return *queue;
}

// Returns a reference to the pointer itself, so that CurrentBackendObject can fill it on first use
// and UseBackend can delete and clear it.
Backend*& BackendSlot()
{
    static Backend* backend = nullptr;
    return backend;
}

// The environment is read once, at the first call; after that only UseBackend changes the kind.
BackendKind& KindSlot()
{
    static BackendKind kind = [] {
        const char* env = std::getenv("VELM_PLATFORM");
        return env && std::strcmp(env, "headless") == 0 ? BackendKind::Headless : BackendKind::Sdl;
    }();
    return kind;
}

// Puts x in the low 16 bits and y in the high 16, each in two's complement. Going through uint16_t
// keeps the sign bits of a negative x out of y: (-1, 2) gives 0x0002FFFF.
LParam PackPoint(int32_t x, int32_t y)
{
    return static_cast<LParam>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}

// Reads the state as it is now, so callers update mouseButtons first: a left press with Shift held
// carries 0x0001 | 0x0004 = 0x0005, while the release no longer carries the button's own flag.
WParam MouseFlags()
{
    const Queue& q = Q();
    WParam flags = q.mouseButtons;
    if (q.keyDown[VK_SHIFT]) flags |= MK_SHIFT;
    if (q.keyDown[VK_CONTROL]) flags |= MK_CONTROL;
    return flags;
}

Message Make(WindowHandle window, uint32_t message, WParam wParam, LParam lParam)
{
    Message msg;
    msg.window = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = CurrentBackendObject().StampClock();
    return msg;
}

WindowHandle MainHandle()
{
    WindowState* w = MainWindowState();
    return w ? w->handle : 0;
}

// Takes (or looks at) the next message in Windows' order.
bool Take(Message* out, bool remove)
{
    Queue& q = Q();
    {
        // The lock also covers the quit check, since PostQuitMessage writes those fields under it.
        // It is released before input, paints and timers are examined.
        std::lock_guard<std::mutex> lock(q.postedLock);
        if (!q.posted.empty()) {
            *out = q.posted.front();
            if (remove) q.posted.pop_front();
            return true;
        }
        // Quit is a flag and not a queue entry: it comes out only once the posted messages are
        // drained, but ahead of waiting input. Several PostQuitMessage calls before it is taken
        // give one WM_QUIT with the last code.
        if (q.quitPending) {
            *out = Make(0, WM_QUIT, static_cast<WParam>(q.quitCode), 0);
            if (remove) q.quitPending = false;
            return true;
        }
    }
    Backend& backend = CurrentBackendObject();
    const uint64_t now = backend.Ticks();
    // A repeat is made only when no input waits, so a slow program does not pile up key messages.
    // It is queued even when the caller only looks; the next look then finds the input non-empty
    // and adds no second one.
    if (q.input.empty() && q.repeatKey != 0 && q.repeatDue <= now && MainHandle() != 0) {
        q.input.push_back(Make(MainHandle(), q.repeatMessage, q.repeatKey, q.repeatLParam));
        // Counted from now and not from the old due time, so a late read gives one repeat instead
        // of a burst.
        q.repeatDue = now + kKeyRepeatIntervalMs;
    }
    if (!q.input.empty()) {
        *out = q.input.front();
        if (remove) q.input.pop_front();
        return true;
    }
    for (auto& [handle, w] : q.windows) {
        // A hidden window keeps its flag and is painted once it is visible. Taking the message
        // clears the flag, so a procedure that ignores WM_PAINT is not asked again until something
        // invalidates the window.
        if (w->paintPending && w->visible) {
            *out = Make(handle, WM_PAINT, 0, 0);
            if (remove) w->paintPending = false;
            return true;
        }
    }
    // Picks the timer that has been due longest, so a short period cannot starve the others. On
    // equal times the lower window and id wins.
    auto best = q.timers.end();
    for (auto it = q.timers.begin(); it != q.timers.end(); ++it) {
        if (it->second.nextDue <= now && (best == q.timers.end() || it->second.nextDue < best->second.nextDue))
            best = it;
    }
    if (best != q.timers.end()) {
        *out = Make(best->first.first, WM_TIMER, best->first.second, 0);
        if (remove) {
            // Missed periods coalesce: the next one is the first boundary after now.
            Timer& t = best->second;
            // With period 10, nextDue 100 and now 135, behind is 35 / 10 + 1 = 4 and nextDue
            // becomes 140. Exactly on time, at now 100, it is 1 and nextDue becomes 110. The timer
            // thus keeps its original rhythm however late it is read.
            const uint64_t behind = (now - t.nextDue) / t.period + 1;
            t.nextDue += behind * t.period;
        }
        return true;
    }
    return false;
}

} // namespace

// Creates the backend on first use. The slot owns it, and a reference obtained here ends when
// UseBackend deletes the object.
Backend& CurrentBackendObject()
{
    auto& slot = BackendSlot();
    if (!slot) slot = KindSlot() == BackendKind::Headless ? MakeHeadlessBackend() : MakeSdlBackend();
    return *slot;
}

// Null for handle 0 and for destroyed windows. The pointer lasts until the window is erased, so
// look it up again after calling a procedure that may destroy it.
WindowState* FindWindowState(WindowHandle window)
{
    auto& windows = Q().windows;
    auto it = windows.find(window);
    return it == windows.end() ? nullptr : it->second.get();
}

WindowState* MainWindowState()
{
    auto& windows = Q().windows;
    return windows.empty() ? nullptr : windows.begin()->second.get();
}

// The earliest time at which Take could make a timer or repeat message by itself; GetMessage and
// WaitMessage sleep no longer than this. kNoDeadline when neither is running.
uint64_t NextQueueDeadline()
{
    const Queue& q = Q();
    uint64_t deadline = kNoDeadline;
    for (const auto& [key, t] : q.timers) deadline = std::min(deadline, t.nextDue);
    if (q.repeatKey != 0) deadline = std::min(deadline, q.repeatDue);
    return deadline;
}

bool QueueHasMessages()
{
    Message msg;
    return Take(&msg, false);
}

// Drops the windows without sending WM_DESTROY, so no procedure runs during a reset. Handles start
// again at 1, which means a handle kept from before may name a new window.
void ResetQueue()
{
    Queue& q = Q();
    for (auto& [handle, w] : q.windows) CurrentBackendObject().DestroyWindow(*w);
    q.windows.clear();
    {
        std::lock_guard<std::mutex> lock(q.postedLock);
        q.posted.clear();
        q.quitPending = false;
        q.quitCode = 0;
    }
    q.input.clear();
    q.timers.clear();
    q.nextHandle = 1;
    q.active = 0;
    std::fill(std::begin(q.keyDown), std::end(q.keyDown), false);
    q.mouseButtons = 0;
    q.cursor = {};
    // Clearing the key is enough to stop the repeat: the other repeat fields are read only while
    // repeatKey is not 0.
    q.repeatKey = 0;
}

void QueueInput(const Message& msg) { Q().input.push_back(msg); }

Point CursorClient() { return Q().cursor; }

// Records the key state even without a window, then queues the message and arms the auto-repeat.
// For a plain key, lParam is 1 on the first press, 0x40000001 on repeats and 0xC0000001 on
// release.
void QueueKey(uint32_t vk, bool down, bool altHeld)
{
    Queue& q = Q();
    // Keeps the index inside the 256 entries of keyDown.
    vk &= 0xFF;
    const WindowHandle main = MainHandle();
    const bool wasDown = q.keyDown[vk];
    q.keyDown[vk] = down;
    // Alt combinations, Alt itself and F10 are system keys: never plain key messages.
    const bool sys = altHeld || vk == VK_MENU || vk == VK_F10;
    LParam lParam = 1;
    if (altHeld) lParam |= KF_ALTDOWN_BIT;
    if (down) {
        if (wasDown) lParam |= KF_REPEAT_BIT;
        const uint32_t message = sys ? WM_SYSKEYDOWN : WM_KEYDOWN;
        if (main) q.input.push_back(Make(main, message, vk, lParam));
        // Only the key pressed last repeats: a new press takes over the repeat, and releasing some
        // other key leaves it running.
        q.repeatKey = vk;
        q.repeatMessage = message;
        q.repeatLParam = lParam | KF_REPEAT_BIT;
        q.repeatDue = CurrentBackendObject().Ticks() + kKeyRepeatDelayMs;
    } else {
        lParam |= KF_REPEAT_BIT | KF_UP_BIT;
        if (main) q.input.push_back(Make(main, sys ? WM_SYSKEYUP : WM_KEYUP, vk, lParam));
        if (q.repeatKey == vk) q.repeatKey = 0;
    }
}

// Buttons are 0 left, 1 right and 2 middle; other numbers are ignored. The state is updated before
// the message is built, because MouseFlags reads it, and also when no window exists to receive the
// message.
void QueueButton(int button, bool down, Point client)
{
    static const uint32_t kFlag[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
    static const uint32_t kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const uint32_t kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const uint32_t kVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    if (button < 0 || button > 2) return;
    Queue& q = Q();
    q.cursor = client;
    if (down) q.mouseButtons |= kFlag[button];
    else q.mouseButtons &= ~kFlag[button];
    q.keyDown[kVk[button]] = down;
    if (const WindowHandle main = MainHandle())
        q.input.push_back(Make(main, down ? kDown[button] : kUp[button], MouseFlags(), PackPoint(client.x, client.y)));
}

void QueueWheel(int32_t delta, Point client)
{
    Queue& q = Q();
    q.cursor = client;
    WindowState* w = MainWindowState();
    if (!w) return;
    // The wheel message carries screen coordinates, as on Windows.
    Point screen = client;
    // The client position of screen point (0, 0) is the negated screen position of the client
    // area. With an unscaled client area at screen (100, 50) it is (-100, -50), so client (10, 20)
    // becomes screen (110, 70).
    Point origin = CurrentBackendObject().ScreenToClient(*w, Point{0, 0});
    screen.x -= origin.x;
    screen.y -= origin.y;
    // The signed delta sits in the high word: -120 becomes 0xFF88 there, and the narrowing casts
    // keep its sign bits from spreading further. The low word holds the button and key flags.
    const WParam wParam = (static_cast<WParam>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16) | MouseFlags();
    q.input.push_back(Make(w->handle, WM_MOUSEWHEEL, wParam, PackPoint(screen.x, screen.y)));
}

void QueueMove(Point client)
{
    Queue& q = Q();
    q.cursor = client;
    const WindowHandle main = MainHandle();
    if (!main) return;
    Message msg = Make(main, WM_MOUSEMOVE, MouseFlags(), PackPoint(client.x, client.y));
    // Moves coalesce, as Windows makes one only when the queue is read.
    if (!q.input.empty() && q.input.back().message == WM_MOUSEMOVE) q.input.back() = msg;
    else q.input.push_back(msg);
}

void QueueFocus(bool active)
{
    Queue& q = Q();
    const WindowHandle main = MainHandle();
    if (!main) return;
    // Ignores a report that changes nothing, so the activation messages are not sent twice.
    if ((q.active == main) == active) return;
    q.active = active ? main : 0;
    if (!active) {
        // Keys held while focus leaves get no key-up here: forget them.
        q.repeatKey = 0;
        std::fill(std::begin(q.keyDown), std::end(q.keyDown), false);
        q.mouseButtons = 0;
    }
    // The program as a whole gains or loses the focus with its main window: the
    // application's notice comes before the window's activation and after its
    // deactivation, in the order Windows sends them.
    if (active) q.input.push_back(Make(main, WM_ACTIVATEAPP, 1, 0));
    q.input.push_back(Make(main, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0));
    if (!active) q.input.push_back(Make(main, WM_ACTIVATEAPP, 0, 0));
}

// Only asks: the window stays until its procedure, or DefWindowProc for it, acts on WM_CLOSE.
void QueueClose()
{
    if (const WindowHandle main = MainHandle()) Q().input.push_back(Make(main, WM_CLOSE, 0, 0));
}

void InvalidateAll()
{
    for (auto& [handle, w] : Q().windows) w->paintPending = true;
}

// Null for a number not in the table, such as WM_APP and the program's own messages, so callers
// must check before printing.
const char* MessageName(uint32_t message)
{
    static const struct {
        uint32_t id;
        const char* name;
    } kNames[] = {
        {WM_NULL, "WM_NULL"}, {WM_CREATE, "WM_CREATE"}, {WM_DESTROY, "WM_DESTROY"}, {WM_MOVE, "WM_MOVE"},
        {WM_SIZE, "WM_SIZE"}, {WM_ACTIVATE, "WM_ACTIVATE"}, {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_KILLFOCUS, "WM_KILLFOCUS"}, {WM_PAINT, "WM_PAINT"}, {WM_CLOSE, "WM_CLOSE"}, {WM_QUIT, "WM_QUIT"},
        {WM_ERASEBKGND, "WM_ERASEBKGND"}, {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"}, {WM_KEYDOWN, "WM_KEYDOWN"},
        {WM_KEYUP, "WM_KEYUP"}, {WM_CHAR, "WM_CHAR"}, {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
        {WM_SYSKEYUP, "WM_SYSKEYUP"}, {WM_INITDIALOG, "WM_INITDIALOG"}, {WM_COMMAND, "WM_COMMAND"},
        {WM_SYSCOMMAND, "WM_SYSCOMMAND"}, {WM_TIMER, "WM_TIMER"}, {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
        {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
        {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"}, {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
        {WM_RBUTTONUP, "WM_RBUTTONUP"}, {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"}, {WM_MBUTTONUP, "WM_MBUTTONUP"},
        {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"}, {MM_MCINOTIFY, "MM_MCINOTIFY"},
    };
    for (const auto& n : kNames)
        if (n.id == message) return n.name;
    return nullptr;
}

} // namespace detail

using namespace detail;

BackendKind CurrentBackend() { return KindSlot(); }

// Returns true and leaves the queue alone when the wanted backend already runs. Otherwise the
// queue is reset as well, since timer and repeat due times were taken from the old backend's
// Ticks.
bool UseBackend(BackendKind kind)
{
    if (kind == KindSlot() && BackendSlot()) return true;
    if (!Q().windows.empty()) return false;
    ResetQueue();
    delete BackendSlot();
    BackendSlot() = nullptr;
    KindSlot() = kind;
    return true;
}

// --- Window lifetime ------------------------------------------------------------------

WindowHandle CreateMainWindow(const char* captionSjis, WindowProc proc)
{
    Queue& q = Q();
    auto w = std::make_unique<WindowState>();
    w->handle = q.nextHandle;
    w->proc = proc;
    w->caption = captionSjis ? captionSjis : "";
    w->frame.assign(static_cast<size_t>(kClientWidth) * kClientHeight, 0);
    // On failure nothing has been registered and the handle number is not used up.
    if (!CurrentBackendObject().CreateWindow(*w)) return 0;
    ++q.nextHandle;
    const WindowHandle handle = w->handle;
    q.windows[handle] = std::move(w);
    // Sent only after the window is in the map: SendMessage finds the procedure there, and calls
    // the procedure makes with its handle work already. The procedure's result is ignored.
    SendMessage(handle, WM_CREATE, 0, 0);
    return handle;
}

// Compares captions byte for byte, this process's windows first; the backend is asked about other
// processes only when none matches.
WindowHandle FindWindow(const char* captionSjis)
{
    const std::string caption = captionSjis ? captionSjis : "";
    for (auto& [handle, w] : Q().windows)
        if (w->caption == caption) return handle;
    return CurrentBackendObject().FindForeignWindow(caption);
}

WindowHandle FindForeignWindow(const char* captionSjis)
{
    return CurrentBackendObject().FindForeignWindow(captionSjis ? captionSjis : "");
}

bool IsWindow(WindowHandle window) { return FindWindowState(window) != nullptr; }

// Any command other than SW_HIDE shows the window, and showing it also requests a full paint.
void ShowWindow(WindowHandle window, int showCommand)
{
    WindowState* w = FindWindowState(window);
    if (!w) return;
    const bool show = showCommand != SW_HIDE;
    w->visible = show;
    if (show) w->paintPending = true;
    CurrentBackendObject().ShowWindow(*w, show);
}

// Does not call the procedure as the Win32 function would; the paint waits its turn in the queue.
void UpdateWindow(WindowHandle window) { InvalidateWindow(window); }

void InvalidateWindow(WindowHandle window)
{
    if (WindowState* w = FindWindowState(window)) w->paintPending = true;
}

// Leaves the active window unchanged here; that is recorded only when QueueFocus reports the
// change.
void SetFocus(WindowHandle window)
{
    if (WindowState* w = FindWindowState(window)) CurrentBackendObject().Raise(*w);
}

bool DestroyWindow(WindowHandle window)
{
    Queue& q = Q();
    WindowState* w = FindWindowState(window);
    if (!w) return false;
    SendMessage(window, WM_DESTROY, 0, 0);
    // The procedure may have destroyed it already (nested close).
    w = FindWindowState(window);
    if (!w) return true;
    // Timers go before the window does, so Take cannot make a WM_TIMER for a handle that no longer
    // exists.
    for (auto it = q.timers.begin(); it != q.timers.end();) {
        if (it->first.first == window) it = q.timers.erase(it);
        else ++it;
    }
    if (q.active == window) q.active = 0;
    CurrentBackendObject().DestroyWindow(*w);
    q.windows.erase(window);
    // Posted messages for the window stay queued; DispatchMessage later finds no window for them
    // and returns 0.
    std::erase_if(q.input, [&](const Message& m) { return m.window == window; });
    if (q.windows.empty()) q.repeatKey = 0;
    return true;
}

bool SetWindowCaption(WindowHandle window, const char* captionSjis)
{
    WindowState* w = FindWindowState(window);
    if (!w) return false;
    w->caption = captionSjis ? captionSjis : "";
    CurrentBackendObject().CaptionChanged(*w);
    return true;
}

// --- Messages -------------------------------------------------------------------------

int GetMessage(Message* msg)
{
    if (!msg) return -1;
    Backend& backend = CurrentBackendObject();
    // Pumps before each look, so fresh events take part in the ordering. Waking up promises
    // nothing: the loop simply looks again until Take succeeds.
    for (;;) {
        backend.Pump();
        if (Take(msg, true)) return msg->message == WM_QUIT ? 0 : 1;
        backend.Wait(NextQueueDeadline());
    }
}

bool PeekMessage(Message* msg, uint32_t removeFlags)
{
    Backend& backend = CurrentBackendObject();
    backend.Pump();
    Message local;
    // A null msg is allowed; the message then goes to a local and the caller learns only whether
    // one was there.
    if (Take(msg ? msg : &local, (removeFlags & PM_REMOVE) != 0)) return true;
    backend.EmptyPeek();
    return false;
}

bool WaitMessage(uint32_t timeoutMs)
{
    Backend& backend = CurrentBackendObject();
    const uint64_t end = backend.Ticks() + timeoutMs;
    for (;;) {
        backend.Pump();
        // Checked before the time limit, so a timeout of 0 still reports a message that is already
        // waiting.
        if (QueueHasMessages()) return true;
        if (backend.Ticks() >= end) return false;
        backend.Wait(std::min(end, NextQueueDeadline()));
    }
}

void TranslateMessage(const Message*) {}

LResult DispatchMessage(const Message* msg)
{
    if (!msg) return 0;
    WindowState* w = FindWindowState(msg->window);
    if (!w || !w->proc) return 0;
    CurrentBackendObject().OnDispatch(*msg);
    return w->proc(msg->window, msg->message, msg->wParam, msg->lParam);
}

// Alt+F4 passes through WM_SYSCOMMAND and WM_CLOSE, each sent back through the window's own
// procedure, so the program can stop the close at either step. Only a WM_CLOSE that gets back here
// destroys the window.
LResult DefWindowProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (static_cast<uint32_t>(lParam) & KF_ALTDOWN_BIT))
            SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of this wParam itself, so they are masked off: 0xF063
        // still counts as SC_CLOSE.
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(window, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam)
{
    WindowState* w = FindWindowState(window);
    if (!w || !w->proc) return 0;
    return w->proc(window, message, wParam, lParam);
}

// Does not check the window, because the window map has no lock and this may run on another
// thread. It therefore returns true for a dead handle too.
bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam)
{
    Queue& q = Q();
    Backend& backend = CurrentBackendObject();
    Message msg;
    msg.window = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = backend.StampClock();
    {
        std::lock_guard<std::mutex> lock(q.postedLock);
        q.posted.push_back(msg);
    }
    // Woken after the message is in the queue; the other way round, a waiting loop could look,
    // find nothing and sleep again.
    backend.Wake();
    return true;
}

void PostQuitMessage(int exitCode)
{
    Queue& q = Q();
    {
        std::lock_guard<std::mutex> lock(q.postedLock);
        q.quitPending = true;
        q.quitCode = exitCode;
    }
    CurrentBackendObject().Wake();
}

uint32_t SetTimer(WindowHandle window, uint32_t id, uint32_t periodMs)
{
    if (!FindWindowState(window)) return 0;
    Backend& backend = CurrentBackendObject();
    Timer t;
    t.period = std::max(periodMs, USER_TIMER_MINIMUM);
    t.nextDue = backend.Ticks() + t.period;
    // Replaces any timer with the same window and id, so the first tick comes a full period from
    // now.
    Q().timers[{window, id}] = t;
    backend.OnTimer(window, id, periodMs, true);
    return id == 0 ? 1 : id;
}

bool KillTimer(WindowHandle window, uint32_t id)
{
    auto& timers = Q().timers;
    auto it = timers.find({window, id});
    if (it == timers.end()) return false;
    timers.erase(it);
    CurrentBackendObject().OnTimer(window, id, 0, false);
    return true;
}

// --- Input state ----------------------------------------------------------------------

bool GetCursorPos(Point* point)
{
    if (!point) return false;
    *point = CurrentBackendObject().CursorScreen();
    return true;
}

bool ScreenToClient(WindowHandle window, Point* point)
{
    WindowState* w = FindWindowState(window);
    if (!w || !point) return false;
    *point = CurrentBackendObject().ScreenToClient(*w, *point);
    return true;
}

WindowHandle GetActiveWindow()
{
    CurrentBackendObject().Pump();
    return Q().active;
}

// The state changes when the event is queued, not when its message is retrieved, so it can run
// ahead of the messages. Down reads as -32768, so a test for a negative value works; the toggle
// bit is never set.
int16_t GetKeyState(uint32_t virtualKey)
{
    if (virtualKey > 0xFF) return 0;
    return Q().keyDown[virtualKey] ? static_cast<int16_t>(0x8000) : 0;
}

// --- Display --------------------------------------------------------------------------

namespace {
int& Force16Slot()
{
    static int force = [] {
        const char* env = std::getenv("VELM_FORCE_16BPP");
        return env && std::strcmp(env, "1") == 0 ? 1 : 0;
    }();
    return force;
}
} // namespace

DisplayMode GetDesktopMode()
{
    DisplayMode mode = CurrentBackendObject().DesktopMode();
    if (Force16Slot()) mode.bitsPerPixel = 16;
    return mode;
}

int32_t DesktopBitsPerPixel() { return GetDesktopMode().bitsPerPixel; }

// Overrides the environment variable, whichever of the two is used first.
void SetForce16BitDesktop(bool on) { Force16Slot() = on ? 1 : 0; }

bool SetFullScreen(WindowHandle window, bool on)
{
    WindowState* w = FindWindowState(window);
    if (!w) return false;
    if (w->fullScreen == on) return true;
    // The flag changes only after the backend has switched, so a failed switch leaves IsFullScreen
    // correct.
    if (!CurrentBackendObject().SetFullScreen(*w, on)) return false;
    w->fullScreen = on;
    w->paintPending = true;
    return true;
}

bool IsFullScreen(WindowHandle window)
{
    WindowState* w = FindWindowState(window);
    return w && w->fullScreen;
}

bool SetClientSizeCentred(WindowHandle window, int32_t width, int32_t height)
{
    WindowState* w = FindWindowState(window);
    // The upper limit keeps the frame at 16384 x 16384 x 4 bytes, 1 GiB, at most.
    if (!w || width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
    if (!CurrentBackendObject().SetClientSize(*w, width, height)) return false;
    // The frame must match the client size, because Present uses clientWidth as its row length. A
    // new size starts black; the same size keeps the picture.
    if (width != w->clientWidth || height != w->clientHeight) {
        w->clientWidth = width;
        w->clientHeight = height;
        w->frame.assign(static_cast<size_t>(width) * height, 0);
    }
    w->paintPending = true;
    return true;
}

bool GetClientRect(WindowHandle window, Rect* rect)
{
    WindowState* w = FindWindowState(window);
    if (!w || !rect) return false;
    *rect = Rect{0, 0, w->clientWidth, w->clientHeight};
    return true;
}

// --- Painting and presenting ----------------------------------------------------------

bool BeginPaint(WindowHandle window, Rect* paintRect)
{
    WindowState* w = FindWindowState(window);
    if (!w) return false;
    w->paintPending = false;
    if (paintRect) *paintRect = Rect{0, 0, w->clientWidth, w->clientHeight};
    return true;
}

void EndPaint(WindowHandle) {}

namespace {
// Each 5-bit channel v becomes 8v + v/4, so 31 gives 255.
const uint32_t* Rgb555Table()
{
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(0x8000);
        for (uint32_t p = 0; p < 0x8000; ++p) {
            const uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
            t[p] = ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
        }
        return t;
    }();
    return table.data();
}
} // namespace

namespace detail {

// The movie is composed into a separate buffer so that w.frame keeps the program's picture alone
// and can be shown again when the movie ends. The result refers to one of the window's two buffers
// and is valid only while the window lives.
const std::vector<uint32_t>& OutputFrame(WindowState& w)
{
    if (!MovieVisible(w.handle)) {
        w.movieShown = false;
        return w.frame;
    }
    w.output = w.frame;
    ComposeMovieFrames(w.handle, w.output.data(), w.clientWidth, w.clientHeight, w.clientWidth);
    w.movieShown = true;
    return w.output;
}

// Stays true after a movie disappears until OutputFrame has run once more, so the last movie
// picture still gets replaced.
bool MovieOutputActive(const WindowState& w) { return w.movieShown || MovieVisible(w.handle); }

} // namespace detail

bool Present(WindowHandle window, const Picture& picture, const Rect* srcRect, int32_t dstX, int32_t dstY)
{
    WindowState* w = FindWindowState(window);
    if (!w || !picture.pixels || picture.width <= 0 || picture.height <= 0) return false;
    const int32_t bytesPerPixel = picture.family == DibFamily::Rgb555 ? 2 : 4;
    // Also turns away negative pitches, so rows must be stored top-down.
    if (picture.pitch < picture.width * bytesPerPixel) return false;
    Rect src = srcRect ? *srcRect : Rect{0, 0, picture.width, picture.height};
    // BitBlt clipping: against the source picture, then against the client area, keeping
    // source and destination in step. Widths are kept in 64 bits against overflow.
    int64_t sx = src.left, sy = src.top, dx = dstX, dy = dstY;
    int64_t cw = static_cast<int64_t>(src.right) - src.left, ch = static_cast<int64_t>(src.bottom) - src.top;
    if (sx < 0) { dx -= sx; cw += sx; sx = 0; }
    if (sy < 0) { dy -= sy; ch += sy; sy = 0; }
    // Whatever is cut from the left or top of the target is skipped in the source too. A 640-wide
    // picture at dstX -10 gives sx 10, dx 0 and cw 630.
    if (dx < 0) { sx -= dx; cw += dx; dx = 0; }
    if (dy < 0) { sy -= dy; ch += dy; dy = 0; }
    cw = std::min({cw, static_cast<int64_t>(picture.width) - sx, static_cast<int64_t>(w->clientWidth) - dx});
    ch = std::min({ch, static_cast<int64_t>(picture.height) - sy, static_cast<int64_t>(w->clientHeight) - dy});
    Rect changed{0, 0, 0, 0};
    if (cw > 0 && ch > 0) {
        const auto* base = static_cast<const uint8_t*>(picture.pixels);
        for (int64_t row = 0; row < ch; ++row) {
            const uint8_t* line = base + (sy + row) * picture.pitch + sx * bytesPerPixel;
            uint32_t* out = w->frame.data() + (dy + row) * w->clientWidth + dx;
            if (picture.family == DibFamily::Rgb555) {
                const uint32_t* expand = Rgb555Table();
                for (int64_t i = 0; i < cw; ++i) {
                    uint16_t p;
                    // Copied bytewise because the pitch and the pixel pointer need not be aligned
                    // for 16-bit reads.
                    std::memcpy(&p, line + i * 2, 2);
                    // The mask drops the unused top bit, which would otherwise index past the
                    // 0x8000 table entries.
                    out[i] = expand[p & 0x7FFF];
                }
            } else {
                for (int64_t i = 0; i < cw; ++i) {
                    uint32_t p;
                    std::memcpy(&p, line + i * 4, 4);
                    out[i] = p & 0x00FFFFFFu;
                }
            }
        }
        changed = Rect{static_cast<int32_t>(dx), static_cast<int32_t>(dy), static_cast<int32_t>(dx + cw),
                       static_cast<int32_t>(dy + ch)};
    }
    // Called even when everything was clipped away, with an empty rectangle; that case still
    // counts as success.
    CurrentBackendObject().ShowFrame(*w, changed);
    return true;
}

} // namespace platform
