/*
 * Shows the program's dialogs and a message box of its own in SDL windows, drawing the controls by
 * hand into a pixel buffer that is then copied to the window. SDL events enter through
 * RouteDialogEvent, which finds the dialog by its window id and hands keys, clicks and closing to
 * the dialog core. The core answers through SdlView: a change marks the picture dirty, and
 * PaintDialogs redraws it later. What a dialog needs for this hangs from DialogState::native
 * between Create and Destroy. The message box shares the drawing helpers but runs its own event
 * loop until a button is chosen.
 */
#include "platform/sdl/SdlDialog.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/DialogCore.h"
#include "platform/Sjis.h"
#include "platform/Text.h"
#include "platform/sdl/SdlDialogTesting.h"

namespace platform {

namespace {

using detail::ControlState;
using detail::DialogState;

// Colours of the controls, 0x00RRGGBB.
constexpr uint32_t kFace = 0xF0F0F0;
constexpr uint32_t kInk = 0x000000;
constexpr uint32_t kStaticFrame = 0x646464;
constexpr uint32_t kButtonFace = 0xE1E1E1;
constexpr uint32_t kButtonFrame = 0xADADAD;
constexpr uint32_t kButtonPressed = 0xCCE4F7;
constexpr uint32_t kFocusFrame = 0x0078D7;
constexpr uint32_t kEditFrame = 0x7A7A7A;
constexpr uint32_t kPaper = 0xFFFFFF;
constexpr uint32_t kSelection = 0x0078D7;
// A dialog repaints at most this often; the rest waits for the next pump.
constexpr uint32_t kPaintIntervalMs = 15;

// The window side of one dialog or message box. The pixels lie row by row without padding, so a
// row is width * 4 bytes long. It starts dirty so that a first repaint is due.
struct Native {
    SDL_Window* window = nullptr;
    uint32_t windowId = 0;
    FontHandle font = nullptr;
    TextMetrics metrics;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
    int32_t width = 0;
    int32_t height = 0;
    bool dirty = true;
    uint32_t lastPaint = 0;
};

// Destroy leaves d.native null, so callers test the result before they use it.
Native* N(const DialogState& d) { return static_cast<Native*>(d.native); }

// Swaps the red and blue bytes and keeps green: 0x0078D7 becomes 0xD77800.
uint32_t Rgb(uint32_t colorRef) { return ((colorRef & 0xFF) << 16) | (colorRef & 0xFF00) | ((colorRef >> 16) & 0xFF); }
uint32_t ColorRef(uint32_t rgb) { return Rgb(rgb); } // the same swap both ways

// Rectangles that don't meet give an inverted result: 0..10 and 20..30 give left 20, right 10.
// Callers must treat right <= left or bottom <= top as empty.
Rect Intersect(const Rect& a, const Rect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Clips to the picture first, so a control that lies partly outside the dialog can't write past
// the buffer. An inverted height skips the loop, an inverted width fills no pixels.
void Fill(Native& n, const Rect& r, uint32_t rgb)
{
    const Rect c = Intersect(r, {0, 0, n.width, n.height});
    for (int32_t y = c.top; y < c.bottom; ++y)
        std::fill_n(n.pixels.begin() + size_t(y) * size_t(n.width) + size_t(c.left), std::max(0, c.right - c.left), rgb);
}

// The frame lies inside the rectangle. Right and bottom are exclusive, so the last column is right
// - 1 and the last row bottom - 1.
void Frame(Native& n, const Rect& r, uint32_t rgb)
{
    Fill(n, {r.left, r.top, r.right, r.top + 1}, rgb);
    Fill(n, {r.left, r.bottom - 1, r.right, r.bottom}, rgb);
    Fill(n, {r.left, r.top, r.left + 1, r.bottom}, rgb);
    Fill(n, {r.right - 1, r.top, r.right, r.bottom}, rgb);
}

// What a control shows of its text: one line, without the line end, tabs as spaces.
std::string Shown(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') break;
        if (c == '\t') {
            out += "    ";
            continue;
        }
        out += c;
        // The second byte goes along unread. Its value may itself look like a lead byte, and would
        // then pair up with the next character and could swallow a line end.
        if (IsSjisLeadByte(static_cast<uint8_t>(c)) && i + 1 < text.size()) out += text[++i];
    }
    return out;
}

int32_t Extent(const Native& n, const std::string& s)
{
    return s.empty() ? 0 : GetTextExtent(n.font, s.data(), static_cast<int32_t>(s.size()));
}

// Text clipped to a rectangle: a context over that part of the picture.
void Text(Native& n, const Rect& clip, int32_t x, int32_t y, const std::string& s, uint32_t rgb)
{
    // Clipping is done by handing TextOut a smaller picture rather than by testing pixels, so text
    // that starts outside the rectangle is cut at its edges.
    const Rect c = Intersect(clip, {0, 0, n.width, n.height});
    if (s.empty() || c.right <= c.left || c.bottom <= c.top) return;
    Dib dib;
    // The Dib borrows the buffer. It points at the first pixel of the clip, while the pitch stays
    // that of a whole row: in a picture 100 wide, a clip at left 10, top 2 starts at pixel 210 and
    // steps 400 bytes a row.
    dib.pixels = n.pixels.data() + size_t(c.top) * size_t(n.width) + size_t(c.left);
    dib.width = c.right - c.left;
    dib.height = c.bottom - c.top;
    dib.pitch = n.width * 4;
    dib.family = DibFamily::Xrgb8888;
    // The start is made relative to the clip and turns negative when the text begins left of it or
    // above it.
    TextOut(&dib, n.font, x - c.left, y - c.top, s.data(), static_cast<int32_t>(s.size()), ColorRef(rgb));
}

// A 12 high font in a rectangle from 100 to 124 starts at 106. A font taller than the rectangle
// starts above it, and Text cuts both ends.
int32_t MiddleY(const Native& n, const Rect& r) { return r.top + (r.bottom - r.top - n.metrics.height) / 2; }

void PaintStatic(DialogState& d, Native& n, const ControlState& c)
{
    uint32_t back = 0;
    // The colour counts only when StaticBackground returns true; otherwise the dialog face shows
    // through. It comes in the swapped byte order, hence Rgb.
    if (detail::StaticBackground(d, c, &back)) Fill(n, c.rect, Rgb(back));
    const bool border = c.control.style & kControlBorder;
    if (border) Frame(n, c.rect, kStaticFrame);
    const std::string s = Shown(c.text);
    // One pixel in on each side, so that the text can't draw over the frame.
    const Rect inner = border ? Rect{c.rect.left + 1, c.rect.top + 1, c.rect.right - 1, c.rect.bottom - 1} : c.rect;
    int32_t x = inner.left;
    // Text wider than the cell gets an x left of it and loses both ends evenly.
    if (c.control.style & kControlCentre) x = inner.left + (inner.right - inner.left - Extent(n, s)) / 2;
    // Framed cells hold one value: it sits in their middle.
    Text(n, inner, x, border ? MiddleY(n, inner) : inner.top, s, kInk);
}

// Shared by dialog buttons and the message box. The order matters: face, then frame, then label on
// top.
void PaintButtonAt(Native& n, const Rect& r, const std::string& label, bool pressed, bool focused)
{
    Fill(n, r, pressed ? kButtonPressed : kButtonFace);
    Frame(n, r, pressed || focused ? kFocusFrame : kButtonFrame);
    Text(n, r, r.left + (r.right - r.left - Extent(n, label)) / 2, MiddleY(n, r), label, kInk);
}

void PaintButton(const DialogState& d, Native& n, const ControlState& c, int index)
{
    PaintButtonAt(n, c.rect, Shown(c.text), d.pressed == index, d.focus == index);
}

// The painted pixels into the window.
void ShowPixels(Native& n)
{
    // Fetched anew for each picture, because SDL makes the old surface invalid when the window
    // changes size.
    SDL_Surface* target = SDL_GetWindowSurface(n.window);
    // This surface only wraps n.pixels without a copy. Freeing it below leaves the vector's memory
    // alone, and it must not outlive a resize of the vector.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(n.pixels.data(), n.width, n.height, 32, n.width * 4,
                                                             SDL_PIXELFORMAT_RGB888);
    if (target && source) {
        SDL_BlitSurface(source, nullptr, target, nullptr);
        SDL_UpdateWindowSurface(n.window);
    }
    if (source) SDL_FreeSurface(source);
}

void PaintEdit(const DialogState& d, Native& n, const ControlState& c, int index)
{
    const bool focused = d.focus == index;
    Fill(n, c.rect, kPaper);
    Frame(n, c.rect, focused ? kFocusFrame : kEditFrame);
    const Rect inner{c.rect.left + 1, c.rect.top + 1, c.rect.right - 1, c.rect.bottom - 1};
    const int32_t x = inner.left + 2, y = MiddleY(n, inner);
    // The selection ends may come in either order and may lie past the text. With selStart 5,
    // selEnd 2 and 4 bytes of text, a is 2 and b is 4, so the substr calls below stay in range.
    const size_t a = std::min({c.selStart, c.selEnd, c.text.size()});
    const size_t b = std::min(std::max(c.selStart, c.selEnd), c.text.size());
    const std::string before = c.text.substr(0, a), chosen = c.text.substr(a, b - a), after = c.text.substr(b);
    // The three pieces are measured one after another, so each starts where the one before it
    // ends.
    const int32_t x1 = x + Extent(n, before), x2 = x1 + Extent(n, chosen);
    Text(n, inner, x, y, before, kInk);
    // Filled before the chosen text is drawn, or the bar would cover it. Without the focus the
    // selection isn't shown, and the text keeps its normal ink.
    if (focused && !chosen.empty()) Fill(n, Intersect({x1, y, x2, y + n.metrics.height}, inner), kSelection);
    Text(n, inner, x1, y, chosen, focused ? kPaper : kInk);
    Text(n, inner, x2, y, after, kInk);
    // An empty selection shows as a caret one pixel wide at selEnd.
    if (focused && chosen.empty()) {
        const int32_t caret = x + Extent(n, c.text.substr(0, c.selEnd));
        Fill(n, Intersect({caret, y, caret + 1, y + n.metrics.height}, inner), kInk);
    }
}

// Draws the whole dialog anew. The early returns leave dirty set, so a hidden dialog is still due
// for painting when it shows again.
void Paint(DialogState& d)
{
    Native* n = N(d);
    if (!n || !n->window || d.ended || !d.visible) return;
    // At least one pixel each way, so the buffer is never empty.
    n->width = std::max(1, d.window.right - d.window.left);
    n->height = std::max(1, d.window.bottom - d.window.top);
    n->pixels.assign(size_t(n->width) * size_t(n->height), kFace);
    // Controls are drawn in index order, so a later one covers an earlier one where they overlap.
    // The same index is what d.focus and d.pressed hold.
    for (size_t i = 0; i < d.controls.size(); ++i) {
        const ControlState& c = d.controls[i];
        if (!c.visible) continue;
        switch (c.control.kind) {
        case ControlKind::Static: PaintStatic(d, *n, c); break;
        case ControlKind::Button: PaintButton(d, *n, c, static_cast<int>(i)); break;
        case ControlKind::Edit: PaintEdit(d, *n, c, static_cast<int>(i)); break;
        }
        // A procedure asked for the background may have ended the dialog.
        if (d.ended) return;
    }
    n->dirty = false;
    n->lastPaint = SDL_GetTicks();
    ShowPixels(*n);
}

// On the desktop where it fits: a dialog placed above or left of the screen would have
// its caption out of reach.
void PlaceWindow(const DialogState& d, Native& n)
{
    int32_t x = d.window.left, y = d.window.top;
    const int32_t w = d.window.right - d.window.left, h = d.window.bottom - d.window.top;
    SDL_Rect usable;
    // When SDL can't give the bounds, the dialog's own position is used unchanged.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        // On a screen from 0 to 1920 a dialog 300 wide at 1800 moves to 1620, and one at -50 moves
        // to 0. The max comes last, so a dialog larger than the screen keeps its top left corner
        // in view.
        x = std::max(usable.x, std::min(x, usable.x + usable.w - w));
        y = std::max(usable.y, std::min(y, usable.y + usable.h - h));
    }
    int cw = 0, ch = 0;
    SDL_GetWindowSize(n.window, &cw, &ch);
    if (cw != w || ch != h) SDL_SetWindowSize(n.window, std::max(1, w), std::max(1, h));
    SDL_SetWindowPosition(n.window, x, y);
}

