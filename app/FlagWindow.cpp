/*
 * Drives a dialog of two flag grids, mapping between flag numbers, control ids and client pixels.
 * Attach must run first: it fills the id tables and column rectangles that page fills and hit
 * tests read. Messages enter through FlagWindowProc and HandleMessage; a click becomes a flag
 * number in HitTest and opens an edit box, and SET writes the value back through SetFlag. Script
 * changes enter through OnFlagChanged, which records the flag and has FillPage find the control
 * that OnCtlColorStatic then colours.
 */
#include "app/FlagWindow.h"

#include <climits>
#include <string>

#include "app/AppContext.h"
#include "app/SystemData.h"
#include "platform/Sjis.h"
#include "script/SaveData.h"

namespace {

// Labels and values take alternate ids, so fifty cells use 1001 to 1100 and 1103 to 1202. The page
// buttons sit right after each range, so a larger page would run into their ids.
constexpr int32_t kFirstLocalLabel = 1001;
constexpr int32_t kFirstGlobalLabel = 1103;
constexpr uint32_t kWhite = 0x00FFFFFF;
// The value columns in client pixels: column i spans x 51 + 105i to 85 + 105i.
constexpr int32_t kColumnLeft = 51, kColumnWidth = 34, kColumnPitch = 105;
// kPanelHeight must stay kRows * kRowHeight, or HitTest would count rows into the next column.
constexpr int32_t kLocalTop = 11, kGlobalTop = 233, kPanelHeight = 180, kRowHeight = 18;
// GetDlgItemText limits of the SET handlers.
constexpr int32_t kLabelTextMax = 400, kValueTextMax = 20;

// Fetches the arrays on each call and keeps no pointer, so the window follows whichever game state
// is current.
class GameFlagSources final : public FlagWindowSources {
public:
    int32_t* LocalFlags() override { return g_SaveData.Current().localFlags; }
    int32_t* GlobalFlags() override { return g_SystemData.block.globalFlags; }
    void PlayChime() override { g_AppContext.PlayFlagChime(); }
};

GameFlagSources g_GameFlagSources;

// "f" + n or "g" + n, appended rather than joined with + (GCC 12 at -O3 warns falsely on the join).
std::string FlagLabel(bool global, int32_t n)
{
    std::string label(global ? "g" : "f");
    label += std::to_string(n);
    return label;
}

// atoi for the digits the edits hold, saturating instead of overflowing.
int32_t ParseValue(const char* s)
{
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    int64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        // Capped at each digit, so v cannot outgrow 64 bits. The cap is one past INT32_MAX to let
        // INT32_MIN through: 3000000000 ends as 2147483647, -3000000000 as -2147483648.
        if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
    }
    if (negative) v = -v;
    return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

// The halves are signed: 0xFFFF is -1, a point outside the client area, which HitTest then
// rejects.
int16_t LowWord(platform::LParam l) { return int16_t(uint16_t(uint32_t(l) & 0xFFFF)); }
int16_t HighWord(platform::LParam l) { return int16_t(uint16_t((uint32_t(l) >> 16) & 0xFFFF)); }

} // namespace

FlagWindow::~FlagWindow()
{
    if (highlightBrush) DeleteBrush();
}

int32_t* FlagWindow::Flags(char panel)
{
    FlagWindowSources& s = sources ? *sources : g_GameFlagSources;
    return panel == kGlobalPanel ? s.GlobalFlags() : s.LocalFlags();
}

void FlagWindow::Attach(platform::WindowHandle d)
{
    for (int32_t j = 0; j < kPerPage; ++j) {
        localLabelIds[j] = kFirstLocalLabel + 2 * j;
        localValueIds[j] = kFirstLocalLabel + 2 * j + 1;
        globalLabelIds[j] = kFirstGlobalLabel + 2 * j;
        globalValueIds[j] = kFirstGlobalLabel + 2 * j + 1;
    }
    for (int32_t i = 0; i < kColumns; ++i) {
        const int32_t left = kColumnLeft + kColumnPitch * i;
        localColumns[i] = {left, kLocalTop, left + kColumnWidth, kLocalTop + kPanelHeight};
        globalColumns[i] = {left, kGlobalTop, left + kColumnWidth, kGlobalTop + kPanelHeight};
    }
    dialog = d;
    localPage = globalPage = 0;
    highlightLocalControl = highlightGlobalControl = 0;
    // Matches the half height set at WM_INITDIALOG; the toggle doubles or halves by this value
    // alone.
    expanded = 0;
    highlightLocalFlag = highlightGlobalFlag = kNoFlag;
    // A second Attach would otherwise leak the first one's brush.
    if (highlightBrush) platform::DeleteObject(highlightBrush);
    highlightBrush = platform::CreateSolidBrush(kWhite);
}

