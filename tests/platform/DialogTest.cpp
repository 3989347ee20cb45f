// Modeless dialogs on the headless backend: the unit rule, the dialog procedure's
// messages, control texts, clicks and typing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/headless/Headless.h"
#include "platform/headless/HeadlessDialog.h"

namespace {

namespace hl = platform::headless;
using namespace platform;

struct Got {
    WindowHandle dialog;
    uint32_t message;
    WParam wParam;
    LParam lParam;
};

// Made on first use and shared by all tests in the process, so a test must clear it before
// counting messages.
std::vector<Got>& Inbox()
{
    static std::vector<Got> inbox;
    return inbox;
}

// Read by Proc: the static whose handle is g_highlighted is painted with g_brush. A test that sets
// them puts g_highlighted back to 0.
BrushHandle g_brush = 0;
WindowHandle g_highlighted = 0;

// Records the message before acting on it, so even the one that ends the dialog is in the inbox.
LResult Proc(WindowHandle d, uint32_t m, WParam w, LParam l)
{
    Inbox().push_back({d, m, w, l});
    // lParam is the handle of the static about to be painted; the others get 0, meaning no brush
    // of their own.
    if (m == WM_CTLCOLORSTATIC) return l == LParam(g_highlighted) ? LResult(g_brush) : 0;
    if (m == WM_CLOSE) EndDialog(d, 0);
    // Answering 1 to WM_INITDIALOG accepts the default focus. Everything else is left to the
    // dialog with 0.
    return m == WM_INITDIALOG ? 1 : 0;
}

constexpr int32_t kLabel = 10, kButton = 11, kEdit = 12, kPlainEdit = 13;

// Sizes are in dialog units, which 9 points turn into 1.5 pixels each: 200 by 100 becomes 300 by
// 150. The tests' pixel numbers depend on these values.
DialogTemplate Sample()
{
    DialogTemplate t;
    t.caption = "SAMPLE";
    t.x = 20, t.y = 10, t.width = 200, t.height = 100;
    t.fontFace = "Sans";
    t.fontPoints = 9;
    t.controls = {
        {ControlKind::Static, kLabel, 10, 10, 40, 12, kControlCentre | kControlBorder, "label"},
        {ControlKind::Button, kButton, 100, 10, 40, 20, 0, "OK"},
        {ControlKind::Edit, kEdit, 10, 40, 40, 14, kControlBorder | kControlDigitsOnly, ""},
        {ControlKind::Edit, kPlainEdit, 10, 60, 40, 14, 0, ""},
        {ControlKind::Static, IDC_STATIC, 100, 60, 40, 8, 0, "fixed"},
    };
    return t;
}

struct Dialogs : ::testing::Test {
    void SetUp() override
    {
        hl::Reset();
        hl::ResetDialogs();
        // Cleared before the dialog is made, because creation itself sends WM_INITDIALOG, which
        // one test expects as the sole entry.
        Inbox().clear();
        owner = CreateMainWindow("owner", DefWindowProc);
        // The 77 comes back as the lParam of WM_INITDIALOG.
        dialog = CreateDialogParam(Sample(), owner, Proc, 77);
        ASSERT_NE(dialog, 0u);
    }
    void TearDown() override
    {
        hl::ResetDialogs();
        hl::Reset();
    }
    std::vector<uint32_t> Messages() const
    {
        std::vector<uint32_t> out;
        for (const Got& g : Inbox()) out.push_back(g.message);
        return out;
    }
    WindowHandle owner = 0, dialog = 0;
};

TEST(DialogUnits, NinePointsGiveOneAndAHalfPixelsAUnit)
{
    // {points, base x, base y}
    const int32_t cases[][3] = {{9, 6, 12}, {8, 5, 11}, {12, 8, 16}};
    // A horizontal unit is a quarter of base x and a vertical one an eighth of base y, so 9 points
    // give 6 / 4 and 12 / 8, both 1.5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(DialogUnitsOf(c[0]).x, c[1]);
        EXPECT_EQ(DialogUnitsOf(c[0]).y, c[2]);
    }
    DialogTemplate t;
    t.fontPoints = 9;
    // Edges convert one by one, rounded half away from zero: 281 units are 421.5 pixels.
    const Rect r = DialogUnitsToPixels(t, {-200, 70, 31, 281});
    EXPECT_EQ(r.left, -300);
    EXPECT_EQ(r.top, 105);
    // 31 units are 46.5 pixels, rounded up to 47.
    EXPECT_EQ(r.right, 47);
    EXPECT_EQ(r.bottom, 422);
    // -1.5 goes to -2, away from zero, and a zero divisor yields -1 instead of a fault.
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv(3, 1, 2), 2);
    EXPECT_EQ(MulDiv(5, 1, 0), -1);
}