// The calls the dialog core makes on its view. Changed only marks the picture, so many changes in
// a row cost one repaint, while Placed shows the window and paints at once.
class SdlView final : public detail::DialogView {
public:
    // On failure it returns false and leaves d.native as it was. On success the Native belongs to
    // the dialog until Destroy. The window is made hidden; Placed shows it.
    bool Create(DialogState& d) override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
        auto* n = new Native;
        const int32_t w = std::max(1, d.window.right - d.window.left), h = std::max(1, d.window.bottom - d.window.top);
        n->window = SDL_CreateWindow(SjisToUtf8(d.dialog.caption).c_str(), SDL_WINDOWPOS_UNDEFINED,
                                     SDL_WINDOWPOS_UNDEFINED, w, h,
                                     SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_UTILITY);
        if (!n->window) {
            delete n;
            return false;
        }
        n->windowId = SDL_GetWindowID(n->window);
        LogFont f;
        // In a LOGFONT a negative height asks for the height of the characters, not of the whole
        // line cell.
        f.height = -d.units.y;
        f.charSet = kShiftJisCharset;
        std::strncpy(f.faceName, d.dialog.fontFace.c_str(), sizeof f.faceName - 1);
        n->font = CreateFontIndirect(f);
        GetTextMetrics(n->font, &n->metrics);
        d.native = n;
        PlaceWindow(d, *n);
        return true;
    }
    void Destroy(DialogState& d) override
    {
        Native* n = N(d);
        if (!n) return;
        // Shutting down SDL's video destroys its windows, so the pointer may be used only while
        // video is still up. The font and the Native are freed either way.
        if (n->window && SDL_WasInit(SDL_INIT_VIDEO)) SDL_DestroyWindow(n->window);
        if (n->font) DeleteFont(n->font);
        delete n;
        d.native = nullptr;
    }
    void Changed(DialogState& d) override
    {
        if (Native* n = N(d)) n->dirty = true;
    }
    void Placed(DialogState& d) override
    {
        Native* n = N(d);
        if (!n || !n->window) return;
        // A dialog that has ended or been hidden only loses its window from the screen; its Native
        // stays until Destroy.
        if (d.ended || !d.visible) {
            SDL_HideWindow(n->window);
            return;
        }
        PlaceWindow(d, *n);
        SDL_ShowWindow(n->window);
        n->dirty = true;
        // Painted right after showing, without waiting for the paint interval, so the window
        // doesn't stand there without its picture.
        Paint(d);
    }
};

