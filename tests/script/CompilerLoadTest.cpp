// Start modes 2 and 3: the scenario load compiles the source of the program folder
// into the current folder, and mode 3 goes on to play what it compiled.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "CompilerTestSupport.h"
#include "ScriptTestSupport.h"
#include "platform/Sjis.h"
#include "script/SaveData.h"

namespace {

class CompileLoadTest : public ::testing::Test {
protected:
    void Start(const char* name, const std::string& utf8Source)
    {
        sc.reset();
        fixture.reset();
        fixture = std::make_unique<CompilerFixture>(name);
        svc.folder = fixture->dir.string() + "/";
        std::ofstream(fixture->dir / "tovu_sce.txt", std::ios::binary) << platform::Utf8ToSjis(utf8Source);
        sc = std::make_unique<Scenario>();
        sc->SetServices(&svc);
        sc->SetSaveData(&save);
    }
    RecordingServices svc;
    SaveData save;
    std::unique_ptr<CompilerFixture> fixture;
    std::unique_ptr<Scenario> sc;
};

TEST_F(CompileLoadTest, ModeTwoCompilesAndStops)
{
    Start("mode2", "CompileLevel 2\r\nはじめ\r\n");
    EXPECT_EQ(sc->Load("tovu_sce", 2), 0);
    EXPECT_TRUE(fixture->Exists("tovu_sce.dat"));
    EXPECT_TRUE(fixture->Exists("modebug.bin"));
    EXPECT_FALSE(fixture->Exists("compile.log"));
}

TEST_F(CompileLoadTest, ModeThreePlaysWhatItCompiled)
{
    Start("mode3", "CompileLevel 2\r\nはじめ\r\n");
    ASSERT_EQ(sc->Load("tovu_sce", 3), 1);
    ASSERT_EQ(sc->texts.size(), 1u);
    EXPECT_EQ(sc->texts[0], platform::Utf8ToSjis("はじめ"));
}

TEST_F(CompileLoadTest, ModeThreeFailureClasses)
{
    // An operand message only: the program is written and played.
    Start("class-log", "CompileLevel 2\r\nFontSize 1x\r\n");
    EXPECT_EQ(sc->Load("tovu_sce", 3), 1);
    EXPECT_TRUE(fixture->Exists("compile.log"));
    // An unresolved label: both files, and the start fails.
    Start("class-label", "CompileLevel 2\r\ng nowhere\r\n");
    EXPECT_EQ(sc->Load("tovu_sce", 3), 0);
    EXPECT_TRUE(fixture->Exists("tovu_sce.dat"));
    EXPECT_TRUE(fixture->Exists("modebug.bin"));
    // An immediate failure: nothing is written and the start fails.
    Start("class-now", "CompileLevel 2\r\nif f1 == 1\r\n");
    EXPECT_EQ(sc->Load("tovu_sce", 3), 0);
    EXPECT_FALSE(fixture->Exists("tovu_sce.dat"));
}

}  // namespace

namespace {

TEST(CompileLogTest, DefinitionWarningsAndScenarioMessagesShareOneLog)
{
    CompilerFixture f("sharedlog");
    f.env.folderExists = false;
    // The definitions logged first: the scenario's messages follow under the same head.
    f.scenario.WriteCompileLog("WARNING : def", false);
    f.Compile("FontSize x");
    std::string log = f.Log();
    EXPECT_EQ(log.find("*** スクリプトコンパイル　エラー記録 開始 ***"), 2u);
    EXPECT_EQ(log.rfind("開始 ***"), log.find("開始 ***"));
    EXPECT_NE(log.find("WARNING : def\r\n「x」"), std::string::npos);
    // A log deleted after it was opened starts again with its head.
    CompilerFixture g("deletedlog");
    g.env.folderExists = false;
    g.scenario.WriteCompileLog("WARNING : def", false);
    std::filesystem::remove(g.dir / "compile.log");
    g.Compile("FontSize x");
    EXPECT_EQ(g.Log().substr(0, 2), "\r\n");
    EXPECT_NE(g.Log().find("開始 ***"), std::string::npos);
}

}  // namespace
