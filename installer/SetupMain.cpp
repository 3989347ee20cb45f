// The installer's start-up checks, its window and the polling main loop.
#include "installer/SetupMain.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "installer/SetupController.h"
#include "installer/SetupSystem.h"
#include "installer/SetupTexts.h"
#include "installer/SetupUtil.h"
#include "installer/SubProg.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Shell.h"
#include "platform/Sjis.h"

// Ends the main loop; set on WM_DESTROY as well as on WM_QUIT.
int g_SetupQuit = 0;
int g_SetupRedraw = 0;
// Together with g_Disc3Done, keeps Turn from asking for the same disc twice.
int g_Disc2Done = 0;
int g_Disc3Done = 0;

namespace {

bool g_active = true;
int g_quitCode = 0;

std::string Trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(uint8_t(s[a]))) ++a;
    while (b > a && std::isspace(uint8_t(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

std::string FirstWord(const std::string& s) {
    const std::size_t end = s.find_first_of(" \t");
    return s.substr(0, end);
}

const char* const kScriptName = "install.ist";

// Relaunch from "~quor.tmp" in the temporary folder; the copy waits for us to end.
// The exit status is 0 once the copy started (this instance has done its part), 1 when
// it could not be started, so a caller can tell the two apart.
int Relaunch() {
    const std::string module = platform::ModulePath();
    const std::string copy = WithSeparator(platform::TempFolder()) + "~quor.tmp";
    const std::size_t cut = LastSeparator(module);
    const std::string own = cut == std::string::npos ? module : module.substr(0, cut + 1);
    platform::SetCurrentDirectory(own);
    platform::DeleteFile(copy);
    platform::CopyFile(module, copy, false);
    // The copy is kept open for reading while this instance lives.
    const platform::FileHandle hold = platform::OpenFile(copy, platform::FileAccess::Read, platform::FileCreation::OpenExisting);
    // Only a notice: the start is still tried, and its result alone sets the exit status.
    if (!hold) SetupMessageBox(0, SJ("テンポラリファイルが作成できません！"), SJ("エラー"), platform::MB_ICONERROR);
    const bool started = platform::StartWithWaitToken(copy, module);
    if (!started) ShowSystemError();
    platform::CloseFile(hold);
    return started ? 0 : 1;
}

// Tries the current folder, then filePath below it, then filePath on the drive with the first
// disc's label. A script that exists in the second place but fails to load ends the search, so the
// disc is not tried.
int FindScript(SetupController& c) {
    if (c.LoadScript(kScriptName)) return 1;
    const std::string current = platform::GetCurrentDirectory();
    const std::string second = current + "\\" + std::string(c.filePath.view()) + kScriptName;
    if (platform::FileExists(second)) return c.LoadScript(second.c_str());
    const char drive = FindDriveByVolume(c.discLabels[0].view());
    if (!drive) return 0;
    const std::string root = std::string(1, drive) + ":\\";
    platform::SetCurrentDirectory(root);
    // launchFolder is taken from the current folder, which has just changed.
    c.SyncCurrentDirFile();
    const std::string third = root + std::string(c.filePath.view()) + kScriptName;
    if (!platform::FileExists(third)) return 0;
    return c.LoadScript(third.c_str());
}

// Returns 1 to go on. When DirectX is too old the result is 0 whatever the user answers, because
// even after its installer was started this program has to be run again following the restart.
int CheckDirectX(SetupController& c) {
    if (!c.checkDirectX) return 1;
    // Major and minor share one number: 8 and 1 give 2049. A result of 0 means the version
    // suffices.
    if (ProbeDirectXVersion(c.dxMajor * 256 + c.dxMinor) == 0) return 1;
    const std::string caption(c.caption.view());
    // An osCode outside the five entries and an empty path both count as an unsupported system.
    const SetupPath* dx = c.osCode >= 0 && c.osCode < 5 ? &c.dxInstallerPaths[c.osCode] : nullptr;
    if (!dx || dx->empty()) {
        SetupMessageBox(0, SJ("未対応のOSです！\nインストールを中止します。"), caption, platform::MB_ICONERROR);
        return 0;
    }
    const int answer = SetupMessageBox(
        0,
        SJ("この製品には、DirectXを使用しております。\n\nお客様の環境は、DirectXのバージョンが古いか、インストールされていません。\n"
           "適合するDirectXをインストールしますか？"),
        caption, platform::MB_ICONWARNING | platform::MB_YESNO);
    if (answer == platform::IDYES) {
        SetupMessageBox(0,
                        SJ("DirectXのインストールが終了したら、マシンの再起動を行います。\n"
                           "再起動した後、もう一度このプログラムを実行して下さい。"),
                        caption, platform::MB_ICONINFORMATION);
        platform::ShellExecute(std::string(dx->view()));
    }
    return 0;
}

int CheckDisplay(SetupController& c) {
    const platform::DisplayMode mode = platform::GetDesktopMode();
    if (mode.bitsPerPixel <= 8) {
        ShowMessage(SJ("本製品は、256 色モードには対応しておりません。\nハイカラー(16ビット)か、フルカラー(24ビット以上)環境でお楽しみください。\n"
                       "なお、本製品をより快適な環境でお楽しみいただくには、ハイカラーモードがお勧めです。\n\n"
                       "色数の変更の仕方に付いては、マニュアルを参照ください。\n"));
        return 0;
    }
    if (mode.width < c.windowWidth || mode.height < c.windowHeight) {
        // This picks only the size named in the message, so wide has to agree with windowWidth and
        // windowHeight, which decide the test.
        const std::string size = c.wide ? "800 × 600" : "640 × 480";
        ShowMessage(SJ("このインストーラは、" + size +
                       " 以上の解像度が必要です。\n解像度を 設定しなおしてから起動しなおしてください。\n\n"
                       "なお、本製品をより快適な環境でお楽しみいただくには、\n"
                       "さらに、カラーモードをハイカラーモードにしておくことをお勧めいたします。\n\n"
                       "解像度の変更の仕方に付いては、マニュアルを参照ください。\n"));
        return 0;
    }
    return 1;
}

int CheckMedia(SetupController& c) {
    // Either picture in the current folder is enough. Otherwise a drive is looked up by the first
    // disc's label, then by the demo's, and its root becomes the current folder.
    if (platform::FileExists("install.bmp") || platform::FileExists("install.cwl")) return 1;
    char drive = FindDriveByVolume(c.discLabels[0].view());
    if (!drive) drive = FindDriveByVolume(c.demoLabel.view());
    if (!drive) {
        SetupMessageBox(0, SJ("メディアが見つかりません！\r\nプログラムの入ったメディアを入れてからもう一度実行して下さい"), SJ("エラー"),
                        platform::MB_ICONERROR);
        return 0;
    }
    platform::SetCurrentDirectory(std::string(1, drive) + ":\\");
    c.SyncCurrentDirFile();
    return 1;
}

// The disc change for disc n (2 or 3); false when the user abandoned the installation.
bool ChangeDisc(SetupController& c, int n) {
    const std::string caption = SJ("メディアの入れ替え");
    const std::string disc = "Disc" + std::to_string(n);
    SetupMessageBox(c.window, SJ("ドライブに" + disc + "を挿入し\n「OK」を押して下さい。"), caption, platform::MB_ICONINFORMATION);
    char drive = 0;
    // discLabels counts from 0, so disc 2 is entry 1. OK searches again, and so does declining to
    // abandon the installation; only a confirmed abandonment leaves without the disc.
    while (!(drive = FindDriveByVolume(c.discLabels[n - 1].view()))) {
        const int r = SetupMessageBox(c.window, SJ(disc + "が見つかりません！\n\nドライブに" + disc + "を挿入し\n「OK」を押して下さい。"),
                                      caption, platform::MB_OKCANCEL | platform::MB_ICONINFORMATION);
        if (r == platform::IDOK) continue;
        if (SetupMessageBox(c.window, SJ("インストールを中止します\nよろしいですか？"), caption,
                            platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES) {
            c.FinishInstall(0);
            c.RegisterMenuHotSpots();
            c.DrawMenu();
            c.state = kStateReady;
            return false;
        }
    }
    // Disc 2 gives kStateCopyDisc1 + 1, so the copy states must stay consecutive and inside the
    // range that Turn treats as work.
    c.state = kStateCopyDisc1 + n - 1;
    if (n == 2) {
        c.AddDisc2Files(drive);
        g_Disc2Done = 1;
    } else {
        c.AddDisc3Files(drive);
        g_Disc3Done = 1;
    }
    ShowFileListNotice();
    return true;
}

void RedrawAll(SetupController& c) {
    c.DrawBackground(0);
    c.DrawWholePage();
}

// One turn of the loop; false when the program must end (an abandoned disc change).
bool Turn(SetupController& c) {
    platform::Message m;
    // At most one message is taken per turn, followed by one step of work, so messages are still
    // handled during a long copy.
    const bool had = platform::PeekMessage(&m, platform::PM_REMOVE);
    if (had) {
        if (m.message == platform::WM_QUIT) {
            g_quitCode = int(m.wParam);
            g_SetupQuit = 1;
            return true;
        }
        platform::TranslateMessage(&m);
        platform::DispatchMessage(&m);
    }
    // The message just dispatched may have destroyed the window and reset the controller, so no
    // step may follow.
    if (g_SetupQuit) return true;
    // Outside the working states only the menu runs; the test relies on the numeric order of the
    // states.
    if (c.state < kStateCopyDisc1 || c.state > kStateLargeFile) {
        c.MenuTick();
        // The loop polls; a wait of at most 1 ms while idle keeps it from holding a core.
        if (!had) platform::WaitMessage(1);
        return true;
    }
    const int r = c.uninstallMode ? c.UninstallTick() : c.InstallTick();
    if (c.state == kStateListDone) {
        // An installation from several discs comes here once per finished list. With bits 1 and 16
        // both set in discFlags, the first pass asks for disc 2, the second for disc 3 and the
        // third finishes.
        if (r == 1 && !c.uninstallMode && c.discFlags != 0) {
            c.CopyInstaller();
            if ((c.discFlags & 1) && !g_Disc2Done) {
                if (!ChangeDisc(c, 2)) return false;
            } else if ((c.discFlags & 16) && !g_Disc3Done) {
                if (!ChangeDisc(c, 3)) return false;
            } else {
                c.FinishInstall(1);
                RedrawAll(c);
                c.RedrawPane();
            }
            return true;
        }
        c.FinishInstall(r == 1 ? 1 : 0);
        g_SetupRedraw = 1;
    } else if (r == 0) {
        // A result of 0 before the list is done closes the run as unsuccessful; a pending redraw
        // is dropped and the menu's hot spots are registered again.
        c.FinishInstall(0);
        g_SetupRedraw = 0;
        c.RegisterMenuHotSpots();
    }
    if (g_SetupRedraw) {
        RedrawAll(c);
        g_SetupRedraw = 0;
    }
    c.RedrawPane();
    if (c.state == kStateFailure) {
        // Drawn after the redraw above, which would otherwise cover the menu.
        c.DrawMenu();
        c.state = kStateReady;
    }
    return true;
}

}  // namespace

void SetupController::OnCreate(platform::WindowHandle w) {
    window = w;
    installRoot.Assign("C:\\");  // the root of the drive that holds the Windows folder
    SubProgRegister(w, SJ("セットアップコントローラ"));
    SetupImageBuffer::EnableImageFiles(CwdImageFormat::kDefaultAddend);
    // The surface and the images get their size here, so windowWidth and windowHeight must be set
    // before the window is created.
    surface.Initialise(w, windowWidth, windowHeight);
    for (auto& i : images) {
        i.Release();
        i.Create(windowWidth, windowHeight);
    }
    hotSpots.Bind(w);
}

platform::LResult ControllerWndProc(platform::WindowHandle window, uint32_t message, platform::WParam wParam,
                                    platform::LParam lParam) {
    SetupController& c = g_SetupController;
    switch (message) {
    case platform::WM_CREATE:
        c.OnCreate(window);
        return 0;
    case platform::WM_COMMAND:
        return 0;
    case platform::WM_DESTROY:
        c.Reset();
        // Set directly, so the loop can end without fetching the quit message posted below.
        g_SetupQuit = 1;
        platform::Sleep(1000);
        platform::PostQuitMessage(0);
        return 0;
    case platform::WM_PAINT: {
        platform::Rect r;
        platform::BeginPaint(window, &r);
        c.RepaintSurface();
        platform::EndPaint(window);
        return 0;
    }
    case platform::WM_CLOSE:
        // Returning 0 without DefWindowProc leaves the decision to ConfirmQuit; the default
        // handling would destroy the window.
        c.ConfirmQuit(16);
        return 0;
    case platform::WM_ACTIVATEAPP: {
        const bool active = wParam != 0;
        // Only a change from inactive to active asks for a redraw.
        if (active && !g_active) g_SetupRedraw = 1;
        g_active = active;
        return 0;
    }
    case platform::WM_KEYDOWN:
        // inputWord holds just the latest event: 0x100 for a key, 1 for the left button, 0x10 for
        // the right.
        c.inputWord = 0x100;
        c.lastKey = int32_t(wParam);
        DiscardInput(window);
        return 0;
    case platform::WM_LBUTTONDOWN:
        c.inputWord = 1;
        DiscardInput(window);
        return 0;
    case platform::WM_RBUTTONDOWN:
        c.inputWord = 0x10;
        DiscardInput(window);
        return 0;
    default:
        return platform::DefWindowProc(window, message, wParam, lParam);
    }
}

// Serves both instances. Without arguments it records its folder through SyncCurrentDirFile,
// starts the copy and returns the status of Relaunch. With arguments it takes the folder back,
// which deletes the record, waits on the token, and then runs the checks, the window and the loop.
// A failed check returns 0.
int SetupWinMain(const char* commandLine, int showCommand) {
    SetupController& c = g_SetupController;
    g_SetupQuit = 0;
    c.CheckOsVersion();
    c.SyncCurrentDirFile();
    const std::string args = Trim(commandLine ? commandLine : "");
    // Counts only when "/a" is the whole command line; as an argument it also avoids the relaunch.
    c.autorun = platform::CompareNoCase(args, "/a") == 0 ? 1 : 0;
    if (args.empty()) return Relaunch();

    c.ReadCurrentDirFile();
    platform::WaitForWaitToken(std::atoll(FirstWord(args).c_str()));

    if (!FindScript(c)) {
        SetupMessageBox(0, SJ("スクリプトファイルが見つからないか、壊れています\r\n正常なインストーラスクリプトを用意して下さい"),
                        SJ("エラー"), platform::MB_ICONERROR);
        return 0;
    }
    if (!CheckDirectX(c)) return 0;
    const platform::WindowHandle w = platform::CreateMainWindow(SJ("セットアップコントローラ").c_str(), ControllerWndProc);
    if (!w) return 0;
    if (!CheckDisplay(c) || !CheckMedia(c)) {
        platform::DestroyWindow(w);
        return 0;
    }
    // Our own window is still called "セットアップコントローラ": only another instance counts.
    if (platform::FindForeignWindow(std::string(c.caption.view()).c_str())) {
        platform::DestroyWindow(w);
        return 0;
    }
    // Without a background picture the installer goes on over black.
    c.LoadBackground();
    if (!c.SelectStartPage()) {
        c.Reset();
        platform::DestroyWindow(w);
        return 0;
    }
    platform::SetClientSizeCentred(w, c.windowWidth, c.windowHeight);
    // The window takes this caption only after the search above, which treats the same caption as
    // the sign of another instance.
    if (!platform::SetWindowCaption(w, std::string(c.caption.view()).c_str())) {
        c.Reset();
        platform::DestroyWindow(w);
        return 0;
    }
    platform::ShowWindow(w, showCommand);
    platform::UpdateWindow(w);
    // Ends by the flag or, after an abandoned disc change, by Turn returning false. The exit code
    // stays 0 unless a fetched WM_QUIT carried another.
    while (!g_SetupQuit) {
        if (!Turn(c)) break;
    }
    return g_quitCode;
}