// --- A message box of our own, for when SDL cannot show its box -----------------------

constexpr int32_t kBoxMargin = 16;
constexpr int32_t kBoxButtonWidth = 80;
constexpr int32_t kBoxButtonHeight = 24;
constexpr int32_t kBoxButtonGap = 8;

// One message box, living on the stack of OwnMessageBox. buttons and buttonRects run in parallel,
// and focus, pressed and escape are indexes into both.
struct OwnBox {
    Native n; // its window, font and pixels
    std::vector<std::string> lines; // Shift-JIS
    std::vector<sdl::BoxButton> buttons;
    std::vector<Rect> buttonRects;
    int focus = 0;
    int pressed = -1;
    int escape = -1; // the button Esc and the close box choose; -1 none
    // Holds the id of the chosen button, not its index. Zero means no choice yet and keeps the
    // loop running, so a button needs an id other than zero.
    int chosen = 0;
};

// Points at a local variable of OwnMessageBox, so it is valid only while that box is open.
OwnBox* g_box = nullptr; // the box on the screen, for tests
void (*g_boxShown)() = nullptr;

// The text in lines: its own line ends, and lines wider than the box may be broken
// between characters.
std::vector<std::string> BoxLines(const Native& n, const std::string& text, int32_t maxWidth)
{
    std::vector<std::string> out;
    std::string line;
    for (size_t i = 0; i <= text.size(); ++i) {
        // The loop runs one step past the end so that the last line is stored here too. Empty text
        // gives one empty line, and a final line end gives an empty line after it.
        if (i == text.size() || text[i] == '\n') {
            out.push_back(line);
            line.clear();
            continue;
        }
        if (text[i] == '\r') continue;
        // Both bytes of a double-byte character are taken together, so a break can't fall between
        // them.
        const size_t len = IsSjisLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < text.size() ? 2 : 1;
        const std::string ch = text.substr(i, len);
        // With characters 12 wide and a limit of 24, "ABC" becomes "AB" and "C". The test for an
        // empty line lets a single character wider than the limit stand alone without an empty
        // line before it.
        if (!line.empty() && Extent(n, line + ch) > maxWidth) {
            out.push_back(line);
            line.clear();
        }
        line += ch;
        i += len - 1;
    }
    return out;
}

