/*
 * Checks the pack archive in both directions: building one from memory and files, and reading one
 * by name or id. An archive is a count, then 12 bytes per entry (id, offset, size), then the
 * NUL-terminated names, then the data, with offsets counted from the start of the file. The tests
 * assemble these bytes by hand with Le, so the reader is checked against the layout and not merely
 * against the writer. Later tests damage or shorten such files and check that a bad index fails
 * the open, while missing data fails only the entries it belongs to.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/PackArchive.h"
#include "platform/FileSystem.h"

namespace {

// The names are fixed, so each test uses bases of its own and deletes its files at the end.
std::string TempPath(const std::string& base) {
    return std::string(VELM_BINARY_DIR) + "/pack_" + base;
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file when
// this returns. An existing file is emptied and rewritten, not replaced by a new one.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives the four bytes of a value, low byte first, whatever the host's byte order.
std::string Le(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(char(uint8_t(v >> (8 * i))));
    return s;
}

// A MemoryFile whose size is exactly that of the given bytes, so the entry made from it gets the
// same size.
struct Memory : MemoryFile {
    explicit Memory(const std::string& bytes) {
        SetBufferSize(int32_t(bytes.size()));
        if (!bytes.empty()) std::memcpy(GetBuffer(), bytes.data(), bytes.size());
    }
};

// Two entries with five-byte names and 3 and 5 bytes of data: 48 bytes.
const std::string kGolden = Le(2) + Le(0) + Le(40) + Le(3) + Le(0) + Le(43) + Le(5) + std::string("a.cwp\0B.eog\0", 12) + "xyz" + "12345";

TEST(PackArchive, WritesTheLayoutByteForByte) {
    const std::string path = TempPath("golden.pck");
    PackArchive pack;
    ASSERT_EQ(pack.BeginBuild(2), kEngineOk);
    Memory a("xyz"), b("12345");
    ASSERT_EQ(pack.AddMemory("a.cwp", &a), kEngineOk);
    ASSERT_EQ(pack.AddMemory("B.eog", &b), kEngineOk);
    // A failed first attempt changes nothing: the retry writes the same bytes.
    EXPECT_EQ(pack.WriteArchive((TempPath("missing-folder") + "/x.pck").c_str()), kEngineErrorOpen);
    // The archive must still be in its building state, or the second WriteArchive could not start.
    EXPECT_EQ(pack.GetState(), PackArchive::kBuilding);
    ASSERT_EQ(pack.WriteArchive(path.c_str()), kEngineOk);
    EXPECT_EQ(ReadBytes(path), kGolden);
    // The count takes 4 bytes, two entries 24 and the names 12, so data starts at 40; the first
    // entry's 3 bytes put the second at 43.
    EXPECT_EQ(pack.GetEntry(1)->offset, 43u);  // absolute once written
    int32_t done = 0, percent = 0;
    EXPECT_EQ(pack.WriteNextEntry(&done, &percent), kEngineErrorAllWritten);
    platform::DeleteFile(path);
}

TEST(PackArchive, ReadsHandWrittenBytesByNameAndId) {
    const std::string path = TempPath("read.pck");
    // Entry ids 7 and 9; the second name holds ソ (83 5C) and differs only in case.
    const std::string bytes = Le(3) + Le(7) + Le(50) + Le(2) + Le(9) + Le(52) + Le(3) + Le(7) + Le(55) + Le(1) +
                              std::string("Ab\0\x83\x5C" "c\0ab\0", 10) + "hi" + "abc" + "z";
    // The count and three entries end at 40 and the 10 bytes of names at 50, where the data
    // begins. The first and third entries share the id 7, and their names differ only in case, so
    // lookups have duplicates to choose from.
    WriteBytes(path, bytes);
    PackArchive pack;
    ASSERT_EQ(pack.OpenArchive(path.c_str()), kEngineOk);
    EXPECT_EQ(pack.GetCount(), 3);
    EXPECT_EQ(pack.FindByName("aB"), 0);  // lowest index among equal names
    EXPECT_EQ(pack.FindByName("\x83\x5C" "C"), 1);
    // 5C and 7C differ by 20 hex, just as the two cases of an ASCII letter do, so folding byte by
    // byte could mix up such pairs.
    EXPECT_EQ(pack.FindByName("\x83\x7C" "c"), -1);  // trail bytes are never folded
    // Of the two entries with id 7, the lower index wins, as with names.
    EXPECT_EQ(pack.FindById(7), 0);
    EXPECT_EQ(pack.FindById(8), -1);

    char buf[8] = {};
    ASSERT_EQ(pack.ReadByName("\x83\x5C" "c", buf, 3), kEngineOk);
    EXPECT_EQ(std::string(buf, 3), "abc");
    ASSERT_EQ(pack.ReadById(7, buf, 2), kEngineOk);
    EXPECT_EQ(std::string(buf, 2), "hi");
    // The file starts out empty; the read gives it the size of the entry.
    MemoryFile m;
    ASSERT_EQ(pack.ReadByIdToFile(9, &m), kEngineOk);
    EXPECT_EQ(std::string(m.GetBuffer(), size_t(m.GetBufferSize())), "abc");
    PackEntry e;
    ASSERT_EQ(pack.GetEntryByName("AB", &e), kEngineOk);
    EXPECT_EQ(e.offset, 50u);
    EXPECT_EQ(e.size, 2u);

    // Each result is computed while the table is built, with the archive still open; the loop only
    // compares. A buffer that is too small gives a different code by name than by id.
    struct Case {
        const char* what;
        EngineError got, want;
    } cases[] = {
        {"by name, one byte short", pack.ReadByName("\x83\x5C" "c", buf, 2), kEngineErrorPosition},
        {"by id, one byte short", pack.ReadById(9, buf, 2), kEngineErrorBufferSmall},
        {"missing name", pack.ReadByName("nope", buf, 8), kEngineErrorOpen},
        {"missing id", pack.GetEntryById(1, &e), kEngineErrorOpen},
        {"null buffer", pack.ReadByName("ab", nullptr, 8), kEngineErrorNullPointer},
        {"null entry", pack.GetEntryByName("ab", nullptr), kEngineErrorNullPointer},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

    pack.CloseArchive();
    // On a closed archive the data reads and the entry lookups report different codes.
    EXPECT_EQ(pack.ReadByName("ab", buf, 8), kEngineErrorNothing);
    EXPECT_EQ(pack.ReadByIdToFile(7, &m), kEngineErrorNothing);
    EXPECT_EQ(pack.GetEntryByName("ab", &e), kEngineErrorNotReady);
    EXPECT_EQ(pack.GetEntryById(7, &e), kEngineErrorNotReady);
    platform::DeleteFile(path);
}

// The archive stays open while it is the current one: reads go on even once its name is
// gone, and the next archive at that name is read anew, not through the old handle.
TEST(PackArchive, KeepsTheCurrentArchiveOpenBetweenReads) {
    const std::string path = TempPath("kept.pck");
    WriteBytes(path, kGolden);
    PackArchive pack;
    ASSERT_EQ(pack.OpenArchive(path.c_str()), kEngineOk);
    char buf[8] = {};
    ASSERT_EQ(pack.ReadByName("b.EOG", buf, 5), kEngineOk);
    // On a POSIX system a deleted file lives on until its last handle is closed, so the next reads
    // succeed only through the handle kept since the archive was opened.
    platform::DeleteFile(path);
    ASSERT_EQ(pack.ReadByName("A.cwp", buf, 3), kEngineOk);
    EXPECT_EQ(std::string(buf, 3), "xyz");
    MemoryFile m;
    // Both entries of kGolden have id 0, so this gives the first one.
    ASSERT_EQ(pack.ReadByIdToFile(0, &m), kEngineOk);
    EXPECT_EQ(std::string(m.GetBuffer(), size_t(m.GetBufferSize())), "xyz");

    // Same layout, other bytes.
    std::string other = kGolden;
    // The data fills bytes 40 to 47, and 8 bytes replace 8, so the index stays valid and a read
    // through the old handle would show up as the old text.
    other.replace(40, 8, "XYZ54321");
    WriteBytes(path, other);
    // There is no CloseArchive before this, so opening must itself let go of the previous file.
    ASSERT_EQ(pack.OpenArchive(path.c_str()), kEngineOk);
    ASSERT_EQ(pack.ReadByName("b.eog", buf, 5), kEngineOk);
    EXPECT_EQ(std::string(buf, 5), "54321");
    // A part read through the name leaves the entry reads working.
    ASSERT_EQ(pack.ReadPart(buf, 40, 3), kEngineOk);
    EXPECT_EQ(std::string(buf, 3), "XYZ");
    ASSERT_EQ(pack.ReadByName("a.cwp", buf, 3), kEngineOk);
    EXPECT_EQ(std::string(buf, 3), "XYZ");
    pack.CloseArchive();
    platform::DeleteFile(path);
}

TEST(PackArchive, DamagedArchivesFailAndLeaveNoIndex) {
    const std::string path = TempPath("damaged.pck");
    const std::string good = kGolden;
    const std::string longName(300, 'n');
    // Each row breaks one thing. A count of 4 needs 4 + 48 = 52 bytes, but the file has 48. A cut
    // at 38 leaves "B.eo" without its NUL. In the last row the offset is right, 4 + 12 + 301 =
    // 317, so only the length of the name is at fault.
    struct Case {
        const char* what;
        std::string bytes;
        EngineError want;
    } cases[] = {
        {"empty file", "", kEngineErrorMemory},
        {"ends inside the count", std::string("\x02\x00", 2), kEngineErrorMemory},
        {"count 0", Le(0) + "padding", kEngineErrorArgument},
        {"count 0xFFFFFFFF", Le(0xFFFFFFFFu) + std::string(100, '\0'), kEngineErrorMemory},
        {"more entries than the file holds", Le(4) + good.substr(4), kEngineErrorMemory},
        {"ends inside the entries", good.substr(0, 20), kEngineErrorMemory},
        {"a name without its NUL", good.substr(0, 38), kEngineErrorMemory},
        {"a name of 300 bytes", Le(1) + Le(0) + Le(317) + Le(1) + longName + std::string(1, '\0') + "d", kEngineErrorMemory},
    };
    for (const Case& c : cases) {
        WriteBytes(path, c.bytes);
        PackArchive pack;
        EXPECT_EQ(pack.OpenArchive(path.c_str()), c.want) << c.what;
        // After a failed open the archive answers like a closed one: no entries, no names found,
        // and the same two codes for reads and lookups.
        EXPECT_EQ(pack.GetCount(), 0) << c.what;
        EXPECT_EQ(pack.FindByName("a.cwp"), -1) << c.what;
        char buf[8];
        EXPECT_EQ(pack.ReadByName("a.cwp", buf, 8), kEngineErrorNothing) << c.what;
        PackEntry e;
        EXPECT_EQ(pack.GetEntryById(0, &e), kEngineErrorNotReady) << c.what;
    }
    PackArchive pack;
    EXPECT_EQ(pack.OpenArchive((path + ".missing").c_str()), kEngineErrorOpen);
    // A file cut after it was opened: the entry read comes up short.
    WriteBytes(path, good);
    ASSERT_EQ(pack.OpenArchive(path.c_str()), kEngineOk);
    // The index was read from the whole file. The data of "B.eog" starts at 43, so a cut at 45
    // leaves 2 of its 5 bytes.
    WriteBytes(path, good.substr(0, 45));
    char buf[8];
    EXPECT_EQ(pack.ReadByName("B.eog", buf, 8), kEngineErrorIo);
    platform::DeleteFile(path);
}

// A sound index over data cut short: the entries still there are served, the others are
// found but refused, before any buffer is sized for them.
TEST(PackArchive, CutDataRefusesOnlyTheEntriesItLost) {
    const std::string path = TempPath("cut.pck");
    // Count and entries take 40 bytes and the names 6, so the data lies at 46 to 48, 49 to 53 and
    // 54 to 55, 56 bytes in all. A cut at 51 therefore splits the middle entry and loses the last
    // one completely.
    const std::string three = Le(3) + Le(1) + Le(46) + Le(3) + Le(2) + Le(49) + Le(5) + Le(3) + Le(54) + Le(2) +
                              std::string("a\0b\0c\0", 6) + "xyz" + "12345" + "AB";
    // In the wrapping row, 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which looks as if it were inside
    // the 33-byte file; the end must be worked out without that wrap. The entry after it is sound
    // and must still be served.
    struct Case {
        const char* what;
        std::string bytes;
        bool intact[3];
    } cases[] = {
        {"the last entry one byte short", three.substr(0, 55), {true, true, false}},
        {"the last entry gone", three.substr(0, 54), {true, true, false}},
        {"cut inside the middle entry", three.substr(0, 51), {true, false, false}},
        {"an offset that wraps", Le(2) + Le(0) + Le(0xFFFFFFF0u) + Le(0x20) + Le(0) + Le(32) + Le(1) +
                                     std::string("a\0b\0", 4) + "q", {false, true, false}},
    };
    for (const Case& c : cases) {
        WriteBytes(path, c.bytes);
        PackArchive pack;
        // Opening succeeds even with data missing, because the count, entries and names are
        // complete.
        ASSERT_EQ(pack.OpenArchive(path.c_str()), kEngineOk) << c.what;
        for (int32_t i = 0; i < pack.GetCount(); ++i) {
            const char name[2] = {char('a' + i), 0};
            EXPECT_EQ(pack.FindByName(name), i) << c.what;
            EXPECT_EQ(pack.EntryIntact(i), c.intact[i]) << c.what << " " << name;
            char buf[8] = {};
            MemoryFile m;
            const EngineError want = c.intact[i] ? kEngineOk : kEngineErrorIo;
            EXPECT_EQ(pack.ReadByName(name, buf, sizeof buf), want) << c.what << " " << name;
            EXPECT_EQ(pack.ReadByNameToFile(name, &m), want) << c.what << " " << name;
            // A size above 0 would mean that the buffer was made before the entry was checked.
            if (!c.intact[i]) {
                EXPECT_EQ(m.GetBufferSize(), 0) << c.what << " " << name;
            }
        }
    }
    // The same rule by id: 52 bytes hold all of entry 1 but only 3 of the 5 bytes of entry 2.
    WriteBytes(path, three.substr(0, 52));
    PackArchive pack;
    ASSERT_EQ(pack.OpenArchive(path.c_str()), kEngineOk);
    char buf[8] = {};
    ASSERT_EQ(pack.ReadById(1, buf, 3), kEngineOk);
    EXPECT_EQ(std::string(buf, 3), "xyz");
    EXPECT_EQ(pack.ReadById(2, buf, 5), kEngineErrorIo);
    // EntryIntact takes an index, not an id: with three entries 3 is out of range, which counts as
    // not intact.
    EXPECT_FALSE(pack.EntryIntact(3));
    platform::DeleteFile(path);
}

TEST(PackArchive, BuilderGrowsReportsProgressAndNamesFromPaths) {
    const std::string dir = TempPath("src");
    platform::CreateDirectory(dir);
    const std::string so = dir + "/\x83\x5C.eog";  // ソ: its trail byte is 5C
    WriteBytes(platform::NativePath(so), "SO");
    WriteBytes(dir + "/plain", "P");

    const std::string cwd = platform::GetCurrentDirectory();
    PackArchive pack;
    // Entries can be added only after BeginBuild has put the archive in its building state.
    EXPECT_EQ(pack.AddFile(so.c_str()), kEngineErrorArchiveState);
    ASSERT_EQ(pack.BeginBuild(100), kEngineOk);
    Memory one("1");
    // Exactly 100 entries fill the first capacity without growing it, and the repeated name is
    // accepted; the next entry raises the capacity to 200.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(pack.AddMemoryWithId("m", &one, uint32_t(i)), kEngineOk);
    EXPECT_EQ(pack.GetCapacity(), 100);
    ASSERT_EQ(pack.AddMemory("m101", &one), kEngineOk);
    EXPECT_EQ(pack.GetCapacity(), 200);
    // A missing source is reported when it is added, not first when the archive is written.
    EXPECT_EQ(pack.AddFile((dir + "/missing").c_str()), kEngineErrorOpen);
    EXPECT_EQ(pack.AddEntry(std::string(260, 'x').c_str(), 0, 0), kEngineErrorArgument);

    // Starting again drops the entries gathered so far, so the names checked below count from
    // index 0.
    ASSERT_EQ(pack.BeginBuild(2), kEngineOk);
    // The real separator is a 5C byte, and so is the trail byte of the character after it.
    // Splitting at the last 5C would leave ".eog" as the entry name; stepping by whole characters
    // keeps the full name.
    const std::string backslashed = platform::WindowsPathFromNative(dir) + "\\\x83\x5C.eog";
    ASSERT_EQ(pack.AddFile(backslashed.c_str()), kEngineOk);
    ASSERT_TRUE(platform::SetCurrentDirectory(dir));
    // A path without a folder is looked up in the current directory and is itself the entry name.
    ASSERT_EQ(pack.AddFile("plain"), kEngineOk);
    ASSERT_TRUE(platform::SetCurrentDirectory(cwd));
    Memory three("333");
    // The third entry goes beyond the capacity of 2 given to BeginBuild, so the list has to grow
    // here too.
    ASSERT_EQ(pack.AddMemoryWithId("three", &three, 3), kEngineOk);
    EXPECT_STREQ(pack.GetEntryName(0), "\x83\x5C.eog");
    EXPECT_STREQ(pack.GetEntryName(1), "plain");

    // The source is read when its entry is written: write from the folder it was found in.
    const std::string out = TempPath("built.pck");
    ASSERT_TRUE(platform::SetCurrentDirectory(dir));
    ASSERT_EQ(pack.BeginWrite(out.c_str()), kEngineOk);
    int32_t done = 0, percent = 0;
    std::vector<int32_t> seen;
    while (pack.WriteNextEntry(&done, &percent) == kEngineOk) seen.push_back(percent);
    ASSERT_TRUE(platform::SetCurrentDirectory(cwd));
    // Progress counts entries, rounded down: 1 of 3 is 33 and 2 of 3 is 66. Counting bytes (2, 1
    // and 3 of 6) would give 33, 50 and 100.
    EXPECT_EQ(seen, (std::vector<int32_t>{33, 66, 100}));
    // The call that ends the loop, with nothing left to write, must not raise the count above 3.
    EXPECT_EQ(done, 3);

    PackArchive back;
    ASSERT_EQ(back.OpenArchive(out.c_str()), kEngineOk);
    MemoryFile m;
    // Found with the extension in the other case, which shows that the double-byte name came
    // through the build unharmed.
    ASSERT_EQ(back.ReadByNameToFile("\x83\x5C.EOG", &m), kEngineOk);
    EXPECT_EQ(std::string(m.GetBuffer(), 2), "SO");
    ASSERT_EQ(back.ReadByIdToFile(3, &m), kEngineOk);
    EXPECT_EQ(std::string(m.GetBuffer(), 3), "333");

    PackArchive empty;
    ASSERT_EQ(empty.BeginBuild(1), kEngineOk);
    // An archive without entries cannot be written, just as one with a count of 0 is refused on
    // opening.
    EXPECT_EQ(empty.BeginWrite(out.c_str()), kEngineErrorNothing);
    EXPECT_EQ(empty.BeginBuild(0), kEngineErrorArgument);

    // The files go first, as the folder must be empty before it can be removed.
    platform::DeleteFile(out);
    platform::DeleteFile(so);
    platform::DeleteFile(dir + "/plain");
    platform::RemoveDirectory(dir);
}

}  // namespace
