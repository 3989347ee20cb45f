#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "InstallerBoxes.h"
#include "installer/SetupController.h"
#include "installer/SetupImageBuffer.h"
#include "installer/SetupLz.h"
#include "installer/SetupMain.h"
#include "installer/SetupTexts.h"
#include "installer/SetupUtil.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/Volumes.h"
#include "platform/headless/Headless.h"

namespace {

platform::LResult Plain(platform::WindowHandle h, uint32_t m, platform::WParam wp, platform::LParam lp) {
    return platform::DefWindowProc(h, m, wp, lp);
}

std::string Random(std::size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (char& ch : s) ch = char(g());
    return s;
}

struct Part {
    int32_t id;
    const char* folder;
    int selected;
};

// A launch folder (disc 1), a disc-2 folder, a destination and the user's special
// folders, all inside the test's own folder.
class SetupInstall : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UseBackend(platform::BackendKind::Headless);
        platform::headless::Reset();
        platform::headless::SetDesktopMode({1024, 768, 16, 60});
        platform::UseTextBackend(platform::TextBackendKind::Test);
        platform::ClearShellLog();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& ch : name)
            if (ch == '/') ch = '_';
        native_ = std::string(VELM_BINARY_DIR) + "/engine_" + name;
        std::system(("rm -rf '" + native_ + "'").c_str());
        root_ = platform::WindowsPathFromNative(native_);
        platform::CreateDirectory(root_);
        setenv("XDG_CACHE_HOME", (native_ + "/cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (native_ + "/data").c_str(), 1);
        setenv("XDG_DESKTOP_DIR", (native_ + "/desktop").c_str(), 1);
        for (const char* f : {"\\disc1", "\\disc1\\src", "\\disc2", "\\disc2\\src", "\\data", "\\data\\applications", "\\desktop"})
            platform::CreateDirectory(root_ + f);
        previous_ = platform::GetCurrentDirectory();
        platform::SetCurrentDirectory(root_ + "\\disc1");
        platform::SetDiscsForTest({{'Q', platform::DRIVE_CDROM, native_ + "/disc2", "DISC2"}});
        window_ = platform::CreateMainWindow("t", Plain);
        ASSERT_NE(window_, 0u);
        c_ = Controller();
        boxes_.Install();
    }
    void TearDown() override {
        boxes_.Remove();
        SetupSetProgramRunningHook(nullptr);
        RestoreHome();
        platform::SetChoiceAnswerForTest(0);
        platform::SetCurrentDirectory(previous_);
        platform::ClearDiscsForTest();
        platform::UseTextBackend(platform::TextBackendKind::FreeType);
        if (platform::IsWindow(window_)) platform::DestroyWindow(window_);
    }
    static void RestoreHome() {
        const char* home = std::getenv("HOME");
        platform::SetHomeDriveForTest(home && *home ? home : "/");
    }
    std::unique_ptr<SetupController> Controller() {
        auto c = std::make_unique<SetupController>();
        c->window = window_;
        c->surface.Initialise(window_, 640, 480);
        for (auto& i : c->images) i.Create(640, 480);
        c->hotSpots.Bind(window_);
        c->menuRect = {16, 16, 216, 300};
        c->paneRect = {132, 16, 624, 400};
        c->helpRect = {16, 410, 624, 470};
        c->state = kStateReady;
        c->history[0] = 10;
        c->vista = 1;
        c->launchFolder.Assign(root_ + "\\disc1\\");
        c->firstLaunchFolder.Assign(root_ + "\\disc1\\");
        c->filePath.Assign("src\\");
        c->installRoot.Assign(root_ + "\\dest\\");
        c->applicationName.Assign("Tovu");
        c->exeFile.Assign("tovu");
        c->setupExe.Assign("install");
        c->infoFile.Assign("tovu.inf");
        c->readmeFile.Assign("readme.txt");
        c->saveFiles[0].Assign("save.dat");
        c->saveFiles[1].Assign("GLOBAL.SAV");
        return c;
    }
    // An install page with the given components and an option page.
    void Script(SetupController& c, const std::vector<Part>& parts, std::vector<std::pair<int32_t, int32_t>> options = {}) {
        SetupPage& p = c.pages[++c.lastPage];
        p.id = 10;
        p.title.Assign("Install");
        p.install = std::make_unique<InstallBlock>();
        for (const Part& part : parts) {
            SetupComponent& k = p.install->components[++p.install->lastComponent];
            k.id = part.id;
            k.folder.Assign(part.folder);
            k.selected = part.selected;
        }
        SetupPage& o = c.pages[++c.lastPage];
        o.id = 11;
        o.title.Assign("Options");
        o.options = std::make_unique<OptionBlock>();
        for (auto [kind, on] : options) {
            SetupOption& opt = o.options->options[++o.options->lastOption];
            opt.kind = kind;
            opt.on = on;
            opt.label.Assign("x");
        }
    }
    void Put(const std::string& path, const std::string& bytes) {
        ASSERT_TRUE(platform::WriteWholeFileAtomic(root_ + "\\" + path, bytes.data(), bytes.size())) << path;
    }
    std::string Get(const std::string& path) {
        std::string b;
        return platform::ReadWholeFile(root_ + "\\" + path, &b) ? b : std::string("<missing>");
    }
    bool Exists(const std::string& path) { return platform::FileExists(root_ + "\\" + path); }
    // The install record before its comment block.
    std::string RecordHead() {
        const std::string record = Get("data\\Quor\\tovu.inf");
        return record.substr(0, record.find("\r\n\r\n"));
    }
    // Runs ticks until the list is done; false on a failed step.
    bool RunToListDone(SetupController& c, int* steps = nullptr) {
        for (int n = 0; n < 1000; ++n) {
            if (c.state == kStateListDone) return true;
            if (steps) ++*steps;
            if (!(c.uninstallMode ? c.UninstallTick() : c.InstallTick())) return false;
        }
        return false;
    }
    bool ShellHas(const std::string& what, const std::string& path) {
        for (const auto& r : platform::ShellLog())
            if (r.what == what && r.path == path) return true;
        return false;
    }

    std::string native_, root_, previous_;
    platform::WindowHandle window_ = 0;
    std::unique_ptr<SetupController> c_;
    BoxLog boxes_;
};