void PaintBox(OwnBox& b)
{
    Native& n = b.n;
    n.pixels.assign(size_t(n.width) * size_t(n.height), kFace);
    // A frame of its own: without a window manager nothing else marks its edge.
    Frame(n, {0, 0, n.width, n.height}, kStaticFrame);
    const Rect all{1, 1, n.width - 1, n.height - 1};
    // Must match the line height in OwnMessageBox, which derives the box height and the button
    // position from it.
    const int32_t lineHeight = n.metrics.height + 4;
    for (size_t i = 0; i < b.lines.size(); ++i)
        Text(n, all, kBoxMargin, kBoxMargin + int32_t(i) * lineHeight, b.lines[i], kInk);
    for (size_t i = 0; i < b.buttons.size(); ++i) {
        const Rect& r = b.buttonRects[i];
        PaintButtonAt(n, r, b.buttons[i].label, b.pressed == int(i), b.focus == int(i));
        // A second frame inside the first makes the focused button's edge two pixels thick.
        if (b.focus == int(i)) Frame(n, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kFocusFrame);
    }
    ShowPixels(n);
    n.dirty = false;
}

// Right and bottom edges don't count as inside, so the result is clear at every pixel. A point in
// a gap gives -1.
int ButtonAt(const OwnBox& b, Point p)
{
    for (size_t i = 0; i < b.buttonRects.size(); ++i) {
        const Rect& r = b.buttonRects[i];
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return int(i);
    }
    return -1;
}

