// Dialogs on the SDL backend: a window of their own, painted with the text service, and
// the events of that window reach the dialog, never the main window.
#include <chrono>
#include <cstdlib>
#include <functional>

#include "PlatformTestSupport.h"
#include "platform/Dialog.h"
#include "platform/headless/HeadlessDialog.h"
#include "platform/sdl/SdlDialogTesting.h"
#include "tests/support/DisplayGate.h"

using namespace platform;
using plat_test::Inbox;

namespace {

constexpr int32_t kSdlFour = '4', kSdlA = 'a';
constexpr int32_t kCell = 10, kButton = 11, kEdit = 12;

struct Got {
    uint32_t message;
    WParam wParam;
};
// Global because Proc is a plain function; SetUp empties it so that one test can't see another's
// messages.
std::vector<Got> g_got;
BrushHandle g_white = 0;

// Records every message, answers with the white brush for the cell alone, and ends the dialog on
// WM_CLOSE.
LResult Proc(WindowHandle d, uint32_t m, WParam w, LParam l)
{
    g_got.push_back({m, w});
    if (m == WM_CTLCOLORSTATIC && l == LParam(GetDlgItem(d, kCell))) return LResult(g_white);
    if (m == WM_CLOSE) EndDialog(d, 0);
    return 0;
}

class SdlDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELM_NEED_DISPLAY(test_display::SdlDisplay(), "display");
        // The backend has to be chosen before the brush and the window are created, as both belong
        // to it.
        ASSERT_TRUE(UseBackend(BackendKind::Sdl));
        Inbox().clear();
        g_got.clear();
        g_white = CreateSolidBrush(0x00FFFFFF);
        window = CreateMainWindow("dialog owner", plat_test::RecordingProc);
        ASSERT_NE(window, 0u);
        ShowWindow(window, SW_SHOWNORMAL);
    }
    void TearDown() override
    {
        // Dialogs go first, while their owner and the brush they paint with still exist; the
        // switch back to headless comes last.
        headless::ResetDialogs();
        DeleteObject(g_white);
        if (IsWindow(window)) DestroyWindow(window);
        UseBackend(BackendKind::Headless);
    }
    // Runs in real time: the condition is tested before each message, an empty queue waits up to
    // 20 ms, and false means the deadline passed.
    bool PumpUntil(const std::function<bool()>& pred, int ms = 15000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        Message m;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (PeekMessage(&m, PM_REMOVE)) DispatchMessage(&m);
            else WaitMessage(20);
        }
        return true;
    }
    // Compares the low word only, since WM_COMMAND carries the control's id there and the
    // notification code above it.
    bool Got(uint32_t message, WParam wParam) const
    {
        for (const auto& g : g_got)
            if (g.message == message && (g.wParam & 0xFFFF) == wParam) return true;
        return false;
    }
    WindowHandle window = 0;
};

TEST_F(SdlDialog, PaintsItsControlsAndTakesItsOwnWindowsEvents)
{
    DialogTemplate t;
    t.caption = "SDL DIALOG";
    t.width = 200, t.height = 80;
    t.fontFace = "Sans";
    t.fontPoints = 9;
    t.controls = {
        {ControlKind::Static, kCell, 10, 10, 40, 12, kControlCentre | kControlBorder, "7"},
        {ControlKind::Button, kButton, 100, 10, 40, 20, 0, "OK"},
        {ControlKind::Edit, kEdit, 10, 40, 40, 14, kControlBorder | kControlDigitsOnly, ""},
    };
    const WindowHandle d = CreateDialogParam(t, window, Proc, 0);
    ASSERT_NE(d, 0u);
    ASSERT_TRUE(SetWindowPos(d, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW));
    sdl::PaintDialogsNow();
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(sdl::DialogPicture(d, &px, &w, &h));
    // Template units scale by 1.5 with this font, so 200 by 80 becomes 300 by 120. The cell at
    // (10, 10) therefore starts at pixel (15, 15), where its frame is sampled.
    ASSERT_EQ(w, 300);
    ASSERT_EQ(h, 120);
    auto at = [&](int32_t x, int32_t y) { return px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF; };
    EXPECT_EQ(at(5, 5), 0xF0F0F0u) << "the dialog's face";
    EXPECT_EQ(at(17, 17), 0xFFFFFFu) << "the cell asks for the white brush";
    EXPECT_EQ(at(15, 15), 0x646464u) << "its frame";
    EXPECT_EQ(at(152, 17), 0xE1E1E1u) << "the button's face";
    EXPECT_TRUE(Got(WM_CTLCOLORSTATIC, 0));

    // The button covers pixels 150 to 210 across and 15 to 45 down, so this is its centre.
    sdl::InjectDialogButton(d, 1, true, 180, 30);
    sdl::InjectDialogButton(d, 1, false, 180, 30);
    ASSERT_TRUE(PumpUntil([&] { return Got(WM_COMMAND, kButton); }));

    sdl::InjectDialogButton(d, 1, true, 30, 70);
    sdl::InjectDialogButton(d, 1, false, 30, 70);
    // The click above gave the edit field the focus. It takes digits only, so the letter is
    // dropped and just "4" remains.
    sdl::InjectDialogKey(d, kSdlA);
    sdl::InjectDialogKey(d, kSdlFour);
    ASSERT_TRUE(PumpUntil([&] { return headless::DialogItemText(d, kEdit) == "4"; }));

    // Reaches Proc as WM_CLOSE, which calls EndDialog, so the wait is for the handle to stop being
    // a dialog.
    sdl::InjectDialogClose(d);
    ASSERT_TRUE(PumpUntil([&] { return !IsDialog(d); }));
    // The inbox belongs to the owner window. A stray WM_CLOSE there would also have destroyed it
    // through the default handling.
    for (const auto& r : Inbox()) {
        EXPECT_NE(r.message, WM_LBUTTONDOWN) << "a dialog's click reached the main window";
        EXPECT_NE(r.message, WM_KEYDOWN);
        EXPECT_NE(r.message, WM_CLOSE);
    }
    EXPECT_TRUE(IsWindow(window));
}

} // namespace
