#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "ScriptTestSupport.h"
#include "engine/MemoryStream.h"
#include "engine/StreamScrambler.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"
#include "script/SaveData.h"
#include "script/Scenario.h"

namespace {

std::vector<uint8_t> Unscramble(const std::vector<uint8_t>& file)
{
    MemoryStream in, out;
    in.SetBufferSize(int32_t(file.size()));
    std::memcpy(in.GetBuffer(), file.data(), file.size());
    StreamScrambler s;
    if (s.DecodeFile(&in, &out) != 0) return {};
    const uint8_t* p = reinterpret_cast<const uint8_t*>(out.GetBuffer());
    return std::vector<uint8_t>(p, p + out.GetBufferSize());
}

std::vector<uint8_t> Scramble(const std::vector<uint8_t>& plain)
{
    MemoryStream in, out;
    in.SetBufferSize(int32_t(plain.size()));
    std::memcpy(in.GetBuffer(), plain.data(), plain.size());
    StreamScrambler s;
    s.EncodeFile(&in, &out);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(out.GetBuffer());
    return std::vector<uint8_t>(p, p + out.GetBufferPosition());
}

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The boxes that tell of damaged files are recorded.
        ASSERT_TRUE(platform::UseBackend(platform::BackendKind::Headless));
        folder = TestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        svc.folder = folder;
        sc = std::make_unique<Scenario>();
        save = std::make_unique<SaveData>();
        sc->SetServices(&svc);
        sc->SetSaveData(save.get());
        save->SetServices(&svc);
        save->SetScenario(sc.get());
    }
    void Use(ProgramBuilder& b)
    {
        std::vector<uint8_t> img = b.Build();
        sc->program.SetBufferSize(int32_t(img.size()));
        std::memcpy(sc->program.GetBuffer(), img.data(), img.size());
        ASSERT_EQ(sc->LoadTables(), 1);
        sc->Seek(12);
    }
    std::string path() { return folder + "tovu_save.sav"; }

    std::string folder;
    RecordingServices svc;
    std::unique_ptr<Scenario> sc;
    std::unique_ptr<SaveData> save;
};

TEST_F(SaveTest, SlotThreeFileImage)
{
    SaveRecord& c = save->Current();
    std::strcpy(c.title, "T");
    c.localFlags[1] = 0x01020304;
    ASSERT_EQ(save->SaveToSlot(3), 1);
    std::vector<uint8_t> file = ReadAll(path());
    EXPECT_EQ(file.size(), 2612820u);
    std::vector<uint8_t> plain = Unscramble(file);
    ASSERT_EQ(plain.size(), 2612800u);
    for (size_t i = 0; i < 3 * 26128; ++i) ASSERT_EQ(plain[i], 0) << i;
    const uint8_t* r = plain.data() + 3 * 26128;
    const uint8_t head[] = {1, 0, 0xD7, 0x07, 0x0C, 0x11, 0x0A, 0x08, 'T', 0};
    EXPECT_EQ(std::memcmp(r, head, sizeof head), 0);
    const uint8_t flag[] = {4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(r + 7496 + 4, flag, 4), 0);
    const uint8_t fullAnime[] = {1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(r + 22920, fullAnime, 4), 0);
    EXPECT_EQ(c.used, 0);  // only the slot is marked used
    EXPECT_EQ(save->SaveToSlot(100), 0);
    EXPECT_EQ(save->SaveToSlot(-1), 0);
}