// Turns an event of the box's window into a change of focus, pressed or chosen. It closes nothing
// itself: the loop in OwnMessageBox sees chosen and ends. There must be at least one button, as
// count is a divisor.
void BoxEvent(OwnBox& b, const SDL_Event& e)
{
    const int count = int(b.buttons.size());
    switch (e.type) {
    case SDL_KEYDOWN:
        switch (e.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE: b.chosen = b.buttons[size_t(b.focus)].id; break;
        case SDLK_ESCAPE:
            if (b.escape >= 0) b.chosen = b.buttons[size_t(b.escape)].id;
            break;
        case SDLK_LEFT:
        // Adding count - 1 steps back without going negative: from 0 with three buttons, (0 + 2) %
        // 3 gives 2.
        case SDLK_UP: b.focus = (b.focus + count - 1) % count; break;
        case SDLK_RIGHT:
        case SDLK_DOWN: b.focus = (b.focus + 1) % count; break;
        case SDLK_TAB: b.focus = (e.key.keysym.mod & KMOD_SHIFT) ? (b.focus + count - 1) % count : (b.focus + 1) % count; break;
        default: break;
        }
        b.n.dirty = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
            b.pressed = ButtonAt(b, {e.button.x, e.button.y});
            if (b.pressed >= 0) b.focus = b.pressed;
            b.n.dirty = true;
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && b.pressed >= 0) {
            // A button is chosen on release, and only over the button that was pressed. Sliding
            // off before letting go cancels the click.
            if (ButtonAt(b, {e.button.x, e.button.y}) == b.pressed) b.chosen = b.buttons[size_t(b.pressed)].id;
            b.pressed = -1;
            b.n.dirty = true;
        }
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE && b.escape >= 0) b.chosen = b.buttons[size_t(b.escape)].id;
        b.n.dirty = true;
        break;
    default: break;
    }
}