TEST_F(SetupInstall, WholeInstallationFromDiscOneThenDiscTwo) {
    SetupController& c = *c_;
    Script(c, {{0, "", 1}, {20, "data", 1}, {21, "skip", 0}, {55, "extra", 1}});
    const std::string big = Random(2097152, 1), huge = Random(3670016, 2), small = Random(999, 3), disc2 = Random(1048577, 4);
    Put("disc1\\src\\game.bin", big);
    Put("disc1\\src\\one.txt", "x");
    {
        namespace fs = std::filesystem;
        fs::permissions(platform::NativePath(root_ + "\\disc1\\src\\one.txt"), fs::perms(0750));
        const fs::path g = platform::NativePath(root_ + "\\disc1\\src\\game.bin");
        fs::last_write_time(g, fs::last_write_time(g) - std::chrono::hours(1000));
    }
    platform::CreateDirectory(root_ + "\\disc1\\src\\data");
    platform::CreateDirectory(root_ + "\\disc1\\src\\skip");
    Put("disc1\\src\\data\\huge.pak", huge);
    Put("disc1\\src\\data\\small.bin", small);
    Put("disc1\\src\\skip\\unwanted.bin", "no");
    // The disc-2 folder is the drive, FilePath and the component folder.
    platform::CreateDirectory(root_ + "\\disc2\\src\\extra");
    Put("disc2\\src\\extra\\movie.dat", disc2);
    Put("disc1\\install", "ELF");
    Put("disc1\\install.ist", "#START");

    ASSERT_EQ(c.BuildFileList(), 1);
    EXPECT_EQ(c.discFlags, 1);
    ASSERT_EQ(c.fileList.size(), 4u);
    // KB of 1000 bytes plus one per component; the disc-2 size comes from the script (0 here).
    EXPECT_EQ(c.spaceTotal, (2097152 + 1) / 1000 + 1 + (3670016 + 999) / 1000 + 1 + 0 + 1);

    ASSERT_EQ(c.StartInstall(30, 31), 1);
    EXPECT_EQ(c.state, kStateLargeFile);  // the first file is larger than a megabyte
    int steps = 1;
    ASSERT_TRUE(RunToListDone(c, &steps));
    // 2 MiB in two steps, 3.5 MiB in four, the two small ones in one each, one more to finish.
    EXPECT_EQ(steps, 2 + 4 + 1 + 1 + 1);
    EXPECT_EQ(c.chunkCounter, 0);
    EXPECT_LE(c.overallPercent, 100);

    // Disc 2, as the main loop does it after the prompt.
    ASSERT_EQ(c.CopyInstaller(), 1);
    c.state = kStateCopyDisc2;
    c.AddDisc2Files('Q');
    ASSERT_EQ(c.fileList.size(), 5u);
    ASSERT_TRUE(RunToListDone(c));
    EXPECT_EQ(c.overallPercent, 100);  // more data than predicted never goes past 100
    c.FinishInstall(1);
    EXPECT_EQ(c.state, kStateSuccess);
    EXPECT_EQ(c.history[0], 30);

    EXPECT_EQ(Get("dest\\game.bin"), big);
    EXPECT_EQ(Get("dest\\one.txt"), "x");
    EXPECT_EQ(Get("dest\\data\\huge.pak"), huge);
    EXPECT_EQ(Get("dest\\data\\small.bin"), small);
    EXPECT_EQ(Get("dest\\extra\\movie.dat"), disc2);
    EXPECT_EQ(Get("dest\\install"), "ELF");
    EXPECT_EQ(Get("dest\\install.ist"), "#START");
    // Times and permission bits go with the file, so the game stays runnable.
    namespace fs = std::filesystem;
    const auto host = [&](const char* p) { return fs::path(platform::NativePath(root_ + "\\" + p)); };
    EXPECT_EQ(fs::last_write_time(host("dest\\game.bin")), fs::last_write_time(host("disc1\\src\\game.bin")));
    EXPECT_EQ(fs::status(host("dest\\one.txt")).permissions(), fs::perms(0750));
    EXPECT_FALSE(Exists("dest\\skip"));
    EXPECT_FALSE(Exists("dest\\unwanted.bin"));
}

TEST_F(SetupInstall, ProgressOfALargeFileStepByStep) {
    SetupController& c = *c_;
    Script(c, {{0, "", 1}});
    Put("disc1\\src\\big.bin", Random(3670016, 5));
    ASSERT_EQ(c.BuildFileList(), 1);
    ASSERT_EQ(c.spaceTotal, 3671);
    ASSERT_EQ(c.StartInstall(30, 31), 1);

    const std::string pane(c.progressPage.paneText->paneText.view());
    EXPECT_EQ(pane, SJ("@cff5500▼インストール済みファイル▼@n@cffffff　    1048 /    3671 KByte　　　　  　 28%@n"
                       "@n@n@n@n@n@n@cff00ff@n@cffffff　　　   0 /    1 個　      big.bin 　 28%@n@c00ccff▲コピー中ファイル▲@n"));
    // The blue overall bar is 4 pixels per per cent, 32 high.
    const int32_t x = c.paneRect.left + 20, y = c.paneRect.top + 102;
    ASSERT_EQ(c.surface.BytesPerPixel(), 2);
    EXPECT_EQ(c.surface.Row16(y)[x + 4 * 28 - 1], 0x001F);
    EXPECT_EQ(c.surface.Row16(y + 31)[x], 0x001F);
    EXPECT_EQ(c.surface.Row16(y)[x + 4 * 28], 0);

    struct Expect {
        int32_t file, kb, overall;
    };
    const std::vector<Expect> rest = {{57, 2096, 57}, {85, 3144, 85}, {100, 3668, 99}};
    for (const Expect& e : rest) {
        ASSERT_EQ(c.InstallTick(), 1);
        EXPECT_EQ(c.filePercent, e.file);
        EXPECT_EQ(c.kbCopied, e.kb);
        EXPECT_EQ(c.overallPercent, e.overall);
    }
    // At 85 per cent and more the file bar is pure red.
    EXPECT_EQ(c.surface.Row16(c.paneRect.top + 134)[x], 0x7C00);
}

TEST_F(SetupInstall, EmptyFilesAreCopiedAndShortListsFail) {
    SetupController& c = *c_;
    Script(c, {{0, "", 1}, {20, "data", 1}});
    Put("disc1\\src\\empty.txt", "");
    // The "data" folder is missing from the disc: the list is incomplete.
    EXPECT_EQ(c.BuildFileList(), 0);
    EXPECT_EQ(c.StartInstall(30, 31), 0);
    EXPECT_EQ(c.state, kStateFailure);
    EXPECT_EQ(c.history[0], 31);
    EXPECT_FALSE(Exists("dest"));

    platform::CreateDirectory(root_ + "\\disc1\\src\\data");
    c.state = kStateReady;
    c.ClearFileList();
    ASSERT_EQ(c.BuildFileList(), 1);
    ASSERT_EQ(c.StartInstall(30, 31), 1);
    ASSERT_TRUE(RunToListDone(c));
    EXPECT_EQ(Get("dest\\empty.txt"), "");
}

TEST_F(SetupInstall, AFailedCopyIsRolledBackAndLeavesEarlierFiles) {
    SetupController& c = *c_;
    Script(c, {{0, "", 1}, {20, "data", 1}});
    Put("disc1\\src\\a.bin", Random(2000, 6));
    platform::CreateDirectory(root_ + "\\disc1\\src\\data");
    Put("disc1\\src\\data\\b.bin", Random(2000, 7));
    Put("disc1\\src\\data\\c.bin", Random(2000, 8));
    Put("disc1\\src\\save.dat", "new");
    platform::CreateDirectory(root_ + "\\dest");
    Put("dest\\mine.txt", "the user's own");
    Put("dest\\install", "copied installer");
    ASSERT_EQ(c.BuildFileList(), 1);
    // The second file of the data folder disappears after the list was built.
    const std::string vanished = c.fileList.back().source;
    ASSERT_TRUE(platform::DeleteFile(vanished));

    ASSERT_EQ(c.StartInstall(30, 31), 1);
    int r = 1;
    for (int n = 0; n < 10 && r == 1 && c.state != kStateListDone; ++n) r = c.InstallTick();
    ASSERT_EQ(r, 0);
    EXPECT_TRUE(Exists("dest\\a.bin"));
    c.FinishInstall(0);
    EXPECT_EQ(c.state, kStateFailure);
    EXPECT_EQ(c.history[0], 31);
    EXPECT_FALSE(Exists("dest\\a.bin"));
    EXPECT_FALSE(Exists("dest\\save.dat"));
    EXPECT_FALSE(Exists("dest\\data"));
    EXPECT_EQ(Get("dest\\mine.txt"), "the user's own");

    // A second finish (after the window's reset) has nothing left to remove.
    Put("dest\\a.bin", "later");
    c.FinishInstall(0);
    EXPECT_EQ(Get("dest\\a.bin"), "later");
}

