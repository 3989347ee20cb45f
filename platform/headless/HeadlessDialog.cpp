/*
 * Log lines flow out of this code and simulated user actions flow in. A view object is called by
 * the dialog core and turns what it is told into log lines, while the free functions take a dialog
 * handle, look up the core's state for it and either feed it input or read values straight from
 * it. Input takes the core's own pointer, character and key functions, so its effects come from
 * there and not from here. A handle or control id that is not found makes a function do nothing or
 * return its empty value.
 */
#include "platform/headless/HeadlessDialog.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/DialogCore.h"
#include "platform/headless/Headless.h"

namespace platform {

namespace {

// Printable ASCII as is, every other byte as \xNN, as the rest of the log writes texts.
std::string Escape(const std::string& bytes)
{
    // Backslash and double quote are escaped too, though printable, because the log puts texts in
    // quotes and uses the backslash as its escape sign.
    std::string out;
    // Unsigned, so that byte 0x83 prints as \x83; a negative char would be widened to FFFFFF83.
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

// Uses the low 16 bits of the handle alone, so 0x10002 is logged as "dialog 2".
std::string Name(const detail::DialogState& d) { return "dialog " + std::to_string(d.handle & 0xFFFF); }

// Position, then size: left 10, top 20, right 110, bottom 70 gives "10,20 100x50".
std::string RectText(const Rect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

// Keeps everything in memory; the log tells what changed.
class HeadlessView final : public detail::DialogView {
public:
    bool Create(detail::DialogState& d) override
    {
        // Nothing is stored in placed_ here, so the first Placed call for a dialog that has not
        // ended gets its line even when the rectangle is the one logged here.
        headless::AddLogLine(Name(d) + " create caption=\"" + Escape(d.dialog.caption) +
                             "\" owner=" + std::to_string(d.owner) + " rect=" + RectText(d.window));
        return true;
    }
    void Destroy(detail::DialogState& d) override
    {
        // Forgets the last line, so a later dialog under the same handle would start afresh.
        placed_.erase(d.handle);
        headless::AddLogLine(Name(d) + " destroy");
    }
    void Changed(detail::DialogState&) override {}
    void Placed(detail::DialogState& d) override
    {
        // Moves and hiding after the end stay out of the log, which already has the "end" line.
        if (d.ended) return;
        const std::string line = RectText(d.window) + (d.visible ? " shown" : " hidden");
        // A handle seen for the first time gets an empty string here, which no real line equals.
        // Rectangle and visibility are compared as one text, so a change in either is logged and a
        // repeated call is not.
        std::string& last = placed_[d.handle];
        if (line == last) return;
        last = line;
        headless::AddLogLine(Name(d) + " " + line);
    }
    void Ended(detail::DialogState& d) override { headless::AddLogLine(Name(d) + " end"); }
    void TextChanged(detail::DialogState& d, const detail::ControlState& c) override
    {
        std::string line = Name(d) + " item " + std::to_string(c.control.id) + " \"" + Escape(c.text) + "\"";
        uint32_t colour = 0;
        // colour is printed only when the call returns true; the value is written as it stands in
        // six hex digits, so 0xFF becomes "back=0000FF".
        if (detail::StaticBackground(d, c, &colour)) {
            char buf[16];
            std::snprintf(buf, sizeof buf, " back=%06X", colour);
            line += buf;
        }
        headless::AddLogLine(line);
    }
    void ItemShown(detail::DialogState& d, const detail::ControlState& c) override
    {
        headless::AddLogLine(Name(d) + " item " + std::to_string(c.control.id) + (c.visible ? " shown" : " hidden"));
    }

private:
    // The last placement line logged for each dialog, kept until Destroy.
    std::map<WindowHandle, std::string> placed_;
};

} // namespace

detail::DialogView& detail::HeadlessDialogView()
{
    // One view serves all dialogs, so placed_ is shared. It is never deleted, which keeps the
    // reference valid even for calls made while other statics are being destroyed at exit.
    static HeadlessView* view = new HeadlessView;
    return *view;
}

namespace headless {

namespace {

// Null when either the dialog or the control is missing, so callers need a single test.
detail::ControlState* Control(WindowHandle dialog, int32_t id)
{
    detail::DialogState* d = detail::FindDialogState(dialog);
    return d ? detail::FindControl(*d, id) : nullptr;
}

} // namespace

std::vector<WindowHandle> Dialogs()
{
    std::vector<WindowHandle> out;
    for (const detail::DialogState* d : detail::AllDialogStates()) out.push_back(d->handle);
    return out;
}

WindowHandle FindDialog(const std::string& captionSjis)
{
    // Captions are compared byte for byte and ended dialogs are not skipped: an older ended dialog
    // wins over a newer one with the same caption.
    for (const detail::DialogState* d : detail::AllDialogStates())
        if (d->dialog.caption == captionSjis) return d->handle;
    return 0;
}

bool DialogEnded(WindowHandle dialog)
{
    const detail::DialogState* d = detail::FindDialogState(dialog);
    // False for an unknown handle as well as for a dialog still running.
    return d && d->ended;
}

void ClickDialog(WindowHandle dialog, int32_t x, int32_t y)
{
    if (detail::DialogState* d = detail::FindDialogState(dialog)) {
        detail::DialogPointerDown(*d, {x, y});
        detail::DialogPointerUp(*d, {x, y});
    }
}

void ClickDialogItem(WindowHandle dialog, int32_t id)
{
    // Only the point is passed on, so the core decides what is hit there. The middle rounds down:
    // left 10 and right 61 give x 35.
    if (const detail::ControlState* c = Control(dialog, id))
        ClickDialog(dialog, (c->rect.left + c->rect.right) / 2, (c->rect.top + c->rect.bottom) / 2);
}

int TypeDialogText(WindowHandle dialog, const std::string& text)
{
    detail::DialogState* d = detail::FindDialogState(dialog);
    int taken = 0;
    // Goes byte by byte, so a two-byte Shift-JIS character makes two calls and can count twice. A
    // refused byte does not stop the ones after it.
    if (d)
        for (char c : text) taken += detail::DialogChar(*d, c) ? 1 : 0;
    return taken;
}

void PressDialogKey(WindowHandle dialog, uint32_t virtualKey)
{
    if (detail::DialogState* d = detail::FindDialogState(dialog)) detail::DialogKey(*d, virtualKey);
}

void ClickDialogCloseBox(WindowHandle dialog)
{
    if (detail::DialogState* d = detail::FindDialogState(dialog)) detail::DialogCloseBox(*d);
}

std::string DialogItemText(WindowHandle dialog, int32_t id)
{
    const detail::ControlState* c = Control(dialog, id);
    return c ? c->text : std::string();
}

Rect DialogItemRect(WindowHandle dialog, int32_t id)
{
    const detail::ControlState* c = Control(dialog, id);
    return c ? c->rect : Rect{};
}

int32_t DialogFocus(WindowHandle dialog)
{
    const detail::DialogState* d = detail::FindDialogState(dialog);
    // focus is an index into controls, negative for none, and has to be turned into the control's
    // id.
    return d && d->focus >= 0 ? d->controls[static_cast<size_t>(d->focus)].control.id : IDC_STATIC;
}

bool DialogSelection(WindowHandle dialog, int32_t id, size_t* start, size_t* end)
{
    const detail::ControlState* c = Control(dialog, id);
    if (!c || c->control.kind != ControlKind::Edit) return false;
    // selStart may lie after selEnd, so the two are put in order: 5 and 2 come out as 2 and 5.
    // Either pointer may be null, and neither is written when the result is false.
    if (start) *start = std::min(c->selStart, c->selEnd);
    if (end) *end = std::max(c->selStart, c->selEnd);
    return true;
}

bool DialogItemBackground(WindowHandle dialog, int32_t id, uint32_t* colorRef)
{
    detail::DialogState* d = detail::FindDialogState(dialog);
    // Looks the control up without Control(), because StaticBackground needs the dialog's state as
    // well.
    const detail::ControlState* c = d ? detail::FindControl(*d, id) : nullptr;
    return c && detail::StaticBackground(*d, *c, colorRef);
}

void ResetDialogs() { DestroyAllDialogs(); }

} // namespace headless

} // namespace platform
