#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/MessageBox.h"
#include "platform/Sjis.h"
#include "platform/WindowCore.h"
#include "platform/sdl/SdlDialog.h"
#include "platform/sdl/SdlKeys.h"
#include "platform/sdl/SdlTesting.h"
#include "platform/sdl/SdlX11.h"

namespace platform::sdl {

namespace {

using detail::kNoDeadline;
using detail::WindowState;
using detail::MainWindowState;
using detail::MovieOutputActive;
using detail::OutputFrame;
using detail::kMovieRedrawMs;

constexpr WindowHandle kForeignWindow = 0xF0000001u;
// Presents between pumps are shown together; a run of presents with no pump in between
// (an effect drawing as fast as it can) is still shown this often.
constexpr uint64_t kLongestUndrawnMs = 16;

// Windows line ends show as doubled lines in SDL's boxes.
std::string DisplayText(const std::string& sjis)
{
    std::string utf8 = SjisToUtf8(sjis);
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
        out += utf8[i];
    }
    return out;
}

uint64_t Fnv1a(const std::string& s)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

struct Native {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    bool undrawn = false; // the texture holds presents the window does not show yet
    uint64_t lastDraw = 0;
    bool placedByUs = false; // full screen sized by us: no window manager did it
};

// Where a picture of this size goes in an area of that size: scaled by the smaller
// ratio, centred, the rest black.
SDL_Rect Letterbox(int32_t pictureWidth, int32_t pictureHeight, int areaWidth, int areaHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return {0, 0, areaWidth, areaHeight};
    const double scale = std::min(double(areaWidth) / pictureWidth, double(areaHeight) / pictureHeight);
    const int w = std::max(1, static_cast<int>(pictureWidth * scale + 0.5));
    const int h = std::max(1, static_cast<int>(pictureHeight * scale + 0.5));
    return {(areaWidth - w) / 2, (areaHeight - h) / 2, w, h};
}

Native* N(const WindowState& w) { return static_cast<Native*>(w.native); }

bool g_ownBoxOnly = false; // tests: our own message box even where SDL could show its own

class ThreadTimer final : public detail::PeriodicTimerBase {
public:
    ~ThreadTimer() override { Stop(); }
    bool Start(uint32_t periodMs, PeriodicTimer::Callback callback) override
    {
        Stop();
        stopping_ = false;
        running_ = true;
        thread_ = std::thread([this, periodMs, callback = std::move(callback)] {
            using Clock = std::chrono::steady_clock;
            const auto period = std::chrono::milliseconds(periodMs);
            auto next = Clock::now() + period;
            std::unique_lock<std::mutex> lock(mutex_);
            for (;;) {
                if (wake_.wait_until(lock, next, [this] { return stopping_; })) break;
                lock.unlock();
                callback();
                lock.lock();
                next += period;
                // After a long stall, do not fire a burst to catch up.
                const auto now = Clock::now();
                if (next + 4 * period < now) next = now + period;
            }
        });
        return true;
    }
    void Stop() override
    {
        if (!running_) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        running_ = false;
    }
    bool IsRunning() const override { return running_; }

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool running_ = false;
};

// SDL falls back to drivers that show nothing when no display answers; the game then
// would run unseen until killed. Those drivers are taken only when the user names one.
bool InitVideoWithDisplay()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && *asked) return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    if (name != "offscreen" && name != "dummy" && name != "evdev") return true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetError("no display (DISPLAY and WAYLAND_DISPLAY name none that answers); "
                 "SDL_VIDEODRIVER=offscreen runs without one");
    return false;
}