void FlagWindow::RefreshAll()
{
    FillLocalPage();
    FillGlobalPage();
}

// The same fifty controls serve every page, so the highlighted control must be looked up again
// when the page or the marked flag changes. With highlight false the stored handle stays and just
// the texts are rewritten.
void FlagWindow::FillPage(bool global, bool highlight)
{
    const int32_t page = global ? globalPage : localPage;
    const int32_t* labels = global ? globalLabelIds : localLabelIds;
    const int32_t* values = global ? globalValueIds : localValueIds;
    const uint16_t marked = global ? highlightGlobalFlag : highlightLocalFlag;
    platform::WindowHandle& control = global ? highlightGlobalControl : highlightLocalControl;
    const int32_t* flags = Flags(global ? kGlobalPanel : kLocalPanel);
    // A highlight whose flag is on another page is not shown on this one.
    if (highlight) control = 0;
    for (int32_t j = 0; j < kPerPage; ++j) {
        const int32_t n = page * kPerPage + j;
        // Flag 112 on local page 2 is j = 12, so the control with id 1026 is marked. The handle is
        // stored before the text is set, so a repaint caused by the new text already finds it.
        if (highlight && n == marked) control = platform::GetDlgItem(dialog, values[j]);
        platform::SetDlgItemText(dialog, labels[j], FlagLabel(global, n).c_str());
        platform::SetDlgItemText(dialog, values[j], std::to_string(flags[n]).c_str());
    }
}

void FlagWindow::FillLocalPage() { FillPage(false, false); }
void FlagWindow::FillGlobalPage() { FillPage(true, false); }
void FlagWindow::ShowLocalPage() { FillPage(false, true); }
void FlagWindow::ShowGlobalPage() { FillPage(true, true); }

void FlagWindow::PrevLocalPage()
{
    if (localPage <= 0) return;
    highlightLocalControl = 0;
    --localPage;
    ShowLocalPage();
}

void FlagWindow::NextLocalPage()
{
    if (localPage >= kLastPage) return;
    highlightLocalControl = 0;
    ++localPage;
    ShowLocalPage();
}

void FlagWindow::PrevGlobalPage()
{
    if (globalPage <= 0) return;
    highlightGlobalControl = 0;
    --globalPage;
    ShowGlobalPage();
}

void FlagWindow::NextGlobalPage()
{
    if (globalPage >= kLastPage) return;
    highlightGlobalControl = 0;
    ++globalPage;
    ShowGlobalPage();
}