// A failed installation removes the folders it made, and not the empty folder of the
// player's that it installed into.
TEST_F(SetupInstall, AFailedInstallationRemovesOnlyTheFoldersItMade) {
    SetupController& c = *c_;
    Script(c, {{0, "", 1}, {20, "data", 1}});
    platform::CreateDirectory(root_ + "\\mine");
    c.installRoot.Assign(root_ + "\\mine\\games\\tovu\\");
    Put("disc1\\src\\a.bin", "a");
    platform::CreateDirectory(root_ + "\\disc1\\src\\data");
    Put("disc1\\src\\data\\b.bin", "b");
    ASSERT_EQ(c.BuildFileList(), 1);
    ASSERT_TRUE(platform::DeleteFile(c.fileList.back().source));
    ASSERT_EQ(c.StartInstall(30, 31), 1);
    int r = 1;
    for (int n = 0; n < 10 && r == 1 && c.state != kStateListDone; ++n) r = c.InstallTick();
    ASSERT_EQ(r, 0);
    c.FinishInstall(0);
    EXPECT_FALSE(Exists("mine\\games"));
    EXPECT_TRUE(platform::DirectoryExists(root_ + "\\mine"));
}

TEST_F(SetupInstall, EscapeDuringTheCopyAsksAndYesRemovesTheCopy) {
    SetupController& c = *c_;
    Script(c, {{0, "", 1}});
    Put("disc1\\src\\a.bin", Random(2097152, 9));
    Put("disc1\\src\\b.bin", Random(10, 9));
    ASSERT_EQ(c.BuildFileList(), 1);
    ASSERT_EQ(c.StartInstall(30, 31), 1);
    boxes_.answers = {platform::IDYES};
    platform::PostMessage(window_, platform::WM_KEYDOWN, platform::VK_ESCAPE, 0);
    c.inputWord = 0x100;
    c.lastKey = platform::VK_ESCAPE;
    EXPECT_EQ(c.InstallTick(), 0);
    ASSERT_EQ(boxes_.entries.size(), 1u);
    EXPECT_EQ(boxes_.entries[0].text, SJ("中断しますか？"));
    EXPECT_FALSE(Exists("dest\\a.bin"));
    EXPECT_FALSE(Exists("dest"));
}

TEST_F(SetupInstall, RecordIsWrittenByteForByteAndReadBack) {
    SetupController& c = *c_;
    Script(c, {{0, "", 1}, {12, "voice", 1}, {13, "unused", 0}, {55, "movie", 1}});
    ASSERT_EQ(c.WriteInstallRecord(), 1);
    const std::string record = c.RecordPath();
    EXPECT_EQ(record, root_ + "\\data\\Quor\\tovu.inf");
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(record, &bytes));
    const std::string expected =
        "\"" + root_ + "\\dest\\\"\r\n55 12 0 \r\n\r\n\r\n/" + std::string(79, '*') + "\r\n" +
        SJ("このファイルは、Quor製品「Tovu」がインストールされているかを\r\n"
           "識別するファイルです。また、同時にアンインストール情報にもなります。\r\n"
           "もし、インストール先を移動などで変更した場合は、上記のパスも同じパスに変更して下さい。\r\n"
           "ゲームを削除した場合は、こちらのファイルも削除していただいてかまいません。\r\n"
           "（通常は、アンインストール時に自動的に削除されます）\r\n\r\n"
           "なお、このファイルはなるべく操作しないようお願いいたします。\r\n\r\n"
           "◇◆　Quor　2004　◆◇\r\n") +
        std::string(79, '*') + "/\r\n";
    EXPECT_EQ(bytes, expected);

    // Without the game program the record is stale: deleted, and installation is offered.
    auto reader = Controller();
    EXPECT_EQ(reader->CheckInstallRecord(), 0);
    EXPECT_FALSE(platform::FileExists(record));

    ASSERT_EQ(c.WriteInstallRecord(), 1);
    platform::CreateDirectory(root_ + "\\dest");
    Put("dest\\tovu", "game");
    reader = Controller();
    ASSERT_EQ(reader->CheckInstallRecord(), 1);
    EXPECT_EQ(reader->uninstallMode, 1);
    EXPECT_EQ(reader->installRoot, root_ + "\\dest\\");
    const std::array<int32_t, 10> ids{55, 12, 0, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(reader->recordIds, ids);  // the comment block yields no ids

    // The game running: the installer ends silently.
    SetupSetProgramRunningHook([](std::string_view) { return true; });
    EXPECT_EQ(Controller()->CheckInstallRecord(), 2);
    SetupSetProgramRunningHook(nullptr);

    // Non-number tokens leave their slot empty; a drive root is never taken as the folder.
    const std::string odd = "\"" + root_ + "\\dest\\\" 7 x 9\r\n";
    ASSERT_TRUE(platform::WriteWholeFileAtomic(record, odd.data(), odd.size()));
    reader = Controller();
    ASSERT_EQ(reader->CheckInstallRecord(), 1);
    EXPECT_EQ(reader->recordIds[0], 7);
    EXPECT_EQ(reader->recordIds[1], -1);
    EXPECT_EQ(reader->recordIds[2], 9);
    const std::string rootRecord = "\"C:\\\" 0\r\n";
    ASSERT_TRUE(platform::WriteWholeFileAtomic(record, rootRecord.data(), rootRecord.size()));
    reader = Controller();
    EXPECT_EQ(reader->CheckInstallRecord(), 0);
    EXPECT_EQ(reader->uninstallMode, 0);
}

TEST_F(SetupInstall, AutorunMenuAndTheGameItem) {
    SetupController& c = *c_;
    Script(c, {{0, "", 1}});
    platform::CreateDirectory(root_ + "\\dest");
    Put("dest\\tovu", "game");
    ASSERT_EQ(c.WriteInstallRecord(), 1);
    const std::string game = root_ + "\\dest\\tovu";

    struct Row {
        int choice;
        int result;
        bool started;
    };
    for (const Row& row : {Row{1, 2, true}, Row{2, 1, false}, Row{3, 2, false}, Row{0, 2, false}}) {
        platform::ClearShellLog();
        platform::SetChoiceAnswerForTest(row.choice);
        auto r = Controller();
        r->autorun = 1;
        EXPECT_EQ(r->CheckInstallRecord(), row.result) << row.choice;
        EXPECT_EQ(ShellHas("shell", game), row.started) << row.choice;
    }

    // The game item starts the game from the record; without the record the pane says why.
    platform::ClearShellLog();
    c.history[0] = 11;
    c.pages[1].paneText = std::make_unique<OptionBlock>();
    c.pages[1].paneText->paneText.Assign("before");
    EXPECT_EQ(c.LaunchGame(), 1);
    EXPECT_TRUE(ShellHas("shell", game));
    platform::DeleteFile(c.RecordPath());
    window_ = platform::CreateMainWindow("t", Plain);
    c.window = window_;
    EXPECT_EQ(c.LaunchGame(), 1);
    EXPECT_EQ(c.pages[1].paneText->paneText.view(),
              "@cff0000" + SJ("ファイルが存在していないか、壊れています！@cffffff@nゲームの起動に失敗しました！"));
    EXPECT_EQ(c.savedPaneTexts[1].view(), "before");
}

