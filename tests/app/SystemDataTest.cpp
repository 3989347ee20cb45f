#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "app/SystemData.h"
#include "engine/MemoryFile.h"
#include "engine/StreamScrambler.h"

namespace {

std::vector<uint8_t> Bytes(const SystemDataBlock& b) {
    const auto* p = reinterpret_cast<const uint8_t*>(&b);
    return std::vector<uint8_t>(p, p + sizeof b);
}

void Put32(std::vector<uint8_t>& v, size_t at, int32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(uint32_t(x) >> (8 * i));
}

// The default block built from the table of offsets, independently of the struct.
std::vector<uint8_t> GoldenDefaults() {
    std::vector<uint8_t> g(59172, 0);
    g[5] = 90;
    g[6] = 100;
    g[7] = 100;
    Put32(g, 12, 20);
    Put32(g, 16, 30);
    const uint8_t colours[24] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0x64, 0, 0, 0};
    std::memcpy(&g[20], colours, 16);
    std::memcpy(&g[36], colours + 16, 8);
    for (size_t at : {58548u, 58552u, 58556u, 58560u})
        Put32(g, at, 1);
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
    std::memset(&s.block, 0, sizeof s.block);
    SystemDataBlock& b = s.block;
    b.fullScreen = 0x11;
    b.transitionLevel = 0x12;
    b.keepAutoAfterChoice = 0x13;
    b.listedSpeakersOnly = 0x14;
    b.muteListedSpeakers = 0x15;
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
    EXPECT_EQ(v[48 + 99 * 4], 0x08);
    EXPECT_EQ(v[448 + 20], 'B');
    EXPECT_EQ(v[2448 + 99], 0x16);
    EXPECT_EQ(v[2548 + 40], 0x0D);
    EXPECT_EQ(v[5748 + 599 * 4], 0x17);
    EXPECT_EQ(v[8148], 0x18);
    EXPECT_EQ(v[8548 + 49999], 0x19);
    EXPECT_EQ(v[58560], 0x1A);
    EXPECT_EQ(v[59171], 0x1B);
}

TEST(SystemDataBlockTest, ColourIsAColorRef) {
    const SettingsColour c{0x80, 0x11, 0x22, 0x33};
    EXPECT_EQ(c.ToColorRef(), 0x332211u);
}

TEST(SystemDataBlockTest, SetDefaultsKeepsProgressAndSpeakerBytes) {
    SystemData s;
    SystemDataBlock& b = s.block;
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

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct SettingsFile : ::testing::Test {
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::path(VELM_BINARY_DIR) / "app_tmp" / (std::string("SettingsFile.") + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        file = folder / SystemData::kFileName;
        settings.SetFolder(folder.string().c_str());
    }
    // A file whose payload is the given bytes, scrambled as the program writes it.
    void WriteScrambled(const std::vector<uint8_t>& payload) {
        MemoryFile plain;
        plain.SetBufferSize(int32_t(payload.size()));
        if (!payload.empty())
            std::memcpy(plain.GetBuffer(), payload.data(), payload.size());
        MemoryFile out;
        StreamScrambler scrambler;
        ASSERT_EQ(scrambler.EncodeFile(&plain, &out), 0);
        ASSERT_EQ(out.SaveToFile(file.string().c_str(), 0), 0);
    }
    fs::path folder, file;
    SystemData settings;
};

TEST_F(SettingsFile, RoundTripIsByteExact) {
    SystemDataBlock& b = settings.block;
    for (size_t i = 0; i < sizeof b; ++i)
        reinterpret_cast<uint8_t*>(&b)[i] = uint8_t(i * 7 + 3);
    b.fontFace[607] = 0;
    for (auto& name : b.sceneBackgrounds)
        name[19] = 0;
    const std::vector<uint8_t> before = Bytes(b);
    ASSERT_EQ(settings.Save(), 1);
    EXPECT_EQ(fs::file_size(file), 59192u);
    SystemData loaded;
    loaded.SetFolder(folder.string().c_str());
    ASSERT_EQ(loaded.Load(), 1);
    EXPECT_EQ(Bytes(loaded.block), before);
}

TEST_F(SettingsFile, DamagedFilesLeaveTheBlockOrPartOfIt) {
    const std::vector<uint8_t> defaults = GoldenDefaults();
    struct Case {
        const char* what;
        std::function<void(SettingsFile&)> write;
        int32_t result;
        size_t changed;  // leading bytes taken from the file (0xAB each)
    };
    const Case cases[] = {
        {"missing", [](SettingsFile&) {}, 0, 0},
        {"shorter than its header", [](SettingsFile& f) { std::ofstream(f.file, std::ios::binary) << std::string(19, 'x'); }, 0, 0},
        {"wrong type word", [](SettingsFile& f) { std::ofstream(f.file, std::ios::binary) << std::string(59192, '\x55'); }, 0, 0},
        {"payload of 100 bytes", [](SettingsFile& f) { f.WriteScrambled(std::vector<uint8_t>(100, 0xAB)); }, 1, 100},
        {"empty payload", [](SettingsFile& f) { f.WriteScrambled({}); }, 0, 0},
        {"payload too long", [](SettingsFile& f) { f.WriteScrambled(std::vector<uint8_t>(60000, 0xAB)); }, 1, 59172},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        c.write(*this);
        SystemData s;
        s.SetFolder(folder.string().c_str());
        EXPECT_EQ(s.Load(), c.result);
        std::vector<uint8_t> expected = defaults;
        for (size_t i = 0; i < c.changed; ++i)
            expected[i] = 0xAB;
        if (c.changed == 59172) {
            // Strings end inside their fields whatever the file held.
            for (size_t n = 0; n < 100; ++n)
                expected[448 + n * 20 + 19] = 0;
            expected[59171] = 0;
        }
        EXPECT_EQ(Bytes(s.block), expected);
    }
}

TEST_F(SettingsFile, ReadMarksKeepTheirOtherBits) {
    settings.block.readMarks[123] = 0xFE;
    ASSERT_EQ(settings.Save(), 1);
    SystemData loaded;
    loaded.SetFolder(folder.string().c_str());
    ASSERT_EQ(loaded.Load(), 1);
    EXPECT_EQ(loaded.block.readMarks[123], 0xFE);
}

TEST_F(SettingsFile, FailedSaveLeavesThePreviousFileIntact) {
    ASSERT_EQ(settings.Save(), 1);
    const std::string before = ReadAll(file);
    // A writer that fails, as a full disk would.
    settings.SetWriter([](std::string_view, const void*, size_t) { return false; });
    settings.block.musicVolume = 7;
    EXPECT_EQ(settings.Save(), 0);
    EXPECT_EQ(ReadAll(file), before);
    settings.SetWriter(nullptr);
    // The platform's writer: a folder in the file's place cannot be replaced.
    fs::remove(file);
    fs::create_directories(file / "x");
    EXPECT_EQ(settings.Save(), 0);
    EXPECT_TRUE(fs::is_directory(file));
    size_t entries = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        entries += e.path().filename().string().rfind("tovu_system.dat.tmp", 0) == 0 ? 1 : 0;
    EXPECT_EQ(entries, 0u);
}

TEST_F(SettingsFile, SaveIntoAMissingFolderFails) {
    settings.SetFolder((folder / "no" / "such").string().c_str());
    EXPECT_EQ(settings.Save(), 0);
}

} // namespace