DialogState* ByWindowId(uint32_t id)
{
    // Zero is SDL's invalid window id and also what EventWindowId gives for events without a
    // window, so it must not match a dialog.
    if (id == 0) return nullptr;
    for (DialogState* d : detail::AllDialogStates())
        if (const Native* n = N(*d); n && n->windowId == id) return d;
    return nullptr;
}

// SDL keeps the window id in a different member of the event union for each kind of event, so the
// type must be checked before reading it.
uint32_t EventWindowId(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    case SDL_WINDOWEVENT: return e.window.windowID;
    default: return 0;
    }
}

// Characters are built from key codes, not from SDL's text input. Editing keys go to DialogKey and
// return; the rest goes to DialogChar if it is a digit, a letter, a space, a minus or a period,
// and is dropped otherwise.
void Key(DialogState& d, const SDL_Keysym& k)
{
    const bool shift = (k.mod & KMOD_SHIFT) != 0;
    switch (k.sym) {
    case SDLK_ESCAPE: detail::DialogKey(d, VK_ESCAPE); return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: detail::DialogKey(d, VK_RETURN); return;
    case SDLK_BACKSPACE: detail::DialogKey(d, VK_BACK); return;
    case SDLK_DELETE: detail::DialogKey(d, VK_DELETE); return;
    case SDLK_LEFT: detail::DialogKey(d, VK_LEFT); return;
    case SDLK_RIGHT: detail::DialogKey(d, VK_RIGHT); return;
    case SDLK_HOME: detail::DialogKey(d, VK_HOME); return;
    case SDLK_END: detail::DialogKey(d, VK_END); return;
    default: break;
    }
    // SDL numbers the keypad keys 1 to 9 in a row with 0 after 9, so zero needs its own branch.
    if (k.sym >= SDLK_KP_1 && k.sym <= SDLK_KP_9) {
        detail::DialogChar(d, static_cast<char>('1' + (k.sym - SDLK_KP_1)));
    } else if (k.sym == SDLK_KP_0) {
        detail::DialogChar(d, '0');
    } else if (k.sym >= SDLK_0 && k.sym <= SDLK_9) {
        // Shifted digit keys are signs on most layouts: not digits.
        detail::DialogChar(d, shift ? '!' : static_cast<char>(k.sym));
    } else if (k.sym >= SDLK_a && k.sym <= SDLK_z) {
        detail::DialogChar(d, static_cast<char>(shift ? k.sym - 'a' + 'A' : k.sym));
    } else if (k.sym == SDLK_SPACE || k.sym == SDLK_MINUS || k.sym == SDLK_PERIOD) {
        detail::DialogChar(d, static_cast<char>(k.sym));
    }
}

void PaintDue(bool now)
{
    const uint32_t ticks = SDL_GetTicks();
    for (DialogState* d : detail::AllDialogStates()) {
        Native* n = N(*d);
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFFA to 10
        // is 16 ms. A dialog not yet due stays dirty for a later call.
        if (n && n->dirty && (now || ticks - n->lastPaint >= kPaintIntervalMs)) Paint(*d);
    }
}

bool Push(SDL_Event& e)
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
    // SDL copies the event into its queue, so the caller's local may go. A result of 0 means an
    // event filter dropped it, which counts as failure here.
    return SDL_PushEvent(&e) == 1;
}

uint32_t DialogWindowId(WindowHandle dialog)
{
    const DialogState* d = detail::FindDialogState(dialog);
    const Native* n = d ? N(*d) : nullptr;
    return n ? n->windowId : 0;
}

} // namespace

// Made on first use and never deleted, so it can still be used by code that runs while the
// program's static objects are destroyed.
detail::DialogView& detail::SdlDialogView()
{
    static SdlView* view = new SdlView;
    return *view;
}