TEST_F(Dialogs, CreationPlacesItFromTheOwnersOriginAndSendsInitDialog)
{
    ASSERT_EQ(Inbox().size(), 1u);
    EXPECT_EQ(Inbox()[0].message, WM_INITDIALOG);
    EXPECT_EQ(Inbox()[0].lParam, 77);
    // wParam names the control that gets the default focus. The label comes first in the template,
    // but a static cannot take focus, so it is the button.
    EXPECT_EQ(Inbox()[0].wParam, WParam(GetDlgItem(dialog, kButton)));
    const Point origin = hl::WindowOrigin();
    Rect r;
    ASSERT_TRUE(GetWindowRect(dialog, &r));
    // The template's 20, 10 become 30, 15 pixels, counted from the owner's origin and not from the
    // screen corner.
    EXPECT_EQ(r.left, origin.x + 30);
    EXPECT_EQ(r.top, origin.y + 15);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 150);
    EXPECT_FALSE(IsDialogVisible(dialog)) << "made hidden; the procedure shows it";
    const Rect label = hl::DialogItemRect(dialog, kLabel);
    EXPECT_EQ(label.left, 15);
    EXPECT_EQ(label.top, 15);
    // Edges are relative to the dialog: 10 + 40 units end at 75 pixels, and 10 + 12 at 33.
    EXPECT_EQ(label.right, 75);
    EXPECT_EQ(label.bottom, 33);
    EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog, kEdit)), kEdit);
    // IDC_STATIC is the shared id of controls nobody addresses, so looking it up finds nothing.
    EXPECT_EQ(GetDlgItem(dialog, IDC_STATIC), 0u);

    // What cannot be a dialog is refused.
    DialogTemplate empty = Sample();
    empty.width = 0;
    EXPECT_EQ(CreateDialogParam(empty, owner, Proc, 0), 0u);
    EXPECT_EQ(CreateDialogParam(Sample(), owner, nullptr, 0), 0u);
}

TEST_F(Dialogs, TextsAreCopiedTruncatedAndLoggedOnlyWhenTheyChange)
{
    // Drops the lines from creation, so that only changes made by this test are counted.
    hl::ClearLog();
    EXPECT_TRUE(SetDlgItemText(dialog, kLabel, "12345"));
    EXPECT_TRUE(SetDlgItemText(dialog, kLabel, "12345"));
    char buf[4] = {'x', 'x', 'x', 'x'};
    // Four bytes hold three characters and the terminator; the result leaves the terminator out.
    EXPECT_EQ(GetDlgItemText(dialog, kLabel, buf, 4), 3u);
    EXPECT_STREQ(buf, "123");
    EXPECT_FALSE(SetDlgItemText(dialog, 999, "x"));
    EXPECT_EQ(GetDlgItemText(dialog, 999, buf, 4), 0u);
    // An unknown item still empties the buffer, so a caller never reads the old text.
    EXPECT_STREQ(buf, "");

    // Brush and handle must be set before the next text change, because the line logged for it
    // includes the background colour.
    g_brush = CreateSolidBrush(0x00FFFFFF);
    g_highlighted = GetDlgItem(dialog, kLabel);
    SetDlgItemText(dialog, kLabel, "\x82\xA0");
    uint32_t colour = 0;
    EXPECT_TRUE(hl::DialogItemBackground(dialog, kLabel, &colour));
    EXPECT_EQ(colour, 0x00FFFFFFu);
    EXPECT_FALSE(hl::DialogItemBackground(dialog, kEdit, &colour)) << "edits are not statics";
    EXPECT_TRUE(DeleteObject(g_brush));
    // The first delete used up the handle, so a second one reports failure.
    EXPECT_FALSE(DeleteObject(g_brush));
    EXPECT_FALSE(hl::DialogItemBackground(dialog, kLabel, &colour)) << "a deleted brush paints nothing";
    g_highlighted = 0;

    std::vector<std::string> lines;
    for (const std::string& l : hl::Log())
        if (l.find(" dialog ") != std::string::npos) lines.push_back(l.substr(l.find(" dialog ") + 1));
    // The repeated "12345" and the unknown item leave no line, so two remain: one per real change.
    // The number 1 relies on SetUp resetting the dialogs.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "dialog 1 item 10 \"12345\"");
    // Bytes outside ASCII are logged as escapes, which keeps the log readable in any encoding.
    EXPECT_EQ(lines[1], "dialog 1 item 10 \"\\x82\\xA0\" back=FFFFFF");
}

