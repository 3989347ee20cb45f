/*
 * Checks the installer's helpers for paths, folders, discs, runtime and system versions, and
 * messages. Where a helper asks the platform, the test first replaces the answer, such as the home
 * drive, the disc list or the OS version, and then compares the return codes. These replacements
 * are process-wide, so the tests undo them at their end. BoxLog records message boxes so that
 * their texts can be compared.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "InstallerBoxes.h"
#include "installer/SetupController.h"
#include "installer/SetupSystem.h"
#include "installer/SetupTexts.h"
#include "installer/SetupUtil.h"
#include "installer/SubProg.h"
#include "platform/FileSystem.h"
#include "platform/Shell.h"
#include "platform/Volumes.h"

namespace {

TEST(SetupUtil, ValidPaths) {
    struct Case {
        const char* path;
        int valid;
    } cases[] = {
        {"C:\\quor\\games\\", 1},   {"\"C:\\Program Files\\Game\"", 1}, {"c:\\", 1},
        {"C:", 0},                  {"C:\\a\\\\b", 0},                  {"C:\\a,b", 0},
        {"C:\\a*", 0},              {"C:\\a/b", 0},                     {"C:\\a:b", 0},
        {"\\\\server\\share", 0},   {"1:\\x", 0},                       {"\"C:\\\"", 1},
        {"\"C:\\x", 0},             {"C:\\a|b", 0},                     {"C:\\a?b", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidPath(c.path), c.valid) << c.path;
    EXPECT_EQ(IsValidPath("C:\\" + std::string(256, 'a')), 1);
    EXPECT_EQ(IsValidPath("C:\\" + std::string(257, 'a')), 0);  // no end within 260
    // Trail bytes 0x5C (表) and 0x7C (ポ) belong to their characters.
    EXPECT_EQ(IsValidPath(SJ("C:\\ゲーム表\\ポ\\")), 1);
    // The byte 0x5C inside the character is passed over, but the two real separators after it
    // still make the path invalid.
    EXPECT_EQ(IsValidPath(SJ("C:\\ゲーム表\\\\x")), 0);
}

TEST(SetupUtil, FolderChainsStopAtAFolderThatHoldsAFile) {
    const std::string home = std::string(VELM_BINARY_DIR) + "/setup_home";
    platform::SetHomeDriveForTest(home);
    platform::CreateDirectory(platform::WindowsPathFromNative(home));
    // What follows the last backslash is taken as a file name and not created, so the chain ends
    // at folder c.
    EXPECT_EQ(CreateDirectoryChain("C:\\a\\b\\c\\file.txt"), 1);
    EXPECT_TRUE(platform::DirectoryExists("C:\\a\\b\\c"));
    EXPECT_FALSE(platform::FileExists("C:\\a\\b\\c\\file.txt"));
    EXPECT_EQ(CreateDirectoryChain("C:\\"), 1);
    EXPECT_EQ(CreateDirectoryChain("C:\\bad\\\\path\\"), 0);
    platform::WriteWholeFileAtomic("C:\\a\\keep.txt", "k", 1);
    // Folders go from the innermost outwards: c and b are empty and vanish, while a holds keep.txt
    // and stays. Stopping there is no failure, so the result is 1.
    EXPECT_EQ(RemoveDirectoryChain("C:\\a\\b\\c\\"), 1);
    EXPECT_FALSE(platform::DirectoryExists("C:\\a\\b"));
    EXPECT_TRUE(platform::DirectoryExists("C:\\a"));  // it still holds a file
    platform::DeleteFile("C:\\a\\keep.txt");
    // Here the last part counts as a folder although no backslash follows it.
    EXPECT_EQ(RemoveDirectoryChain("C:\\a"), 1);
    EXPECT_FALSE(platform::DirectoryExists("C:\\a"));
    platform::SetHomeDriveForTest(getenv("HOME") ? getenv("HOME") : "/");
}

TEST(SetupUtil, DiscsAreFoundByLabelOnCdromDrivesOnly) {
    platform::SetDiscsForTest({{'E', platform::DRIVE_FIXED, VELM_BINARY_DIR, "GAME1"},
                               {'F', platform::DRIVE_CDROM, VELM_BINARY_DIR, "game1"}});
    // E has the right label but is a fixed disk; F matches because case is ignored in labels. The
    // drive comes back as a lower-case letter, and 0 means that none was found.
    EXPECT_EQ(FindDriveByVolume("GAME1"), 'f');
    EXPECT_EQ(FindDriveByVolume("OTHER"), 0);
    platform::ClearDiscsForTest();
}

TEST(SetupSystem, RuntimeProbeLadder) {
    // Each case but the first takes one capability from a full set, and the version is the last
    // one still reached. The primary surface differs from the steps around it: without it the
    // answer drops straight to 0.
    struct Case {
        void (*change)(platform::GraphicsRuntimeCaps&);
        int32_t version;
    } cases[] = {
        {[](platform::GraphicsRuntimeCaps&) {}, 0x800},
        {[](platform::GraphicsRuntimeCaps& c) { c.library3d8 = false; }, 0x700},
        {[](platform::GraphicsRuntimeCaps& c) { c.drawCreateEx = false; }, 0x601},
        {[](platform::GraphicsRuntimeCaps& c) { c.musicObject = false; }, 0x600},
        {[](platform::GraphicsRuntimeCaps& c) { c.surfaceInterface4 = false; }, 0x500},
        {[](platform::GraphicsRuntimeCaps& c) { c.surfaceInterface3 = false; }, 0x300},
        {[](platform::GraphicsRuntimeCaps& c) { c.primarySurface = false; }, 0},
        {[](platform::GraphicsRuntimeCaps& c) { c.inputLibrary = false; }, 0x200},
        {[](platform::GraphicsRuntimeCaps& c) { c.drawInterface2 = false; }, 0x100},
        {[](platform::GraphicsRuntimeCaps& c) { c.drawLibrary = false; }, 0},
    };
    for (const Case& c : cases) {
        platform::GraphicsRuntimeCaps caps;
        c.change(caps);
        platform::SetGraphicsRuntimeCapsForTest(&caps);
        EXPECT_EQ(FindGraphicsRuntimeVersion(), c.version);
    }
    platform::SetGraphicsRuntimeCapsForTest(nullptr);
    // With the override gone, 0x800 is met and gives 0. 8 * 256 + 1 is 0x801, one more than there
    // is, and gives 1. A missing draw object gives 2, even when just 0x100 is asked for.
    EXPECT_EQ(ProbeDirectXVersion(0x800), 0);
    EXPECT_EQ(ProbeDirectXVersion(8 * 256 + 1), 1);  // "#CHECKDXVERSION 81" asks for 8.1
    platform::GraphicsRuntimeCaps none;
    none.drawObject = false;
    platform::SetGraphicsRuntimeCapsForTest(&none);
    EXPECT_EQ(ProbeDirectXVersion(0x100), 2);
    platform::SetGraphicsRuntimeCapsForTest(nullptr);
}

TEST(SetupSystem, OperatingSystemCodes) {
    // The version fields are platform, major, minor and build. Code 0 comes out for both 4.0 and
    // 6.1, and the vista flag tells them apart. Code 5 can come without a message box, as for
    // build 1000 of 4.10.
    struct Case {
        platform::OsVersionInfo v;
        int32_t code;
        int nt5, vista;
        const char* box;
    } cases[] = {
        {{1, 4, 0, 950}, 0, 0, 0, nullptr},        {{1, 4, 10, 2222}, 1, 0, 0, nullptr},
        {{1, 4, 90, 3000}, 2, 0, 0, nullptr},      {{1, 4, 10, 1000}, 5, 0, 0, nullptr},
        {{2, 5, 0, 2195}, 3, 1, 0, nullptr},       {{2, 5, 1, 2600}, 4, 1, 0, nullptr},
        {{2, 6, 1, 7600}, 0, 0, 1, nullptr},       {{2, 4, 0, 1381}, 5, 0, 0, "Windows NTは動作保証外です！"},
        {{0, 3, 10, 0}, 5, 0, 0, "Windows 3.1は動作保証外です！"}, {{7, 1, 0, 0}, 5, 0, 0, "OSが判別できません！"},
    };
    for (const Case& c : cases) {
        BoxLog boxes;
        boxes.Install();
        platform::SetOsVersionForTest(&c.v);
        SetupController* s = new SetupController();
        s->CheckOsVersion();
        EXPECT_EQ(s->osCode, c.code);
        EXPECT_EQ(s->nt5, c.nt5);
        EXPECT_EQ(s->vista, c.vista);
        if (c.box) {
            ASSERT_EQ(boxes.entries.size(), 1u);
            EXPECT_EQ(boxes.entries[0].text, SJ(c.box));
        } else {
            EXPECT_TRUE(boxes.entries.empty());
        }
        delete s;
        boxes.Remove();
    }
    platform::SetOsVersionForTest(nullptr);
}

TEST(SetupUtil, ShowMessageWithoutAnOwnerSaysSo) {
    BoxLog boxes;
    boxes.Install();
    // Owner 0 replaces any owner registered before, and both calls below depend on that:
    // ShowMessage adds its notice and BrowseFolder returns an empty string.
    SubProgRegister(0, "cap");
    ShowMessage("hello");
    ASSERT_EQ(boxes.entries.size(), 1u);
    EXPECT_EQ(boxes.entries[0].text, "hello" + SJ("\n\nSubProg が初期化されていません"));
    EXPECT_EQ(BrowseFolder("title"), "");  // no owner: no browsing
    boxes.Remove();
}

}  // namespace