namespace sdl {

// Returns true for an event of a dialog's window, even one that does nothing here, and false when
// the caller should handle it.
bool RouteDialogEvent(const SDL_Event& e)
{
    DialogState* d = ByWindowId(EventWindowId(e));
    if (!d) return false;
    switch (e.type) {
    case SDL_KEYDOWN: Key(*d, e.key.keysym); break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) detail::DialogPointerDown(*d, {e.button.x, e.button.y});
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) detail::DialogPointerUp(*d, {e.button.x, e.button.y});
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        // SDL doesn't close the window by itself; the dialog core decides what the close box does.
        case SDL_WINDOWEVENT_CLOSE: detail::DialogCloseBox(*d); break;
        case SDL_WINDOWEVENT_MOVED: {
            // Dragged by its caption: where it is now is where the procedure finds it.
            const int32_t w = d->window.right - d->window.left, h = d->window.bottom - d->window.top;
            // Only the position is new, the size is kept: {10, 10, 210, 110} moved to 50, 60
            // becomes {50, 60, 250, 160}.
            d->window = {e.window.data1, e.window.data2, e.window.data1 + w, e.window.data2 + h};
            break;
        }
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (Native* n = N(*d)) n->dirty = true;
            break;
        default: break;
        }
        break;
    default: break;
    }
    // Whatever it was, it was not the main window's.
    return true;
}

void PaintDialogs() { PaintDue(false); }

// Blocks until a button is chosen and returns its id, or 0 when there are no buttons, video isn't
// up or the window can't be made. Events for other windows go to other, which must be callable.
int OwnMessageBox(const std::string& textSjis, const std::string& captionSjis, const std::vector<BoxButton>& buttons,
                  int defaultIndex, int escapeIndex, const SDL_Rect* over, const std::function<void(const SDL_Event&)>& other)
{
    if (buttons.empty() || SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0;
    OwnBox b;
    b.buttons = buttons;
    // BoxEvent uses focus as an index without a check, so it is brought into range here.
    // escapeIndex is taken as given: a negative one means none, any other must be a valid index.
    b.focus = std::clamp(defaultIndex, 0, int(buttons.size()) - 1);
    b.escape = escapeIndex;
    LogFont f;
    f.height = -12;
    f.charSet = kShiftJisCharset;
    std::strncpy(f.faceName, "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e", sizeof f.faceName - 1); // ＭＳ ゴシック
    Native& n = b.n;
    n.font = CreateFontIndirect(f);
    GetTextMetrics(n.font, &n.metrics);
    SDL_Rect usable{0, 0, 800, 600};
    SDL_GetDisplayUsableBounds(0, &usable);
    // At most 640 wide and at least 200. A screen 800 wide allows 736, so 640 holds; one 400 wide
    // gives 336.
    b.lines = BoxLines(n, textSjis, std::max(200, std::min(640, usable.w - 4 * kBoxMargin)));
    int32_t textWidth = 0;
    for (const std::string& line : b.lines) textWidth = std::max(textWidth, Extent(n, line));
    // Starts one gap short because each button adds its width and a gap: two buttons of 80 give -8
    // + 88 + 88 = 168.
    int32_t buttonsWidth = -kBoxButtonGap;
    std::vector<int32_t> widths;
    for (const BoxButton& button : buttons) {
        widths.push_back(std::max(kBoxButtonWidth, Extent(n, button.label) + 20));
        buttonsWidth += widths.back() + kBoxButtonGap;
    }
    const int32_t lineHeight = n.metrics.height + 4;
    const int32_t width = std::max({textWidth, buttonsWidth, 160}) + 2 * kBoxMargin;
    // Two lines of 16 put the buttons at 16 + 32 + 16 = 64 and make the box 64 + 24 + 16 = 104
    // high.
    const int32_t buttonTop = kBoxMargin + int32_t(b.lines.size()) * lineHeight + kBoxMargin;
    const int32_t height = buttonTop + kBoxButtonHeight + kBoxMargin;
    // Centres the row of buttons: 168 of buttons in a box 200 wide start at 16.
    int32_t x = (width - buttonsWidth) / 2;
    for (int32_t w : widths) {
        b.buttonRects.push_back({x, buttonTop, x + w, buttonTop + kBoxButtonHeight});
        x += w + kBoxButtonGap;
    }
    n.width = width;
    n.height = height;
    // Over the owner when it shows, else in the middle of the screen.
    const SDL_Rect area = over ? *over : usable;
    // A box larger than the area it is centred on would start off the screen; the max keeps its
    // top left corner on it.
    const int32_t left = std::max(usable.x, area.x + (area.w - width) / 2);
    const int32_t top = std::max(usable.y, area.y + (area.h - height) / 2);
    n.window = SDL_CreateWindow(SjisToUtf8(captionSjis).c_str(), left, top, width, height,
                                SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP);
    if (!n.window) {
        DeleteFont(n.font);
        return 0;
    }
    n.windowId = SDL_GetWindowID(n.window);
    // The keyboard goes back where it was: without a window manager nobody else gives it.
    SDL_Window* hadKeyboard = SDL_GetKeyboardFocus();
    SDL_ShowWindow(n.window);
    SDL_RaiseWindow(n.window);
    SDL_SetWindowInputFocus(n.window);
    // Painted before g_box is set and the hook called, so the hook can already read the picture
    // and inject input.
    PaintBox(b);
    g_box = &b;
    if (g_boxShown) g_boxShown();
    while (b.chosen == 0) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 50)) {
            if (EventWindowId(e) == n.windowId) BoxEvent(b, e);
            else other(e);
        }
        // Once a button is chosen the window is about to go, so it isn't painted again.
        if (n.dirty && b.chosen == 0) PaintBox(b);
    }
    // Cleared before b goes out of scope, so the test functions find no box instead of a dead one.
    g_box = nullptr;
    SDL_DestroyWindow(n.window);
    DeleteFont(n.font);
    if (hadKeyboard) SDL_SetWindowInputFocus(hadKeyboard);
    return b.chosen;
}