TEST_F(Dialogs, ClicksReachButtonsEditsAndTheDialogBehindStatics)
{
    // Removes the WM_INITDIALOG left by SetUp.
    Inbox().clear();
    hl::ClickDialogItem(dialog, kButton);
    // One message only: the button consumes the press, and the procedure hears just the command.
    ASSERT_EQ(Inbox().size(), 1u);
    EXPECT_EQ(Inbox()[0].message, WM_COMMAND);
    EXPECT_EQ(Inbox()[0].wParam, WParam(kButton)); // BN_CLICKED in the high word
    EXPECT_EQ(Inbox()[0].lParam, LParam(GetDlgItem(dialog, kButton)));

    // A static (and empty space) lets the click through, with client pixels.
    Inbox().clear();
    hl::ClickDialog(dialog, 20, 300);
    // This point lies inside the label, which spans 15 to 75 by 15 to 33, yet the dialog gets the
    // press.
    hl::ClickDialog(dialog, 16, 16);
    ASSERT_EQ(Messages(), (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
    // x sits in the low word and y in the high word. The point is passed on as given, though 300
    // is more than the dialog's height of 150.
    EXPECT_EQ(Inbox()[0].lParam, LParam(20 | (300 << 16)));
    EXPECT_EQ(Inbox()[1].wParam, WParam(MK_LBUTTON));

    // A hidden button is not there; a press released elsewhere clicks nothing.
    Inbox().clear();
    ShowDlgItem(dialog, kButton, SW_HIDE);
    EXPECT_FALSE(IsDlgItemVisible(dialog, kButton));
    // With the button hidden, the same click falls through to the dialog as a plain press.
    hl::ClickDialogItem(dialog, kButton);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_LBUTTONDOWN}));

    // Esc and the close box.
    Inbox().clear();
    // Esc arrives as a command with IDCANCEL. Proc does nothing with it, so the dialog is still
    // alive for the close box, whose WM_CLOSE makes Proc end it.
    hl::PressDialogKey(dialog, VK_ESCAPE);
    ASSERT_EQ(Messages(), (std::vector<uint32_t>{WM_COMMAND}));
    EXPECT_EQ(Inbox()[0].wParam, WParam(IDCANCEL));
    hl::ClickDialogCloseBox(dialog);
    EXPECT_TRUE(hl::DialogEnded(dialog));
}

