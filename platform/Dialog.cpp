/*
 * Keeps dialogs, their controls and solid brushes in one registry and imitates the Win32 dialog
 * calls on top of it. Input enters through the Dialog... functions in detail, which update focus,
 * caret or pressed button and send messages to the dialog's procedure. Public calls look a dialog
 * up by handle, change its state and then tell its view, headless or SDL, to follow. An ended
 * dialog stays in the registry, inert, until DestroyAllDialogs, so a procedure may end its own
 * dialog while a message is being handled.
 */
#include "platform/Dialog.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/DialogCore.h"
#include "platform/Sjis.h"

namespace platform {

namespace detail {
namespace {

constexpr WindowHandle kDialogBase = 0x40000000u;
// A control handle is this bit, the dialog's number shifted left by 16, and the control's index
// plus one. The third control of dialog 2 is 0x80020003, and the dialog itself is 0x40000002.
constexpr WindowHandle kControlBit = 0x80000000u;
// The number has to fit in the 15 bits below kControlBit.
constexpr uint32_t kMaxDialogs = 0x7FFF;

struct Dialogs {
    std::map<WindowHandle, std::unique_ptr<DialogState>> dialogs;
    std::map<WindowHandle, DialogView*> views;
    // Grows with each dialog created and is not given back by EndDialog; DestroyAllDialogs
    // restarts it at 1.
    uint32_t next = 1;
    std::map<BrushHandle, uint32_t> brushes;
    BrushHandle nextBrush = 0x100;
};

// Never destroyed: the game's globals delete their brushes after main returns.
Dialogs& D()
{
    static Dialogs* d = new Dialogs;
    return *d;
}

DialogView& ViewOf(const DialogState& d)
{
    // A dialog with no registered view gets the headless one, so callers always have a view to
    // notify.
    auto it = D().views.find(d.handle);
    return it != D().views.end() ? *it->second : HeadlessDialogView();
}

// A dialog that still acts: made and not ended.
DialogState* Live(WindowHandle dialog)
{
    DialogState* d = FindDialogState(dialog);
    return d && !d->ended ? d : nullptr;
}

ControlState* LiveControl(WindowHandle dialog, int32_t id)
{
    DialogState* d = Live(dialog);
    return d ? FindControl(*d, id) : nullptr;
}

LResult Send(DialogState& d, uint32_t message, WParam wParam, LParam lParam)
{
    // The gate that silences ended dialogs: every message in this code goes to a procedure through
    // here.
    if (d.ended || !d.proc) return 0;
    return d.proc(d.handle, message, wParam, lParam);
}

WParam CommandWParam(int32_t id, uint32_t code)
{
    // The mask keeps a negative id out of the code's half: -1 becomes 0xFFFF.
    return static_cast<WParam>((static_cast<uint32_t>(id) & 0xFFFF) | (code << 16));
}

LParam PackPoint(Point p)
{
    // Each coordinate is cut to 16 bits before widening, or a negative x would fill the upper half
    // with ones. The point (-1, 2) gives 0x0002FFFF.
    return static_cast<LParam>(static_cast<uint32_t>(static_cast<uint16_t>(p.x)) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(p.y)) << 16));
}

// Right and bottom edges are outside, so two controls that touch do not both claim a point.
bool Contains(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The byte offset of the character before at (Shift-JIS pairs stay whole).
size_t PreviousChar(const std::string& s, size_t at)
{
    // Scans from the start because a trail byte can have the value of a lead byte, so stepping
    // backwards is ambiguous. For a one-byte character followed by a pair, at 3 gives 1; at 0
    // gives 0.
    size_t i = 0, last = 0;
    while (i < at) {
        last = i;
        i += IsSjisLeadByte(static_cast<uint8_t>(s[i])) && i + 1 < s.size() ? 2 : 1;
    }
    return last;
}

size_t NextChar(const std::string& s, size_t at)
{
    if (at >= s.size()) return s.size();
    // The limit covers a lead byte that ends the text without its partner.
    return std::min(s.size(), at + (IsSjisLeadByte(static_cast<uint8_t>(s[at])) ? 2 : 1));
}

void EraseSelection(ControlState& c)
{
    // The ends may come in either order. An empty selection erases nothing and leaves the caret in
    // place.
    const size_t a = std::min(c.selStart, c.selEnd), b = std::max(c.selStart, c.selEnd);
    c.text.erase(a, b - a);
    c.selStart = c.selEnd = a;
}

} // namespace

DialogState* FindDialogState(WindowHandle dialog)
{
    // Finds ended dialogs too; callers that need an acting one use Live.
    auto it = D().dialogs.find(dialog);
    return it == D().dialogs.end() ? nullptr : it->second.get();
}

std::vector<DialogState*> AllDialogStates()
{
    // Includes ended dialogs, in order of creation. The registry owns the states, so the pointers
    // last until DestroyAllDialogs.
    std::vector<DialogState*> out;
    for (auto& [handle, d] : D().dialogs) out.push_back(d.get());
    return out;
}

ControlState* FindControl(DialogState& dialog, int32_t id)
{
    // Many statics may share this id, so it identifies none of them. For other duplicates the
    // first control in the template wins.
    if (id == IDC_STATIC) return nullptr;
    for (ControlState& c : dialog.controls)
        if (c.control.id == id) return &c;
    return nullptr;
}

void DialogPointerDown(DialogState& d, Point p)
{
    if (d.ended) return;
    for (size_t i = 0; i < d.controls.size(); ++i) {
        ControlState& c = d.controls[i];
        // Where controls overlap, the earlier one in the template takes the click.
        if (!c.visible || c.control.kind == ControlKind::Static || !Contains(c.rect, p)) continue;
        d.focus = static_cast<int>(i);
        if (c.control.kind == ControlKind::Button) {
            // Only remembered here; the click is sent by DialogPointerUp if the release is also
            // over the button.
            d.pressed = static_cast<int>(i);
        } else {
            // The caret goes to the end of the text wherever in the edit the click lands.
            c.selStart = c.selEnd = c.text.size();
        }
        ViewOf(d).Changed(d);
        return;
    }
    // Statics let clicks through to the dialog, as they do on Windows.
    Send(d, WM_LBUTTONDOWN, MK_LBUTTON, PackPoint(p));
}

void DialogPointerUp(DialogState& d, Point p)
{
    if (d.ended || d.pressed < 0) return;
    ControlState& c = d.controls[static_cast<size_t>(d.pressed)];
    // Cleared before the message goes out, so the procedure meets a dialog with no button held.
    // Releasing outside the button cancels the click.
    d.pressed = -1;
    ViewOf(d).Changed(d);
    if (c.visible && Contains(c.rect, p))
        Send(d, WM_COMMAND, CommandWParam(c.control.id, BN_CLICKED), static_cast<LParam>(c.handle));
}

void DialogKey(DialogState& d, uint32_t vk)
{
    if (d.ended) return;
    // Escape and Return act as IDCANCEL and IDOK whatever has the focus, even if no such button
    // exists. Their lParam is 0, where a real click passes the button's handle.
    if (vk == VK_ESCAPE) {
        Send(d, WM_COMMAND, CommandWParam(IDCANCEL, BN_CLICKED), 0);
        return;
    }
    if (vk == VK_RETURN) {
        Send(d, WM_COMMAND, CommandWParam(IDOK, BN_CLICKED), 0);
        return;
    }
    if (d.focus < 0) return;
    ControlState& c = d.controls[static_cast<size_t>(d.focus)];
    if (c.control.kind != ControlKind::Edit) return;
    const bool selection = c.selStart != c.selEnd;
    switch (vk) {
    case VK_BACK:
        if (selection) EraseSelection(c);
        else if (c.selEnd > 0) {
            // Selecting the previous character first removes a two-byte character whole.
            c.selStart = PreviousChar(c.text, c.selEnd);
            EraseSelection(c);
        }
        break;
    case VK_DELETE:
        if (!selection) c.selEnd = NextChar(c.text, c.selEnd);
        EraseSelection(c);
        break;
    case VK_LEFT:
        // With a selection, the arrow collapses it to its left edge instead of moving one
        // character; VK_RIGHT does the same to the right edge.
        c.selEnd = selection ? std::min(c.selStart, c.selEnd) : PreviousChar(c.text, c.selEnd);
        c.selStart = c.selEnd;
        break;
    case VK_RIGHT:
        c.selEnd = selection ? std::max(c.selStart, c.selEnd) : NextChar(c.text, c.selEnd);
        c.selStart = c.selEnd;
        break;
    case VK_HOME: c.selStart = c.selEnd = 0; break;
    case VK_END: c.selStart = c.selEnd = c.text.size(); break;
    default: return;
    }
    ViewOf(d).Changed(d);
}

bool DialogChar(DialogState& d, char ch)
{
    if (d.ended || d.focus < 0) return false;
    ControlState& c = d.controls[static_cast<size_t>(d.focus)];
    if (c.control.kind != ControlKind::Edit) return false;
    // Tested before the selection is erased, so a refused character changes nothing.
    if ((c.control.style & kControlDigitsOnly) && (ch < '0' || ch > '9')) return false;
    EraseSelection(c);
    // Inserts one byte, so a two-byte character takes two calls.
    c.text.insert(c.selEnd, 1, ch);
    c.selStart = c.selEnd = c.selEnd + 1;
    ViewOf(d).Changed(d);
    return true;
}

// Leaves the dialog open; the procedure decides whether to call EndDialog.
void DialogCloseBox(DialogState& d) { Send(d, WM_CLOSE, 0, 0); }

bool StaticBackground(DialogState& d, const ControlState& c, uint32_t* colorRef)
{
    if (d.ended || c.control.kind != ControlKind::Static) return false;
    // The procedure's result is read as a brush handle. Zero, or a brush already deleted, means no
    // special background.
    const LResult brush = Send(d, WM_CTLCOLORSTATIC, 0, static_cast<LParam>(c.handle));
    return brush != 0 && GetBrushColour(static_cast<BrushHandle>(brush), colorRef);
}

} // namespace detail