TEST_F(SaveTest, ReadFileCases)
{
    // Missing file: 0, slots unchanged.
    save->Slot(0).used = 7;
    EXPECT_EQ(save->ReadFile(), 0);
    EXPECT_EQ(save->Slot(0).used, 7);
    // Not a scrambled file: 0.
    WriteAll(path(), std::vector<uint8_t>(100, 0x33));
    EXPECT_EQ(save->ReadFile(), 0);
    EXPECT_EQ(save->Slot(0).used, 7);
    // A file of two slots replaces two; damaged strings are terminated in their
    // fields and the change-list count is capped.
    std::vector<uint8_t> plain(2 * 26128, 0xFF);
    save->Slot(2).used = 9;
    WriteAll(path(), Scramble(plain));
    ASSERT_EQ(save->ReadFile(), 1);
    EXPECT_EQ(save->Slot(0).used, 0xFF);
    EXPECT_EQ(save->Slot(2).used, 9);
    EXPECT_EQ(std::strlen(save->Slot(1).title), 140u);
    EXPECT_EQ(std::strlen(save->Slot(1).stringFlags[120]), 100u);
    EXPECT_EQ(save->Slot(1).changeList.count, 0);  // -1 read as nothing
    plain.assign(26128, 0);
    plain[26124] = 0x21;  // count 801
    plain[26125] = 0x03;
    WriteAll(path(), Scramble(plain));
    ASSERT_EQ(save->ReadFile(), 1);
    EXPECT_EQ(save->Slot(0).changeList.count, 800);
}

int FailWrite(const std::string&, const uint8_t*, size_t) { return 0; }

TEST_F(SaveTest, FailedWriteKeepsTheFileAndTheSlot)
{
    ASSERT_EQ(save->SaveToSlot(1), 1);
    std::vector<uint8_t> before = ReadAll(path());
    std::strcpy(save->Current().title, "new");
    save->writeHook = FailWrite;  // a full disk
    EXPECT_EQ(save->SaveToSlot(1), SaveData::kWriteFailed);
    EXPECT_EQ(ReadAll(path()), before);
    EXPECT_STREQ(save->Slot(1).title, "");
    // A folder that does not exist.
    save->writeHook = nullptr;
    save->SetFolder(folder + "missing/");
    EXPECT_EQ(save->SaveToSlot(2), SaveData::kWriteFailed);
    EXPECT_EQ(save->Slot(2).used, 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "missing"));
}

TEST_F(SaveTest, LoadFromSlotBranches)
{
    ProgramBuilder b;
    b.Op(184).Op(183).Op(182);
    Use(b);
    struct Row {
        const char* what;
        uint8_t trainer;
        uint32_t current, resume;
        int slot, want;
        uint32_t pos;  // where the run stopped
    };
    const Row rows[] = {
        {"trainer", 1, 13, 13, 4, 2, 14},
        {"choice open again", 0, 14, 13, 4, 1, 14},
        {"text line again", 0, 13, 13, 4, 2, 14},
        {"saved before any line", 0, 12, 0, 4, 2, 13},
        {"movie slot", 0, 13, 13, 95, 2, 14},
    };
    for (const Row& r : rows) {
        save->ResetCurrent();
        SaveRecord& c = save->Current();
        c.trainer = r.trainer;
        c.currentOpcodePos = r.current;
        c.resumePos = r.resume;
        c.musicTrack = 6;
        std::strcpy(c.movieName, "op.mpg");
        c.movieRect[2] = 640;
        ASSERT_EQ(save->SaveToSlot(r.slot), 1);
        save->ResetCurrent();
        svc.log.clear();
        EXPECT_EQ(save->LoadFromSlot(r.slot), r.want) << r.what;
        EXPECT_EQ(sc->Position(), r.pos) << r.what;
        std::vector<std::string> want = {"ClearHistory", "StopMusic", "PlayMusic 6 1", "SetMode 17", "Rebuild", "StopSE", "StopLoopSE",
                                         "GameSetMode 1", "SetShownEntry 0"};
        if (r.slot >= 90) {
            want.push_back("MovieAttach");
            want.push_back("PlayMovieRemember op.mpg 640 0");
        }
        if (r.want == 2 && !r.trainer) {
            want.push_back("SelectClose");
            want.push_back("ClearSelection");
        }
        // The run, then the FLAG WINDOW.
        uint32_t at = r.resume < 12 ? 12 : r.resume;
        want.push_back(at == 12 ? "SetMode 11" : "SetMode 8");
        want.push_back("FlagWindowRefresh 0");
        EXPECT_EQ(svc.log, want) << r.what;
        EXPECT_EQ(save->Current().musicTrack, 0) << r.what;
    }
    // Unused slots and bad indexes are refused without a call.
    svc.log.clear();
    EXPECT_EQ(save->LoadFromSlot(7), SaveData::kLoadRefused);
    EXPECT_EQ(save->LoadFromSlot(100), SaveData::kLoadRefused);
    EXPECT_TRUE(svc.log.empty());
}