// Writes *panel on a hit and leaves it alone on a miss, so callers must check for kNoFlag first.
uint16_t FlagWindow::HitTest(int32_t x, int32_t y, char* panel) const
{
    auto inside = [x, y](const platform::Rect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
    for (int32_t i = 0; i < kColumns; ++i) {
        int32_t r = 0, page = 0;
        if (inside(localColumns[i])) {
            if (panel) *panel = kLocalPanel;
            r = y - kLocalTop;
            page = localPage;
        } else if (inside(globalColumns[i])) {
            if (panel) *panel = kGlobalPanel;
            r = y - kGlobalTop;
            page = globalPage;
        } else {
            continue;
        }
        // Flags run down a column, then right. Local point (160, 50) on page 2 is column 1, row
        // (50 - 11) / 18 = 2, so flag 2 + 10 + 100 = 112.
        return uint16_t(r / kRowHeight + kRows * i + kPerPage * page);
    }
    return kNoFlag;
}

int32_t FlagWindow::GetFlag(char panel, uint16_t index)
{
    return index < kFlagCount ? Flags(panel)[index] : 0;
}

// Rewrites the panel's visible page even if the flag is on another one. The highlight does not
// move, since it marks changes reported through OnFlagChanged.
void FlagWindow::SetFlag(char panel, uint16_t index, int32_t value)
{
    if (index >= kFlagCount) return;
    Flags(panel)[index] = value;
    if (panel == kGlobalPanel)
        FillGlobalPage();
    else
        FillLocalPage();
}

platform::BrushHandle FlagWindow::OnCtlColorStatic(uintptr_t, platform::WindowHandle control) const
{
    // Both handles are 0 while nothing is marked, so a zero control must be ruled out or it would
    // match.
    if (control != 0 && (control == highlightLocalControl || control == highlightGlobalControl)) return highlightBrush;
    return 0;
}

// Does not turn the page: a flag on another page gets its highlight when that page is opened,
// since the page buttons use the same Show calls. The other panel keeps its own mark.
void FlagWindow::OnFlagChanged(char panel, uint16_t index)
{
    // Only while the window is there: in mode 5 it never was, and a closed one stays shut.
    if (!platform::IsDialog(dialog)) return;
    FlagWindowSources& s = sources ? *sources : g_GameFlagSources;
    s.PlayChime();
    if (panel == kGlobalPanel)
        highlightGlobalFlag = index;
    else
        highlightLocalFlag = index;
    ShowLocalPage();
    ShowLocalPage();
    ShowGlobalPage();
    ShowGlobalPage();
}

void FlagWindow::DeleteBrush()
{
    platform::DeleteObject(highlightBrush);
    // Zero tells the destructor and Attach that there is nothing left to free.
    highlightBrush = 0;
}

void FlagWindow::OnSet(bool global)
{
    const int32_t labelId = global ? kGlobalEditLabel : kLocalEditLabel;
    const int32_t editId = global ? kGlobalEdit : kLocalEdit;
    const int32_t setId = global ? kGlobalSet : kLocalSet;
    char label[kLabelTextMax] = {};
    char value[kValueTextMax] = {};
    platform::GetDlgItemText(dialog, labelId, label, kLabelTextMax);
    platform::GetDlgItemText(dialog, editId, value, kValueTextMax);
    // The flag number travels in the label's text: "f12" without its first letter gives 12, so
    // turning the page between click and SET still writes the clicked flag. An empty label gives
    // -1 and writes nothing.
    const int32_t index = label[0] ? ParseValue(label + 1) : -1;
    if (index >= 0 && index < kFlagCount) SetFlag(global ? kGlobalPanel : kLocalPanel, uint16_t(index), ParseValue(value));
    platform::ShowDlgItem(dialog, labelId, platform::SW_HIDE);
    platform::ShowDlgItem(dialog, editId, platform::SW_HIDE);
    platform::ShowDlgItem(dialog, setId, platform::SW_HIDE);
}

void FlagWindow::OnCellClick(int32_t x, int32_t y)
{
    char panel = 0;
    const uint16_t index = HitTest(x, y, &panel);
    if (index == kNoFlag) return;
    const bool global = panel == kGlobalPanel;
    const int32_t labelId = global ? kGlobalEditLabel : kLocalEditLabel;
    const int32_t editId = global ? kGlobalEdit : kLocalEdit;
    platform::ShowDlgItem(dialog, labelId, platform::SW_SHOWNORMAL);
    platform::ShowDlgItem(dialog, editId, platform::SW_SHOWNORMAL);
    platform::ShowDlgItem(dialog, global ? kGlobalSet : kLocalSet, platform::SW_SHOWNORMAL);
    platform::SetDlgItemText(dialog, labelId, FlagLabel(global, index).c_str());
    // A negative flag puts a minus sign in the edit, so ParseValue has to accept one although
    // typing is limited to digits.
    platform::SetDlgItemText(dialog, editId, std::to_string(GetFlag(panel, index)).c_str());
    platform::SetDlgItemFocus(dialog, editId);
    platform::SetEditSelection(dialog, editId, 0, -1);
}

platform::LResult FlagWindow::HandleMessage(platform::WindowHandle d, uint32_t message, platform::WParam wParam,
                                            platform::LParam lParam)
{
    using namespace platform;
    switch (message) {
    case WM_INITDIALOG: {
        // Only the local half shows at first.
        Rect r;
        GetWindowRect(d, &r);
        SetWindowPos(d, r.left, r.top, r.right - r.left, (r.bottom - r.top) / 2, SWP_NOZORDER | SWP_SHOWWINDOW);
        ShowDialog(d, SW_SHOWNORMAL);
        for (int32_t id : {kLocalEditLabel, kLocalEdit, kLocalSet, kGlobalEditLabel, kGlobalEdit, kGlobalSet})
            ShowDlgItem(d, id, SW_HIDE);
        return 1;
    }
    case WM_CLOSE:
    case WM_DESTROY:
        EndDialog(d, 0);
        return 1;
    case WM_COMMAND:
        switch (int32_t(wParam & 0xFFFF)) {
        case IDCANCEL: EndDialog(d, 0); break;
        case kLocalPrev: PrevLocalPage(); break;
        case kLocalNext: NextLocalPage(); break;
        case kGlobalPrev: PrevGlobalPage(); break;
        case kGlobalNext: NextGlobalPage(); break;
        case kToggleGlobal: {
            Rect r;
            GetWindowRect(d, &r);
            const int32_t height = r.bottom - r.top;
            // The global grid lies in the lower half, so height alone shows or hides it: 400
            // becomes 800, then 400 again.
            SetWindowPos(d, r.left, r.top, r.right - r.left, expanded == 1 ? height / 2 : height * 2, SWP_NOZORDER);
            expanded = expanded == 1 ? 0 : 1;
            break;
        }
        case kLocalSet: OnSet(false); break;
        case kGlobalSet: OnSet(true); break;
        default: break;
        }
        return 1;
    case WM_CTLCOLORSTATIC:
        return LResult(OnCtlColorStatic(uintptr_t(wParam), WindowHandle(lParam)));
    // Cells are found by client position, not by control, so the pixel constants must match the
    // template's layout.
    case WM_LBUTTONDOWN:
        OnCellClick(LowWord(lParam), HighWord(lParam));
        return 1;
    default:
        return 0;
    }
}

platform::LResult FlagWindowProc(platform::WindowHandle dialog, uint32_t message, platform::WParam wParam,
                                 platform::LParam lParam)
{
    return g_FlagWindow.HandleMessage(dialog, message, wParam, lParam);
}

const platform::DialogTemplate& FlagWindowTemplate()
{
    static const platform::DialogTemplate t = [] {
        using platform::ControlKind;
        using FW = FlagWindow;
        platform::DialogTemplate d;
        d.caption = "FLAG WINDOW";
        d.x = -200, d.y = -200, d.width = 417, d.height = 281;
        d.fontFace = platform::Sjis("ＭＳ ゴシック");
        d.fontPoints = 9;
        const uint32_t cell = platform::kControlCentre | platform::kControlBorder;
        // Positions are in dialog units. The pitch of 70 by 12 equals HitTest's 105 by 18 pixels
        // at 1.5 pixels a unit, a scale that depends on the font, so a new font or pitch needs new
        // pixel constants.
        auto grid = [&](int32_t firstId, int32_t top) {
            for (int32_t j = 0; j < FW::kPerPage; ++j) {
                // Fills a column before moving right, as HitTest counts: j = 23 is column 2, row
                // 3, at x 149, y 44 in the local grid.
                const int32_t x = 9 + 70 * (j / FW::kRows), y = top + 12 * (j % FW::kRows);
                d.controls.push_back({ControlKind::Static, firstId + 2 * j, x, y, 21, 8, 0, "F999"});
                d.controls.push_back({ControlKind::Static, firstId + 2 * j + 1, x + 22, y - 2, 23, 12, cell, "0"});
            }
        };
        grid(kFirstLocalLabel, 8);
        d.controls.push_back({ControlKind::Button, FW::kLocalPrev, 339, 85, 33, 20, 0, "<<"});
        d.controls.push_back({ControlKind::Button, FW::kLocalNext, 381, 85, 33, 20, 0, ">>"});
        d.controls.push_back({ControlKind::Static, platform::IDC_STATIC, 342, 8, 40, 8, 0, platform::Sjis("ローカル")});
        // Starts below half of the 281 height, so the halved window hides it.
        grid(kFirstGlobalLabel, 156);
        d.controls.push_back({ControlKind::Button, FW::kGlobalPrev, 339, 254, 33, 20, 0, "<<"});
        d.controls.push_back({ControlKind::Button, FW::kGlobalNext, 381, 254, 33, 20, 0, ">>"});
        d.controls.push_back(
            {ControlKind::Static, platform::IDC_STATIC, 342, 156, 48, 8, 0, platform::Sjis("グローバル")});
        d.controls.push_back(
            {ControlKind::Button, FW::kToggleGlobal, 339, 111, 75, 15, 0, platform::Sjis("Global表示/非表示")});
        d.controls.push_back({ControlKind::Static, FW::kLocalEditLabel, 344, 21, 24, 8, 0, "Static"});
        d.controls.push_back(
            {ControlKind::Edit, FW::kLocalEdit, 370, 18, 42, 14, platform::kControlBorder | platform::kControlDigitsOnly, ""});
        d.controls.push_back({ControlKind::Button, FW::kLocalSet, 371, 35, 42, 15, 0, "SET"});
        d.controls.push_back({ControlKind::Static, FW::kGlobalEditLabel, 343, 172, 24, 8, 0, "Static"});
        d.controls.push_back({ControlKind::Edit, FW::kGlobalEdit, 369, 168, 42, 14,
                              platform::kControlBorder | platform::kControlDigitsOnly, ""});
        d.controls.push_back({ControlKind::Button, FW::kGlobalSet, 370, 185, 42, 15, 0, "SET"});
        return d;
    }();
    return t;
}