// Installation, the actions after it, then uninstallation with and without the save data.
class SetupUninstall : public SetupInstall, public ::testing::WithParamInterface<int> {};

TEST_P(SetupUninstall, InstallShortcutsRecordThenUninstall) {
    const int saveData = GetParam();
    const std::vector<Part> parts = {{0, "", 1}, {20, "data", 1}};
    const std::vector<std::pair<int32_t, int32_t>> options = {
        {kOptionShortcut, 1}, {kOptionExecute, 1}, {kOptionReadme, 1}, {kOptionSaveData, saveData}, {kOptionCg, 1}};
    SetupController& c = *c_;
    Script(c, parts, options);
    c.readmeOption = 1;
    Put("disc1\\src\\tovu", "game");
    Put("disc1\\src\\readme.txt", "read me");
    platform::CreateDirectory(root_ + "\\disc1\\src\\data");
    Put("disc1\\src\\data\\a.pak", "pak");
    Put("disc1\\install", "ELF");
    ASSERT_EQ(c.BuildFileList(), 1);
    ASSERT_EQ(c.StartInstall(30, 31), 1);
    ASSERT_TRUE(RunToListDone(c));
    c.FinishInstall(1);
    ASSERT_EQ(c.state, kStateSuccess);
    platform::ClearShellLog();
    c.PostInstallActions();

    const std::string d = root_ + "\\dest\\";
    const std::string s = root_ + "\\data\\applications\\Quor\\Tovu\\";
    const std::string desktop = root_ + "\\desktop\\Tovu.lnk";
    EXPECT_TRUE(ShellHas("shortcut", s + "Tovu.lnk"));
    EXPECT_TRUE(ShellHas("shortcut", s + SJ("お読み下さい.lnk")));
    EXPECT_TRUE(ShellHas("shortcut", s + "Uninstall.lnk"));
    EXPECT_TRUE(ShellHas("shortcut", desktop));
    EXPECT_TRUE(ShellHas("shell", d + "tovu"));                   // EXECUTE starts the game itself
    EXPECT_TRUE(ShellHas("shell", s + SJ("お読み下さい.lnk")));  // README opens the readme
    EXPECT_FALSE(ShellHas("shell", s));                           // the folder is not opened here
    EXPECT_TRUE(platform::FileExists(s + "Uninstall.lnk"));
    EXPECT_TRUE(platform::FileExists(desktop));
    EXPECT_EQ(Get("dest\\install"), "ELF");
    EXPECT_TRUE(platform::FileExists(c.RecordPath()));

    // The game keeps its saves and pictures in the folder.
    Put("dest\\save.dat", "progress");
    Put("dest\\global.sav", "flags");
    platform::CreateDirectory(d + "SaveCG");
    Put("dest\\SaveCG\\cg01.bmp", "picture");

    auto u = Controller();
    Script(*u, parts, options);
    ASSERT_EQ(u->CheckInstallRecord(), 1);
    ASSERT_EQ(u->StartInstall(40, 41), 1);
    EXPECT_EQ(u->progressPage.title.view(), SJ("アンインストール"));
    // Escape cannot stop it.
    u->inputWord = 0x100;
    u->lastKey = platform::VK_ESCAPE;
    ASSERT_EQ(u->UninstallTick(), 1);
    ASSERT_EQ(boxes_.entries.size(), 1u);
    EXPECT_EQ(boxes_.entries[0].text, SJ("アンインストールは中断できません！"));
    ASSERT_TRUE(RunToListDone(*u));
    u->FinishInstall(1);
    EXPECT_EQ(u->state, kStateSuccess);
    EXPECT_EQ(u->history[0], 40);
    u->PostInstallActions();

    EXPECT_FALSE(Exists("dest\\tovu"));
    EXPECT_FALSE(Exists("dest\\install"));
    EXPECT_FALSE(Exists("dest\\data"));
    EXPECT_FALSE(Exists("dest\\SaveCG"));
    EXPECT_FALSE(platform::FileExists(s));
    EXPECT_FALSE(platform::FileExists(root_ + "\\data\\applications\\Quor"));
    EXPECT_TRUE(platform::DirectoryExists(root_ + "\\data\\applications"));  // the special folder stays
    EXPECT_FALSE(platform::FileExists(desktop));
    EXPECT_FALSE(platform::FileExists(c.RecordPath()));
    EXPECT_TRUE(platform::DirectoryExists(root_ + "\\data"));
    if (saveData) {
        EXPECT_FALSE(Exists("dest"));
    } else {
        EXPECT_EQ(Get("dest\\save.dat"), "progress");
        EXPECT_EQ(Get("dest\\global.sav"), "flags");
    }
}

INSTANTIATE_TEST_SUITE_P(SaveData, SetupUninstall, ::testing::Values(0, 1));

// Without the installed-files list, an uninstaller started from the game folder itself
// (the script's source folder is then the game folder) takes no names from there.
TEST_F(SetupInstall, WithoutTheListTheGameFolderIsNoSourceOfNames) {
    SetupController& c = *c_;
    Script(c, {{0, "", 1}});
    platform::CreateDirectory(root_ + "\\dest");
    Put("dest\\tovu", "game");
    Put("dest\\notes.txt", "mine");
    c.uninstallMode = 1;
    c.recordIds[0] = 0;
    c.launchFolder.Assign(root_ + "\\dest\\");
    c.filePath.Assign("");
    EXPECT_EQ(c.BuildFileList(), 0);
    EXPECT_TRUE(c.fileList.empty());
}

// The desktop shortcut goes where the desktop's own user-dirs file says, the folder made
// when missing; a shortcut that cannot be made is told, not dropped.
TEST_F(SetupInstall, TheDesktopShortcutFollowsTheUserDirsFile) {
    const char* old = std::getenv("XDG_DESKTOP_DIR");
    const std::string keep = old ? old : "";
    unsetenv("XDG_DESKTOP_DIR");
    setenv("XDG_CONFIG_HOME", (native_ + "/conf").c_str(), 1);
    platform::CreateDirectory(root_ + "\\conf");
    struct Row {
        const char* folder;  // below the test's folder; "file" is a file, not a folder
        bool made;
    };
    for (const Row& r : {Row{"my desk/inner", true}, Row{"file/desk", false}}) {
        SCOPED_TRACE(r.folder);
        const std::string dirs = "XDG_DESKTOP_DIR=\"" + native_ + "/" + r.folder + "\"\n";
        Put("conf\\user-dirs.dirs", dirs);
        Put("file", "not a folder");
        auto c = Controller();
        Script(*c, {{0, "", 1}}, {{kOptionShortcut, 1}});
        Put("disc1\\src\\tovu", "game");
        ASSERT_EQ(c->BuildFileList(), 1);
        ASSERT_EQ(c->StartInstall(30, 31), 1);
        ASSERT_TRUE(RunToListDone(*c));
        c->FinishInstall(1);
        boxes_.entries.clear();
        c->PostInstallActions();
        const std::string link = platform::WindowsPathFromNative(native_ + "/" + r.folder + "/Tovu.lnk");
        EXPECT_EQ(platform::FileExists(link), r.made);
        if (r.made) {
            EXPECT_TRUE(boxes_.entries.empty());
        } else {
            ASSERT_EQ(boxes_.entries.size(), 1u);
            EXPECT_NE(boxes_.entries[0].text.find(SJ("デスクトップにショートカットを作成できませんでした")), std::string::npos);
            EXPECT_NE(boxes_.entries[0].text.find(link), std::string::npos);
        }
        EXPECT_TRUE(platform::FileExists(c->RecordPath()));  // the rest of the installation goes on
    }
    unsetenv("XDG_CONFIG_HOME");
    if (old) setenv("XDG_DESKTOP_DIR", keep.c_str(), 1);
}