using detail::D;
using detail::DialogState;
using detail::Live;

DialogBaseUnits DialogUnitsOf(int32_t fontPoints)
{
    DialogBaseUnits u;
    // The floor of 2 keeps the halved width at 1 or more. For 10 points, 960 / 72 rounds to 13,
    // and the width is 6.
    u.y = std::max(2, MulDiv(fontPoints, 96, 72));
    u.x = u.y / 2;
    return u;
}

int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator)
{
    // -1 reports a zero denominator or a result beyond 32 bits, and cannot be told from a true -1.
    if (denominator == 0) return -1;
    const int64_t product = int64_t(number) * numerator;
    const int64_t half = std::abs(int64_t(denominator)) / 2;
    // Rounds the magnitude and then restores the sign, so halves move away from zero: -3 * 1 / 2
    // gives -((3 + 1) / 2) = -2.
    int64_t q = (product >= 0) == (denominator > 0) ? (std::abs(product) + half) / std::abs(int64_t(denominator))
                                                      : -((std::abs(product) + half) / std::abs(int64_t(denominator)));
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return static_cast<int32_t>(q);
}

Rect DialogUnitsToPixels(const DialogTemplate& dialog, const Rect& units)
{
    const DialogBaseUnits u = DialogUnitsOf(dialog.fontPoints);
    // Converting edges rather than sizes makes neighbours that share an edge in units share it in
    // pixels.
    return {MulDiv(units.left, u.x, 4), MulDiv(units.top, u.y, 8), MulDiv(units.right, u.x, 4),
            MulDiv(units.bottom, u.y, 8)};
}

