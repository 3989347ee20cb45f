/*
 * Checks the settings block byte by byte and then the file that carries it. The first tests
 * compare the raw bytes of a block with an image built by hand and pin the offset of its fields.
 * The SettingsFile tests write a file, either through Save or as a scrambled payload of their own
 * choice, load it into a SystemData and compare the resulting block with an expected one. They
 * also follow what happens to a damaged file: the name it is kept under, the number of message
 * boxes shown and whether a later save may write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "app/SystemData.h"
#include "engine/MemoryFile.h"
#include "engine/StreamScrambler.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"

namespace {

// Copies the block as it lies in memory, reserved bytes included, so comparing two results finds a
// difference in any byte and not only in the named fields.
std::vector<uint8_t> Bytes(const SystemDataBlock& b) {
    const auto* p = reinterpret_cast<const uint8_t*>(&b);
    return std::vector<uint8_t>(p, p + sizeof b);
}

// Writes the lowest byte first, so 20 becomes 14 00 00 00 in hex. The cast to unsigned makes the
// shift well defined for negative values. The vector must already hold four bytes from at onwards.
void Put32(std::vector<uint8_t>& v, size_t at, int32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(uint32_t(x) >> (8 * i));
}

// The default block built from the table of offsets, independently of the struct.
std::vector<uint8_t> GoldenDefaults() {
    // 59172 is the size of the whole block. Bytes not set below stay 0, so the comparison also
    // demands zeros in the fields that have no other default.
    std::vector<uint8_t> g(59172, 0);
    g[5] = 90;
    g[6] = 100;
    g[7] = 100;
    Put32(g, 12, 20);
    Put32(g, 16, 30);
    const uint8_t colours[24] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0x64, 0, 0, 0};
    // Six groups of four bytes: four groups fill offsets 20 to 35 and the last two 36 to 43, right
    // up to the frame style at 44.
    std::memcpy(&g[20], colours, 16);
    std::memcpy(&g[36], colours + 16, 8);
    // These four integers follow the 50000 read marks, which begin at 8548: 8548 + 50000 = 58548.
    for (size_t at : {58548u, 58552u, 58556u, 58560u})
        Put32(g, at, 1);
    // The same name as gothic in the clamping test, here with its closing zero.
    const uint8_t face[] = {0x82, 0x6C, 0x82, 0x72, 0x20, 0x83, 0x53, 0x83, 0x56, 0x83, 0x62, 0x83, 0x4E, 0x00};
    std::memcpy(&g[58564], face, sizeof face);
    return g;
}

TEST(SystemDataBlockTest, DefaultsAreTheGoldenImage) {
    SystemData s;
    EXPECT_EQ(Bytes(s.block), GoldenDefaults());
}

TEST(SystemDataBlockTest, FieldsLieAtTheirOffsets) {
    SystemData s;
    // Clears the defaults first, so that a value found below can only come from the assignments
    // here.
    std::memset(&s.block, 0, sizeof s.block);
    SystemDataBlock& b = s.block;
    b.fullScreen = 0x11;
    b.transitionLevel = 0x12;
    b.keepAutoAfterChoice = 0x13;
    b.listedSpeakersOnly = 0x14;
    b.muteListedSpeakers = 0x15;
    // Four different bytes show the byte order as well as the place: 0x04 must lie at 44 and 0x01
    // at 47.
    b.frameStyle = 0x01020304;
    b.sceneStartPositions[99] = 0x05060708;
    b.sceneBackgrounds[1][0] = 'B';
    b.sceneBgmTracks[99] = 0x16;
    b.globalFlags[10] = 0x0A0B0C0D;
    b.cgSeenFlags[599] = 0x17;
    b.sceneFlags[0] = 0x18;
    b.readMarks[49999] = 0x19;
    b.reserved58560 = 0x1A;
    b.fontFace[607] = 0x1B;
    const std::vector<uint8_t> v = Bytes(b);
    EXPECT_EQ(v[0], 0x11);
    EXPECT_EQ(v[1], 0x12);
    EXPECT_EQ(v[4], 0x13);
    EXPECT_EQ(v[9], 0x14);
    EXPECT_EQ(v[10], 0x15);
    EXPECT_EQ(v[44], 0x04);
    EXPECT_EQ(v[47], 0x01);
    // Using the last element pins the length of an array too: index 99 of four-byte values starts
    // at 48 + 396 = 444 and ends just where the backgrounds begin, at 448.
    EXPECT_EQ(v[48 + 99 * 4], 0x08);
    EXPECT_EQ(v[448 + 20], 'B');
    EXPECT_EQ(v[2448 + 99], 0x16);
    EXPECT_EQ(v[2548 + 40], 0x0D);
    EXPECT_EQ(v[5748 + 599 * 4], 0x17);
    EXPECT_EQ(v[8148], 0x18);
    EXPECT_EQ(v[8548 + 49999], 0x19);
    EXPECT_EQ(v[58560], 0x1A);
    // The last byte of the block: the face name starts at 58564, and 58564 + 607 = 59171.
    EXPECT_EQ(v[59171], 0x1B);
}

TEST(SystemDataBlockTest, ColourIsAColorRef) {
    const SettingsColour c{0x80, 0x11, 0x22, 0x33};
    // The first byte, 0x80, does not take part. The other three go in from the lowest byte up, as
    // a COLORREF has them: red, green, blue.
    EXPECT_EQ(c.ToColorRef(), 0x332211u);
}

TEST(SystemDataBlockTest, SetDefaultsKeepsProgressAndSpeakerBytes) {
    SystemData s;
    SystemDataBlock& b = s.block;
    // Each value set here differs from its default, so the checks after SetDefaults tell a field
    // that was reset (volume 3 to 90, speed 150 to 20) from one that was left alone.
    b.musicVolume = 3;
    b.textSpeed = 150;
    b.listedSpeakersOnly = 1;
    b.muteListedSpeakers = 1;
    b.reserved11 = 7;
    b.sceneStartPositions[5] = 99;
    b.sceneBackgrounds[5][0] = 'X';
    b.sceneBgmTracks[5] = 4;
    b.globalFlags[1] = 1;
    b.cgSeenFlags[2] = 1;
    b.sceneFlags[3] = 1;
    b.readMarks[4] = 0xFE;
    s.SetDefaults();
    EXPECT_EQ(b.musicVolume, 90);
    EXPECT_EQ(b.textSpeed, 20);
    EXPECT_EQ(b.listedSpeakersOnly, 1);
    EXPECT_EQ(b.muteListedSpeakers, 1);
    EXPECT_EQ(b.reserved11, 7);
    EXPECT_EQ(b.sceneStartPositions[5], 99);
    EXPECT_EQ(b.sceneBackgrounds[5][0], 'X');
    EXPECT_EQ(b.sceneBgmTracks[5], 4);
    EXPECT_EQ(b.globalFlags[1], 1);
    EXPECT_EQ(b.cgSeenFlags[2], 1);
    EXPECT_EQ(b.sceneFlags[3], 1);
    EXPECT_EQ(b.readMarks[4], 0xFE);
}

} // namespace

// ---- the settings file

namespace {

namespace fs = std::filesystem;

// Gives an empty string for a file that cannot be opened, which the "missing" case relies on.
// Binary mode keeps the bytes as they are.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A block of values unlike the defaults, every field in its range: the reserved bytes and
// the fields without a range hold a pattern.
SystemDataBlock OddButValidBlock() {
    SystemDataBlock b;
    // Neighbouring bytes differ by 7 (3, 10, 17 and so on), so a block shifted by one byte would
    // not compare equal. The fields that have a range are then overwritten, because Load would
    // change a pattern value there and the round trip would not be exact.
    for (size_t i = 0; i < sizeof b; ++i)
        reinterpret_cast<uint8_t*>(&b)[i] = uint8_t(i * 7 + 3);
    // Ends each 20-byte name with a zero, whatever the pattern put there.
    for (auto& name : b.sceneBackgrounds)
        name[19] = 0;
    b.fullScreen = 1, b.transitionLevel = 1, b.skipUnread = 1, b.keepSkipAfterChoice = 1, b.keepAutoAfterChoice = 0;
    b.musicVolume = 37, b.voiceVolume = 0, b.effectVolume = 100, b.musicOff = 1, b.listedSpeakersOnly = 1;
    b.muteListedSpeakers = 0, b.textSpeed = 137, b.autoWait = 49, b.frameStyle = 3;
    for (int i = 0; i < kCgSeenFlagCount; ++i)
        b.cgSeenFlags[i] = i % 3 == 0;
    for (int i = 0; i < kSceneCount; ++i)
        b.sceneFlags[i] = i % 2;
    for (int i = 0; i < kReadMarkCount; ++i)
        b.readMarks[i] = uint8_t(i % 5 == 1);
    b.fullAnimations = 0, b.blinkAnimations = 1, b.mouthAnimations = 0;
    std::memset(b.fontFace, 0, sizeof b.fontFace);
    // Four bytes and " Face" make 9. The zeros from the memset end the name and fill the rest,
    // which matters because Load clears what follows a name's end.
    std::memcpy(b.fontFace, "\x96\xBE\x92\xA9 Face", 9);
    return b;
}

// Gives each test a folder of its own, named after the test. The settings object and the file path
// point to the same place, so a test can prepare or inspect the file that Load and Save use.
struct SettingsFile : ::testing::Test {
    void SetUp() override {
        // The boxes that tell of damaged files are recorded.
        ASSERT_TRUE(platform::UseBackend(platform::BackendKind::Headless));
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::path(VELM_BINARY_DIR) / "app_tmp" / (std::string("SettingsFile.") + info->name());
        // Files left by an earlier run would upset the tests: a leftover ".damaged" file takes the
        // name that the next damaged file is expected to get.
        fs::remove_all(folder);
        fs::create_directories(folder);
        file = folder / SystemData::kFileName;
        settings.SetFolder(folder.string().c_str());
    }
    // A file whose payload is the given bytes, scrambled as the program writes it.
    void WriteScrambled(const std::vector<uint8_t>& payload) {
        MemoryFile plain;
        plain.SetBufferSize(int32_t(payload.size()));
        // The data pointer of an empty vector may be null, and memcpy must not be given a null
        // pointer even for zero bytes.
        if (!payload.empty())
            std::memcpy(plain.GetBuffer(), payload.data(), payload.size());
        MemoryFile out;
        StreamScrambler scrambler;
        // A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_EQ(scrambler.EncodeFile(&plain, &out), 0);
        ASSERT_EQ(out.SaveToFile(file.string().c_str(), 0), 0);
    }
    fs::path folder, file;
    SystemData settings;
};

TEST_F(SettingsFile, RoundTripIsByteExact) {
    settings.block = OddButValidBlock();
    const std::vector<uint8_t> before = Bytes(settings.block);
    ASSERT_EQ(settings.Save(), 1);
    // The block's 59172 bytes and a header of 20.
    EXPECT_EQ(fs::file_size(file), 59192u);
    // A second object does the loading, so the equal bytes must have come through the file and not
    // from the block still in memory.
    SystemData loaded;
    loaded.SetFolder(folder.string().c_str());
    ASSERT_EQ(loaded.Load(), 1);
    EXPECT_EQ(Bytes(loaded.block), before);
}

// A file that does not decode, or not to a whole block, gives what it holds and is moved
// aside at once (the player told in one box); the next save writes a new file beside it.
TEST_F(SettingsFile, DamagedFilesLeaveTheBlockOrPartOfItAndAreKeptAside) {
    const std::vector<uint8_t> defaults = GoldenDefaults();
    const std::vector<uint8_t> source = Bytes(OddButValidBlock());
    struct Case {
        const char* what;
        std::function<void(SettingsFile&)> write;
        int32_t result;
        size_t changed;  // leading bytes taken from the file
        bool kept;
    };
    // A result of 1 means that bytes were taken from the file, not that the file was whole. The
    // payload of 100 bytes gives 1 and is still moved aside: bytes 0 to 99 come from it, which
    // ends just after sceneStartPositions[12] (48 + 13 * 4 = 100), and the rest keep their
    // defaults. The "wrong type word" file has the right size, 59192, so only its content can give
    // it away.
    const Case cases[] = {
        {"missing", [](SettingsFile&) {}, 0, 0, false},
        {"empty", [](SettingsFile& f) { std::ofstream(f.file, std::ios::binary).flush(); }, 0, 0, true},
        {"shorter than its header", [](SettingsFile& f) { std::ofstream(f.file, std::ios::binary) << std::string(19, 'x'); }, 0, 0, true},
        {"wrong type word", [](SettingsFile& f) { std::ofstream(f.file, std::ios::binary) << std::string(59192, '\x55'); }, 0, 0, true},
        {"payload of 100 bytes", [&](SettingsFile& f) { f.WriteScrambled({source.begin(), source.begin() + 100}); }, 1, 100, true},
        {"empty payload", [](SettingsFile& f) { f.WriteScrambled({}); }, 0, 0, true},
        {"payload too long", [&](SettingsFile& f) {
             std::vector<uint8_t> longer = source;
             // Adds 828 bytes after the block. They must be dropped, and the file counts as
             // damaged although the whole block could be read.
             longer.resize(60000, 0xAB);
             f.WriteScrambled(longer);
         }, 1, 59172, true},
        {"whole", [&](SettingsFile& f) { f.WriteScrambled(source); }, 1, 59172, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        // The cases share one folder, and a file kept by the case before would push this one to
        // another name.
        fs::remove(folder / "tovu_system.dat.damaged");
        c.write(*this);
        // Read before Load, which may move the file away.
        const std::string written = ReadAll(file);
        // The list of recorded boxes goes on growing from case to case, so only the difference
        // counts.
        const size_t boxes = platform::headless::MessageBoxes().size();
        SystemData s;
        s.SetFolder(folder.string().c_str());
        EXPECT_EQ(s.Load(), c.result);
        std::vector<uint8_t> expected = defaults;
        // Lays the leading bytes of the source over the defaults: with changed at 0 the block must
        // be all defaults, with 59172 all source.
        std::copy(source.begin(), source.begin() + long(c.changed), expected.begin());
        EXPECT_EQ(Bytes(s.block), expected);
        EXPECT_EQ(fs::exists(folder / "tovu_system.dat.damaged"), c.kept);
        EXPECT_EQ(platform::headless::MessageBoxes().size(), boxes + (c.kept ? 1 : 0));
        if (!c.kept)
            continue;
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(ReadAll(folder / "tovu_system.dat.damaged"), written);
        // Saving after the damage must leave the kept file alone and show no second box, hence
        // still boxes + 1 below.
        ASSERT_EQ(s.Save(), 1);
        EXPECT_EQ(ReadAll(folder / "tovu_system.dat.damaged"), written);
        EXPECT_EQ(fs::file_size(file), 59192u);
        EXPECT_EQ(platform::headless::MessageBoxes().size(), boxes + 1);
    }
}

// A block that decodes whole but holds values outside their ranges: each such field is
// brought into its range on load (a number to the nearest end, a switch to its default),
// and nothing else changes.
TEST_F(SettingsFile, OutOfRangeValuesAreClampedFieldByField) {
    using Edit = std::function<void(SystemDataBlock&)>;
    struct Case {
        const char* what;
        Edit damage;  // what the file holds
        Edit mend;    // what the load makes of it
    };
    const char gothic[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
    // Takes the length separately because some of the names hold a zero inside or stop in the
    // middle of a character. The rest of the field is cleared, so two blocks given the same name
    // are equal in every byte.
    auto face = [](SystemDataBlock& b, const char* name, size_t n) {
        std::memset(b.fontFace, 0, sizeof b.fontFace);
        std::memcpy(b.fontFace, name, n);
    };
    // The numbers show the ranges: volumes up to 100, text speed 1 to 200, auto wait 1 to 50,
    // frame style 0 to 4. A switch goes to its own default, so fullScreen 2 becomes 0 but
    // fullAnimations 2 becomes 1. Read marks keep their lowest bit instead, so 0xFF becomes 1. A
    // face name that is empty, cut or has control bytes gives way to the default name, while one
    // without an end only loses its last byte.
    const Case cases[] = {
        {"full screen 2", [](SystemDataBlock& b) { b.fullScreen = 2; }, [](SystemDataBlock& b) { b.fullScreen = 0; }},
        {"transition level 9", [](SystemDataBlock& b) { b.transitionLevel = 9; }, [](SystemDataBlock& b) { b.transitionLevel = 2; }},
        {"choice and skip switches", [](SystemDataBlock& b) { b.skipUnread = 5, b.keepSkipAfterChoice = 0xFF, b.keepAutoAfterChoice = 2; },
         [](SystemDataBlock& b) { b.skipUnread = 0, b.keepSkipAfterChoice = 0, b.keepAutoAfterChoice = 0; }},
        {"volumes above 100", [](SystemDataBlock& b) { b.musicVolume = 101, b.voiceVolume = 255, b.effectVolume = 200; },
         [](SystemDataBlock& b) { b.musicVolume = 100, b.voiceVolume = 100, b.effectVolume = 100; }},
        {"music and speaker switches", [](SystemDataBlock& b) { b.musicOff = 3, b.listedSpeakersOnly = 2, b.muteListedSpeakers = 0x80; },
         [](SystemDataBlock& b) { b.musicOff = 0, b.listedSpeakersOnly = 0, b.muteListedSpeakers = 0; }},
        {"text speed 0", [](SystemDataBlock& b) { b.textSpeed = 0; }, [](SystemDataBlock& b) { b.textSpeed = 1; }},
        {"text speed most negative", [](SystemDataBlock& b) { b.textSpeed = INT32_MIN; }, [](SystemDataBlock& b) { b.textSpeed = 1; }},
        {"text speed 201", [](SystemDataBlock& b) { b.textSpeed = 201; }, [](SystemDataBlock& b) { b.textSpeed = 200; }},
        {"auto wait 0", [](SystemDataBlock& b) { b.autoWait = 0; }, [](SystemDataBlock& b) { b.autoWait = 1; }},
        {"auto wait 51", [](SystemDataBlock& b) { b.autoWait = 51; }, [](SystemDataBlock& b) { b.autoWait = 50; }},
        {"frame style -1", [](SystemDataBlock& b) { b.frameStyle = -1; }, [](SystemDataBlock& b) { b.frameStyle = 0; }},
        {"frame style 5", [](SystemDataBlock& b) { b.frameStyle = 5; }, [](SystemDataBlock& b) { b.frameStyle = 4; }},
        {"animation switches", [](SystemDataBlock& b) { b.fullAnimations = 2, b.blinkAnimations = -1, b.mouthAnimations = 0x100; },
         [](SystemDataBlock& b) { b.fullAnimations = 1, b.blinkAnimations = 1, b.mouthAnimations = 1; }},
        {"CG and scene flags", [](SystemDataBlock& b) { b.cgSeenFlags[0] = 2, b.cgSeenFlags[599] = -1, b.sceneFlags[99] = 7; },
         [](SystemDataBlock& b) { b.cgSeenFlags[0] = 0, b.cgSeenFlags[599] = 0, b.sceneFlags[99] = 0; }},
        {"read marks", [](SystemDataBlock& b) { b.readMarks[0] = 0xFE, b.readMarks[1] = 0x03, b.readMarks[49999] = 0xFF; },
         [](SystemDataBlock& b) { b.readMarks[0] = 0, b.readMarks[1] = 1, b.readMarks[49999] = 1; }},
        {"face name empty", [&](SystemDataBlock& b) { face(b, "", 0); }, [&](SystemDataBlock& b) { face(b, gothic, sizeof gothic - 1); }},
        {"face name with control bytes", [&](SystemDataBlock& b) { face(b, "Go\x01th", 5); },
         [&](SystemDataBlock& b) { face(b, gothic, sizeof gothic - 1); }},
        {"face name cut in a character", [&](SystemDataBlock& b) { face(b, "Goth\x83", 5); },
         [&](SystemDataBlock& b) { face(b, gothic, sizeof gothic - 1); }},
        {"face name not terminated", [](SystemDataBlock& b) { std::memset(b.fontFace, 'A', sizeof b.fontFace); },
         [](SystemDataBlock& b) { b.fontFace[607] = 0; }},
        {"face name with bytes after its end", [&](SystemDataBlock& b) { face(b, "Gothic\0\xFF\x01rest", 12); },
         [&](SystemDataBlock& b) { face(b, "Gothic", 6); }},
        {"values in range stay", [&](SystemDataBlock& b) {
             // Several of these sit exactly on the end of their range, such as speed 200 and auto
             // wait 1, and must not be moved.
             b.fullScreen = 1, b.transitionLevel = 1, b.musicVolume = 0, b.textSpeed = 200, b.autoWait = 1, b.frameStyle = 4;
             b.fullAnimations = 0, b.cgSeenFlags[5] = 1, b.readMarks[7] = 1;
             face(b, "\xB6\xDE\x81\x40X", 5);  // half-width kana, a full-width blank
         }, [](SystemDataBlock&) {}},
        {"fields without a range keep any value", [](SystemDataBlock& b) {
             b.reserved11 = 0xEE, b.reserved36[3] = 0x12, b.reserved58560 = 12345, b.globalFlags[3] = -7;
             b.sceneStartPositions[2] = -1, b.sceneBgmTracks[4] = 250, b.textColour = {1, 2, 3, 4};
         }, [](SystemDataBlock&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SystemData written;
        // The damage is applied to two fresh blocks. One goes into the file as it is, the other is
        // mended by hand. A field that mend does not touch must therefore come back from Load
        // exactly as it was written.
        c.damage(written.block);
        WriteScrambled(Bytes(written.block));
        SystemData expected;
        c.damage(expected.block);
        c.mend(expected.block);
        SystemData s;
        s.SetFolder(folder.string().c_str());
        ASSERT_EQ(s.Load(), 1);
        EXPECT_EQ(Bytes(s.block), Bytes(expected.block));
        // Values out of range do not make a file damaged: it decoded to a whole block, so it stays
        // in its place.
        EXPECT_FALSE(fs::exists(folder / "tovu_system.dat.damaged"));
    }
}

// With every kept name taken, the damaged file stays where it is and no save replaces it.
TEST_F(SettingsFile, ADamagedFileThatCannotBeKeptIsNeverWrittenOver) {
    const std::string damaged(300, '\x44');
    std::ofstream(file, std::ios::binary) << damaged;
    std::ofstream(folder / "tovu_system.dat.damaged") << "1";
    // With the unnumbered name this takes 99 names: ".damaged" and ".damaged2" to ".damaged99".
    // Each file holds its own number, so an overwritten one would show.
    for (int n = 2; n <= 99; ++n)
        std::ofstream(folder / ("tovu_system.dat.damaged" + std::to_string(n))) << n;
    const size_t boxes = platform::headless::MessageBoxes().size();
    EXPECT_EQ(settings.Load(), 0);
    EXPECT_EQ(platform::headless::MessageBoxes().size(), boxes + 1);
    // The damaged file is still in its place, so saving would destroy the only copy. Save refuses
    // instead.
    EXPECT_EQ(settings.Save(), 0);
    EXPECT_EQ(ReadAll(file), damaged);
    EXPECT_EQ(ReadAll(folder / "tovu_system.dat.damaged99"), "99");
    // Once a name is free, the next Save first moves the damaged file to it and then writes the
    // new one, with no new Load needed.
    fs::remove(folder / "tovu_system.dat.damaged7");
    ASSERT_EQ(settings.Save(), 1);
    EXPECT_EQ(ReadAll(folder / "tovu_system.dat.damaged7"), damaged);
    EXPECT_EQ(fs::file_size(file), 59192u);
}

// Only bit 0 of a read mark means anything: the other bits of a damaged file are cleared.
TEST_F(SettingsFile, ReadMarksKeepOnlyTheirFirstBit) {
    // 0xFE has every bit but the lowest and loads as 0, while 0x03 has the lowest and loads as 1.
    settings.block.readMarks[123] = 0xFE;
    settings.block.readMarks[124] = 0x03;
    ASSERT_EQ(settings.Save(), 1);
    SystemData loaded;
    loaded.SetFolder(folder.string().c_str());
    ASSERT_EQ(loaded.Load(), 1);
    EXPECT_EQ(loaded.block.readMarks[123], 0);
    EXPECT_EQ(loaded.block.readMarks[124], 1);
}

TEST_F(SettingsFile, FailedSaveLeavesThePreviousFileIntact) {
    ASSERT_EQ(settings.Save(), 1);
    const std::string before = ReadAll(file);
    // A writer that fails, as a full disk would.
    settings.SetWriter([](std::string_view, const void*, size_t) { return false; });
    // A changed value makes the new content differ from the old, so a file that was written after
    // all would be noticed.
    settings.block.musicVolume = 7;
    EXPECT_EQ(settings.Save(), 0);
    EXPECT_EQ(ReadAll(file), before);
    settings.SetWriter(nullptr);
    // The platform's writer: a folder in the file's place cannot be replaced.
    fs::remove(file);
    // The inner folder keeps this one from being empty, so a plain remove could not clear it out
    // of the way either.
    fs::create_directories(file / "x");
    EXPECT_EQ(settings.Save(), 0);
    EXPECT_TRUE(fs::is_directory(file));
    // Counts the names that begin with the temporary file's prefix: a failed save must not leave
    // its half-finished file behind.
    size_t entries = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        entries += e.path().filename().string().rfind("tovu_system.dat.tmp", 0) == 0 ? 1 : 0;
    EXPECT_EQ(entries, 0u);
}

TEST_F(SettingsFile, SaveIntoAMissingFolderFails) {
    // Two levels are missing here, and Save does not create them.
    settings.SetFolder((folder / "no" / "such").string().c_str());
    EXPECT_EQ(settings.Save(), 0);
}

} // namespace