TEST_F(SetupInstall, AnEmptyUninstallListShowsTheFailurePage) {
    SetupController& c = *c_;
    Script(c, {{0, "", 1}});
    platform::CreateDirectory(root_ + "\\dest");
    c.uninstallMode = 1;
    c.recordIds[0] = 0;
    EXPECT_EQ(c.StartInstall(40, 41), 0);
    EXPECT_EQ(c.state, kStateFailure);
    EXPECT_EQ(c.history[0], 41);
}

}  // namespace

namespace {

void PushKey(uint64_t at, uint32_t vk) {
    platform::headless::InputEvent e;
    e.at = at;
    e.kind = platform::headless::EventKind::KeyDown;
    e.key = vk;
    platform::headless::PushEvent(e);
    e.kind = platform::headless::EventKind::KeyUp;
    e.at = at + 10;
    platform::headless::PushEvent(e);
}

// The whole program: pages, the copy from disc 1, the disc-2 prompt, the success page
// and the actions after it.
TEST_F(SetupInstall, TheProgramInstallsFromTwoDiscs) {
    const std::string script =
        "#START Caption back\n#INIT 10 30\n#FILEPATH src\\\n#APPLICATION Tovu\n#EXEFILE tovu\n#INFOFILE tovu.inf\n"
        "#SETUPEXE install\n#ADDPATH tovu\n#VOLUME DISC1 #VOLUME DISC2\n"
        "#SETPOS MENU 16 16 216 300\n#SETPOS PANE 232 16 624 400\n#SETPOS HELP 16 410 624 470\n"
        "#PAGE 10 Start #MENU #JUMP 11 Go GoHelp #EXIT Quit QuitHelp #ENDMENU "
        "#PANE #DISP hi #DIVIDE 40 #OPTION PATHSILENT #ENDPANE #ENDPAGE\n"
        "#PAGE 11 Choose #MENU #JUMP 14 Next NextHelp #RETURN Back BackHelp #ENDMENU\n"
        "#INSTALL 1 Title Sub #PRESET Full FullHelp 0 52 #ENDPRESET #CUSTOM 0 Base BaseHelp #ENDCUSTOM "
        "#CUSTOMEX 2 5000 Movie MovieHelp movie end #ENDINSTALL\n#ENDPAGE\n"
        "#PAGE SELECT 14 Where #MENU #EXECUTE 12 13 Run RunHelp #RETURN Back BackHelp #ENDMENU #PANE #DISP where #ENDPANE #ENDPAGE\n"
        "#PAGE SUCCESS 12 Done #MENU #EXIT Quit QuitHelp #ENDMENU #PANE #DISP ok #ENDPANE #ENDPAGE\n"
        "#PAGE FAILURE 13 Failed #MENU #EXIT Quit QuitHelp #ENDMENU #PANE #DISP sorry #ENDPANE #ENDPAGE\n"
        "#PAGE 30 Uninstall #MENU #EXIT Quit QuitHelp #ENDMENU #PANE #DISP bye #ENDPANE #ENDPAGE\n#END\n";
    Put("disc1\\install.ist", script);
    Put("disc1\\install.cwl", "");
    Put("disc1\\install", "ELF");
    const std::string game = Random(1500000, 11), movie = Random(3000, 12);
    Put("disc1\\src\\tovu", game);
    platform::CreateDirectory(root_ + "\\disc2\\src\\movie");
    Put("disc2\\src\\movie\\op.mpg", movie);
    platform::CreateDirectory(root_ + "\\home");
    platform::SetHomeDriveForTest(native_ + "/home");
    platform::DeleteFile(platform::TempFolder() + "current.tmp");
    // The keys go to the program's window, not the fixture's.
    c_.reset();
    platform::DestroyWindow(window_);
    g_SetupController.~SetupController();
    new (&g_SetupController) SetupController();

    // "Go", then the first item of each following page: "Next", "Run".
    PushKey(100, platform::VK_DOWN);
    PushKey(200, platform::VK_RETURN);
    PushKey(300, platform::VK_UP);
    PushKey(400, platform::VK_RETURN);
    PushKey(500, platform::VK_UP);
    PushKey(600, platform::VK_RETURN);
    PushKey(5000, platform::VK_ESCAPE);
    // Should the disc not be found, the second box abandons the installation.
    boxes_.answers = {platform::IDOK, platform::IDCANCEL, platform::IDYES};
    EXPECT_EQ(SetupWinMain("0", platform::SW_SHOWNORMAL), 0);
    RestoreHome();

    ASSERT_FALSE(boxes_.entries.empty());
    EXPECT_EQ(boxes_.entries[0].text, SJ("ドライブにDisc2を挿入し\n「OK」を押して下さい。"));
    EXPECT_TRUE(Get("home\\tovu\\tovu") == game);
    EXPECT_TRUE(Get("home\\tovu\\movie\\op.mpg") == movie);
    EXPECT_EQ(Get("home\\tovu\\install"), "ELF");
    EXPECT_EQ(Get("home\\tovu\\install.ist"), script);
    EXPECT_EQ(RecordHead(), "\"C:\\tovu\\\"\r\n52 0 ");
}

}  // namespace

namespace {

// The discs asked for follow the current selection: a rebuilt list forgets a disc
// whose components were deselected since.
TEST_F(SetupInstall, DiscFlagsFollowTheSelection) {
    SetupController& c = *c_;
    Script(c, {{0, "", 1}, {55, "movie", 1}, {110, "voice", 1}});
    Put("disc1\\src\\a.bin", "a");
    InstallBlock& b = *c.pages[0].install;
    struct Row {
        int movie, voice, flags;
    };
    for (const Row& r : {Row{1, 1, 17}, Row{0, 1, 16}, Row{1, 0, 1}, Row{0, 0, 0}}) {
        b.components[1].selected = r.movie;
        b.components[2].selected = r.voice;
        c.ClearFileList();
        ASSERT_EQ(c.BuildFileList(), 1);
        EXPECT_EQ(c.discFlags, r.flags) << r.movie << r.voice;
    }
}

}  // namespace