WindowHandle CreateDialogParam(const DialogTemplate& dialog, WindowHandle owner, DialogProc proc, LParam initParam)
{
    auto& all = D();
    if (!proc || dialog.width <= 0 || dialog.height <= 0 || all.next > detail::kMaxDialogs) return 0;
    auto d = std::make_unique<DialogState>();
    const uint32_t n = all.next;
    d->handle = detail::kDialogBase + n;
    d->owner = owner;
    d->proc = proc;
    d->dialog = dialog;
    d->units = DialogUnitsOf(dialog.fontPoints);
    // Placed from the owner's client origin, as a dialog without DS_ABSALIGN is.
    Point origin;
    if (owner != 0 && IsWindow(owner)) {
        Point p{0, 0};
        ScreenToClient(owner, &p);
        // Screen point (0, 0) in client coordinates is the client origin negated, so the sign is
        // turned back.
        origin = {-p.x, -p.y};
    }
    const Rect box = DialogUnitsToPixels(dialog, {dialog.x, dialog.y, dialog.x + dialog.width, dialog.y + dialog.height});
    d->window = {origin.x + box.left, origin.y + box.top, origin.x + box.right, origin.y + box.bottom};
    // The limit keeps index plus one within the handle's low 16 bits.
    for (size_t i = 0; i < dialog.controls.size() && i < 0xFFFF; ++i) {
        const DialogControl& c = dialog.controls[i];
        detail::ControlState s;
        s.control = c;
        s.handle = detail::kControlBit | (n << 16) | static_cast<WindowHandle>(i + 1);
        s.rect = DialogUnitsToPixels(dialog, {c.x, c.y, c.x + c.width, c.y + c.height});
        s.text = c.text;
        d->controls.push_back(std::move(s));
    }
    detail::DialogView& view =
        CurrentBackend() == BackendKind::Headless ? detail::HeadlessDialogView() : detail::SdlDialogView();
    // A view that cannot be made uses up no number and leaves nothing registered.
    if (!view.Create(*d)) return 0;
    ++all.next;
    DialogState& made = *d;
    // View and state are registered before WM_INITDIALOG so that the procedure can already use the
    // dialog's handle in calls such as SetDlgItemText.
    all.views[made.handle] = &view;
    all.dialogs[made.handle] = std::move(d);
    WParam first = 0;
    for (const auto& c : made.controls)
        if (c.control.kind != ControlKind::Static) {
            first = c.handle;
            break;
        }
    detail::Send(made, WM_INITDIALOG, first, initParam);
    return made.handle;
}