// Puts the click into SDL's queue, so it takes effect only when the event is fetched and routed.
// True means queued, not handled. An unknown dialog gives window id 0 and nothing is pushed.
bool InjectDialogButton(WindowHandle dialog, uint8_t sdlButton, bool down, int32_t x, int32_t y)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = DialogWindowId(dialog);
    e.button.button = sdlButton;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e.button.windowID != 0 && Push(e);
}

bool InjectDialogKey(WindowHandle dialog, int32_t sdlKeycode, uint16_t sdlMod)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = DialogWindowId(dialog);
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sdlKeycode;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sdlKeycode);
    e.key.keysym.mod = sdlMod;
    return e.key.windowID != 0 && Push(e);
}

bool InjectDialogClose(WindowHandle dialog)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = DialogWindowId(dialog);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    return e.window.windowID != 0 && Push(e);
}

// Skips the wait between paints, but still paints only dialogs marked dirty.
void PaintDialogsNow() { PaintDue(true); }

// Copies the last painted picture without painting anew; before the first paint it is empty, with
// width and height 0. Each output pointer may be null.
bool DialogPicture(WindowHandle dialog, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height)
{
    const DialogState* d = detail::FindDialogState(dialog);
    const Native* n = d ? N(*d) : nullptr;
    if (!n || !n->window) return false;
    if (pixels) *pixels = n->pixels;
    if (width) *width = n->width;
    if (height) *height = n->height;
    return true;
}

// The hook stays set for later boxes until it is replaced; null turns it off.
void OnMessageBoxShown(void (*shown)()) { g_boxShown = shown; }

bool MessageBoxPicture(std::vector<uint32_t>* pixels, int32_t* width, int32_t* height)
{
    if (!g_box) return false;
    if (pixels) *pixels = g_box->n.pixels;
    if (width) *width = g_box->n.width;
    if (height) *height = g_box->n.height;
    return true;
}

bool InjectMessageBoxKey(int32_t sdlKeycode)
{
    if (!g_box) return false;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = g_box->n.windowId;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sdlKeycode;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sdlKeycode);
    return Push(e);
}

// Takes the button's index, not its id. BoxEvent needs both halves of a click, so a press and a
// release are queued at the button's centre; if the press fails, no release follows.
bool InjectMessageBoxClick(int button)
{
    if (!g_box || button < 0 || size_t(button) >= g_box->buttonRects.size()) return false;
    const Rect& r = g_box->buttonRects[size_t(button)];
    SDL_Event e{};
    e.button.windowID = g_box->n.windowId;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = 1;
    e.button.x = (r.left + r.right) / 2;
    e.button.y = (r.top + r.bottom) / 2;
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.state = SDL_PRESSED;
    if (!Push(e)) return false;
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    return Push(e);
}

} // namespace sdl

} // namespace platform
