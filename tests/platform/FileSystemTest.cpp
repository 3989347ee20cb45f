/*
 * Exercises the file layer on real folders below the build directory and compares its answers with
 * the native names on disk. Windows paths in Shift-JIS and native UTF-8 paths are mapped both
 * ways, through case look-up, drive letters and names that Shift-JIS cannot hold. The last two
 * tests cover files that must survive trouble: interrupted atomic writes and damaged saves. The
 * home drive and the disc list are shared by the whole process, so a test that depends on one sets
 * or clears it first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Sjis.h"
#include "platform/Volumes.h"

namespace {

TEST(FileSystem, WindowsWildcards) {
    // Names are Shift-JIS bytes. 83 41 and 83 61 are different characters although 41 and 61 are
    // 'A' and 'a', so case folding must leave trail bytes alone; "?" takes the pair 95 5C as one
    // character. As on Windows, "*.*" also takes a name without a dot.
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "README", true},  {"*.*", "a.b", true},      {"*.cwp", "BG01.CWP", true},
        {"install.*", "install", true}, {"install.*", "install.exe", true}, {"*.eog", "a.ogg", false},
        {"??.eog", "01.eog", true}, {"??.eog", "001.eog", false}, {"*.LNK", "game.lnk", true},
        {"\x83\x41*", "\x83\x61.cwp", false}, {"?.cwp", "\x95\x5c.cwp", true}, {"*\x95\x5c*", "a\x95\x5c.b", true},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(FileSystem, PathsMapBackslashesOutsidePairsAndResolveCase) {
    const std::string root = std::string(VELM_BINARY_DIR) + "/fs_case";
    const std::string win = platform::WindowsPathFromNative(root);
    // The results are ignored, so folders left by an interrupted run do no harm.
    platform::CreateDirectory(win);
    platform::CreateDirectory(win + "\\Voice");
    const char data[] = "x";
    ASSERT_TRUE(platform::WriteWholeFileAtomic(win + "\\Voice\\A01.EOG", data, 1));
    // Case-insensitive look-up of each component.
    EXPECT_EQ(platform::NativePath(win + "\\voice\\a01.eog"), root + "/Voice/A01.EOG");
    EXPECT_TRUE(platform::FileExists(win + "\\VOICE\\a01.Eog"));
    // 表 is 95 5C: its second byte is no separator.
    const std::string hyou = platform::Utf8ToSjis("表");
    // Cutting at the 5C inside the pair would yield one component too many and a broken character.
    EXPECT_EQ(platform::NativePath(win + "\\" + hyou + "\\x"), root + "/表/x");
    // ソ (83 5C) keeps its trail byte; runs of separators and a final one count once.
    const std::string so = platform::Utf8ToSjis("ソ");
    EXPECT_EQ(platform::NativePath(win + "\\cg\\" + so + ".cwp"), root + "/cg/ソ.cwp");
    EXPECT_EQ(platform::NativePath(win + "\\\\Voice\\"), root + "/Voice");
    // The ".." cancels "voice" before it, and the "VOICE" that follows is then matched to the
    // folder's real spelling.
    EXPECT_EQ(platform::NativePath(win + "\\voice\\..\\VOICE\\A01.eog"), root + "/Voice/A01.EOG");
    // A missing part keeps the names as given from there on.
    EXPECT_EQ(platform::NativePath(win + "\\new\\A01.EOG"), root + "/new/A01.EOG");
    std::vector<platform::FindData> found;
    ASSERT_TRUE(platform::FindFiles(win + "\\voice\\*.*", &found));
    // One entry exactly: the "." and ".." that Windows itself would list are not reported.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "A01.EOG");
    // A folder that does not exist is a failure, unlike the emptied one below.
    EXPECT_FALSE(platform::FindFiles(win + "\\nothing\\*.*", &found));
    platform::DeleteFile(win + "\\Voice\\A01.EOG");
    EXPECT_TRUE(platform::FindFiles(win + "\\voice\\*.*", &found));  // empty is no failure
    // The first search put A01.EOG in this list, so a search replaces what the list held and does
    // not add to it.
    EXPECT_TRUE(found.empty());
    platform::RemoveDirectory(win + "\\Voice");
    platform::RemoveDirectory(win);
}

TEST(FileSystem, DrivesAndProgramFolder) {
    // C: now stands for the build folder, which makes the expected paths independent of the user's
    // home.
    platform::SetHomeDriveForTest(VELM_BINARY_DIR);
    EXPECT_EQ(platform::NativePath("C:\\quor\\games\\"), std::string(VELM_BINARY_DIR) + "/quor/games");
    EXPECT_EQ(platform::WindowsPathFromNative(std::string(VELM_BINARY_DIR) + "/a/b"), "C:\\a\\b");
    // A path outside the home drive falls to Z:, which stands for the native root.
    EXPECT_EQ(platform::WindowsPathFromNative("/usr/share"), "Z:\\usr\\share");
    EXPECT_EQ(platform::GetDriveType('c'), platform::DRIVE_FIXED);
    platform::SetDiscsForTest({{'D', platform::DRIVE_CDROM, VELM_BINARY_DIR, "PLUVINEK"}});
    std::string label;
    EXPECT_TRUE(platform::GetVolumeLabel('D', &label));
    EXPECT_EQ(label, "PLUVINEK");
    EXPECT_EQ(platform::GetDriveType('D'), platform::DRIVE_CDROM);
    EXPECT_EQ(platform::GetDriveType('Q'), platform::DRIVE_NO_ROOT_DIR);
    platform::ClearDiscsForTest();
    // Puts C: back on the user's home, or on the root where HOME is unset, before the program
    // folder is asked for.
    platform::SetHomeDriveForTest(getenv("HOME") ? getenv("HOME") : "/");
    const std::string folder = platform::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    // Callers can append a file name directly, because the separator is already there.
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_TRUE(platform::DirectoryExists(folder));
}

// A folder that Shift-JIS cannot name is a drive of its own: paths below it round-trip,
// keep their Shift-JIS parts, and the drive is the same for the same folder.
TEST(FileSystem, FoldersWithoutAShiftJisNameStandForThemselves) {
    const std::string base = std::string(VELM_BINARY_DIR) + "/fs_names";
    const std::string hyou = platform::Utf8ToSjis("表");
    // Holds the letter of the folder before, so neighbours in the list are compared; 0 is no drive
    // letter and lets the first folder pass.
    char first = 0;
    // Neither é nor Hangul has a Shift-JIS code. In the third name the part that cannot be named
    // is a parent, not the last folder.
    for (const char* name : {"café", "한국어", "jeu_é/deeper"}) {
        SCOPED_TRACE(name);
        const std::string folder = base + "/" + name;
        const std::string win = platform::WindowsPathFromNative(folder + "/cg");
        ASSERT_GE(win.size(), 3u);
        // A '?' is the usual substitute for a character that cannot be converted, and would act as
        // a wildcard in a search.
        EXPECT_EQ(win.find('?'), std::string::npos) << win;
        EXPECT_EQ(platform::GetDriveType(win[0]), platform::DRIVE_FIXED);
        EXPECT_EQ(platform::NativePath(win), folder + "/cg");
        EXPECT_NE(win[0], first) << "each folder its own drive";
        first = win[0];
        // Made, written and found through the mapped names.
        ASSERT_TRUE(platform::CreateDirectory(platform::WindowsPathFromNative(base)) ||
                    platform::DirectoryExists(platform::WindowsPathFromNative(base)));
        // For "jeu_é/deeper" this is base/jeu_é, which must exist before the folder below it; for
        // the other two it is base itself, already made.
        const std::string parent = platform::WindowsPathFromNative(folder.substr(0, folder.find_last_of('/')));
        platform::CreateDirectory(parent);
        platform::CreateDirectory(platform::WindowsPathFromNative(folder));
        ASSERT_TRUE(platform::CreateDirectory(win) || platform::DirectoryExists(win));
        ASSERT_TRUE(platform::WriteWholeFileAtomic(win + "\\" + hyou + ".cwp", "x", 1));
        // Checked by the native name, so a wrong conversion of the file name cannot cancel itself
        // out on the way back.
        EXPECT_TRUE(std::filesystem::exists(folder + "/cg/表.cwp"));
        EXPECT_EQ(platform::WindowsPathFromNative(folder + "/cg/表.cwp"), win + "\\" + hyou + ".cwp");
        EXPECT_EQ(platform::WindowsPathFromNative(folder + "/cg")[0], win[0]) << "the same drive again";
    }
    // A name that Shift-JIS can hold gets no drive of its own and simply extends its parent's
    // path.
    EXPECT_EQ(platform::WindowsPathFromNative(base + "/plain"), platform::WindowsPathFromNative(base) + "\\plain");
    std::filesystem::remove_all(base);
}

TEST(FileSystem, DiscFoldersFromTheEnvironment) {
    const std::string disc = std::string(VELM_BINARY_DIR) + "/fs_disc";
    platform::CreateDirectory(platform::WindowsPathFromNative(disc));
    // Drops discs set by another test, so D: and E: below can come from the variable alone.
    platform::ClearDiscsForTest();
    // Entries are letter=folder|label, parted by semicolons. The second has a small letter, a
    // final slash and no label; "bad" has no "=" and must not spoil its neighbours.
    setenv("VELM_DISCS", ("D=" + disc + "|PLUVINEK;e=" + disc + "/;bad;C=/tmp|X").c_str(), 1);
    std::string label;
    EXPECT_TRUE(platform::GetVolumeLabel('D', &label));
    EXPECT_EQ(label, "PLUVINEK");
    EXPECT_TRUE(platform::GetVolumeLabel('E', &label));
    EXPECT_EQ(label, "fs_disc");  // no label given: the folder's name
    EXPECT_EQ(platform::GetDriveType('D'), platform::DRIVE_CDROM);
    EXPECT_EQ(platform::NativePath("D:\\setup\\a.cwp"), disc + "/setup/a.cwp");
    EXPECT_NE(platform::DriveRoot('C'), "/tmp");  // C: is never a disc
    unsetenv("VELM_DISCS");
    platform::RemoveDirectory(platform::WindowsPathFromNative(disc));
}

}  // namespace

namespace {

std::string Slurp(const std::string& path) {
    std::string bytes;
    return platform::ReadWholeFile(path, &bytes) ? bytes : "<none>";
}

// Writes with plain stdio, so the starting files do not depend on the code under test. A failed
// ASSERT here leaves this helper, not the test that called it.
void Put(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

// A kill between the temporary's creation and the rename leaves it behind: the next write
// of the same file clears it, and nothing else in the folder.
TEST(FileSystem, AtomicWriteClearsTemporariesOfKilledWritesOfTheSameFile) {
    const std::string dir = std::string(VELM_BINARY_DIR) + "/fs_atomic";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Put(dir + "/save.sav", "old");
    // A temporary is the target's name, ".tmp-" and six characters. The first two fit and must go;
    // "long-name" has nine, and the last two names belong to other files.
    for (const char* name : {"save.sav.tmp-a1B2c3", "save.sav.tmp-zzzzzz", "save.sav.tmp-long-name", "other.sav.tmp-a1B2c3",
                             "save.sav.bak"})
        Put(dir + "/" + name, "left");
    ASSERT_TRUE(platform::WriteWholeFileAtomic(dir + "/save.sav", "new", 3));
    EXPECT_EQ(Slurp(dir + "/save.sav"), "new");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir)) left.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before the comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"other.sav.tmp-a1B2c3", "save.sav", "save.sav.bak", "save.sav.tmp-long-name"}));
}

// A file that cannot be read is renamed aside under the first free numbered name; an
// earlier kept file is never replaced, and with every name taken the file stays.
TEST(FileSystem, DamagedFilesAreKeptUnderNumberedNames) {
    const std::string dir = std::string(VELM_BINARY_DIR) + "/fs_damaged";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/folder.sav");
    // Starts non-empty to show that the call clears it when nothing was kept.
    std::string kept = "x";
    EXPECT_TRUE(platform::KeepDamagedFile(dir + "/s.sav", &kept));  // nothing to keep
    EXPECT_EQ(kept, "");
    EXPECT_TRUE(platform::KeepDamagedFile(dir + "/folder.sav", &kept));  // no file either
    EXPECT_EQ(kept, "");
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/folder.sav"));
    Put(dir + "/s.sav.damaged5", "mine");
    // The names run from .damaged through .damaged2 to .damaged99, 99 in all, and number 5 is
    // taken, which leaves 98. Files 1 to 4 get their own numbers, file 5 moves on to .damaged6,
    // and file 98 ends at .damaged99.
    for (int i = 1; i <= 98; ++i) {
        Put(dir + "/s.sav", "bad" + std::to_string(i));
        ASSERT_TRUE(platform::KeepDamagedFile(dir + "/s.sav", &kept)) << i;
        EXPECT_FALSE(std::filesystem::exists(dir + "/s.sav"));
    }
    EXPECT_EQ(kept, dir + "/s.sav.damaged99");
    EXPECT_EQ(Slurp(dir + "/s.sav.damaged"), "bad1");
    EXPECT_EQ(Slurp(dir + "/s.sav.damaged2"), "bad2");
    EXPECT_EQ(Slurp(dir + "/s.sav.damaged5"), "mine");
    EXPECT_EQ(Slurp(dir + "/s.sav.damaged6"), "bad5");
    EXPECT_EQ(Slurp(dir + "/s.sav.damaged99"), "bad98");
    Put(dir + "/s.sav", "bad99");
    // All 99 names are now in use, so the call fails and must leave the file where it is.
    EXPECT_FALSE(platform::KeepDamagedFile(dir + "/s.sav", &kept));
    EXPECT_EQ(Slurp(dir + "/s.sav"), "bad99");
    EXPECT_FALSE(std::filesystem::exists(dir + "/s.sav.damaged100"));
}