TEST_F(SaveTest, AutoSaveAfterAChoiceOffersTheChoiceAgain)
{
    ProgramBuilder b;
    b.Op(233).T("hello").D(0);
    b.Op(200).B(2).T("A").T("B");
    b.Op(201).B(1).Op(233).T("in A").D(1).Op(11).L("end");
    b.Op(201).B(2).Op(30).Local(9).D(3).Op(21).W(5).Op(184).Op(233).T("in B").D(2);
    b.Label("end").Op(184);
    Use(b);
    sc->Run(0);   // the text line
    sc->Run(0);   // the choice
    sc->JumpToChosenCase(2);
    sc->Run(0);   // sets the flag, saves, waits
    ASSERT_EQ(save->Slot(5).used, 1);
    EXPECT_EQ(save->Slot(5).localFlags[9], 3);

    // A new game, then the load: the flags come back and the choice opens again.
    save->ResetCurrent();
    sc->Restart();
    svc.log.clear();
    EXPECT_EQ(save->LoadFromSlot(5), 1);
    EXPECT_EQ(save->Current().localFlags[9], 3);
    EXPECT_EQ(svc.Count("SelectOpen"), 1);
    EXPECT_EQ(sc->Position(), b.starts[2]);
}

}  // namespace

namespace {

TEST_F(SaveTest, LoadChecksTheSlotItCopies)
{
    // Memory says slot 4 holds a game, the file (never read yet) says it does not:
    // the load is refused and the current game stays.
    WriteAll(path(), Scramble(std::vector<uint8_t>(kSaveFilePlainSize, 0)));
    save->Slot(4).used = 1;
    save->Current().localFlags[1] = 42;
    svc.log.clear();
    EXPECT_EQ(save->LoadFromSlot(4), SaveData::kLoadRefused);
    EXPECT_EQ(save->Current().localFlags[1], 42);
    EXPECT_TRUE(svc.log.empty());
    EXPECT_EQ(save->loaded, 1);
}

}  // namespace

