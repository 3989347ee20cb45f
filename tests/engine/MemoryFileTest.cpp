/*
 * Checks the in-memory buffer classes and the disk file classes: where positions stop, how values
 * are laid out in bytes, and which error code each failure gives. The stream tests write values,
 * compare the raw bytes, then seek back and read them again. The file tests work on real files in
 * the build directory and remove them at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>

#include "engine/MemoryStream.h"
#include "engine/NamedFile.h"
#include "platform/FileSystem.h"

namespace {

// The seed does not change within a test, so the same base gives the same path there; files that
// exist together need different bases.
std::string TempName(const char* base) {
    return std::string(VELM_BINARY_DIR) + "/" + base + "_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
}

TEST(MemoryFile, SeekAndBufferCopiesClampAtTheEnd) {
    MemoryFile m;
    EXPECT_EQ(m.Seek(0), kEngineErrorNoBuffer);
    m.SetBufferSize(16);
    // The last byte is 15, so 16 is already the end: the call reports it, yet the position still
    // moves there.
    EXPECT_EQ(m.Seek(16), kEngineErrorEnd);
    EXPECT_EQ(m.GetBufferPosition(), 16);
    EXPECT_EQ(m.Seek(15), kEngineOk);
    EXPECT_EQ(m.Seek(-1), kEngineErrorEnd);  // taken as unsigned
    // From 12 only 4 of the 16 bytes are left, so the ten-byte write is cut to 4 and still
    // succeeds; the count is what tells the caller.
    m.Seek(12);
    const char ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    uint32_t written = 0;
    EXPECT_EQ(m.WriteBuffer(ten, 10, &written), kEngineOk);
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(m.WriteBuffer(ten, 0, &written), kEngineErrorArgument);
    m.Seek(3);
    // 3 - 4 would be -1, so the position stops at 0, with the same code as running past the far
    // end.
    EXPECT_EQ(m.SeekRelative(-4), kEngineErrorEnd);
    EXPECT_EQ(m.GetBufferPosition(), 0);
    EXPECT_EQ(m.SeekRelative(16), kEngineErrorEnd);
    EXPECT_EQ(m.GetBufferPosition(), 16);
    m.Seek(5);
    m.SetBufferSize(16);  // the same size keeps the position
    EXPECT_EQ(m.GetBufferPosition(), 5);
}

TEST(MemoryStream, LittleEndianRecordsRoundTrip) {
    MemoryStream s;
    s.SetBufferSize(32);
    s.WriteByte(-1);
    s.WriteShort(0x1234);
    s.WriteInt(int32_t(-2));
    // The numeric writes return the new position, here 1 + 2 + 4 + 4 = 11, whereas WriteString
    // returns the bytes it wrote, NUL included: 6 + 1 = 7.
    EXPECT_EQ(s.WriteFloat(1.5f), 11);
    EXPECT_EQ(s.WriteString("abcdef"), 7);
    // 1.5f is 0x3FC00000, stored as 00 00 C0 3F.
    const unsigned char expect[] = {0xFF, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F, 'a'};
    EXPECT_EQ(std::memcmp(s.GetBuffer(), expect, sizeof expect), 0);
    s.Seek(0);
    EXPECT_EQ(s.ReadSignedByte(), -1);
    EXPECT_EQ(s.ReadShort(), 0x1234);
    EXPECT_EQ(s.ReadSignedInt(), -2);
    EXPECT_EQ(s.ReadFloat(), 1.5f);
    char text[8];
    s.ReadString(text, 4);
    EXPECT_STREQ(text, "abcd");
    EXPECT_EQ(s.GetBufferPosition(), 16);  // advanced by 5: the next read starts at "f"
    EXPECT_FALSE(s.Overran());
}

TEST(MemoryStream, GoldenBytesAtAnOddOffset) {
    MemoryStream s;
    s.SetBufferSize(32);
    // The 0xAA filler shows stray writes at both ends: byte 0 before the data and byte 24 after it
    // must keep it.
    s.FillBuffer(0xAA);
    // Starting at 1 puts the int at 1, the short at 5, the float at 7 and the double at 11, so
    // none is aligned and the position after the double is 19.
    s.Seek(1);
    s.WriteInt(0x01020304);
    s.WriteShort(-2);
    s.WriteFloat(1.0f);
    EXPECT_EQ(s.WriteDouble(1.0), 19);
    EXPECT_EQ(s.WriteString("ab"), 3);
    s.WriteBytes("\x01\x02", 2);
    const unsigned char expect[] = {0xAA, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, 'a',  'b',  0x00, 0x01, 0x02, 0xAA};
    EXPECT_EQ(std::memcmp(s.GetBuffer(), expect, sizeof expect), 0);
    s.Seek(1);
    EXPECT_EQ(s.ReadInt(), 0x01020304u);
    EXPECT_EQ(s.ReadSignedShort(), -2);
    EXPECT_EQ(s.ReadFloat(), 1.0f);
    EXPECT_EQ(s.ReadDouble(), 1.0);
}

TEST(MemoryStream, AccessPastTheEndTouchesNothingAndIsRemembered) {
    MemoryStream s;
    s.SetBufferSize(3);
    s.Seek(1);
    // Only 2 bytes are left for a 4-byte int. The read gives 0 instead of a partial value, moves
    // to the end and sets the flag, which the test clears before the next case.
    EXPECT_EQ(s.ReadInt(), 0u);
    EXPECT_EQ(s.GetBufferPosition(), 3);
    EXPECT_TRUE(s.Overran());
    s.ClearOverrun();
    s.Seek(2);
    s.WriteShort(0x7777);
    EXPECT_TRUE(s.Overran());
    char text[8];
    s.Seek(0);
    s.FillBuffer('x');
    s.ReadString(text, 7);
    EXPECT_STREQ(text, "");  // no NUL before the end
    EXPECT_EQ(s.GetBufferPosition(), 3);
    // A stream with no buffer at all behaves like one that is at its end.
    MemoryStream empty;
    EXPECT_EQ(empty.ReadDouble(), 0.0);
    EXPECT_TRUE(empty.Overran());
}

TEST(MemoryFile, SaveWritesUpToThePositionAndLoadReadsBack) {
    const std::string name = TempName("memfile");
    MemoryStream s;
    s.SetBufferSize(1000);
    // 25 ints of 4 bytes leave the position at 100, and a size of 0 saves up to there, so the file
    // has 100 bytes although the buffer has 1000.
    for (int i = 0; i < 25; ++i) s.WriteInt(i);
    ASSERT_EQ(s.SaveToFile(name.c_str(), 0), kEngineOk);
    MemoryFile back;
    ASSERT_EQ(back.LoadFromFile(name.c_str(), 0), kEngineOk);
    EXPECT_EQ(back.GetBufferSize(), 100);
    EXPECT_EQ(std::memcmp(back.GetBuffer(), s.GetBuffer(), 100), 0);

    // Asking for more than the file holds is a failed load, not a partly filled buffer.
    EXPECT_EQ(back.LoadFromFile(name.c_str(), 101), kEngineErrorIo);
    // The same size again: the buffer and its position are kept.
    ASSERT_EQ(back.LoadFromFile(name.c_str(), 0), kEngineOk);
    back.Seek(5);
    ASSERT_EQ(back.LoadFromFile(name.c_str(), 0), kEngineOk);
    EXPECT_EQ(back.GetBufferPosition(), 5);
    platform::DeleteFile(name);
    EXPECT_EQ(back.LoadFromFile((name + "-missing").c_str(), 0), kEngineErrorOpen);
    const std::string empty = TempName("emptyfile");
    MemoryFile e;
    e.SetBufferSize(1);
    EXPECT_EQ(e.SaveToFile(empty.c_str(), 0), kEngineErrorArgument);  // position 0: nothing to save
    EXPECT_FALSE(platform::FileExists(empty));
    std::ofstream(empty, std::ios::binary).flush();
    // The empty file opens, but there is nothing to load, and the code differs from that of a
    // missing file.
    EXPECT_EQ(back.LoadFromFile(empty.c_str(), 0), kEngineErrorNullPointer);
    platform::DeleteFile(empty);
}

// A file that cannot be created is 13; a failure once it was made (here the rename onto
// a folder of the same name) is 14. Neither leaves anything behind.
TEST(MemoryFile, SaveFailuresTellCreationFromWriting) {
    MemoryStream s;
    s.SetBufferSize(8);
    s.WriteInt(7);
    const std::string missing = TempName("no_such_folder") + "/save.sav";
    EXPECT_EQ(s.SaveToFile(missing.c_str(), 0), kEngineErrorOpen);
    const std::string folder = TempName("save_is_a_folder");
    ASSERT_TRUE(platform::CreateDirectory(folder));
    ASSERT_TRUE(platform::CreateDirectory(folder + "/save.sav"));
    // The inner folder keeps "save.sav" from being empty, so it cannot simply be removed to make
    // way for the file.
    ASSERT_TRUE(platform::CreateDirectory(folder + "/save.sav/inside"));
    EXPECT_EQ(s.SaveToFile((folder + "/save.sav").c_str(), 0), kEngineErrorIo);
    // A temporary file left by the failed save would raise this count to 2.
    const auto left = std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
    EXPECT_EQ(left, 1);  // only the folder "save.sav"
    // Innermost first, since a folder must be empty to be removed.
    platform::RemoveDirectory(folder + "/save.sav/inside");
    platform::RemoveDirectory(folder + "/save.sav");
    platform::RemoveDirectory(folder);
}

TEST(File, ReadRulesAndNamedWritesTruncate) {
    const std::string name = TempName("named");
    NamedFile f;
    char buf[64] = {};
    EXPECT_EQ(f.WriteAt(buf, 0, 4), kEngineErrorOpen);  // no name yet
    f.SetName(name.c_str());
    ASSERT_EQ(f.WriteAt("0123456789abcdefghij", 0, 20), kEngineOk);
    // This write does not patch the old file: the 20 bytes are cut at the end of the new data, 10
    // + 2 = 12.
    ASSERT_EQ(f.WriteAt("XY", 10, 2), kEngineOk);
    File g;
    ASSERT_EQ(g.OpenRead(name.c_str()), kEngineOk);
    EXPECT_EQ(g.GetSize(), 12u);
    EXPECT_EQ(g.Read(buf, 0), kEngineErrorArgument);
    // A read that gets only 12 of 64 bytes succeeds without setting the end flag; the next one,
    // which gets none, sets it, and Seek clears it.
    EXPECT_EQ(g.Read(buf, 64), kEngineOk);
    EXPECT_EQ(g.GetPosition(), 12);
    EXPECT_EQ(g.IsEof(), 0);
    EXPECT_EQ(g.Read(buf, 64), kEngineOk);
    EXPECT_EQ(g.IsEof(), 1);
    EXPECT_EQ(g.Seek(0), kEngineOk);
    EXPECT_EQ(g.IsEof(), 0);
    g.Close();
    EXPECT_EQ(g.Read(buf, 1), kEngineErrorNotOpen);
    EXPECT_EQ(g.GetSize(), 12u);  // the code 12 in place of a size
    platform::DeleteFile(name);

    // On Linux this device opens normally but fails writes as if the disk were full, so the error
    // must come back from Write itself.
    File full;
    ASSERT_EQ(full.OpenAlways("/dev/full"), kEngineOk);
    EXPECT_EQ(full.Write("x", 1), kEngineErrorIo);
}

}  // namespace
