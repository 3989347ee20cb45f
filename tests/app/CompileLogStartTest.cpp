// The compile log and the progress line of a start that compiles: the velm program
// copied into a game folder and run on the headless backend.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Sjis.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

struct CompileStart : ::testing::Test {
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        game = fs::path(VELM_BINARY_DIR) / "test-tmp" / ("start-" + std::string(info->name()));
        fs::remove_all(game);
        fs::create_directories(game);
        const fs::path program = fs::path(VELM_BINARY_DIR) / "velm";
        ASSERT_TRUE(fs::exists(program)) << program;
        fs::copy_file(program, game / "velm");
        // A scenario that compiles without a message (no image checks).
        WriteAll(game / "tovu_sce.txt", "CompileLevel 1\r\nVelmarScript\r\n");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(game, ec);
    }
    // Runs the program in its folder with the start mode; its exit status.
    int Run(const std::string& mode) {
        const std::string cmd = "cd '" + game.string() + "' && VELM_PLATFORM=headless VELM_HEADLESS_LOG='" +
                                (game / "run.log").string() + "' ./velm " + mode + " > /dev/null 2>&1";
        return std::system(cmd.c_str());
    }
    std::string Log() const { return platform::SjisToUtf8(ReadAll(game / "compile.log")); }
    fs::path game;
};

TEST_F(CompileStart, DefinitionWarningsStayInTheLogOfACompilingStart) {
    WriteAll(game / "compile.log", "from the start before\r\n");
    WriteAll(game / "tovu_define.txt", "SystemMessage 2 ok\r\nSystemMessage 12 x\r\n");
    ASSERT_EQ(Run("3"), 0);
    const std::string log = Log();
    EXPECT_EQ(log.find("from the start before"), std::string::npos) << log;
    // One head, the definitions' warning, and the closing line of the scenario compile.
    const std::string head = "\r\n*** スクリプトコンパイル　エラー記録 開始 ***\r\n\r\n\r\n";
    const std::string tail = "\r\n\r\n*** スクリプトコンパイル　エラー記録 終了 ***\r\n";
    ASSERT_EQ(log.rfind(head), 0u) << log;
    const size_t warning = log.find("WARNING : system message number 12 beyond 9: dropped(Line:2)");
    EXPECT_EQ(warning, head.size()) << log;
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
    EXPECT_EQ(log.find('\n', warning) + 1, log.size() - tail.size()) << "nothing but the warning between";

    // A clean compiling start leaves no log, and takes the old one away.
    WriteAll(game / "tovu_define.txt", "SystemMessage 2 x\r\n");
    ASSERT_EQ(Run("3"), 0);
    EXPECT_FALSE(fs::exists(game / "compile.log")) << Log();
}

TEST_F(CompileStart, EveryStartBeginsWithoutTheOldLog) {
    // Mode 4 compiles these and ends before the scenario is loaded.
    WriteAll(game / "tovu_define.txt", "SystemMessage 2 x\r\n");
    for (const char* mode : {"0", "2", "4"}) {
        SCOPED_TRACE(mode);
        WriteAll(game / "compile.log", "old\r\n");
        Run(mode);
        EXPECT_FALSE(fs::exists(game / "compile.log")) << Log();
    }
}

TEST_F(CompileStart, TheProgressLineIsShownBeforeAnythingElse) {
    ASSERT_EQ(Run("2"), 0);
    const std::string run = ReadAll(game / "run.log");
    const size_t present = run.find(" present ");
    ASSERT_NE(present, std::string::npos) << run;
    // A present of the text's cell only, at the top-left corner.
    const size_t rect = run.find("rect=0,0,", present);
    EXPECT_EQ(run.find('\n', present), run.find('\n', rect));
    EXPECT_EQ(run.find("rect=0,0,800,600", present), std::string::npos) << run;
}

} // namespace
