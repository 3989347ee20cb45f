/*
 * Stands in for a desktop: windows, input, timers and message boxes exist only as state and log
 * lines, on a clock that moves when the program sleeps, waits or polls. Apart from SetClock and
 * Reset, time passes through AdvanceTo, which delivers scripted input, runs periodic timers and
 * then calls the mixer and movie hooks. Wait chooses how far to jump; ShowFrame and RedrawMovies
 * both end in Show, which hashes, logs and captures a picture. The backend class and the free
 * functions tests call share the one State behind S(), which has no lock.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "platform/MessageBox.h"
#include "platform/WindowCore.h"
#include "platform/headless/Headless.h"
#include "platform/headless/Script.h"

namespace platform::headless {

namespace {

using detail::kNoDeadline;

// The one handle given for every foreign caption; it stands for no window this backend keeps.
constexpr WindowHandle kForeignWindow = 0xF0000001u;
constexpr uint32_t kIdleStepMs = 10;
const DisplayMode kDefaultDesktop{1920, 1080, 32, 60};
constexpr Point kDefaultOrigin{100, 100}; // where a new window's client area starts

struct VirtualTimer;

struct Hook {
    int id;
    Stage stage;
    AdvanceHook advance;
    DeadlineHook deadline;
};

// Everything the backend remembers. Times are in milliseconds of elapsed virtual time; the 32-bit
// clock a program sees is worked out from start and elapsed in ClockAt.
struct State {
    uint32_t start = kDefaultStartClock;
    uint64_t elapsed = 0;
    uint32_t pollStep = 1;
    // These two flags mark that the clock was read, or the queue found empty, since time last
    // moved. A second look of the same kind then counts as polling and moves time by pollStep.
    bool readSinceAdvance = false;
    bool peekSinceAdvance = false;
    // True while AdvanceTo runs. Clock reads and sleeps made from callbacks then leave the time
    // alone.
    bool advancing = false;

    std::vector<InputEvent> events;
    // Index of the first event not yet delivered. Delivered ones stay in the list until Reset.
    size_t nextEvent = 0;
    std::deque<int> boxAnswers;
    bool closeWhenExhausted = true;
    // Set by a scripted close as well as by the automatic one, so that Wait does not add another
    // after either.
    bool closeSent = false;

    std::vector<std::string> log;
    FILE* logFile = nullptr;
    bool keepRecords = true;
    bool logTimerDispatch = true;
    std::vector<BoxRecord> boxes;

    DisplayMode desktop = kDefaultDesktop;
    bool failNextCreate = false;
    bool fullScreenFails = false;
    std::set<std::string> foreign;
    Point origin = kDefaultOrigin;

    // Not owned. A timer enters the list in Start and leaves it in Stop, which its destructor
    // calls, so no entry outlives its timer.
    std::vector<VirtualTimer*> timers;
    std::vector<Hook> hooks;
    int nextHookId = 1;

    std::string captureFolder;
    uint32_t presents = 0;
    uint64_t lastMovieRedraw = 0; // Elapsed() of the last output redrawn for a movie
    uint64_t shownHash = 0;
    // The picture of the last destroyed window, black until there is one, so tests can still read
    // the frame after the program has closed.
    std::vector<uint32_t> lastFrame = std::vector<uint32_t>(static_cast<size_t>(kClientWidth) * kClientHeight, 0);
    int32_t lastWidth = kClientWidth;
    int32_t lastHeight = kClientHeight;
};

// Never destroyed: program globals stop timers and present from their destructors.
State& S()
{
    static State* state = [] {
        auto* s = new State;
        if (const char* clock = std::getenv("VELM_HEADLESS_CLOCK"))
            s->start = static_cast<uint32_t>(std::strtoul(clock, nullptr, 0));
        if (const char* bpp = std::getenv("VELM_HEADLESS_BPP")) s->desktop.bitsPerPixel = std::atoi(bpp);
        if (const char* log = std::getenv("VELM_HEADLESS_LOG"); log && *log) s->logFile = std::fopen(log, "w");
        const char* input = std::getenv("VELM_HEADLESS_INPUT");
        s->keepRecords = !(input && *input);
        if (const char* capture = std::getenv("VELM_HEADLESS_CAPTURE")) s->captureFolder = capture;
        return s;
    }();
    return *state;
}

uint32_t ClockAt(uint64_t elapsed)
{
    // The sum wraps at 32 bits. Started at 0xFFFFFFFF, the clock reads 1 after one millisecond,
    // where the sum is 0, and 1 again after two.
    const uint32_t value = static_cast<uint32_t>(S().start + elapsed);
    return value == 0 ? 1 : value;
}

std::string Hex(uint64_t v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
}

// Printable ASCII as is, every other byte as \xNN, so Shift-JIS shows exactly.
std::string Escape(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        // The backslash is escaped too, so one in the log always begins an escape: the bytes 82 A0
        // appear as \x82\xA0.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

void Log(const std::string& line) { AddLogLine(line); }

// A periodic timer driven by AdvanceTo: it has no thread, and its callback runs inside whatever
// call moved the time.
struct VirtualTimer final : detail::PeriodicTimerBase {
    uint32_t period = 0;
    uint64_t nextTick = 0;
    PeriodicTimer::Callback callback;
    bool running = false;

    ~VirtualTimer() override { Stop(); }
    bool Start(uint32_t periodMs, PeriodicTimer::Callback cb) override
    {
        // A restart leaves the list first; otherwise the timer would be entered twice.
        Stop();
        period = periodMs;
        callback = std::move(cb);
        // The first call comes one full period after the start.
        nextTick = S().elapsed + period;
        running = true;
        S().timers.push_back(this);
        Log("periodic start period=" + std::to_string(period));
        return true;
    }
    void Stop() override
    {
        if (!running) return;
        running = false;
        auto& timers = S().timers;
        timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
        Log("periodic stop");
    }
    bool IsRunning() const override { return running; }
};

void Deliver(const InputEvent& e)
{
    const Point p{e.x, e.y};
    switch (e.kind) {
    case EventKind::KeyDown:
    case EventKind::KeyUp: {
        const bool down = e.kind == EventKind::KeyDown;
        // The press of Alt itself counts as Alt held, even if the key state does not show it yet.
        const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0 || (down && e.key == VK_MENU);
        detail::QueueKey(e.key, down, alt);
        break;
    }
    case EventKind::ButtonDown:
    case EventKind::ButtonUp:
        detail::QueueButton(static_cast<int>(e.button), e.kind == EventKind::ButtonDown, p);
        break;
    case EventKind::Wheel:
        detail::QueueWheel(e.wheelDelta, p);
        break;
    case EventKind::Move:
        detail::QueueMove(p);
        break;
    case EventKind::Focus:
        detail::QueueFocus(e.focus);
        break;
    case EventKind::Close:
        S().closeSent = true;
        detail::QueueClose();
        break;
    }
}

void DeliverDue()
{
    // Events are in time order, so it is enough to look at the next one. Those with equal times go
    // out in the order they were pushed.
    State& s = S();
    while (s.nextEvent < s.events.size() && s.events[s.nextEvent].at <= s.elapsed) Deliver(s.events[s.nextEvent++]);
}

// Moves time in stretches that end at each scripted event and timer tick, so everything runs at
// its own moment. From 0 to 100 with an event at 30 and a 50 ms timer started at 0, the stretches
// are 0 to 30, 30 to 50 and 50 to 100.
void AdvanceTo(uint64_t target)
{
    State& s = S();
    // A call from inside a callback or hook returns with no time passed; the outer call goes on to
    // its own target.
    if (s.advancing) return;
    s.advancing = true;
    // Runs at least once, so Sleep(0) still delivers what is due and clears the polling flags.
    do {
        uint64_t next = target;
        if (s.nextEvent < s.events.size() && s.events[s.nextEvent].at > s.elapsed)
            next = std::min(next, s.events[s.nextEvent].at);
        for (const VirtualTimer* t : s.timers) next = std::min(next, t->nextTick);
        // A tick that is already overdue must not pull time backwards; it gives a stretch of no
        // length and is called below.
        next = std::max(next, s.elapsed);
        AdvanceInfo info;
        info.fromElapsed = s.elapsed;
        info.toElapsed = next;
        info.fromClock = ClockAt(s.elapsed);
        info.toClock = ClockAt(next);
        s.elapsed = next;
        // In order: input (window timers fall due by themselves), periodic timers, the
        // mixer, the movie clock.
        DeliverDue();
        // A copy, because callbacks may start and stop timers. One started here gets its first
        // look in the next stretch.
        const std::vector<VirtualTimer*> timers = s.timers;
        for (VirtualTimer* t : timers) {
            // The list is searched before the pointer is used: an earlier callback may have
            // stopped or destroyed this timer.
            while (std::find(s.timers.begin(), s.timers.end(), t) != s.timers.end() && t->nextTick <= s.elapsed) {
                // Stepped on before the call, so a callback that restarts the timer has the last
                // word on its next tick.
                t->nextTick += t->period;
                t->callback();
            }
        }
        // Hooks see only stretches in which time really moved.
        if (info.toElapsed > info.fromElapsed) {
            for (Stage stage : {Stage::Mixer, Stage::Movie}) {
                // Copied for each stage, so a hook may add or remove hooks without upsetting the
                // loop. One removed by a hook of the same stage can still be called in this
                // stretch.
                const std::vector<Hook> hooks = s.hooks;
                for (const Hook& h : hooks)
                    if (h.stage == stage && h.advance) h.advance(info);
            }
        }
    } while (s.elapsed < target);
    // Time has moved, so the next clock read and the next empty look are first ones again and cost
    // nothing.
    s.readSinceAdvance = false;
    s.peekSinceAdvance = false;
    s.advancing = false;
}

// Also true when no event was ever pushed.
bool Exhausted() { return S().nextEvent >= S().events.size(); }

uint64_t Fnv1a(const std::vector<uint32_t>& words)
{
    uint64_t h = 0xcbf29ce484222325ull;
    // A word per step: a quarter of the byte-wise cost, and every frame is hashed. Four
    // words per statement over a plain pointer, so unoptimised builds keep the running
    // value in registers between them and make no iterator call per word.
    constexpr uint64_t kPrime = 0x100000001b3ull;
    const uint32_t* w = words.data();
    const uint32_t* const end = w + words.size();
    // The same as four single steps, w[0] first. The grouping does not change the hash, and the
    // loop below takes the last one to three words.
    for (; end - w >= 4; w += 4) h = ((((((h ^ w[0]) * kPrime) ^ w[1]) * kPrime ^ w[2]) * kPrime) ^ w[3]) * kPrime;
    for (; w != end; ++w) h = (h ^ *w) * kPrime;
    return h;
}

// The full-screen picture: scaled by num/den (kept exact in integers) and centred.
struct Letterbox {
    int64_t num;
    int64_t den;
    int64_t offX;
    int64_t offY;
};

// Compares the two scales by cross-multiplying and takes the smaller, so the whole picture fits. A
// 640x480 client on 1920x1080 is limited by height: 1080/480 makes it 1440 wide, with offX 240 and
// offY 0.
Letterbox FullScreenBox(const detail::WindowState& w)
{
    const DisplayMode& d = S().desktop;
    Letterbox box{};
    if (static_cast<int64_t>(d.width) * w.clientHeight <= static_cast<int64_t>(d.height) * w.clientWidth) {
        box.num = d.width;
        box.den = w.clientWidth;
    } else {
        box.num = d.height;
        box.den = w.clientHeight;
    }
    box.offX = (d.width - w.clientWidth * box.num / box.den) / 2;
    box.offY = (d.height - w.clientHeight * box.num / box.den) / 2;
    return box;
}

// Rounds towards minus infinity where C++ division rounds towards zero: -1 / 3 gives -1. A point
// just left of or above the picture thus maps outside the client area, not onto its first pixel.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

class HeadlessBackend final : public detail::Backend {
public:
    uint32_t ReadClock() override
    {
        State& s = S();
        // Callbacks see the time of the stretch being run, however often they read it.
        if (s.advancing) return ClockAt(s.elapsed);
        // A second read with no sleep or wait in between: the program is polling.
        if (s.readSinceAdvance && s.pollStep) AdvanceTo(s.elapsed + s.pollStep);
        s.readSinceAdvance = true;
        return ClockAt(s.elapsed);
    }
    // Does not count as a read, so it never moves time.
    uint32_t StampClock() override { return ClockAt(S().elapsed); }
    uint64_t Ticks() override { return S().elapsed; }
    void Sleep(uint32_t ms) override
    {
        if (S().advancing) return;
        AdvanceTo(S().elapsed + ms);
    }

    bool CreateWindow(detail::WindowState& w) override
    {
        State& s = S();
        if (s.failNextCreate) {
            s.failNextCreate = false;
            Log("window create failed");
            return false;
        }
        // A new window starts at the default place, even if an earlier one was centred by
        // SetClientSize.
        s.origin = kDefaultOrigin;
        Log("window create caption=\"" + Escape(w.caption) + "\"");
        return true;
    }
    void DestroyWindow(detail::WindowState& w) override
    {
        State& s = S();
        // Copied before the window goes, choosing the picture with the movie in it when one is
        // shown, as FrameBuffer does.
        s.lastFrame = w.movieShown ? w.output : w.frame;
        s.lastWidth = w.clientWidth;
        s.lastHeight = w.clientHeight;
        Log("window destroy");
        if (s.logFile) std::fflush(s.logFile);
    }
    void CaptionChanged(detail::WindowState& w) override { Log("caption \"" + Escape(w.caption) + "\""); }
    void ShowWindow(detail::WindowState& w, bool show) override
    {
        Log(show ? "window show" : "window hide");
        detail::QueueFocus(show);
    }
    void Raise(detail::WindowState& w) override { detail::QueueFocus(true); }
    WindowHandle FindForeignWindow(const std::string& caption) override
    {
        return S().foreign.count(caption) ? kForeignWindow : 0;
    }

    void Pump() override { DeliverDue(); }
    void EmptyPeek() override
    {
        // A second empty look at the queue with no sleep or wait in between: the program
        // polls the queue, so time creeps on as it does for clock reads.
        State& s = S();
        if (s.advancing) return;
        if (s.peekSinceAdvance && s.pollStep) AdvanceTo(s.elapsed + s.pollStep);
        s.peekSinceAdvance = true;
    }

    // Makes at most one jump in time and returns, with or without a message in the queue. Input
    // already due comes first, then the automatic close, and only then does time move.
    void Wait(uint64_t deadline) override
    {
        State& s = S();
        DeliverDue();
        if (detail::QueueHasMessages()) return;
        // Needs a main window to close. With no script at all the list counts as used up, so the
        // first idle wait closes the window unless a test has turned this off.
        if (s.closeWhenExhausted && !s.closeSent && Exhausted() && detail::MainWindowState()) {
            s.closeSent = true;
            Log("script exhausted: close");
            detail::QueueClose();
            return;
        }
        uint64_t target = deadline;
        if (s.nextEvent < s.events.size()) target = std::min(target, s.events[s.nextEvent].at);
        for (const VirtualTimer* t : s.timers) target = std::min(target, t->nextTick);
        for (const Hook& h : s.hooks) {
            if (!h.deadline) continue;
            const uint64_t d = h.deadline();
            // A hook deadline that is not ahead of the present is ignored and leaves the length of
            // the jump to the other sources.
            if (d > s.elapsed) target = std::min(target, d);
        }
        if (target == kNoDeadline) {
            // Nothing will ever come: let time pass and hand out a null message, so a
            // caller's loop keeps turning instead of hanging.
            AdvanceTo(s.elapsed + kIdleStepMs);
            PostMessage(0, WM_NULL, 0, 0);
            return;
        }
        // Something due now that made no message (a key repeat with no window): move on.
        AdvanceTo(target > s.elapsed ? target : s.elapsed + 1);
    }

    Point CursorScreen() override
    {
        const Point c = detail::CursorClient();
        const detail::WindowState* w = detail::MainWindowState();
        if (w && w->fullScreen) {
            // Rounded up, so that ScreenToClient gives back the same pixel. At scale 1080/480 with
            // offset 240, client x = 1 lies at 2.25 and becomes 243; back again, 3 * 480 / 1080 is
            // 1. Rounded down, 242 would map to client pixel 0.
            const Letterbox box = FullScreenBox(*w);
            // The first screen pixel that maps back to the client pixel.
            return {static_cast<int32_t>(box.offX - FloorDiv(-int64_t{c.x} * box.num, box.den)),
                    static_cast<int32_t>(box.offY - FloorDiv(-int64_t{c.y} * box.num, box.den))};
        }
        return {c.x + S().origin.x, c.y + S().origin.y};
    }
    Point ScreenToClient(const detail::WindowState& w, Point screen) override
    {
        if (w.fullScreen) {
            const Letterbox box = FullScreenBox(w);
            return {static_cast<int32_t>(FloorDiv((screen.x - box.offX) * box.den, box.num)),
                    static_cast<int32_t>(FloorDiv((screen.y - box.offY) * box.den, box.num))};
        }
        return {screen.x - S().origin.x, screen.y - S().origin.y};
    }

    DisplayMode DesktopMode() override { return S().desktop; }
    bool SetFullScreen(detail::WindowState& w, bool on) override
    {
        // The failure lasts until it is switched off, and leaving full screen still works.
        if (on && S().fullScreenFails) {
            Log("fullscreen on failed");
            return false;
        }
        Log(on ? "fullscreen on" : "fullscreen off");
        return true;
    }
    bool SetClientSize(detail::WindowState& w, int32_t width, int32_t height) override
    {
        State& s = S();
        // Centred on the desktop: 640x480 on 1920x1080 starts at 640,300.
        s.origin = {(s.desktop.width - width) / 2, (s.desktop.height - height) / 2};
        Log("client size " + std::to_string(width) + "x" + std::to_string(height) + " centred at " +
            std::to_string(s.origin.x) + "," + std::to_string(s.origin.y));
        return true;
    }
    void ShowFrame(detail::WindowState& w, const Rect& r) override
    {
        const std::vector<uint32_t>& out = detail::OutputFrame(w);
        // A present already shows the current movie picture, so the wait for the next movie redraw
        // starts again here.
        if (w.movieShown) S().lastMovieRedraw = S().elapsed;
        Show(w, out, r, "");
    }

    // Movies change the output between presents: it is shown again as their frames fall
    // due, when it differs from what was last shown.
    static void RedrawMovies()
    {
        State& s = S();
        detail::WindowState* w = detail::MainWindowState();
        if (!w || !detail::MovieOutputActive(*w) || s.elapsed < s.lastMovieRedraw + detail::kMovieRedrawMs) return;
        // Set even when the picture turns out unchanged. The next check is then a full interval
        // away, and NextMovieRedraw names a time still to come.
        s.lastMovieRedraw = s.elapsed;
        const std::vector<uint32_t>& out = detail::OutputFrame(*w);
        // An unchanged picture is neither counted nor logged as a present.
        if (Fnv1a(out) == s.shownHash) return;
        Show(*w, out, Rect{0, 0, w->clientWidth, w->clientHeight}, " movie");
    }
    static uint64_t NextMovieRedraw()
    {
        const detail::WindowState* w = detail::MainWindowState();
        // The largest value means no deadline, so Wait does not stop for movies when none is
        // showing.
        if (!w || !detail::MovieOutputActive(*w)) return UINT64_MAX;
        return S().lastMovieRedraw + detail::kMovieRedrawMs;
    }

    static void Show(const detail::WindowState& w, const std::vector<uint32_t>& out, const Rect& r, const char* what)
    {
        State& s = S();
        ++s.presents;
        // The hash covers the whole picture, even when only part was presented; the rectangle is
        // just logged.
        const uint64_t hash = Fnv1a(out);
        s.shownHash = hash;
        Log("present " + std::to_string(s.presents) + " rect=" + std::to_string(r.left) + "," + std::to_string(r.top) +
            "," + std::to_string(r.right) + "," + std::to_string(r.bottom) + " hash=" + Hex(hash) + what);
        if (!s.captureFolder.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame_%06u.png", s.presents);
            // A folder that is not there yet is made.
            const std::string path = s.captureFolder + name;
            // The folder is made only after a first write has failed, followed by one more try. If
            // nothing had to be created, the failure is logged straight away.
            std::error_code ec;
            if (!WritePng(path, out, w.clientWidth, w.clientHeight) &&
                (!std::filesystem::create_directories(s.captureFolder, ec) ||
                 !WritePng(path, out, w.clientWidth, w.clientHeight)))
                Log("capture failed " + path);
        }
    }

    int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t flags) override
    {
        State& s = S();
        int ids[3];
        MessageBoxButtons(flags, ids);
        // The first button is the answer when the test has queued none. Queued answers are used as
        // they are, without a check that the box offers them.
        int answer = ids[0];
        if (!s.boxAnswers.empty()) {
            answer = s.boxAnswers.front();
            s.boxAnswers.pop_front();
        }
        if (s.keepRecords) s.boxes.push_back(BoxRecord{owner, text, caption, flags, answer});
        Log("messagebox owner=" + std::to_string(owner) + " flags=" + Hex(flags) + " caption=\"" + Escape(caption) +
            "\" text=\"" + Escape(text) + "\" answer=" + std::to_string(answer));
        return answer;
    }
    std::unique_ptr<detail::PeriodicTimerBase> MakePeriodicTimer() override { return std::make_unique<VirtualTimer>(); }

    void OnDispatch(const Message& m) override
    {
        if (!S().logTimerDispatch && (m.message == WM_TIMER || m.message == WM_MOUSEMOVE)) return;
        const char* name = detail::MessageName(m.message);
        // Cut to 32 bits before widening, so an lParam of -1 is logged as 0xffffffff on 64-bit
        // builds too.
        Log("dispatch " + (name ? std::string(name) : Hex(m.message)) + " w=" + Hex(m.wParam) + " l=" +
            Hex(static_cast<uint64_t>(static_cast<uint32_t>(m.lParam))));
    }
    void OnTimer(WindowHandle window, uint32_t id, uint32_t periodMs, bool set) override
    {
        if (set) Log("timer set id=" + std::to_string(id) + " period=" + std::to_string(periodMs));
        else Log("timer kill id=" + std::to_string(id));
    }
};

} // namespace

// --- Time -----------------------------------------------------------------------------

void SetClock(uint32_t now)
{
    State& s = S();
    // Events and timers keep the elapsed times they already have, which now count from the new
    // start.
    s.start = now;
    s.elapsed = 0;
    s.readSinceAdvance = false;
    s.peekSinceAdvance = false;
}

uint32_t PeekClock() { return ClockAt(S().elapsed); }
uint64_t Elapsed() { return S().elapsed; }
void SetPollStep(uint32_t ms) { S().pollStep = ms; }
void Advance(uint32_t ms) { AdvanceTo(S().elapsed + ms); }

int AddAdvanceHook(Stage stage, AdvanceHook hook, DeadlineHook deadline)
{
    State& s = S();
    // Ids start at 1 and are not handed out twice; Reset leaves the counter alone because the
    // hooks stay as well.
    const int id = s.nextHookId++;
    s.hooks.push_back(Hook{id, stage, std::move(hook), std::move(deadline)});
    return id;
}

void RemoveAdvanceHook(int id)
{
    auto& hooks = S().hooks;
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [id](const Hook& h) { return h.id == id; }), hooks.end());
}

// --- Input ----------------------------------------------------------------------------

void PushEvent(const InputEvent& event)
{
    State& s = S();
    InputEvent e = event;
    // Keeps the list sorted, as DeliverDue requires: an event at 300 pushed after one at 500 is
    // stored at 500.
    if (!s.events.empty()) e.at = std::max(e.at, s.events.back().at);
    s.events.push_back(e);
}

bool LoadScript(const std::string& text, std::string* error)
{
    Script script;
    if (!ParseScript(text, &script, error)) return false;
    State& s = S();
    // Goes through PushEvent, so a second script is added behind the first and its earlier times
    // are raised to the first one's last event.
    for (const InputEvent& e : script.events) PushEvent(e);
    for (int a : script.boxAnswers) s.boxAnswers.push_back(a);
    return true;
}

bool LoadScriptFile(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return LoadScript(text.str(), error);
}

void PushBoxAnswer(int id) { S().boxAnswers.push_back(id); }
void SetCloseWhenExhausted(bool on) { S().closeWhenExhausted = on; }
bool ScriptExhausted() { return Exhausted(); }

// --- Output ---------------------------------------------------------------------------

const std::vector<std::string>& Log() { return S().log; }
void ClearLog() { S().log.clear(); }
void SetLogTimerDispatch(bool on) { S().logTimerDispatch = on; }

void AddLogLine(const std::string& line)
{
    State& s = S();
    std::string entry = "t=" + std::to_string(s.elapsed) + " " + line;
    // A log written to its file is not kept in memory as well: a long run would grow by it.
    if (s.logFile) {
        std::fputs(entry.c_str(), s.logFile);
        std::fputc('\n', s.logFile);
        // Flushed line by line, so the log is complete up to the last line even if the program
        // then crashes.
        std::fflush(s.logFile);
        return;
    }
    if (s.keepRecords) s.log.push_back(std::move(entry));
}

bool KeepsRecords() { return S().keepRecords; }

const std::vector<BoxRecord>& MessageBoxes() { return S().boxes; }

const std::vector<uint32_t>& FrameBuffer()
{
    // Refers to the window's own pixels, not a copy: the contents change as the program draws, and
    // the reference ends with the window. Copy it to compare two moments.
    if (const detail::WindowState* w = detail::MainWindowState()) return w->movieShown ? w->output : w->frame;
    return S().lastFrame;
}

int32_t FrameWidth()
{
    const detail::WindowState* w = detail::MainWindowState();
    return w ? w->clientWidth : S().lastWidth;
}

int32_t FrameHeight()
{
    const detail::WindowState* w = detail::MainWindowState();
    return w ? w->clientHeight : S().lastHeight;
}

uint64_t FrameHash() { return Fnv1a(FrameBuffer()); }
uint32_t PresentCount() { return S().presents; }
void SetCaptureFolder(const std::string& folder) { S().captureFolder = folder; }

std::string WindowCaption()
{
    const detail::WindowState* w = detail::MainWindowState();
    return w ? w->caption : std::string();
}

Point WindowOrigin() { return S().origin; }

// --- Set-up ---------------------------------------------------------------------------

void Reset()
{
    if (CurrentBackend() != BackendKind::Headless) {
        detail::ResetQueue();
        UseBackend(BackendKind::Headless);
    }
    detail::CurrentBackendObject();
    detail::ResetQueue();
    State& s = S();
    // A copy, since Stop removes each timer from the original list. The stop lines this logs in
    // memory are cleared further down.
    std::vector<VirtualTimer*> timers = s.timers;
    for (VirtualTimer* t : timers) t->Stop();
    s.start = kDefaultStartClock;
    s.elapsed = 0;
    s.pollStep = 1;
    s.readSinceAdvance = false;
    s.peekSinceAdvance = false;
    s.events.clear();
    s.nextEvent = 0;
    s.boxAnswers.clear();
    s.closeWhenExhausted = true;
    s.closeSent = false;
    s.log.clear();
    s.logTimerDispatch = true;
    s.boxes.clear();
    s.desktop = kDefaultDesktop;
    s.failNextCreate = false;
    s.fullScreenFails = false;
    s.foreign.clear();
    s.origin = kDefaultOrigin;
    // Capturing set through the environment ends here too. The log file and the choice to keep
    // records were made at start-up and are left as they are.
    s.captureFolder.clear();
    s.presents = 0;
    s.lastMovieRedraw = 0;
    s.shownHash = 0;
    s.lastFrame.assign(static_cast<size_t>(kClientWidth) * kClientHeight, 0);
    s.lastWidth = kClientWidth;
    s.lastHeight = kClientHeight;
    SetForce16BitDesktop(false);
}

void SetDesktopMode(const DisplayMode& mode) { S().desktop = mode; }
void FailNextWindowCreation() { S().failNextCreate = true; }
void SetFullScreenFails(bool fails) { S().fullScreenFails = fails; }
void AddForeignWindow(const std::string& captionSjis) { S().foreign.insert(captionSjis); }

} // namespace platform::headless

namespace platform::detail {

Backend* MakeHeadlessBackend()
{
    auto* backend = new headless::HeadlessBackend;
    // Static, so the hook is registered once however many backends are made. Neither lambda
    // captures a backend object, so the hook does not depend on one staying alive.
    static const int movieHook = headless::AddAdvanceHook(
        headless::Stage::Movie, [](const headless::AdvanceInfo&) { headless::HeadlessBackend::RedrawMovies(); },
        [] { return headless::HeadlessBackend::NextMovieRedraw(); });
    (void)movieHook;
    if (const char* input = std::getenv("VELM_HEADLESS_INPUT"); input && *input) {
        std::string error;
        // A bad script does not stop the program. It runs without scripted input, and the first
        // idle wait closes its main window.
        if (!headless::LoadScriptFile(input, &error)) {
            std::fprintf(stderr, "VELM_HEADLESS_INPUT: %s\n", error.c_str());
            headless::AddLogLine("script error: " + error);
        }
    }
    return backend;
}

} // namespace platform::detail
