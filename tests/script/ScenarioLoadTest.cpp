#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "CompilerTestSupport.h"
#include "ScriptTestSupport.h"
#include "engine/MemoryStream.h"
#include "engine/StreamScrambler.h"
#include "script/SaveData.h"
#include "script/Scenario.h"
#include "script/ScenarioProgram.h"

namespace {

void WriteProgram(const std::string& path, const std::vector<uint8_t>& plain)
{
    MemoryStream in, out;
    in.SetBufferSize(int32_t(plain.size()));
    std::memcpy(in.GetBuffer(), plain.data(), plain.size());
    StreamScrambler s;
    s.EncodeFile(&in, &out);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(out.GetBuffer());
    WriteAll(path, std::vector<uint8_t>(p, p + out.GetBufferPosition()));
}

class LoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = here.folder();
        svc.folder = folder;
        sc = std::make_unique<Scenario>();
        save = std::make_unique<SaveData>();
        sc->SetServices(&svc);
        sc->SetSaveData(save.get());
        b.Op(233).T("first").D(0).Op(184);
        WriteProgram(folder + "tovu_sce.dat", b.Build());
    }
    InTestFolder here;  // the compiler writes its output into the current folder
    std::string folder;
    ProgramBuilder b;
    RecordingServices svc;
    std::unique_ptr<Scenario> sc;
    std::unique_ptr<SaveData> save;
};

TEST_F(LoadTest, StartModesWithoutASource)
{
    // Without a source every mode but 2 plays the compiled program.
    const struct { int mode, result, debug; } rows[] = {
        {0, 1, 0}, {1, 1, 1}, {2, 0, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 1}, {6, 1, 1},
    };
    for (auto r : rows) {
        Scenario s;
        s.SetServices(&svc);
        s.SetSaveData(save.get());
        EXPECT_EQ(s.Load("tovu_sce", r.mode), r.result) << r.mode;
        if (!r.result) continue;
        EXPECT_EQ(s.debug, r.debug) << r.mode;
        ASSERT_EQ(s.texts.size(), 1u);
        EXPECT_EQ(s.texts[0], "first");
        EXPECT_EQ(s.Position(), 12u);
    }
    EXPECT_EQ(sc->Load(nullptr, 0), 0);
    EXPECT_EQ(sc->Load("absent", 0), 0);
    // The stage and its text style are made after the program is read.
    svc.log.clear();
    svc.createStageResult = 0;
    EXPECT_EQ(sc->Load("tovu_sce", 0), 0);
    EXPECT_EQ(svc.log, std::vector<std::string>{"CreateStage"});
}

TEST_F(LoadTest, ModeTwoWithASourceNeverPlays)
{
    WriteAll(folder + "tovu_sce.txt", {'x', '\r', '\n'});
    EXPECT_EQ(sc->Load("tovu_sce", 2), 0);
    EXPECT_EQ(sc->Load("tovu_sce", 0), 1);  // other modes do not compile
}

TEST_F(LoadTest, DamagedProgramFailsToLoad)
{
    std::vector<uint8_t> img = b.Build();
    img.back() = 'x';  // the text table loses its end mark
    WriteProgram(folder + "tovu_sce.dat", img);
    EXPECT_EQ(sc->Load("tovu_sce", 0), 0);
    EXPECT_TRUE(sc->texts.empty());
    WriteAll(folder + "tovu_sce.dat", {1, 2, 3});  // not a scrambled file
    EXPECT_EQ(sc->Load("tovu_sce", 0), 0);
}

TEST_F(LoadTest, DebugModesShowTheRunningSource)
{
    // Lines 1..30; the text line at 12 maps to source line index 14 (shown in the
    // twelfth control).
    std::vector<uint8_t> src;
    for (int i = 1; i <= 30; ++i) {
        std::string l = "line" + std::to_string(i) + "\n";
        src.insert(src.end(), l.begin(), l.end());
    }
    WriteAll(folder + "tovu_sce.txt", src);
    WriteAll(folder + "modebug.bin", SerializeLineMap({{13, 14}, {30, 20}}));
    ASSERT_EQ(sc->Load("tovu_sce", 6), 1);
    ASSERT_EQ(sc->lineMap.size(), 2u);
    ASSERT_EQ(sc->sourceView.size(), 30u);
    EXPECT_EQ(sc->sourceView[0], "1 line1");
    svc.log.clear();
    sc->Step(0);
    ASSERT_EQ(svc.Count("Line "), 26);
    EXPECT_EQ(svc.log[0], "Line 1211 4 line4");
    EXPECT_EQ(svc.log[11], "Line 1222 15 line15");
    EXPECT_EQ(svc.log[25], "Line 1236 29 line29");
    // No entry for the next opcode: the view stays.
    svc.log.clear();
    sc->Step(0);
    EXPECT_EQ(svc.Count("Line "), 0);
}

}  // namespace

namespace {

TEST_F(LoadTest, SourceViewKeepsItsFirstFiftyThousandLines)
{
    std::string src;
    for (int i = 0; i < 50002; ++i) src += "x\n";
    WriteAll(folder + "tovu_sce.txt", std::vector<uint8_t>(src.begin(), src.end()));
    ASSERT_EQ(sc->Load("tovu_sce", 5), 1);
    EXPECT_EQ(sc->sourceView.size(), 50000u);
    EXPECT_EQ(sc->sourceView.back(), "50000 x");
    ASSERT_EQ(svc.Count("MessageBox"), 1);
    EXPECT_NE(svc.log.back().find("| SYSTEM"), std::string::npos);
    EXPECT_TRUE(sc->lineMap.empty());  // no "modebug.bin": nothing is refreshed
}

}  // namespace

namespace {

TEST_F(LoadTest, ABigStoryIsFollowedToItsEnd)
{
    // 30,000 commands of two line-map records each: the map holds 60,002 records.
    std::string src;
    for (int i = 0; i < 30000; ++i)
        src += "FlagAdd f1 1\n";
    src += "Fin\n";
    CompilerFixture f("bigmap");
    f.env.folderExists = false;
    ASSERT_EQ(f.Compile(src).result, CompileResult::Ok);
    std::string game = f.dir.string() + "/";
    WriteAll(game + "tovu_sce.txt", std::vector<uint8_t>(src.begin(), src.end()));
    svc.folder = game;
    ASSERT_EQ(sc->Load("tovu_sce", 5), 1);
    EXPECT_EQ(sc->lineMap.size(), 60002u);
    // The last FlagAdd and the line after it: the display moves with each (a record
    // holds the reader's line minus one, so the twelfth line is the one before).
    sc->Seek(12 + 8 * 29999);
    svc.log.clear();
    sc->Step(0);
    ASSERT_EQ(svc.Count("Line "), 26);
    EXPECT_EQ(svc.log[12], "Line 1223 30000 FlagAdd f1 1");
    EXPECT_EQ(svc.log[13], "Line 1224 30001 Fin");
    EXPECT_EQ(svc.log[14], "Line 1225  ");
    svc.log.clear();
    sc->Step(0);
    ASSERT_EQ(svc.Count("Line "), 26);
    EXPECT_EQ(svc.log[12], "Line 1223 30001 Fin");
}

}  // namespace