bool IsDialog(WindowHandle dialog) { return Live(dialog) != nullptr; }

bool EndDialog(WindowHandle dialog, intptr_t result)
{
    DialogState* d = Live(dialog);
    if (!d) return false;
    // Set before the view is told, so a message sent from there no longer reaches the procedure.
    // The result argument is not kept.
    d->ended = true;
    d->visible = false;
    d->focus = d->pressed = -1;
    detail::ViewOf(*d).Ended(*d);
    detail::ViewOf(*d).Placed(*d);
    return true;
}

void DestroyAllDialogs()
{
    auto& all = D();
    // All procedures hear WM_DESTROY before any view goes, so they can still reach the other
    // dialogs. They must not call this function again from there, as clearing the map would break
    // the loop.
    for (auto& [handle, d] : all.dialogs) detail::Send(*d, WM_DESTROY, 0, 0);
    for (auto& [handle, d] : all.dialogs) detail::ViewOf(*d).Destroy(*d);
    all.dialogs.clear();
    all.views.clear();
    // Handles repeat from here on, so old ones must be dropped. Brushes stay valid.
    all.next = 1;
}

WindowHandle GetDlgItem(WindowHandle dialog, int32_t id)
{
    const detail::ControlState* c = detail::LiveControl(dialog, id);
    return c ? c->handle : 0;
}

int32_t GetDlgCtrlID(WindowHandle control)
{
    if (!(control & detail::kControlBit)) return IDC_STATIC;
    DialogState* d = detail::FindDialogState(detail::kDialogBase + ((control & ~detail::kControlBit) >> 16));
    // A low word of 0 wraps to a huge index, which the size check rejects. Ended dialogs still
    // answer.
    const size_t index = (control & 0xFFFF) - 1;
    return d && index < d->controls.size() ? d->controls[index].control.id : IDC_STATIC;
}

bool SetDlgItemText(WindowHandle dialog, int32_t id, const char* textSjis)
{
    DialogState* d = Live(dialog);
    detail::ControlState* c = d ? detail::FindControl(*d, id) : nullptr;
    if (!c) return false;
    const std::string text = textSjis ? textSjis : "";
    // Writing the same text again keeps the caret and selection; a different text puts the caret
    // at the start.
    if (text != c->text) {
        c->text = text;
        c->selStart = c->selEnd = 0;
        detail::ViewOf(*d).TextChanged(*d, *c);
    }
    // Repainted even when the text stays: a new background shows then.
    detail::ViewOf(*d).Changed(*d);
    return true;
}

uint32_t GetDlgItemText(WindowHandle dialog, int32_t id, char* buffer, int32_t maxCount)
{
    const detail::ControlState* c = detail::LiveControl(dialog, id);
    if (!buffer || maxCount <= 0) return 0;
    if (!c) {
        // A missing control still leaves a terminated, empty string for the caller.
        buffer[0] = 0;
        return 0;
    }
    const size_t n = std::min(c->text.size(), static_cast<size_t>(maxCount - 1));
    std::memcpy(buffer, c->text.data(), n);
    buffer[n] = 0;
    return static_cast<uint32_t>(n);
}

