#pragma once

// Modeless dialogs made from templates of our own, with the Win32 message numbers and
// calls the debug windows are written against: static, push-button and digits-only
// edit controls, a dialog procedure, item texts, solid brushes for static backgrounds.
// The headless backend keeps the controls in memory (platform/headless/HeadlessDialog.h
// drives them); the SDL backend shows each dialog in a window of its own.
//
// Dialog units become pixels by a fixed rule from the template's font:
//   base height by = points * 96 / 72 (rounded), base width bx = by / 2 (integer);
//   x pixels = MulDiv(x, bx, 4), y pixels = MulDiv(y, by, 8) (rounded half away from 0).
// 9 points gives 1.5 pixels a unit on both axes. A control's pixel rectangle is made of
// its converted edges (x and x + width, y and y + height). A dialog has no frame of its
// own: its window rectangle is its client area on the screen.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/MessageBox.h" // IDOK, IDCANCEL
#include "platform/Window.h"

namespace platform {

using DialogProc = LResult (*)(WindowHandle dialog, uint32_t message, WParam wParam, LParam lParam);
using BrushHandle = uintptr_t; // 0 = none

// The control id of statics that need none.
constexpr int32_t IDC_STATIC = -1;

// WM_COMMAND notification codes (high word of wParam).
constexpr uint32_t BN_CLICKED = 0;
// Dialog messages beyond those of Window.h.
constexpr uint32_t WM_CTLCOLORSTATIC = 0x0138;
// SetWindowPos flags.
constexpr uint32_t SWP_NOSIZE = 0x0001;
constexpr uint32_t SWP_NOMOVE = 0x0002;
constexpr uint32_t SWP_NOZORDER = 0x0004;
constexpr uint32_t SWP_SHOWWINDOW = 0x0040;
constexpr uint32_t SWP_HIDEWINDOW = 0x0080;

enum class ControlKind { Static, Button, Edit };

// Control style bits.
constexpr uint32_t kControlCentre = 1;     // static: text centred
constexpr uint32_t kControlBorder = 2;     // static or edit: a 1-pixel frame
constexpr uint32_t kControlDigitsOnly = 4; // edit: typing accepts 0-9 only

struct DialogControl {
    ControlKind kind = ControlKind::Static;
    int32_t id = IDC_STATIC;
    int32_t x = 0, y = 0, width = 0, height = 0; // dialog units
    uint32_t style = 0;
    std::string text; // Shift-JIS
};

struct DialogTemplate {
    std::string caption; // Shift-JIS
    int32_t x = 0, y = 0, width = 0, height = 0; // dialog units, from the owner's client origin
    std::string fontFace; // Shift-JIS
    int32_t fontPoints = 9;
    std::vector<DialogControl> controls;
};

// Dialog-unit scale of a font: the base width and height in pixels.
struct DialogBaseUnits {
    int32_t x = 0;
    int32_t y = 0;
};
DialogBaseUnits DialogUnitsOf(int32_t fontPoints);
int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator);
// Dialog units to pixels for a template's font (the rule above).
Rect DialogUnitsToPixels(const DialogTemplate& dialog, const Rect& units);

// Creates the dialog hidden and owned by owner, sends WM_INITDIALOG (wParam the first
// control's handle, lParam initParam) and returns it; 0 when the backend cannot show
// dialogs or the template is unusable.
WindowHandle CreateDialogParam(const DialogTemplate& dialog, WindowHandle owner, DialogProc proc,
                               LParam initParam);
bool IsDialog(WindowHandle dialog);
// Ends a modeless dialog: it is hidden and its procedure gets nothing more; calls on
// it and on its controls do nothing after that.
bool EndDialog(WindowHandle dialog, intptr_t result);
// Destroys every dialog (their procedures get WM_DESTROY first while they still act).
void DestroyAllDialogs();

// The control's handle (what WM_CTLCOLORSTATIC passes in lParam); 0 when there is none.
WindowHandle GetDlgItem(WindowHandle dialog, int32_t id);
// The id of a control handle; IDC_STATIC when it is none.
int32_t GetDlgCtrlID(WindowHandle control);
bool SetDlgItemText(WindowHandle dialog, int32_t id, const char* textSjis);
// Copies at most maxCount - 1 bytes and a NUL; returns the bytes copied.
uint32_t GetDlgItemText(WindowHandle dialog, int32_t id, char* buffer, int32_t maxCount);
// SW_HIDE hides the control, anything else shows it.
bool ShowDlgItem(WindowHandle dialog, int32_t id, int showCommand);
bool IsDlgItemVisible(WindowHandle dialog, int32_t id);
// Keyboard focus to an edit (or button) of the dialog.
bool SetDlgItemFocus(WindowHandle dialog, int32_t id);
// EM_SETSEL on an edit: end -1 (or beyond the text) selects to the end.
bool SetEditSelection(WindowHandle dialog, int32_t id, int32_t start, int32_t end);

// The dialog on the screen, in pixels.
bool GetWindowRect(WindowHandle dialog, Rect* rect);
bool SetWindowPos(WindowHandle dialog, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
// SW_HIDE hides it, anything else shows it.
bool ShowDialog(WindowHandle dialog, int showCommand);
bool IsDialogVisible(WindowHandle dialog);

// A brush of one colour (COLORREF 0x00BBGGRR).
BrushHandle CreateSolidBrush(uint32_t colorRef);
bool DeleteObject(BrushHandle brush);
bool GetBrushColour(BrushHandle brush, uint32_t* colorRef);

} // namespace platform