namespace {

// The program run whole from disc 1, once to install and once to uninstall, by the
// first item of each page.
class SetupWholeRun : public SetupInstall {
protected:
    // The page script: an install block whose optional component lives in folder.
    std::string Script(const std::string& addPath, const std::string& folder) const {
        return "#START Caption back\n#INIT 10 30\n#FILEPATH src\\\n#APPLICATION Tovu\n#EXEFILE tovu\n#INFOFILE tovu.inf\n"
               "#SETUPEXE install\n#ADDPATH " + addPath + "\n"
               "#SETPOS MENU 16 16 216 300\n#SETPOS PANE 232 16 624 400\n#SETPOS HELP 16 410 624 470\n"
               "#PAGE 10 Start #MENU #JUMP 11 Go GoHelp #EXIT Quit QuitHelp #ENDMENU "
               "#PANE #DISP hi #DIVIDE 40 #OPTION SHORTCUT #OPTION PATHSILENT #ENDPANE #ENDPAGE\n"
               "#PAGE 11 Choose #MENU #JUMP 14 Next NextHelp #RETURN Back BackHelp #ENDMENU\n"
               "#INSTALL 1 Title Sub #PRESET Full FullHelp 0 20 #ENDPRESET #CUSTOM 0 Base BaseHelp #ENDCUSTOM "
               "#CUSTOM 20 Data DataHelp " + folder + " end #ENDINSTALL\n#ENDPAGE\n"
               "#PAGE SELECT 14 Where #MENU #EXECUTE 12 13 Run RunHelp #RETURN Back BackHelp #ENDMENU #PANE #DISP where #ENDPANE #ENDPAGE\n"
               "#PAGE SUCCESS 12 Done #MENU #EXIT Quit QuitHelp #ENDMENU #PANE #DISP ok #ENDPANE #ENDPAGE\n"
               "#PAGE FAILURE 13 Failed #MENU #EXIT Quit QuitHelp #ENDMENU #PANE #DISP sorry #ENDPANE #ENDPAGE\n"
               "#PAGE 30 Uninstall #MENU #EXECUTE 31 32 Remove RemoveHelp #EXIT Quit QuitHelp #ENDMENU "
               "#PANE #DISP bye #ENDPANE #ENDPAGE\n"
               "#PAGE SUCCESS 31 Removed #MENU #EXIT Quit QuitHelp #ENDMENU #PANE #DISP gone #ENDPANE #ENDPAGE\n"
               "#PAGE FAILURE 32 Kept #MENU #EXIT Quit QuitHelp #ENDMENU #PANE #DISP kept #ENDPANE #ENDPAGE\n#END\n";
    }
    void Disc(const std::string& script, const std::string& folder) {
        Put("disc1\\install.ist", script);
        Put("disc1\\install.cwl", "");
        Put("disc1\\install", "ELF");
        Put("disc1\\src\\tovu", "game");
        platform::CreateDirectory(root_ + "\\disc1\\src\\" + folder);
        Put("disc1\\src\\" + folder + "\\data.pak", "pak");
        platform::CreateDirectory(root_ + "\\home");
        platform::DeleteFile(platform::TempFolder() + "current.tmp");
        c_.reset();
        if (platform::IsWindow(window_)) platform::DestroyWindow(window_);
    }
    // One run of the program: the first item of each page, then Escape on the last; more
    // adds further input.
    // from: the folder the program starts in, below the test's folder.
    int Run(int pages, const std::function<void()>& more = nullptr, const std::string& from = "disc1") {
        g_SetupController.~SetupController();
        new (&g_SetupController) SetupController();
        platform::headless::Reset();
        platform::headless::SetDesktopMode({1024, 768, 16, 60});
        platform::SetCurrentDirectory(root_ + "\\" + from);
        PushKey(100, platform::VK_DOWN);
        PushKey(200, platform::VK_RETURN);
        for (int k = 1; k < pages; ++k) {
            PushKey(200 + 200 * k, platform::VK_UP);
            PushKey(300 + 200 * k, platform::VK_RETURN);
        }
        if (more) more();
        PushKey(5000, platform::VK_ESCAPE);
        platform::SetHomeDriveForTest(native_ + "/home");
        const int r = SetupWinMain("0", platform::SW_SHOWNORMAL);
        RestoreHome();
        return r;
    }
    // Every file below the home drive, as UTF-8 paths relative to it.
    std::vector<std::string> HomeFiles() const {
        namespace fs = std::filesystem;
        std::vector<std::string> files;
        const fs::path home = native_ + "/home";
        for (const auto& e : fs::recursive_directory_iterator(home))
            files.push_back(e.path().lexically_relative(home).string() + (e.is_directory() && !e.is_symlink() ? "/" : ""));
        std::sort(files.begin(), files.end());
        return files;
    }
    std::string ShortcutTarget(const std::string& link) const {
        for (const auto& r : platform::ShellLog())
            if (r.what == "shortcut" && r.path == link) return r.argument;
        return "<none>";
    }
};

// Folder names whose last character has the trail byte 0x5C, the code of "\".
class SetupTrailByteFolder : public SetupWholeRun, public ::testing::WithParamInterface<int> {};

TEST_P(SetupTrailByteFolder, InstallsRecordsLinksAndUninstallsUnderTheChosenFolder) {
    const std::string name8 = GetParam() ? "テストソ" : "ゲーム表", name = SJ(name8);
    Disc(Script(name, name), name);
    platform::ClearShellLog();
    EXPECT_EQ(Run(3), 0);
    EXPECT_TRUE(boxes_.entries.empty()) << boxes_.entries.front().text;
    const std::vector<std::string> installed = {name8 + "/",           name8 + "/install", name8 + "/install.cwl",
                                                name8 + "/install.ist", name8 + "/tovu",    name8 + "/" + name8 + "/",
                                                name8 + "/" + name8 + "/data.pak"};
    EXPECT_EQ(HomeFiles(), installed);
    const std::string d = "C:\\" + name + "\\";
    EXPECT_EQ(RecordHead(), "\"" + d + "\"\r\n20 0 ");
    const std::string s = root_ + "\\data\\applications\\Quor\\Tovu\\";
    EXPECT_EQ(ShortcutTarget(s + "Tovu.lnk"), d + "tovu");
    EXPECT_EQ(ShortcutTarget(s + "Uninstall.lnk"), d + "install");
    EXPECT_EQ(ShortcutTarget(root_ + "\\desktop\\Tovu.lnk"), d + "tovu");

    EXPECT_EQ(Run(1), 0);
    EXPECT_TRUE(boxes_.entries.empty()) << boxes_.entries.front().text;
    EXPECT_EQ(HomeFiles(), std::vector<std::string>{});
    EXPECT_FALSE(platform::FileExists(root_ + "\\data\\Quor\\tovu.inf"));
    EXPECT_FALSE(platform::FileExists(s));
    EXPECT_FALSE(platform::FileExists(root_ + "\\desktop\\Tovu.lnk"));
}

INSTANTIATE_TEST_SUITE_P(Names, SetupTrailByteFolder, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "EndingInSo" : "EndingInHyou"; });