bool ShowDlgItem(WindowHandle dialog, int32_t id, int showCommand)
{
    DialogState* d = Live(dialog);
    detail::ControlState* c = d ? detail::FindControl(*d, id) : nullptr;
    if (!c) return false;
    const bool show = showCommand != SW_HIDE;
    if (show == c->visible) return true;
    c->visible = show;
    const int index = static_cast<int>(c - d->controls.data());
    // A hidden control gives up focus and press, so later keys or a release do not act on it.
    if (!show && d->focus == index) d->focus = -1;
    if (!show && d->pressed == index) d->pressed = -1;
    detail::ViewOf(*d).ItemShown(*d, *c);
    detail::ViewOf(*d).Changed(*d);
    return true;
}

bool IsDlgItemVisible(WindowHandle dialog, int32_t id)
{
    const detail::ControlState* c = detail::LiveControl(dialog, id);
    return c && c->visible;
}

bool SetDlgItemFocus(WindowHandle dialog, int32_t id)
{
    DialogState* d = Live(dialog);
    detail::ControlState* c = d ? detail::FindControl(*d, id) : nullptr;
    if (!c || c->control.kind == ControlKind::Static) return false;
    d->focus = static_cast<int>(c - d->controls.data());
    detail::ViewOf(*d).Changed(*d);
    return true;
}

bool SetEditSelection(WindowHandle dialog, int32_t id, int32_t start, int32_t end)
{
    DialogState* d = Live(dialog);
    detail::ControlState* c = d ? detail::FindControl(*d, id) : nullptr;
    if (!c || c->control.kind != ControlKind::Edit) return false;
    const size_t size = c->text.size();
    if (start < 0) {
        // -1 takes the selection away and leaves the caret where it was.
        c->selStart = c->selEnd;
    } else {
        size_t a = std::min(size, static_cast<size_t>(start));
        // For a 5-byte text, 0 and -1 select 0 to 5; 9 and 2 become 5 and 2 and are swapped to 2
        // to 5.
        size_t b = end < 0 ? size : std::min(size, static_cast<size_t>(end));
        if (a > b) std::swap(a, b);
        c->selStart = a;
        c->selEnd = b;
    }
    detail::ViewOf(*d).Changed(*d);
    return true;
}

bool GetWindowRect(WindowHandle dialog, Rect* rect)
{
    const DialogState* d = Live(dialog);
    if (!d || !rect) return false;
    *rect = d->window;
    return true;
}

bool SetWindowPos(WindowHandle dialog, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags)
{
    DialogState* d = Live(dialog);
    if (!d) return false;
    Rect& w = d->window;
    if (!(flags & SWP_NOMOVE)) {
        // Shifting all four edges keeps the size: {10, 10, 110, 60} moved to (30, 40) becomes {30,
        // 40, 130, 90}. The resize below then works from the new corner.
        const int32_t dx = x - w.left, dy = y - w.top;
        w = {w.left + dx, w.top + dy, w.right + dx, w.bottom + dy};
    }
    if (!(flags & SWP_NOSIZE)) {
        w.right = w.left + std::max(0, width);
        w.bottom = w.top + std::max(0, height);
    }
    if (flags & SWP_SHOWWINDOW) d->visible = true;
    // Tested last, so hiding wins when both flags are given.
    if (flags & SWP_HIDEWINDOW) d->visible = false;
    detail::ViewOf(*d).Placed(*d);
    return true;
}

bool ShowDialog(WindowHandle dialog, int showCommand)
{
    DialogState* d = Live(dialog);
    if (!d) return false;
    d->visible = showCommand != SW_HIDE;
    detail::ViewOf(*d).Placed(*d);
    return true;
}

bool IsDialogVisible(WindowHandle dialog)
{
    const DialogState* d = Live(dialog);
    return d && d->visible;
}

BrushHandle CreateSolidBrush(uint32_t colorRef)
{
    auto& all = D();
    // Handles start above 0, which means no brush, and are not reused after DeleteObject.
    const BrushHandle h = all.nextBrush++;
    all.brushes[h] = colorRef & 0x00FFFFFF;
    return h;
}

bool DeleteObject(BrushHandle brush) { return D().brushes.erase(brush) != 0; }

bool GetBrushColour(BrushHandle brush, uint32_t* colorRef)
{
    auto it = D().brushes.find(brush);
    if (it == D().brushes.end()) return false;
    // A null colorRef turns the call into a test of whether the brush exists.
    if (colorRef) *colorRef = it->second;
    return true;
}

} // namespace platform
