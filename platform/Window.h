#pragma once

// The main window and its message queue, modelled on the Win32 calls the game's frame
// loop and window procedure are written against: the same message numbers, parameters,
// virtual-key codes and retrieval order, on an SDL window or on the headless backend.

#include <cstdint>

#include "platform/Dib.h"

namespace platform {

using WindowHandle = uint32_t; // 0 = no window
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;
using WindowProc = LResult (*)(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

struct Message {
    WindowHandle window = 0;
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    uint32_t time = 0; // TimeGetTime() when the message was made
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

// {left, top, right, bottom}; right and bottom are exclusive.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Message numbers (Win32 values).
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_INITDIALOG = 0x0110;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t MM_MCINOTIFY = 0x03B9;
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_APP = 0x8000;

// WM_ACTIVATE wParam low word.
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;
// WM_SYSCOMMAND wParam.
constexpr uint32_t SC_CLOSE = 0xF060;

// Key-state flags in wParam of mouse messages.
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;

constexpr int32_t WHEEL_DELTA = 120;

// lParam of key messages: repeat count in bits 0-15, bit 29 Alt held, bit 30 the key was
// already down (auto-repeat), bit 31 key released.
constexpr uint32_t KF_ALTDOWN_BIT = 1u << 29;
constexpr uint32_t KF_REPEAT_BIT = 1u << 30;
constexpr uint32_t KF_UP_BIT = 1u << 31;

// Virtual-key codes (Win32 values). Letters are 'A'..'Z' (0x41-0x5A) and digits '0'..'9'
// (0x30-0x39) whatever the Shift state.
constexpr uint32_t VK_LBUTTON = 0x01;
constexpr uint32_t VK_RBUTTON = 0x02;
constexpr uint32_t VK_CANCEL = 0x03;
constexpr uint32_t VK_MBUTTON = 0x04;
constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_CLEAR = 0x0C;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_MENU = 0x12; // Alt
constexpr uint32_t VK_PAUSE = 0x13;
constexpr uint32_t VK_CAPITAL = 0x14;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_PRIOR = 0x21; // Page Up
constexpr uint32_t VK_NEXT = 0x22;  // Page Down
constexpr uint32_t VK_END = 0x23;
constexpr uint32_t VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_SNAPSHOT = 0x2C;
constexpr uint32_t VK_INSERT = 0x2D;
constexpr uint32_t VK_DELETE = 0x2E;
constexpr uint32_t VK_LWIN = 0x5B;
constexpr uint32_t VK_RWIN = 0x5C;
constexpr uint32_t VK_APPS = 0x5D;
constexpr uint32_t VK_NUMPAD0 = 0x60; // ..VK_NUMPAD9 = 0x69
constexpr uint32_t VK_MULTIPLY = 0x6A;
constexpr uint32_t VK_ADD = 0x6B;
constexpr uint32_t VK_SEPARATOR = 0x6C;
constexpr uint32_t VK_SUBTRACT = 0x6D;
constexpr uint32_t VK_DECIMAL = 0x6E;
constexpr uint32_t VK_DIVIDE = 0x6F;
constexpr uint32_t VK_F1 = 0x70;
constexpr uint32_t VK_F2 = 0x71;
constexpr uint32_t VK_F3 = 0x72;
constexpr uint32_t VK_F4 = 0x73;
constexpr uint32_t VK_F5 = 0x74;
constexpr uint32_t VK_F6 = 0x75;
constexpr uint32_t VK_F7 = 0x76;
constexpr uint32_t VK_F8 = 0x77;
constexpr uint32_t VK_F9 = 0x78;
constexpr uint32_t VK_F10 = 0x79;
constexpr uint32_t VK_F11 = 0x7A;
constexpr uint32_t VK_F12 = 0x7B;
constexpr uint32_t VK_NUMLOCK = 0x90;
constexpr uint32_t VK_SCROLL = 0x91;
constexpr uint32_t VK_OEM_1 = 0xBA;      // ;:
constexpr uint32_t VK_OEM_PLUS = 0xBB;   // =+
constexpr uint32_t VK_OEM_COMMA = 0xBC;  // ,<
constexpr uint32_t VK_OEM_MINUS = 0xBD;  // -_
constexpr uint32_t VK_OEM_PERIOD = 0xBE; // .>
constexpr uint32_t VK_OEM_2 = 0xBF;      // /?
constexpr uint32_t VK_OEM_3 = 0xC0;      // `~
constexpr uint32_t VK_OEM_4 = 0xDB;      // [{
constexpr uint32_t VK_OEM_5 = 0xDC;      // \|
constexpr uint32_t VK_OEM_6 = 0xDD;      // ]}
constexpr uint32_t VK_OEM_7 = 0xDE;      // '"

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// PeekMessage flags.
constexpr uint32_t PM_NOREMOVE = 0;
constexpr uint32_t PM_REMOVE = 1;

// Window timers below this period run at it, as Windows does.
constexpr uint32_t USER_TIMER_MINIMUM = 10;

// The client area every window starts with.
constexpr int32_t kClientWidth = 800;
constexpr int32_t kClientHeight = 600;

// --- Window lifetime ------------------------------------------------------------------

// Creates the (hidden) main window with the caption (Shift-JIS bytes) and procedure,
// client area 800x600, fixed size, close and minimise boxes. WM_CREATE is sent to the
// procedure before this returns. Returns 0 on failure.
WindowHandle CreateMainWindow(const char* captionSjis, WindowProc proc);

// Single-instance test: the window with this caption, in this process or another one
// running this program; 0 when there is none. A miss claims the caption for this
// process (until it ends), so a second program started later finds this one even before
// its window exists.
WindowHandle FindWindow(const char* captionSjis);
// The same test leaving out this process's own windows: a window of another running
// program with this caption (a miss claims the caption as FindWindow does).
WindowHandle FindForeignWindow(const char* captionSjis);

bool IsWindow(WindowHandle window);
void ShowWindow(WindowHandle window, int showCommand);
// Queues a paint of the whole client area (WM_PAINT at the next retrieval).
void UpdateWindow(WindowHandle window);
void InvalidateWindow(WindowHandle window);
void SetFocus(WindowHandle window);
// Sends WM_DESTROY to the procedure, then the window is gone: its timers stop and
// presents, timer calls and posts to it are harmless no-ops.
bool DestroyWindow(WindowHandle window);
// The caption (Shift-JIS bytes) as the window shows it.
bool SetWindowCaption(WindowHandle window, const char* captionSjis);

// --- Messages -------------------------------------------------------------------------
// Retrieval order is Windows': posted messages, then input (keys, buttons, wheel, moves),
// then WM_PAINT, then WM_TIMER. WM_QUIT is only made by PostQuitMessage.

// Waits for a message. Returns 1 for a message, 0 for WM_QUIT, -1 on failure.
int GetMessage(Message* msg);
// Never waits. Returns true when a message was there (taken with PM_REMOVE).
bool PeekMessage(Message* msg, uint32_t removeFlags);
// Waits until a message is there or timeoutMs passed; returns true when one is there.
bool WaitMessage(uint32_t timeoutMs);
void TranslateMessage(const Message* msg); // nothing to do: keys carry virtual-key codes
LResult DispatchMessage(const Message* msg);
// WM_CLOSE destroys the window; Alt+F4 (WM_SYSKEYDOWN) closes it; the rest is ignored.
LResult DefWindowProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// Calls the window's procedure at once, on this thread.
LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// Thread-safe: may be called from any thread (the music timer posts 0x8001 this way).
bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
void PostQuitMessage(int exitCode);

// Window timers: WM_TIMER with wParam = id. Setting an existing id restarts it with the
// new period; at most one WM_TIMER per id is ever pending (missed periods coalesce).
// Returns id (or 1 for id 0, like Windows) on success, 0 on failure.
uint32_t SetTimer(WindowHandle window, uint32_t id, uint32_t periodMs);
bool KillTimer(WindowHandle window, uint32_t id);

// --- Input state ----------------------------------------------------------------------

// The cursor in screen coordinates, and screen to client of a window: client coordinates
// are those of the 800x600 picture, whatever the window's scaling, and go negative or
// beyond 800x600 outside the window.
bool GetCursorPos(Point* point);
bool ScreenToClient(WindowHandle window, Point* point);
// The window with keyboard focus among this program's windows, 0 when another program
// (or nothing) has it.
WindowHandle GetActiveWindow();
// Bit 15 set while the key is down (VK code, including VK_LBUTTON..VK_MBUTTON).
int16_t GetKeyState(uint32_t virtualKey);

// --- Display --------------------------------------------------------------------------

struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t refreshRate = 0;
};

// The desktop's mode. bitsPerPixel reads 16 while Force16BitDesktop is on (or the
// environment variable VELM_FORCE_16BPP is 1), so the 16-bit drawing path can run here.
DisplayMode GetDesktopMode();
int32_t DesktopBitsPerPixel();
void SetForce16BitDesktop(bool on);

// Full screen shows the client picture scaled to the whole display, letterboxed, and
// back. Returns false when it could not switch (the window stays as it was).
bool SetFullScreen(WindowHandle window, bool on);
bool IsFullScreen(WindowHandle window);
// Sizes the window so its client area is width x height and centres it on the desktop.
bool SetClientSizeCentred(WindowHandle window, int32_t width, int32_t height);
bool GetClientRect(WindowHandle window, Rect* rect);

// --- Painting and presenting ----------------------------------------------------------

struct Picture {
    const void* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0; // bytes per row
    DibFamily family = DibFamily::Xrgb8888; // RGB555 words or 0x00RRGGBB words
};

// Inside WM_PAINT: the area to paint (the whole client area) and the end of painting.
bool BeginPaint(WindowHandle window, Rect* paintRect);
void EndPaint(WindowHandle window);

// Copies the part srcRect of the picture (null: all of it) to the client area at
// (dstX, dstY), clipped against both like BitBlt, and shows the result. False when the
// window is gone or the picture is unusable.
bool Present(WindowHandle window, const Picture& picture, const Rect* srcRect = nullptr,
             int32_t dstX = 0, int32_t dstY = 0);

// --- Backend --------------------------------------------------------------------------

enum class BackendKind { Sdl, Headless };
// The backend in use: chosen by VELM_PLATFORM ("headless"; anything else SDL) at first
// use. UseBackend switches it (tests); it fails while a window exists.
BackendKind CurrentBackend();
bool UseBackend(BackendKind kind);
// The SDL backend needs a display; false when SDL's video cannot start.
bool SdlVideoAvailable();

} // namespace platform