// The game folder was deleted by hand: the stale record is dropped and the folder it
// named is offered again, so the installation goes back where it was.
TEST_F(SetupWholeRun, ReinstallsIntoTheRecordedFolderAfterItWasDeleted) {
    Disc(Script("tovu", "data"), "data");
    platform::CreateDirectory(root_ + "\\data\\Quor");
    Put("data\\Quor\\tovu.inf", "\"C:\\games\\tovu\\\"\r\n20 0 \r\n");
    platform::ClearShellLog();
    EXPECT_EQ(Run(3), 0);
    EXPECT_TRUE(boxes_.entries.empty()) << boxes_.entries.front().text;
    const std::vector<std::string> installed = {"games/",           "games/tovu/",      "games/tovu/data/",
                                                "games/tovu/data/data.pak", "games/tovu/install", "games/tovu/install.cwl",
                                                "games/tovu/install.ist",   "games/tovu/tovu"};
    EXPECT_EQ(HomeFiles(), installed);
    EXPECT_EQ(RecordHead(), "\"C:\\games\\tovu\\\"\r\n20 0 ");

    // The uninstallation removes the folders the installation made, the one above too.
    EXPECT_EQ(Run(1), 0);
    EXPECT_EQ(HomeFiles(), std::vector<std::string>{});
}

// A record edited to name the home folder (through the root drive, or through ".."), a
// special folder or a folder above one, or a folder of the player's, each holding a file
// named like the game: nothing of the player's goes. Some of the files are copies of
// installed ones with their very size and time.
TEST_F(SetupWholeRun, AnEditedRecordDeletesNothingOutsideWhatWasInstalled) {
    namespace fs = std::filesystem;
    Disc(Script("mytovu", "voice"), "voice");
    EXPECT_EQ(Run(3), 0);
    const std::string record = root_ + "\\data\\Quor\\tovu.inf";
    std::string original;
    ASSERT_TRUE(platform::ReadWholeFile(record, &original));
    const std::string rest = original.substr(original.find("\r\n"));
    const auto copyOf = [this](const std::string& installed, const std::string& to) {
        const fs::path from = native_ + "/home/mytovu/" + installed, dest = native_ + "/" + to;
        fs::copy_file(from, dest, fs::copy_options::overwrite_existing);
        fs::last_write_time(dest, fs::last_write_time(from));
    };
    Put("home\\.bashrc", "alias ls='ls -F'");
    Put("home\\notes.txt", "mine");
    Put("home\\tovu.lnk", "my link");
    copyOf("tovu", "home/tovu");
    platform::CreateDirectory(root_ + "\\home\\voice");
    copyOf("voice/data.pak", "home/voice/data.pak");
    platform::CreateDirectory(root_ + "\\home\\docs");
    Put("home\\docs\\tovu", "another program");
    Put("home\\docs\\letter.txt", "dear");
    Put("home\\docs\\install", "not an installer");
    platform::CreateDirectory(root_ + "\\home\\docs\\voice");
    Put("home\\docs\\voice\\data.pak", "PAK");  // the same size, but not the same time
    copyOf("tovu", "desktop/tovu");
    Put("desktop\\notes.txt", "mine");
    copyOf("tovu", "tovu");
    const std::vector<std::string> before = HomeFiles();

    const std::string homeByRoot = platform::WindowsPathFromNative(native_ + "/home") + "\\";
    ASSERT_EQ(homeByRoot.substr(0, 3), "Z:\\");
    for (const std::string& folder : {homeByRoot, std::string("C:\\probe\\..\\"), std::string("C:\\docs\\"),
                                      root_ + "\\desktop\\", root_ + "\\"}) {
        const std::string edited = "\"" + folder + "\"" + rest;
        platform::CreateDirectory(root_ + "\\data\\Quor");
        ASSERT_TRUE(platform::WriteWholeFileAtomic(record, edited.data(), edited.size()));
        Run(1);
        EXPECT_EQ(HomeFiles(), before) << folder;
        for (const char* kept : {"desktop\\tovu", "desktop\\notes.txt", "tovu"}) EXPECT_TRUE(Exists(kept)) << folder << kept;
    }
}

// A component folder replaced by a link to a folder elsewhere: nothing is deleted through it.
TEST_F(SetupWholeRun, UninstallFollowsNoLinkOutOfTheGameFolder) {
    namespace fs = std::filesystem;
    Disc(Script("tovu", "voice"), "voice");
    EXPECT_EQ(Run(3), 0);
    const fs::path home = native_ + "/home";
    fs::rename(home / "tovu/voice", home / "elsewhere");
    fs::create_directory_symlink(home / "elsewhere", home / "tovu/voice");
    Put("home\\elsewhere\\mine.ogg", "my voice");

    EXPECT_EQ(Run(1), 0);
    EXPECT_EQ(HomeFiles(), (std::vector<std::string>{"elsewhere/", "elsewhere/data.pak", "elsewhere/mine.ogg", "tovu/",
                                                     "tovu/voice"}));
}

// Files the player put into the game folder and into a component folder after installing
// are the player's: the uninstallation leaves them and the folders holding them. Without
// the installed-files list (a record made elsewhere) only the files the script's
// components hold on the disc go, where they lie in the recorded folder.
class SetupUninstallKeeps : public SetupWholeRun, public ::testing::WithParamInterface<bool> {};

TEST_P(SetupUninstallKeeps, ThePlayersFilesInTheGameAndComponentFolders) {
    const bool withList = GetParam();
    Disc(Script("tovu", "voice"), "voice");
    EXPECT_EQ(Run(3), 0);
    ASSERT_TRUE(Exists("home\\tovu\\voice\\data.pak"));
    if (!withList) platform::DeleteFile(root_ + "\\data\\Quor\\tovu.inf.files");
    ASSERT_EQ(Exists("data\\Quor\\tovu.inf.files"), withList);
    Put("home\\tovu\\notes.txt", "mine");
    Put("home\\tovu\\voice\\mine.ogg", "my voice");
    platform::CreateDirectory(root_ + "\\home\\tovu\\mods");
    Put("home\\tovu\\mods\\tovu", "a file named like the game");

    EXPECT_EQ(Run(1), 0);
    EXPECT_TRUE(boxes_.entries.empty()) << boxes_.entries.front().text;
    std::vector<std::string> kept = {"tovu/",        "tovu/mods/",        "tovu/mods/tovu", "tovu/notes.txt",
                                     "tovu/voice/", "tovu/voice/mine.ogg"};
    if (!withList) kept.insert(kept.begin() + 1, {"tovu/install", "tovu/install.cwl", "tovu/install.ist"});
    EXPECT_EQ(HomeFiles(), kept);
    EXPECT_FALSE(platform::FileExists(root_ + "\\data\\Quor\\tovu.inf"));
    EXPECT_FALSE(platform::FileExists(root_ + "\\data\\applications\\Quor"));
    EXPECT_FALSE(platform::FileExists(root_ + "\\desktop\\Tovu.lnk"));
}

