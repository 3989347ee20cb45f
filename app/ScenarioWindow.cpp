/*
 * Describes the running-scenario dialog, answers its messages and writes its text lines. Whoever
 * creates the dialog must hand its handle to SetScenarioWindowHandle; while that handle is 0, text
 * lines are dropped.
 */
#include "app/ScenarioWindow.h"

#include "platform/Sjis.h"

namespace {

platform::WindowHandle g_ScenarioWindowDialog = 0;

} // namespace

platform::LResult ScenarioWindowProc(platform::WindowHandle dialog, uint32_t message, platform::WParam wParam,
                                     platform::LParam)
{
    using namespace platform;
    switch (message) {
    case WM_INITDIALOG:
        // SWP_NOSIZE makes the zero width and height ignored, so only the position changes.
        SetWindowPos(dialog, 800, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
        ShowDialog(dialog, SW_SHOWNORMAL);
        return 1;
    case WM_COMMAND:
        // The control id is in the low 16 bits of wParam; the high bits carry the notification
        // code and must be masked off.
        if ((wParam & 0xFFFF) == WParam(IDCANCEL)) EndDialog(dialog, 0);
        return 1;
    case WM_CLOSE:
    case WM_DESTROY:
        EndDialog(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

const platform::DialogTemplate& ScenarioWindowTemplate()
{
    static const platform::DialogTemplate t = [] {
        platform::DialogTemplate d;
        d.caption = platform::Sjis("実行中のシナリオ表示");
        d.x = 0, d.y = 0, d.width = 486, d.height = 325;
        d.fontFace = platform::Sjis("ＭＳ ゴシック");
        d.fontPoints = 8;
        // Line i gets id 1211 + i and y 10 + 12 * i. For i = 12 that is 1223 at 154, the y of the
        // mark below.
        for (int32_t i = 0; i < kScenarioWindowLines; ++i)
            d.controls.push_back({platform::ControlKind::Static, kScenarioWindowFirstLine + i, 13, 10 + 12 * i, 460, 10,
                                  0, platform::Sjis("スタティック")});
        // The mark left of the line being run.
        d.controls.push_back({platform::ControlKind::Static, platform::IDC_STATIC, 3, 154, 10, 10, 0, platform::Sjis("＊")});
        return d;
    }();
    return t;
}

platform::WindowHandle ScenarioWindowHandle() { return g_ScenarioWindowDialog; }

void SetScenarioWindowHandle(platform::WindowHandle dialog) { g_ScenarioWindowDialog = dialog; }

void SetScenarioWindowLine(int32_t controlId, const char* textSjis)
{
    if (g_ScenarioWindowDialog) platform::SetDlgItemText(g_ScenarioWindowDialog, controlId, textSjis);
}