TEST_F(Dialogs, DigitsOnlyEditTakesDigitsAndReplacesTheSelection)
{
    hl::ClickDialogItem(dialog, kEdit);
    EXPECT_EQ(hl::DialogFocus(dialog), kEdit);
    // The result counts the characters accepted: of six typed, only 1, 2 and 3 get in.
    EXPECT_EQ(hl::TypeDialogText(dialog, "1a2-3 "), 3);
    EXPECT_EQ(hl::DialogItemText(dialog, kEdit), "123");
    // Backspace at the end turns 123 into 12, Home moves the caret to the front, and Delete
    // removes the 1.
    hl::PressDialogKey(dialog, VK_BACK);
    hl::PressDialogKey(dialog, VK_HOME);
    hl::PressDialogKey(dialog, VK_DELETE);
    EXPECT_EQ(hl::DialogItemText(dialog, kEdit), "2");

    SetDlgItemText(dialog, kEdit, "4567");
    // An end of -1 means the end of the text, so the whole of 4567 is selected as 0 to 4 and the
    // next character replaces it.
    EXPECT_TRUE(SetEditSelection(dialog, kEdit, 0, -1));
    size_t a = 9, b = 9;
    ASSERT_TRUE(hl::DialogSelection(dialog, kEdit, &a, &b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 4u);
    hl::TypeDialogText(dialog, "8");
    EXPECT_EQ(hl::DialogItemText(dialog, kEdit), "8");

    // A plain edit takes anything; Backspace keeps a double-byte character whole.
    ASSERT_TRUE(SetDlgItemFocus(dialog, kPlainEdit));
    SetDlgItemText(dialog, kPlainEdit, "a\x82\xA0");
    // Positions count bytes: 3 is behind the letter and the two bytes of one Japanese character.
    SetEditSelection(dialog, kPlainEdit, 3, 3);
    hl::PressDialogKey(dialog, VK_BACK);
    EXPECT_EQ(hl::DialogItemText(dialog, kPlainEdit), "a");
    EXPECT_EQ(hl::TypeDialogText(dialog, "x-"), 2);
    EXPECT_EQ(hl::DialogItemText(dialog, kPlainEdit), "ax-");

    // Hiding the focused edit takes the focus away: typing goes nowhere.
    ShowDlgItem(dialog, kPlainEdit, SW_HIDE);
    EXPECT_EQ(hl::TypeDialogText(dialog, "9"), 0);
}

TEST_F(Dialogs, AnEndedDialogIsHiddenAndDeaf)
{
    // SWP_NOSIZE makes the zero sizes meaningless, so the width stays 300. The later call does the
    // reverse with SWP_NOMOVE and keeps 5, 6.
    SetWindowPos(dialog, 5, 6, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    Rect r;
    GetWindowRect(dialog, &r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_TRUE(IsDialogVisible(dialog));
    SetWindowPos(dialog, 0, 0, 120, 70, SWP_NOMOVE);
    GetWindowRect(dialog, &r);
    EXPECT_EQ(r.top, 6);
    EXPECT_EQ(r.bottom - r.top, 70);

    EXPECT_TRUE(EndDialog(dialog, 0));
    EXPECT_FALSE(IsDialog(dialog));
    EXPECT_FALSE(IsDialogVisible(dialog));
    // Emptied after the end, so that anything found below must come from the click or the key.
    Inbox().clear();
    hl::ClickDialogItem(dialog, kButton);
    hl::PressDialogKey(dialog, VK_ESCAPE);
    EXPECT_TRUE(Inbox().empty());
    EXPECT_FALSE(SetDlgItemText(dialog, kLabel, "late"));
    // The headless side can still read the last text of an ended dialog, which shows that the
    // refused change left no trace.
    EXPECT_EQ(hl::DialogItemText(dialog, kLabel), "label");
    EXPECT_FALSE(GetWindowRect(dialog, &r));
    // Ending works once; a second call finds no live dialog.
    EXPECT_FALSE(EndDialog(dialog, 0));

    // A null handle is no dialog at all.
    EXPECT_FALSE(SetDlgItemText(0, kLabel, "x"));
    EXPECT_FALSE(ShowDlgItem(0, kLabel, SW_HIDE));
    EXPECT_EQ(GetDlgItem(0, kLabel), 0u);

    hl::ResetDialogs();
    EXPECT_TRUE(hl::Dialogs().empty());
}

} // namespace
