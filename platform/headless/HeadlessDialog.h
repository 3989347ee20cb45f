#pragma once

// Tests' hands on the dialogs (on either backend): clicks and typing in client pixels of
// a dialog, and what its controls show. On the headless backend the log gets a line when
// a dialog is made, placed, shown, hidden or ended, when a control is shown or hidden,
// and when a control's text changes (with "back=" and the colour when the static asks
// for a brush of its own); a text set again unchanged writes nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Dialog.h"

namespace platform::headless {

// Every dialog made since the last ResetDialogs, ended ones too, in creation order.
std::vector<WindowHandle> Dialogs();
// The first dialog made with this caption (Shift-JIS), 0 none.
WindowHandle FindDialog(const std::string& captionSjis);
bool DialogEnded(WindowHandle dialog);

// A left click (press and release) at a client point of the dialog.
void ClickDialog(WindowHandle dialog, int32_t x, int32_t y);
// A click on the middle of a control.
void ClickDialogItem(WindowHandle dialog, int32_t id);
// Types into the focused control; returns how many characters it took.
int TypeDialogText(WindowHandle dialog, const std::string& text);
void PressDialogKey(WindowHandle dialog, uint32_t virtualKey);
void ClickDialogCloseBox(WindowHandle dialog);

std::string DialogItemText(WindowHandle dialog, int32_t id);
// The control's rectangle in client pixels ({0,0,0,0} when there is none).
Rect DialogItemRect(WindowHandle dialog, int32_t id);
// The id of the control with the keyboard focus, IDC_STATIC none.
int32_t DialogFocus(WindowHandle dialog);
// The selection of an edit, byte offsets.
bool DialogSelection(WindowHandle dialog, int32_t id, size_t* start, size_t* end);
// The background colour a static asks for (WM_CTLCOLORSTATIC): false for the default.
bool DialogItemBackground(WindowHandle dialog, int32_t id, uint32_t* colorRef);

// Destroys every dialog (WM_DESTROY to those that still act).
void ResetDialogs();

} // namespace platform::headless
