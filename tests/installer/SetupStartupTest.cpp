#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "InstallerBoxes.h"
#include "installer/SetupController.h"
#include "installer/SetupMain.h"
#include "installer/SetupTexts.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "platform/Volumes.h"
#include "platform/headless/Headless.h"

namespace {

const char* const kScript =
    "#START Caption back\n"
    "#PAGE 10 Title #MENU #EXIT Quit QuitHelp #ENDMENU #PANE #DISP Hello #ENDPANE #ENDPAGE\n"
    "#END\n";

// Each run of the program starts with a newly constructed controller.
void FreshController() {
    g_SetupController.~SetupController();
    new (&g_SetupController) SetupController();
}

bool LogHas(const std::string& text) {
    for (const std::string& line : platform::headless::Log())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// A launch folder of its own for each test, made the current folder.
class SetupStartup : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UseBackend(platform::BackendKind::Headless);
        platform::headless::Reset();
        folder_ = std::string(VELM_BINARY_DIR) + "/setup_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        win_ = platform::WindowsPathFromNative(folder_);
        platform::CreateDirectory(win_);
        // A temporary folder of the test's own: tests in other processes use theirs.
        setenv("XDG_CACHE_HOME", (folder_ + "/cache").c_str(), 1);
        previous_ = platform::GetCurrentDirectory();
        platform::SetCurrentDirectory(win_);
        platform::DeleteFile(platform::TempFolder() + "current.tmp");
        FreshController();
        boxes_.Install();
    }
    void TearDown() override {
        boxes_.Remove();
        platform::SetCurrentDirectory(previous_);
        platform::SetGraphicsRuntimeCapsForTest(nullptr);
        platform::ClearDiscsForTest();
        platform::DeleteFile(platform::TempFolder() + "current.tmp");
    }
    void Write(const std::string& name, const std::string& text) {
        platform::WriteWholeFileAtomic(win_ + "\\" + name, text.data(), text.size());
    }
    std::string folder_, win_, previous_;
    BoxLog boxes_;
};

TEST_F(SetupStartup, HandoverFileCarriesTheLaunchFolder) {
    SetupController& c = g_SetupController;
    ASSERT_EQ(c.SyncCurrentDirFile(), 1);
    const std::string record = platform::TempFolder() + "current.tmp";
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(record, &bytes));
    ASSERT_EQ(bytes.size(), 260u);
    EXPECT_EQ(std::string(bytes.c_str()), win_ + "\\");
    c.launchFolder.Assign("X:\\elsewhere\\");
    c.ReadCurrentDirFile();
    EXPECT_EQ(c.launchFolder, win_ + "\\");
    EXPECT_FALSE(platform::FileExists(record));  // read once, then gone
}

TEST_F(SetupStartup, WithoutArgumentsTheProgramRelaunchesItsCopy) {
    platform::ClearShellLog();
    // The relaunch started: this instance's work is done, and that is no failure.
    EXPECT_EQ(SetupWinMain("", platform::SW_SHOWNORMAL), 0);
    ASSERT_EQ(platform::ShellLog().size(), 1u);
    EXPECT_EQ(platform::ShellLog()[0].what, "start");
    EXPECT_EQ(platform::ShellLog()[0].path, platform::TempFolder() + "~quor.tmp");
    EXPECT_EQ(platform::ShellLog()[0].argument, platform::ModulePath());
    EXPECT_TRUE(platform::FileExists(platform::TempFolder() + "~quor.tmp"));
}