class SdlBackend final : public detail::Backend {
public:
    SdlBackend() : origin_(std::chrono::steady_clock::now())
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) {
            eventsReady_ = true;
            wakeEvent_ = SDL_RegisterEvents(1);
        }
    }
    ~SdlBackend() override
    {
        for (auto& [caption, fd] : locks_) close(fd);
    }

    bool EnsureVideo()
    {
        if (videoReady_) return true;
        if (!InitVideoWithDisplay()) return false;
        videoReady_ = true;
        return true;
    }

    uint32_t ReadClock() override
    {
        // Milliseconds since an arbitrary start, like the system's uptime clock.
        const uint32_t v = static_cast<uint32_t>(Ticks() + 0x10000);
        return v == 0 ? 1 : v;
    }
    uint32_t StampClock() override { return ReadClock(); }
    uint64_t Ticks() override
    {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - origin_).count());
    }
    void Sleep(uint32_t ms) override
    {
        DrawPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

    bool CreateWindow(WindowState& w) override
    {
        if (!EnsureVideo()) {
            std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
            return false;
        }
        auto native = std::make_unique<Native>();
        windowThread_ = std::this_thread::get_id();
        const std::string title = DisplayText(w.caption);
        native->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w.clientWidth,
                                          w.clientHeight, SDL_WINDOW_HIDDEN);
        if (!native->window) {
            std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
            return false;
        }
        // Without a display server there is no GPU worth probing.
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool offscreen = driver && std::string(driver) == "offscreen";
        native->renderer = offscreen ? nullptr : SDL_CreateRenderer(native->window, -1, 0);
        if (!native->renderer) native->renderer = SDL_CreateRenderer(native->window, -1, SDL_RENDERER_SOFTWARE);
        if (!native->renderer) {
            std::fprintf(stderr, "SDL renderer: %s\n", SDL_GetError());
            SDL_DestroyWindow(native->window);
            return false;
        }
        SetIcon(native->window);
        // Keys must reach the window untranslated by an input method.
        SDL_StopTextInput();
        w.native = native.release();
        if (!MakeTexture(w)) {
            DestroyWindow(w);
            return false;
        }
        return true;
    }

    void DestroyWindow(WindowState& w) override
    {
        Native* n = N(w);
        if (!n) return;
        if (n->texture) SDL_DestroyTexture(n->texture);
        if (n->renderer) SDL_DestroyRenderer(n->renderer);
        if (n->window) SDL_DestroyWindow(n->window);
        delete n;
        w.native = nullptr;
    }

    void CaptionChanged(WindowState& w) override
    {
        if (Native* n = N(w)) SDL_SetWindowTitle(n->window, DisplayText(w.caption).c_str());
    }
    void ShowWindow(WindowState& w, bool show) override
    {
        if (Native* n = N(w)) {
            if (show) {
                SDL_ShowWindow(n->window);
                Upload(w);
                Draw(w);
            } else {
                SDL_HideWindow(n->window);
            }
        }
    }
    void Raise(WindowState& w) override
    {
        if (Native* n = N(w)) SDL_RaiseWindow(n->window);
    }

    WindowHandle FindForeignWindow(const std::string& caption) override
    {
        if (locks_.count(caption)) return 0;
        const char* dir = std::getenv("XDG_RUNTIME_DIR");
        char name[64];
        std::snprintf(name, sizeof name, "/velm-%016llx.lock", static_cast<unsigned long long>(Fnv1a(caption)));
        const std::string path = std::string(dir && *dir ? dir : "/tmp") + name;
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return 0; // cannot tell: let this one run
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return kForeignWindow;
        }
        // Held until the process ends; a crash releases it too.
        locks_[caption] = fd;
        return 0;
    }

    void Pump() override
    {
        RedrawMovies();
        DrawPending();
        if (!eventsReady_) return;
        SDL_Event e;
        while (SDL_PollEvent(&e)) Translate(e);
        PaintDialogs();
    }

    void Wait(uint64_t deadline) override
    {
        DrawPending();
        // Movies draw their frames as they fall due, whether or not the game presents.
        if (WindowState* w = MainWindowState(); w && MovieOutputActive(*w)) {
            deadline = std::min<uint64_t>(deadline, lastMovieRedraw_ + kMovieRedrawMs);
            WaitUntil(deadline);
            RedrawMovies();
            return;
        }
        WaitUntil(deadline);
    }

    void WaitUntil(uint64_t deadline)
    {
        if (!eventsReady_) {
            if (deadline != kNoDeadline && deadline > Ticks()) Sleep(static_cast<uint32_t>(std::min<uint64_t>(deadline - Ticks(), 100)));
            return;
        }
        if (deadline == kNoDeadline) {
            SDL_WaitEvent(nullptr);
            return;
        }
        const uint64_t now = Ticks();
        if (deadline <= now) return;
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<uint64_t>(deadline - now, INT_MAX)));
    }

    void Wake() override
    {
        if (!eventsReady_ || wakeEvent_ == static_cast<uint32_t>(-1)) return;
        SDL_Event e{};
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
    }

    Point CursorScreen() override
    {
        int x = 0, y = 0;
        // Over our window the position of its last motion event: the global state of
        // some X servers (Xvfb with synthetic moves) is refreshed only by a button event.
        if (const WindowState* w = detail::MainWindowState(); w && N(*w) && SDL_GetMouseFocus() == N(*w)->window) {
            int wx = 0, wy = 0;
            SDL_GetWindowPosition(N(*w)->window, &wx, &wy);
            SDL_GetMouseState(&x, &y);
            return {wx + x, wy + y};
        }
        SDL_GetGlobalMouseState(&x, &y);
        return {x, y};
    }

    Point ScreenToClient(const WindowState& w, Point screen) override
    {
        const Native* n = N(w);
        if (!n) return screen;
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(n->window, &wx, &wy);
        return WindowToClient(w, screen.x - wx, screen.y - wy);
    }

    DisplayMode DesktopMode() override
    {
        DisplayMode mode{kClientWidth, kClientHeight, 32, 60};
        if (!EnsureVideo()) return mode;
        int display = 0;
        if (const WindowState* w = detail::MainWindowState(); w && N(*w))
            display = std::max(0, SDL_GetWindowDisplayIndex(N(*w)->window));
        SDL_DisplayMode dm;
        if (SDL_GetDesktopDisplayMode(display, &dm) == 0) {
            mode.width = dm.w;
            mode.height = dm.h;
            mode.bitsPerPixel = static_cast<int32_t>(SDL_BITSPERPIXEL(dm.format));
            mode.refreshRate = dm.refresh_rate;
        }
        return mode;
    }

    bool SetFullScreen(WindowState& w, bool on) override
    {
        Native* n = N(w);
        if (!n) return false;
        if (SDL_SetWindowFullscreen(n->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
        // Nobody acts on the request without a window manager: the window is put over
        // the display, and back, by us.
        SDL_Rect bounds;
        const int display = std::max(0, SDL_GetWindowDisplayIndex(n->window));
        if (on && X11WithoutWindowManager(n->window) && SDL_GetDisplayBounds(display, &bounds) == 0) {
            n->placedByUs = X11PlaceWindow(n->window, bounds);
        } else if (!on && n->placedByUs) {
            n->placedByUs = false;
            if (SDL_GetDisplayBounds(display, &bounds) == 0)
                X11PlaceWindow(n->window, {bounds.x + (bounds.w - w.clientWidth) / 2,
                                           bounds.y + (bounds.h - w.clientHeight) / 2, w.clientWidth, w.clientHeight});
        }
        Upload(w);
        Draw(w);
        return true;
    }

    bool SetClientSize(WindowState& w, int32_t width, int32_t height) override
    {
        Native* n = N(w);
        if (!n) return false;
        if (!w.fullScreen) {
            SDL_SetWindowSize(n->window, width, height);
            SDL_SetWindowPosition(n->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
        if (width != n->textureWidth || height != n->textureHeight) {
            WindowState sized = w;
            sized.native = n;
            sized.clientWidth = width;
            sized.clientHeight = height;
            if (!MakeTexture(sized)) return false;
        }
        return true;
    }

    // Only the changed part goes into the texture; the window shows it at the next pump
    // or wait.
    void ShowFrame(WindowState& w, const Rect& r) override
    {
        Native* n = N(w);
        if (!n || !n->texture) return;
        if (MovieOutputActive(w)) {
            lastMovieRedraw_ = Ticks();
            Upload(w);
        } else if (r.right > r.left && r.bottom > r.top && w.clientWidth == n->textureWidth &&
                   w.clientHeight == n->textureHeight) {
            const SDL_Rect rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
            SDL_UpdateTexture(n->texture, &rect, w.frame.data() + static_cast<size_t>(r.top) * w.clientWidth + r.left,
                              w.clientWidth * 4);
            n->undrawn = true;
        }
        if (n->undrawn && Ticks() - n->lastDraw >= kLongestUndrawnMs) Draw(w);
    }

    // Every box is shown (SDL's, or ours when SDL cannot show its own) and also written
    // to stderr with the button chosen. While it is open nothing is dispatched: window
    // timers and the music service wait until it is closed.
    int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t flags) override
    {
        int ids[3];
        const int count = MessageBoxButtons(flags, ids);
        static const char* const kLabels[8] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
        const int defaultIndex = std::min(count - 1, static_cast<int>((flags >> 8) & 0xF));
        // Esc and the close box: Cancel, or the only button; a box without either has none.
        int escapeIndex = count == 1 ? 0 : -1;
        for (int i = 0; i < count; ++i)
            if (ids[i] == IDCANCEL) escapeIndex = i;
        const std::string utf8Text = DisplayText(text);
        const std::string utf8Caption = DisplayText(caption);
        const std::string lead = utf8Caption.empty() ? "" : utf8Caption + ": ";
        std::fprintf(stderr, "%s%s\n", lead.c_str(), utf8Text.c_str());
        std::fflush(stderr);
        auto answered = [&](int id) {
            std::fprintf(stderr, "%s-> %s\n", lead.c_str(), id > 0 && id < 8 ? kLabels[id] : "?");
            std::fflush(stderr);
            return id;
        };
        // Unattended runs on a display (tests under Xvfb) cannot have a box wait for a click.
        const char* toStderr = std::getenv("VELM_MESSAGEBOX_STDERR");
        if ((toStderr && std::string(toStderr) == "1") || !EnsureVideo()) return answered(ids[0]);

        SDL_MessageBoxButtonData buttons[3] = {};
        for (int i = 0; i < count; ++i) {
            buttons[i].buttonid = ids[i];
            buttons[i].text = kLabels[ids[i]];
            if (i == defaultIndex) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (i == escapeIndex) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }
        const uint32_t icon = flags & 0xF0;
        Uint32 boxFlags = icon == MB_ICONERROR       ? SDL_MESSAGEBOX_ERROR
                          : icon == MB_ICONWARNING   ? SDL_MESSAGEBOX_WARNING
                                                     : SDL_MESSAGEBOX_INFORMATION;
#if SDL_VERSION_ATLEAST(2, 0, 12)
        boxFlags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
#endif
        SDL_MessageBoxData data{};
        data.flags = boxFlags;
        WindowState* w = detail::FindWindowState(owner);
        if (!w || !N(*w) || !w->visible) w = nullptr;
        data.window = w ? N(*w)->window : nullptr;
        data.title = utf8Caption.c_str();
        data.message = utf8Text.c_str();
        data.numbuttons = count;
        data.buttons = buttons;
        int chosen = -1;
        if (!g_ownBoxOnly && SDL_ShowMessageBox(&data, &chosen) == 0) {
            if (chosen > 0) return answered(chosen);
            // Closed without a button: what its close box means, if it has one.
            if (escapeIndex >= 0) return answered(ids[escapeIndex]);
        }
        // SDL could not show it (no fonts, no helper, ...): our own box.
        std::vector<sdl::BoxButton> own;
        for (int i = 0; i < count; ++i) own.push_back({ids[i], kLabels[ids[i]]});
        SDL_Rect over{};
        if (w) {
            SDL_GetWindowPosition(N(*w)->window, &over.x, &over.y);
            SDL_GetWindowSize(N(*w)->window, &over.w, &over.h);
        }
        const int ours = sdl::OwnMessageBox(text, caption, own, defaultIndex, escapeIndex, w ? &over : nullptr,
                                            [this](const SDL_Event& e) { WhileBoxShows(e); });
        ReleaseKeysLetGo();
        // Not even that: go on as if accepted (stderr has said it).
        return answered(ours > 0 ? ours : ids[0]);
    }

    std::unique_ptr<detail::PeriodicTimerBase> MakePeriodicTimer() override { return std::make_unique<ThreadTimer>(); }

    void RedrawMovies()
    {
        WindowState* w = MainWindowState();
        if (!w || !MovieOutputActive(*w) || Ticks() < lastMovieRedraw_ + kMovieRedrawMs) return;
        lastMovieRedraw_ = Ticks();
        Upload(*w);
        Draw(*w);
    }

private:
    uint64_t lastMovieRedraw_ = 0;
    bool MakeTexture(WindowState& w)
    {
        Native* n = N(w);
        if (n->texture) SDL_DestroyTexture(n->texture);
        n->texture = SDL_CreateTexture(n->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                       w.clientWidth, w.clientHeight);
        if (!n->texture) {
            std::fprintf(stderr, "SDL texture: %s\n", SDL_GetError());
            return false;
        }
        n->textureWidth = w.clientWidth;
        n->textureHeight = w.clientHeight;
        return true;
    }

    // The whole picture to show into the texture.
    void Upload(WindowState& w)
    {
        Native* n = N(w);
        if (!n || !n->texture || w.clientWidth != n->textureWidth || w.clientHeight != n->textureHeight) return;
        SDL_UpdateTexture(n->texture, nullptr, OutputFrame(w).data(), w.clientWidth * 4);
        n->undrawn = true;
    }

    // Shows the texture, letterboxed into what the window really is now: a desktop may
    // have sized it otherwise than asked.
    void Draw(WindowState& w)
    {
        Native* n = N(w);
        if (!n || !n->texture) return;
        int ow = 0, oh = 0;
        if (SDL_GetRendererOutputSize(n->renderer, &ow, &oh) != 0) SDL_GetWindowSize(n->window, &ow, &oh);
        SDL_RenderSetViewport(n->renderer, nullptr);
        const SDL_Rect place = Letterbox(n->textureWidth, n->textureHeight, ow, oh);
        SDL_SetRenderDrawColor(n->renderer, 0, 0, 0, 255);
        SDL_RenderClear(n->renderer);
        SDL_RenderCopy(n->renderer, n->texture, nullptr, &place);
        SDL_RenderPresent(n->renderer);
        n->undrawn = false;
        n->lastDraw = Ticks();
    }

    void DrawPending()
    {
        // Sleep may be called on another thread: only the window's own draws.
        if (std::this_thread::get_id() != windowThread_) return;
        WindowState* w = MainWindowState();
        if (w && N(*w) && N(*w)->undrawn) Draw(*w);
    }

    // Window coordinates to those of the picture, through the same letterbox.
    Point WindowToClient(const WindowState& w, int32_t x, int32_t y)
    {
        const Native* n = N(w);
        int ww = 0, wh = 0;
        SDL_GetWindowSize(n->window, &ww, &wh);
        const SDL_Rect place = Letterbox(w.clientWidth, w.clientHeight, ww, wh);
        if (place.w <= 0 || place.h <= 0) return {x, y};
        const double cx = double(x - place.x) * w.clientWidth / place.w;
        const double cy = double(y - place.y) * w.clientHeight / place.h;
        return {static_cast<int32_t>(std::floor(cx)), static_cast<int32_t>(std::floor(cy))};
    }

    Point EventToClient(int32_t x, int32_t y)
    {
        const WindowState* w = MainWindowState();
        return w && N(*w) ? WindowToClient(*w, x, y) : Point{x, y};
    }

    static void SetIcon(SDL_Window* window)
    {
        // Our own small icon: a dark square with a light diamond.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGB888);
        if (!icon) return;
        auto* px = static_cast<uint32_t*>(icon->pixels);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                px[y * (icon->pitch / 4) + x] = std::abs(x - 16) + std::abs(y - 16) < 12 ? 0xE8D8B0u : 0x302840u;
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }

    // Another window's event while a box of ours shows: the windows keep their pictures
    // and their window events, and releases still count; presses are not taken, as the
    // owner is disabled. The focus moving to the box and back is not the program's
    // activation changing.
    void WhileBoxShows(const SDL_Event& e)
    {
        switch (e.type) {
        case SDL_WINDOWEVENT:
            if (e.window.event != SDL_WINDOWEVENT_FOCUS_GAINED && e.window.event != SDL_WINDOWEVENT_FOCUS_LOST)
                Translate(e);
            break;
        case SDL_QUIT:
        case SDL_KEYUP:
        case SDL_MOUSEBUTTONUP: Translate(e); break;
        default: break;
        }
        DrawPending();
        PaintDialogs();
    }

    // Keys let go while the box had the keyboard: their key-ups went to the box.
    void ReleaseKeysLetGo()
    {
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        bool down[256] = {};
        for (int sc = 0; state && sc < count; ++sc) {
            if (!state[sc]) continue;
            const uint32_t vk = VkFromSdlKeycode(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc)));
            if (vk < 256) down[vk] = true;
        }
        for (uint32_t vk = 1; vk < 256; ++vk)
            if ((platform::GetKeyState(vk) & 0x8000) && !down[vk]) detail::QueueKey(vk, false, false);
    }

    void Translate(const SDL_Event& e)
    {
        // A dialog's window has its own events.
        if (RouteDialogEvent(e)) return;
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Repeats are made by the queue itself, for every key including Ctrl.
            if (e.key.repeat) return;
            const uint32_t vk = VkFromSdlKeycode(e.key.keysym.sym);
            if (!vk) return;
            const bool down = e.type == SDL_KEYDOWN;
            const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 || (down && vk == VK_MENU);
            detail::QueueKey(vk, down, alt);
            return;
        }
        case SDL_MOUSEMOTION:
            detail::QueueMove(EventToClient(e.motion.x, e.motion.y));
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                               : e.button.button == SDL_BUTTON_RIGHT ? 1
                               : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                       : -1;
            detail::QueueButton(button, e.type == SDL_MOUSEBUTTONDOWN, EventToClient(e.button.x, e.button.y));
            return;
        }
        case SDL_MOUSEWHEEL: {
            // Only the vertical wheel: a sideways turn is a different message on Windows.
            int notches = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            if (notches != 0) detail::QueueWheel(notches * WHEEL_DELTA, detail::CursorClient());
            return;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                detail::QueueClose();
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                if (WindowState* w = MainWindowState(); w && N(*w)) N(*w)->undrawn = true;
                detail::InvalidateAll();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                detail::QueueFocus(true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                detail::QueueFocus(false);
                break;
            default:
                break;
            }
            return;
        case SDL_QUIT:
            detail::QueueClose();
            return;
        default:
            return;
        }
    }

    std::chrono::steady_clock::time_point origin_;
    bool eventsReady_ = false;
    bool videoReady_ = false;
    uint32_t wakeEvent_ = static_cast<uint32_t>(-1);
    std::map<std::string, int> locks_;
    std::thread::id windowThread_;
};