namespace {

namespace fs = std::filesystem;

size_t BoxCount() { return platform::headless::MessageBoxes().size(); }

// A plain image of n records, slot k used with the title "k".
std::vector<uint8_t> Slots(int n)
{
    std::vector<uint8_t> plain(size_t(n) * sizeof(SaveRecord), 0);
    for (int k = 0; k < n; ++k) {
        plain[size_t(k) * sizeof(SaveRecord)] = 1;
        plain[size_t(k) * sizeof(SaveRecord) + 8] = uint8_t('0' + k % 10);
    }
    return plain;
}

// A save file that cannot be read whole is moved aside at once under the first free
// numbered name (earlier kept files stay as they are), the player is told once, and the
// next save writes a new file beside it.
TEST_F(SaveTest, DamagedFileIsKeptAsideBeforeAnythingIsWritten)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int firstSlotsRead;  // the slots still taken from it
    };
    const Case cases[] = {
        {"not scrambled", std::vector<uint8_t>(100, 0x33), 0},
        {"empty", {}, 0},
        {"cut in its header", std::vector<uint8_t>(10, 0x01), 0},
        {"cut after two slots", Scramble(Slots(2)), 2},
        {"longer than 100 slots", Scramble(Slots(101)), 100},
    };
    std::vector<std::string> kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(path(), c.bytes);
        SaveData s;
        s.SetServices(&svc);
        const size_t boxes = BoxCount();
        EXPECT_EQ(s.ReadFile(), c.firstSlotsRead ? 1 : 0);
        const std::string name = path() + ".damaged" + (kept.empty() ? "" : std::to_string(kept.size() + 1));
        kept.push_back(name);
        EXPECT_FALSE(fs::exists(path())) << "the damaged file is still in the save file's place";
        EXPECT_TRUE(fs::exists(name));
        EXPECT_EQ(ReadAll(name), c.bytes);
        ASSERT_EQ(BoxCount(), boxes + 1);
        EXPECT_NE(platform::headless::MessageBoxes().back().text.find(fs::path(name).filename().string()),
                  std::string::npos)
            << platform::headless::MessageBoxes().back().text;
        EXPECT_EQ(s.Slot(1).used, c.firstSlotsRead >= 2 ? 1 : 0);
        // Told once, however often the file is looked at again.
        s.ReadFile();
        EXPECT_EQ(s.CopySlotToCurrent(0), c.firstSlotsRead ? 1 : 0);
        EXPECT_EQ(BoxCount(), boxes + 1);

        ASSERT_EQ(s.SaveToSlot(7), 1);
        const std::vector<uint8_t> plain = Unscramble(ReadAll(path()));
        ASSERT_EQ(plain.size(), kSaveFilePlainSize);
        EXPECT_EQ(plain[7 * sizeof(SaveRecord)], 1);
        EXPECT_EQ(plain[0], c.firstSlotsRead ? 1 : 0) << "a new file holds what could be read, nothing else";
        EXPECT_EQ(ReadAll(name), c.bytes);
        EXPECT_EQ(BoxCount(), boxes + 1);
        fs::remove(path());
    }
    // Every earlier kept file is still whole.
    for (size_t k = 0; k < kept.size(); ++k)
        EXPECT_EQ(ReadAll(kept[k]), cases[k].bytes) << kept[k];
}

// With every kept name taken, the damaged file stays where it is and no save replaces it.
TEST_F(SaveTest, ADamagedFileThatCannotBeKeptIsNeverWrittenOver)
{
    const std::vector<uint8_t> damaged(500, 0x44);
    WriteAll(path(), damaged);
    WriteAll(path() + ".damaged", {1});
    for (int n = 2; n <= 99; ++n)
        WriteAll(path() + ".damaged" + std::to_string(n), {uint8_t(n)});
    const size_t boxes = BoxCount();
    EXPECT_EQ(save->ReadFile(), 0);
    EXPECT_EQ(BoxCount(), boxes + 1);
    EXPECT_EQ(save->SaveToSlot(0), SaveData::kWriteFailed);
    EXPECT_EQ(save->SaveToSlot(1), SaveData::kWriteFailed);
    EXPECT_EQ(ReadAll(path()), damaged);
    EXPECT_EQ(save->Slot(0).used, 0);
    EXPECT_EQ(ReadAll(path() + ".damaged9"), std::vector<uint8_t>{9});
    EXPECT_EQ(ReadAll(path() + ".damaged99"), std::vector<uint8_t>{99});
    EXPECT_FALSE(fs::exists(path() + ".damaged100"));
    // Once a kept name is free again the next save moves the file there first.
    fs::remove(path() + ".damaged50");
    ASSERT_EQ(save->SaveToSlot(2), 1);
    EXPECT_EQ(ReadAll(path() + ".damaged50"), damaged);
    EXPECT_EQ(Unscramble(ReadAll(path())).size(), kSaveFilePlainSize);
}

// A good file is read and left alone; a folder in the file's place is no damaged file.
TEST_F(SaveTest, OnlyADamagedFileIsMovedAside)
{
    WriteAll(path(), Scramble(Slots(100)));
    const size_t boxes = BoxCount();
    ASSERT_EQ(save->ReadFile(), 1);
    fs::remove(path());
    fs::create_directory(path());
    SaveData other;
    other.SetServices(&svc);
    EXPECT_EQ(other.ReadFile(), 0);
    EXPECT_EQ(BoxCount(), boxes);
    EXPECT_TRUE(fs::is_directory(path()));
    EXPECT_FALSE(fs::exists(path() + ".damaged"));
}

}  // namespace