TEST_F(SetupStartup, RefusalsShowTheirBoxAndReturnZero) {
    struct Case {
        const char* name;
        std::string script;
        bool media;
        int32_t bpp;
        const char* text;  // start of the box text
    } cases[] = {
        {"no script", "", true, 32, "スクリプトファイルが見つからないか"},
        {"broken script", "#START a b #PAGE", true, 32, "スクリプトファイルが見つからないか"},
        {"old runtime", std::string("#CHECKDXVERSION 81\n") + kScript, true, 32, "未対応のOSです"},
        {"256 colours", kScript, true, 8, "本製品は、256 色モード"},
        {"no media", kScript, false, 32, "メディアが見つかりません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::headless::Reset();
        platform::SetCurrentDirectory(win_);
        platform::DeleteFile(win_ + "\\install.ist");
        platform::DeleteFile(win_ + "\\install.bmp");
        if (!c.script.empty()) Write("install.ist", c.script);
        if (c.media) Write("install.bmp", "BM");
        platform::headless::SetDesktopMode({1024, 768, c.bpp, 60});
        FreshController();
        boxes_.entries.clear();
        EXPECT_EQ(SetupWinMain("0", platform::SW_SHOWNORMAL), 0);
        ASSERT_FALSE(boxes_.entries.empty());
        EXPECT_EQ(boxes_.entries.back().text.rfind(SJ(c.text), 0), 0u);
    }
}

TEST_F(SetupStartup, AnOldRuntimeWithAnInstallerPathOffersIt) {
    Write("install.ist", std::string("#OSXPDXPATH dx.exe #OS95DXPATH dx95.exe #CHECKDXVERSION 81\n") + kScript);
    Write("install.bmp", "BM");
    platform::ClearShellLog();
    EXPECT_EQ(SetupWinMain("0", platform::SW_SHOWNORMAL), 0);
    ASSERT_EQ(boxes_.entries.size(), 2u);  // the question, then the restart notice (Yes)
    EXPECT_EQ(boxes_.entries[0].flags, platform::MB_ICONWARNING | platform::MB_YESNO);
    EXPECT_EQ(boxes_.entries[0].caption, "Caption");
    ASSERT_EQ(platform::ShellLog().size(), 1u);
    EXPECT_EQ(platform::ShellLog()[0].path, "dx95.exe");  // the code of an NT 6 system is 0
}

TEST_F(SetupStartup, AGoodScriptOpensTheWindowAndTheCloseBoxEndsTheLoop) {
    Write("install.ist", kScript);
    Write("install.bmp", "BM");
    EXPECT_EQ(SetupWinMain("0", platform::SW_SHOWNORMAL), 0);
    // The close box asks before it ends the program (the answer is Yes).
    ASSERT_EQ(boxes_.entries.size(), 1u);
    EXPECT_EQ(boxes_.entries[0].text, SJ("終了しますか？"));
    EXPECT_EQ(boxes_.entries[0].flags, platform::MB_YESNO);
    EXPECT_TRUE(LogHas("caption \"Caption\""));
    EXPECT_TRUE(LogHas("window destroy"));
    EXPECT_EQ(g_SetupQuit, 1);
}

TEST_F(SetupStartup, TheScriptIsFoundOnTheDiscByItsLabel) {
    const std::string disc = folder_ + "/disc";
    const std::string discWin = platform::WindowsPathFromNative(disc);
    platform::CreateDirectory(discWin);
    platform::CreateDirectory(discWin + "\\data");
    // The first script names the disc and the data folder, then fails in a directive
    // (no reset, so both stay); the data folder is not beside it, so the disc is searched.
    Write("install.ist", "#START a b #VOLUME MYDISC #FILEPATH data\\ #INIT x 20");
    const std::string good = kScript;
    platform::WriteWholeFileAtomic(discWin + "\\data\\install.ist", good.data(), good.size());
    platform::WriteWholeFileAtomic(discWin + "\\install.bmp", "BM", 2);
    platform::SetDiscsForTest({{'Q', platform::DRIVE_CDROM, disc, "MYDISC"}});
    EXPECT_EQ(SetupWinMain("0", platform::SW_SHOWNORMAL), 0);
    ASSERT_EQ(boxes_.entries.size(), 2u);  // the script's error, then the question of the close box
    EXPECT_EQ(boxes_.entries[0].caption, "#INIT");
    EXPECT_EQ(boxes_.entries[1].caption, SJ("終了"));
    EXPECT_TRUE(LogHas("caption \"Caption\""));
}

// The program itself, started twice over: the first instance copies itself, starts the
// copy and ends; the copy waits for it, then reads the script from the launch folder.
TEST_F(SetupStartup, RealProcessesRelaunchAndHandOver) {
    Write("install.ist", kScript);
    Write("install.bmp", "BM");
    const std::string log = folder_ + "/copy.log";
    // The program sits beside its script, as on a disc.
    const std::string program = folder_ + "/install";
    ASSERT_TRUE(platform::CopyFile(platform::WindowsPathFromNative(std::string(VELM_BINARY_DIR) + "/install"),
                                   platform::WindowsPathFromNative(program), false));
    const std::string cmd = "cd '" + folder_ + "' && VELM_PLATFORM=headless VELM_REAL_PROCESSES=1 VELM_HEADLESS_LOG='" + log +
                            "' '" + program + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);  // the first instance ends well once the copy started
    // Wait for the copy to finish (its scripted input is empty, so it closes at once).
    std::string text;
    for (int i = 0; i < 200; ++i) {
        if (platform::ReadWholeFile(platform::WindowsPathFromNative(log), &text) && text.find("destroy") != std::string::npos)
            break;
        std::system("sleep 0.05");
    }
    EXPECT_NE(text.find("Caption"), std::string::npos) << text;

    // A temporary folder that cannot be made (its parent is a file): no copy starts,
    // and the exit status says so.
    Write("cache-file", "x");
    const std::string broken = "cd '" + folder_ + "' && XDG_CACHE_HOME='" + folder_ + "/cache-file' VELM_PLATFORM=headless " +
                               "VELM_REAL_PROCESSES=1 '" + program + "' 2>/dev/null";
    EXPECT_EQ(std::system(broken.c_str()), 256);
}

}  // namespace

namespace {

// Only another program's window ends a start: the program's own window counts for none,
// whatever the script calls it.
TEST_F(SetupStartup, SingleInstanceLooksAtOtherProgramsOnly) {
    struct Row {
        const char* caption;
        bool other;  // another program shows a window with that caption
        bool runs;
    };
    for (const Row& r : {Row{"セットアップコントローラ", false, true}, Row{"Caption", true, false}}) {
        const std::string caption = SJ(r.caption);
        SCOPED_TRACE(r.caption);
        platform::headless::Reset();
        platform::headless::SetDesktopMode({1024, 768, 32, 60});
        if (r.other) platform::headless::AddForeignWindow(caption);
        Write("install.ist", std::string(kScript).replace(7, 7, caption));
        Write("install.bmp", "BM");
        FreshController();
        boxes_.entries.clear();
        EXPECT_EQ(SetupWinMain("0", platform::SW_SHOWNORMAL), 0);
        // A run shows its pages and asks at the close box; a refusal ends silently.
        EXPECT_EQ(boxes_.entries.size(), r.runs ? 1u : 0u);
        EXPECT_EQ(LogHas("window show"), r.runs);
    }
}

}  // namespace
