// The FLAG WINDOW and the running-scenario display on the headless backend.
#include <gtest/gtest.h>

#include <string>

#include "app/FlagWindow.h"
#include "app/ScenarioWindow.h"
#include "platform/Sjis.h"
#include "platform/headless/Headless.h"
#include "platform/headless/HeadlessDialog.h"

namespace {

namespace hl = platform::headless;
using FW = FlagWindow;

// Drives the flag window through its dialog procedure, simulated clicks and change notices, then
// reads back control texts, backgrounds and heights. The fake sources hold the two flag arrays and
// count chimes, so a test can write a flag behind the window's back or see what the window wrote.
// The window object is a global, which the fixture attaches to a fresh dialog and detaches again.
// The running-scenario display is tested at the end without the fixture.
struct FakeFlags : FlagWindowSources {
    int32_t local[800] = {};
    int32_t global[800] = {};
    int chimes = 0;
    int32_t* LocalFlags() override { return local; }
    int32_t* GlobalFlags() override { return global; }
    void PlayChime() override { ++chimes; }
};

// The sources are set before the dialog exists and the refresh comes last, since filling the cells
// needs both the flag arrays and an attached dialog.
struct FlagWindowFixture : ::testing::Test {
    void SetUp() override
    {
        hl::Reset();
        hl::ResetDialogs();
        g_FlagWindow.SetSources(&flags);
        owner = platform::CreateMainWindow("owner", platform::DefWindowProc);
        dialog = platform::CreateDialogParam(FlagWindowTemplate(), owner, FlagWindowProc, 0);
        ASSERT_NE(dialog, 0u);
        g_FlagWindow.Attach(dialog);
        g_FlagWindow.RefreshAll();
    }
    void TearDown() override
    {
        g_FlagWindow.DeleteBrush();
        g_FlagWindow.Attach(0);
        // A repeated delete, now with no dialog attached, has to be harmless.
        g_FlagWindow.DeleteBrush();
        g_FlagWindow.SetSources(nullptr);
        hl::ResetDialogs();
        hl::Reset();
    }
    std::string Text(int32_t id) const { return hl::DialogItemText(dialog, id); }
    // The value cell of a page's row j.
    static int32_t LocalValue(int32_t j) { return 1002 + 2 * j; }
    // Labels and values alternate, hence the step of two: row 49 has its label at 1201 and its
    // value at 1104 + 98 = 1202.
    static int32_t GlobalValue(int32_t j) { return 1104 + 2 * j; }
    // False both when the control reports no background and when it reports another colour.
    bool White(int32_t id) const
    {
        uint32_t colour = 0;
        return hl::DialogItemBackground(dialog, id, &colour) && colour == 0x00FFFFFF;
    }
    int32_t Height() const
    {
        platform::Rect r;
        platform::GetWindowRect(dialog, &r);
        return r.bottom - r.top;
    }
    // Pixel centre of a flag's value column (the click rectangles, not the controls).
    static int32_t ColumnX(int32_t i) { return 51 + 105 * i + 10; }
    // Rows are 18 pixels high and 5 lands inside one. The local half starts at 11 and the global
    // half at 233, so RowY(11, 2) is 52.
    static int32_t RowY(int32_t top, int32_t row) { return top + 18 * row + 5; }
    // Calls the procedure directly, without going through the button as ClickDialogItem does.
    void Command(int32_t id) { FlagWindowProc(dialog, platform::WM_COMMAND, platform::WParam(id), 0); }

