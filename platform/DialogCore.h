#pragma once

// Internal to platform/: the dialogs' state shared by both backends, the input every
// backend feeds into a dialog, and the interface a backend's view implements.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Dialog.h"

namespace platform::detail {

struct ControlState {
    DialogControl control;
    WindowHandle handle = 0;
    Rect rect;        // client pixels
    std::string text; // Shift-JIS
    bool visible = true;
    // Edits: selection from selStart to selEnd (byte offsets); the caret is at selEnd.
    size_t selStart = 0;
    size_t selEnd = 0;
};

struct DialogState {
    WindowHandle handle = 0;
    WindowHandle owner = 0;
    DialogProc proc = nullptr;
    DialogTemplate dialog;
    DialogBaseUnits units;
    Rect window; // screen pixels
    bool visible = false;
    bool ended = false;
    int focus = -1;   // index of the control with the keyboard focus
    int pressed = -1; // index of the button held down
    std::vector<ControlState> controls;
    void* native = nullptr; // the view's own data
};

// How a backend shows dialogs.
class DialogView {
public:
    virtual ~DialogView() = default;
    // False refuses the dialog (CreateDialogParam returns 0).
    virtual bool Create(DialogState& dialog) = 0;
    virtual void Destroy(DialogState& dialog) = 0;
    // Something on it changed: show it again.
    virtual void Changed(DialogState& dialog) = 0;
    // The window moved, was sized, shown or hidden.
    virtual void Placed(DialogState& dialog) = 0;
    virtual void Ended(DialogState& dialog) {}
    virtual void TextChanged(DialogState& dialog, const ControlState& control) {}
    virtual void ItemShown(DialogState& dialog, const ControlState& control) {}
};

DialogView& HeadlessDialogView();
DialogView& SdlDialogView();

// Every dialog, ended ones too (null when there is no such handle).
DialogState* FindDialogState(WindowHandle dialog);
std::vector<DialogState*> AllDialogStates();
ControlState* FindControl(DialogState& dialog, int32_t id);

// Input, in client pixels of the dialog. A press on a shown button holds it and its
// release over it sends WM_COMMAND; a press on an edit focuses it; any other press sends
// WM_LBUTTONDOWN. Keys: Esc sends IDCANCEL, Return IDOK; Backspace, Delete, Left, Right,
// Home and End edit the focused edit. A typed character goes into the focused edit (a
// digits-only edit refuses anything else: false).
void DialogPointerDown(DialogState& dialog, Point client);
void DialogPointerUp(DialogState& dialog, Point client);
void DialogKey(DialogState& dialog, uint32_t virtualKey);
bool DialogChar(DialogState& dialog, char c);
void DialogCloseBox(DialogState& dialog);
// The background a static asks for with WM_CTLCOLORSTATIC; false for the default.
bool StaticBackground(DialogState& dialog, const ControlState& control, uint32_t* colorRef);

} // namespace platform::detail