bool Push(SDL_Event& e)
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
    return SDL_PushEvent(&e) == 1;
}

uint32_t MainWindowId()
{
    const WindowState* w = detail::MainWindowState();
    return w && N(*w) ? SDL_GetWindowID(N(*w)->window) : 0;
}

} // namespace

bool InjectKey(int32_t sdlKeycode, bool down, uint16_t sdlMod)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = MainWindowId();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sdlKeycode;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sdlKeycode);
    e.key.keysym.mod = sdlMod;
    return Push(e);
}

bool InjectButton(uint8_t sdlButton, bool down, int32_t x, int32_t y)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = MainWindowId();
    e.button.button = sdlButton;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return Push(e);
}

bool InjectWheel(int32_t notches)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = MainWindowId();
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return Push(e);
}

bool InjectMove(int32_t x, int32_t y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = MainWindowId();
    e.motion.x = x;
    e.motion.y = y;
    return Push(e);
}

void UseOwnMessageBoxOnly(bool on) { g_ownBoxOnly = on; }

bool InjectClose()
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = MainWindowId();
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    return Push(e);
}

bool InjectFocus(bool gained)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = MainWindowId();
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    return Push(e);
}

} // namespace platform::sdl

namespace platform {

bool SdlVideoAvailable()
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return sdl::InitVideoWithDisplay();
}

namespace detail {
Backend* MakeSdlBackend() { return new sdl::SdlBackend; }
} // namespace detail

} // namespace platform