INSTANTIATE_TEST_SUITE_P(List, SetupUninstallKeeps, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Listed" : "RecordFromElsewhere"; });

// The root offered after a stale record: the recorded folder without the sub-folder the
// destination adds again, or the default when the folder page would refuse it.
TEST_F(SetupInstall, AStaleRecordOffersItsFolderAgain) {
    struct Row {
        const char* recorded;
        int path;
        const char* root;
    };
    for (const Row& r : {Row{"C:\\games\\tovu\\", 1, "C:\\games\\"}, Row{"C:\\games\\TOVU", 1, "C:\\games\\"},
                         Row{"C:\\mytovu\\", 1, "C:\\mytovu\\"}, Row{"C:\\games\\tovu\\", 0, "C:\\games\\tovu\\"},
                         Row{"Q:\\tovu\\", 1, "C:\\"}}) {
        platform::CreateDirectory(root_ + "\\data\\Quor");
        auto c = Controller();
        Script(*c, {{0, "", 1}}, {{kOptionPath, r.path}});
        c->installSubFolder.Assign("tovu\\");
        c->installRoot.Assign("C:\\");
        Put("data\\Quor\\tovu.inf", "\"" + std::string(r.recorded) + "\"\r\n0 \r\n");
        EXPECT_EQ(c->CheckInstallRecord(), 0) << r.recorded;
        EXPECT_EQ(std::string(c->installRoot.view()), r.root) << r.recorded;
        EXPECT_FALSE(Exists("data\\Quor\\tovu.inf"));
    }
}

// The progress page is written like every other page: titles at 18, menu labels and the
// help at 16, the pane at 18 (a byte advances half the size).
TEST_F(SetupInstall, TheProgressPageUsesThePagesTextSizes) {
    SetupController& c = *c_;
    Script(c, {{0, "", 1}});
    Put("disc1\\src\\big.bin", Random(2097152, 5));
    ASSERT_EQ(c.BuildFileList(), 1);
    ASSERT_EQ(c.StartInstall(30, 31), 1);
    EXPECT_EQ(c.ComposeMenu(), "@s018@cff9933" + SJ("インストール") + "@cffffff@s020@n@s016 " + SJ("中断(Escキー)") + "@n@s020");
    EXPECT_EQ(c.ComposeHelp(), "@s016" + SJ("インストールを中断します") + "@s020");
    EXPECT_EQ(c.ComposePaneText(-1), "@s018" + std::string(c.progressPage.paneText->paneText.view()) + "@s020");

    // The rightmost drawn pixel of a text line, found against the plain pixel at its left.
    const auto lineEnd = [&](int32_t left, int32_t top, int32_t right, int32_t rows) {
        int32_t end = -1;
        for (int32_t y = top; y < top + rows; ++y)
            for (int32_t x = left; x < right; ++x)
                if (c.surface.Row16(y)[x] != c.surface.Row16(y)[left - 4]) end = std::max(end, x);
        return end;
    };
    // "インストールを中断します": 24 bytes of 8 pixels from the help box's left.
    const int32_t help = c.helpRect.left + 12;
    EXPECT_GT(lineEnd(help, c.helpRect.top + 12, c.helpRect.right, 16), help + 24 * 8 - 8);
    EXPECT_LT(lineEnd(help, c.helpRect.top + 12, c.helpRect.right, 16), help + 24 * 8);
    // The lines above the bars, the longest of 42 bytes of 9 pixels.
    const int32_t pane = c.paneRect.left + 12;
    EXPECT_GT(lineEnd(pane, c.paneRect.top + 12, c.paneRect.right, 88), pane + 42 * 9 - 9);
    EXPECT_LT(lineEnd(pane, c.paneRect.top + 12, c.paneRect.right, 88), pane + 42 * 9);
}

void PushEvent(uint64_t at, platform::headless::EventKind kind, uint32_t key = 0, bool focus = false) {
    platform::headless::InputEvent e;
    e.at = at;
    e.kind = kind;
    e.key = key;
    e.focus = focus;
    platform::headless::PushEvent(e);
}

// Focus leaving and coming back during the copy redraws the whole window, the progress
// page with its menu and help included.
TEST_F(SetupWholeRun, ComingBackDuringTheCopyRedrawsTheProgressPage) {
    Disc(Script("tovu", "data"), "data");
    Put("disc1\\src\\data\\big.pak", Random(16 * 1048576, 13));
    platform::SetTextOutRecording(true);
    // The copy starts at the third Enter and takes a turn for each megabyte.
    EXPECT_EQ(Run(2,
                  [] {
                      using platform::headless::EventKind;
                      PushKey(600, platform::VK_UP);
                      PushEvent(700, EventKind::KeyDown, platform::VK_RETURN);
                      PushEvent(702, EventKind::Focus, 0, false);
                      PushEvent(704, EventKind::Focus, 0, true);
                      PushEvent(710, EventKind::KeyUp, platform::VK_RETURN);
                  }),
              0);
    const auto records = platform::TakeTextOutRecords();
    platform::SetTextOutRecording(false);
    // Each text is drawn twice, the second time one pixel to the right.
    int titles = 0, helps = 0;
    for (const auto& r : records) {
        titles += r.text == SJ("インストール") && r.x == 16 + 6;
        helps += r.text == SJ("インストールを中断します") && r.x == 16 + 12;
    }
    EXPECT_EQ(titles, 2);  // at the start of the copy, and once more when the focus came back
    EXPECT_GE(helps, 2);
    EXPECT_EQ(Get("home\\tovu\\data\\big.pak").size(), 16u * 1048576);
}

}  // namespace

namespace {

// "ゲーム開始" on the success page finishes the installation (shortcuts and record) and
// starts the game it just installed, once.
TEST_F(SetupWholeRun, TheGameItemOnTheSuccessPageStartsTheNewGame) {
    std::string script = Script("tovu", "data");
    const std::string success = "#PAGE SUCCESS 12 Done #MENU ";
    script.replace(script.find(success), success.size(), success + SJ("#GAME ゲーム開始 StartHelp "));
    Disc(script, "data");
    platform::ClearShellLog();
    EXPECT_EQ(Run(4), 0);
    EXPECT_TRUE(boxes_.entries.empty()) << boxes_.entries.front().text;
    const std::string d = "C:\\tovu\\";
    EXPECT_EQ(RecordHead(), "\"" + d + "\"\r\n20 0 ");
    int starts = 0;
    for (const auto& r : platform::ShellLog()) starts += r.what == "shell" && r.path == d + "tovu";
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ShortcutTarget(root_ + "\\data\\applications\\Quor\\Tovu\\Tovu.lnk"), d + "tovu");
}

}  // namespace

namespace {

// The installer started from the installed folder shows its pictures from start to end,
// though the uninstallation deletes their files: the background of its own name goes
// with the installer into that folder, and is held in memory once read.
TEST_F(SetupWholeRun, TheUninstallerFromTheInstalledFolderKeepsItsBackground) {
    Disc(Script("tovu", "data"), "data");
    std::vector<uint16_t> px(640 * 480, uint16_t(20 << 10 | 9 << 5 | 3));
    Put("disc1\\back.cwl", LzCompress(CwdImageFormat::Encode(640, 480, px.data(), 0x21, CwdImageFormat::kDefaultAddend)));
    EXPECT_EQ(Run(3), 0);
    const auto pixel = [] { return platform::headless::FrameBuffer()[std::size_t(5) * platform::headless::FrameWidth() + 5]; };
    const uint32_t background = pixel();
    ASSERT_NE(background, 0u);
    EXPECT_TRUE(Get("home\\tovu\\back.cwl") == Get("disc1\\back.cwl"));

    EXPECT_EQ(Run(1, nullptr, "home\\tovu"), 0);
    EXPECT_TRUE(boxes_.entries.empty()) << boxes_.entries.front().text;
    EXPECT_FALSE(Exists("home\\tovu"));
    EXPECT_EQ(pixel(), background);  // the success page, drawn after the file was deleted
}

}  // namespace