    FakeFlags flags;
    platform::WindowHandle owner = 0, dialog = 0;
};

TEST_F(FlagWindowFixture, HitTestMapsColumnsRowsAndPages)
{
    // {x, y, local page, global page, flag, panel}
    const struct {
        // The cases sit on the edges: a column accepts x from 51 to 84, and the halves accept y
        // from 11 to 190 and from 233 to 412. The flag is page * 50 + column * 10 + row, so (370,
        // 412) on global page 6 gives 300 + 30 + 9 = 339.
        int32_t x, y, localPage, globalPage;
        uint16_t flag;
        // '=' stands for the local half, '>' for the global half, and 0 for a miss.
        char panel;
    } cases[] = {
        {51, 11, 0, 0, 0, '='},     {84, 28, 0, 0, 0, '='},      {85, 11, 0, 0, FW::kNoFlag, 0},
        {51, 29, 0, 0, 1, '='},     {471, 11, 0, 0, 40, '='},    {471, 190, 0, 0, 49, '='},
        {51, 233, 0, 0, 0, '>'},    {51, 191, 0, 0, FW::kNoFlag, 0}, {50, 100, 0, 0, FW::kNoFlag, 0},
        {51, 10, 0, 0, FW::kNoFlag, 0}, {51, 413, 0, 0, FW::kNoFlag, 0}, {160, 50, 3, 0, 150 + 10 + 2, '='},
        {370, 412, 0, 6, 300 + 30 + 9, '>'}, {120, 100, 0, 0, FW::kNoFlag, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        g_FlagWindow.localPage = c.localPage;
        g_FlagWindow.globalPage = c.globalPage;
        char panel = 0;
        EXPECT_EQ(g_FlagWindow.HitTest(c.x, c.y, &panel), c.flag);
        EXPECT_EQ(panel, c.panel);
    }
}

TEST_F(FlagWindowFixture, OpensCollapsedWithLabelsAndValuesOfPageZero)
{
    EXPECT_TRUE(platform::IsDialogVisible(dialog));
    EXPECT_EQ(Height(), 422 / 2);
    // The edit controls of both halves stay hidden until a cell is clicked.
    for (int32_t id : {1206, 1207, 1210, 1208, 1209, 1211}) EXPECT_FALSE(platform::IsDlgItemVisible(dialog, id)) << id;
    EXPECT_EQ(Text(1001), "f0");
    EXPECT_EQ(Text(1099), "f49");
    EXPECT_EQ(Text(1103), "g0");
    EXPECT_EQ(Text(1201), "g49");

    // Toggling the global half twice comes back to the collapsed height.
    Command(FW::kToggleGlobal);
    EXPECT_EQ(Height(), 422);
    EXPECT_EQ(g_FlagWindow.expanded, 1);
    Command(FW::kToggleGlobal);
    EXPECT_EQ(Height(), 211);
    EXPECT_EQ(g_FlagWindow.expanded, 0);
}

TEST_F(FlagWindowFixture, PagingStaysWithinZeroToSix)
{
    // Flag 349 is the last one that can be shown: page 6 starts at 300 and its last row is 49. The
    // arrays are longer than the pages reach.
    flags.local[349] = 5;
    Command(FW::kLocalPrev);
    EXPECT_EQ(g_FlagWindow.localPage, 0);
    for (int i = 0; i < 9; ++i) hl::ClickDialogItem(dialog, FW::kLocalNext);
    EXPECT_EQ(g_FlagWindow.localPage, 6);
    EXPECT_EQ(Text(1001), "f300");
    EXPECT_EQ(Text(LocalValue(49)), "5");
    Command(FW::kGlobalNext);
    Command(FW::kGlobalPrev);
    // One step back more than was taken forward, so the page has to stop at 0.
    Command(FW::kGlobalPrev);
    EXPECT_EQ(g_FlagWindow.globalPage, 0);
    EXPECT_EQ(Text(1103), "g0");
}

TEST_F(FlagWindowFixture, AChangedFlagIsHighlightedWhenItsPageShows)
{
    flags.local[123] = 9;
    g_FlagWindow.OnFlagChanged('=', 123);
    // The chime sounds even though the changed flag is on another page.
    EXPECT_EQ(flags.chimes, 1);
    EXPECT_EQ(g_FlagWindow.highlightLocalControl, 0u) << "page 0 does not show flag 123";
    Command(FW::kLocalNext);
    Command(FW::kLocalNext);
    // 123 = 100 + column 2 * 10 + row 3.
    EXPECT_TRUE(White(LocalValue(23)));
    EXPECT_EQ(Text(LocalValue(23)), "9");
    int whites = 0;
    // Both halves are counted, so a highlight in the wrong half or a second one would show up.
    for (int32_t j = 0; j < 50; ++j) whites += White(LocalValue(j)) + White(GlobalValue(j));
    EXPECT_EQ(whites, 1);

    // Paging away forgets the cell; a global change highlights in its own half.
    Command(FW::kLocalNext);
    EXPECT_FALSE(White(LocalValue(23)));
    flags.global[7] = -4;
    g_FlagWindow.OnFlagChanged('>', 7);
    EXPECT_TRUE(White(GlobalValue(7)));
    EXPECT_EQ(Text(GlobalValue(7)), "-4");

    // A later change off the page takes the highlight from the cell it left.
    g_FlagWindow.OnFlagChanged('>', 70);
    EXPECT_FALSE(White(GlobalValue(7)));
    EXPECT_EQ(flags.chimes, 3);
}

TEST_F(FlagWindowFixture, ClickingACellEditsItsValueAndSetWritesIt)
{
    flags.local[12] = 345;
    // Column 1, row 2 on page 0 is flag 10 + 2 = 12.
    hl::ClickDialog(dialog, ColumnX(1), RowY(11, 2));
    for (int32_t id : {1206, 1207, 1210}) EXPECT_TRUE(platform::IsDlgItemVisible(dialog, id)) << id;
    EXPECT_FALSE(platform::IsDlgItemVisible(dialog, 1209));
    EXPECT_EQ(Text(1206), "f12");
    EXPECT_EQ(Text(1207), "345");
    EXPECT_EQ(hl::DialogFocus(dialog), 1207);
    // Started at 9 so that the expected 0 and 3 must have been written by the call. They span all
    // of "345", which is why typing replaces it.
    size_t a = 9, b = 9;
    hl::DialogSelection(dialog, 1207, &a, &b);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 3u);

    // Typing replaces the selected value; letters and signs are refused.
    EXPECT_EQ(hl::TypeDialogText(dialog, "7x-8"), 2);
    hl::ClickDialogItem(dialog, FW::kLocalSet);
    EXPECT_EQ(flags.local[12], 78);
    EXPECT_EQ(Text(LocalValue(12)), "78");
    for (int32_t id : {1206, 1207, 1210}) EXPECT_FALSE(platform::IsDlgItemVisible(dialog, id)) << id;

    // An empty value sets 0; so large a number saturates instead of overflowing.
    hl::ClickDialog(dialog, ColumnX(1), RowY(11, 2));
    // The click selected the whole value, so one Delete empties the field.
    hl::PressDialogKey(dialog, platform::VK_DELETE);
    hl::ClickDialogItem(dialog, FW::kLocalSet);
    EXPECT_EQ(flags.local[12], 0);
    hl::ClickDialog(dialog, ColumnX(1), RowY(11, 2));
    hl::TypeDialogText(dialog, "99999999999");
    hl::ClickDialogItem(dialog, FW::kLocalSet);
    EXPECT_EQ(flags.local[12], INT32_MAX);

    // The global half, on its page 1.
    Command(FW::kToggleGlobal);
    Command(FW::kGlobalNext);
    // Page 1 starts at 50, so column 4, row 9 is flag 50 + 40 + 9 = 99, shown in value cell 49.
    hl::ClickDialog(dialog, ColumnX(4), RowY(233, 9));
    EXPECT_EQ(Text(1208), "g99");
    hl::TypeDialogText(dialog, "5");
    hl::ClickDialogItem(dialog, FW::kGlobalSet);
    EXPECT_EQ(flags.global[99], 5);
    // The same index in the local array must stay untouched, which shows that each Set button
    // writes to its own half.
    EXPECT_EQ(flags.local[99], 0);
    EXPECT_EQ(Text(GlobalValue(49)), "5");

    // Between the columns nothing happens.
    hl::ClickDialog(dialog, 90, RowY(11, 0));
    EXPECT_FALSE(platform::IsDlgItemVisible(dialog, 1206));
}

TEST_F(FlagWindowFixture, AClosedWindowStaysShutAndTheChimeStops)
{
    EXPECT_EQ(FlagWindowProc(dialog, platform::WM_CTLCOLORSTATIC, 0, 0), 0);
    EXPECT_EQ(FlagWindowProc(dialog, platform::WM_MOUSEMOVE, 0, 0), 0);
    hl::ClickDialogCloseBox(dialog);
    EXPECT_TRUE(hl::DialogEnded(dialog));
    flags.local[1] = 3;
    // The handle is still attached here, so the window has to notice for itself that its dialog
    // has ended. The cell keeps its old "0" and no chime sounds.
    g_FlagWindow.OnFlagChanged('=', 1);
    EXPECT_EQ(flags.chimes, 0);
    EXPECT_EQ(Text(LocalValue(1)), "0");

    // Without a window at all (start mode 5) the change does nothing either.
    g_FlagWindow.Attach(0);
    g_FlagWindow.OnFlagChanged('=', 1);
    EXPECT_EQ(flags.chimes, 0);
}

TEST(ScenarioWindow, MovesToItsPlaceAndTakesTheRunningLines)
{
    hl::Reset();
    hl::ResetDialogs();
    const platform::WindowHandle owner = platform::CreateMainWindow("owner", platform::DefWindowProc);
    const platform::WindowHandle d = platform::CreateDialogParam(ScenarioWindowTemplate(), owner, ScenarioWindowProc, 0);
    ASSERT_NE(d, 0u);
    platform::Rect r;
    platform::GetWindowRect(d, &r);
    EXPECT_EQ(r.left, 800);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right - r.left, 608); // 486 units at 8 points
    EXPECT_TRUE(platform::IsDialogVisible(d));

    SetScenarioWindowHandle(d);
    SetScenarioWindowLine(kScenarioWindowFirstLine + 11, "12 FlagSet f1 2\r");
    EXPECT_EQ(hl::DialogItemText(d, 1222), "12 FlagSet f1 2\r");
    // A line that was never set keeps the text from the template.
    EXPECT_EQ(hl::DialogItemText(d, 1236), platform::Sjis("スタティック"));
    // IDOK is reported as handled but leaves the window open, while Escape below closes it.
    EXPECT_EQ(ScenarioWindowProc(d, platform::WM_COMMAND, platform::IDOK, 0), 1);
    EXPECT_TRUE(platform::IsDialog(d));
    hl::PressDialogKey(d, platform::VK_ESCAPE);
    EXPECT_FALSE(platform::IsDialog(d));
    // The stored handle now names a closed dialog, and a late line must be dropped.
    SetScenarioWindowLine(1211, "late");
    EXPECT_NE(hl::DialogItemText(d, 1211), "late");
    // The handle is global, so it is cleared before the dialogs are reset.
    SetScenarioWindowHandle(0);
    hl::ResetDialogs();
    hl::Reset();
}

} // namespace
