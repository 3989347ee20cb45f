/*
 * Checks the text form of the installer's record of files, folders and links by composing a list,
 * comparing the exact bytes and parsing them back. A second test feeds the parser damaged text and
 * checks which lines survive. The parser answers false when the first line is not the expected
 * one, while a bad line further down costs only that line.
 */
#include <gtest/gtest.h>

#include <string>

#include "installer/InstallRecordList.h"

namespace {

TEST(InstallRecordList, WrittenLineByLineAndReadBack) {
    InstallRecordList list;
    list.folder = "C:\\games\\tovu\\";
    // Covers a size of zero, a negative time and a name holding a line break, which would split
    // its record in two.
    list.files = {{"tovu", 4, 1700000000123456789}, {"voice\\a b.ogg", 0, -5}, {"bad\r\nname", 1, 1}};
    list.folders = {".", "voice"};
    list.above = {"C:\\games"};
    list.links = {"C:\\m\\Tovu.lnk"};
    const std::string bytes = ComposeInstallRecordList(list);
    EXPECT_EQ(bytes,
              "velm installed files 1\r\nfolder C:\\games\\tovu\\\r\n"
              "file 4 1700000000123456789 tovu\r\nfile 0 -5 voice\\a b.ogg\r\n"
              "dir .\r\ndir voice\r\nabove C:\\games\r\nlink C:\\m\\Tovu.lnk\r\n");
    InstallRecordList back;
    ASSERT_TRUE(ParseInstallRecordList(bytes, &back));
    EXPECT_EQ(back.folder, list.folder);
    ASSERT_EQ(back.files.size(), 2u);  // the name that cannot stand on a line was left out
    EXPECT_EQ(back.files[1].path, "voice\\a b.ogg");
    EXPECT_EQ(back.files[1].modified, -5);
    EXPECT_EQ(back.folders, list.folders);
    EXPECT_EQ(back.above, list.above);
    EXPECT_EQ(back.links, list.links);
}

// Damaged lines are skipped, names leading out of the folder too; without the first line
// the bytes are no list at all.
TEST(InstallRecordList, DamagedLinesAndNamesLeadingOutAreSkipped) {
    InstallRecordList list;
    // Only "ok" and "last" survive. The others have a size that is no number or too large for one,
    // no name, or a path leading out by ".." or a drive. Bare "\n" ends a line too, and the last
    // line needs no ending.
    ASSERT_TRUE(ParseInstallRecordList("velm installed files 1\nfile 3 7 ok\nfile x 7 bad\nfile 3 7\nfile 3 7 ..\\..\\.bashrc\n"
                                       "file 3 7 C:\\x\nfile 99999999999999999999 7 big\ndir ..\nbogus line\nfile 1 2 last",
                                       &list));
    ASSERT_EQ(list.files.size(), 2u);
    EXPECT_EQ(list.files[0].path, "ok");
    EXPECT_EQ(list.files[1].path, "last");
    EXPECT_TRUE(list.folders.empty());
    EXPECT_FALSE(ParseInstallRecordList("", &list));
    EXPECT_FALSE(ParseInstallRecordList("\"C:\\games\\tovu\\\"\r\n0 \r\n", &list));
}

}  // namespace
