// The command sets: one byte table per set, the header-mode precedence, and
// corpora that use every keyword and must decode into whole instructions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CompilerTestSupport.h"
#include "script/ScenarioOpcode.h"
#include "script/ScenarioProgram.h"
#include "script/compiler/CommandTable.h"

namespace {

struct Row {
    const char* source;
    const char* code;  // bytes between offset 12 and the end mark
};

#define D(x) x " 00 00 00"

void CheckRows(const char* suite, const std::vector<Row>& rows, const std::string& prefix)
{
    for (const Row& r : rows) {
        CompilerFixture f(suite);
        f.env.folderExists = false;
        CompileRun run = f.Compile(prefix + r.source);
        EXPECT_EQ(run.Code(), r.code) << r.source;
    }
}

TEST(CompilerCommandTest, BaseCommandBytes)
{
    const std::vector<Row> rows = {
        {"Program 1 2", "F0 " D("01") " " D("02")},
        {"as 7", "15 07 00"},
        {"AutoSave 7", "15 07 00"},
        {"Sleep 250", "64 40 " D("FA")},
        {"SLEEP F5", "64 3D 05 00"},
        {"sleep g12", "64 3E 0C 00"},
        {"KeyWaitMovie KeyWait EventInit EventStart", "B7 B8 79 B6"},
        {"EventSet 1 2 3 4 5 6", "7A " D("01") " " D("02") " " D("03") " " D("04") " " D("05") " " D("06")},
        {"TextInit 1 2", "8C " D("01") " " D("02")},
        {"TextOutSet 1 2 3 4", "8D " D("01") " " D("02") " " D("03") " " D("04")},
        {"tod abc", "8F " D("00")},
        {"TextOut 1 2 3 4 s5", "8E " D("01") " " D("02") " " D("03") " " D("04") " 43 05 00"},
        {"TextOut 1 2 3 4 hello", "8E " D("01") " " D("02") " " D("03") " " D("04") " 44 " D("00")},
        {"TDD TextDrawDefault", "91 91"},
        {"TextDraw 1 2 3 4", "90 " D("01") " " D("02") " " D("03") " " D("04")},
        {"TextDrawFlag f1 g2 3 4", "92 3D 01 00 3E 02 00 " D("03") " " D("04")},
        {"CgLoad 3 img", "93 " D("03") " " D("00")},
        {"CgDraw 5", "96 05"},
        {"CgShow 1 f2 3 4", "97 40 " D("01") " 3D 02 00 40 " D("03") " 40 " D("04")},
        {"CgDrawInit", "94"},
        {"CgInitRect 1 2 3 f4", "95 40 " D("01") " 40 " D("02") " 40 " D("03") " 3D 04 00"},
        {"CgDrawKey 1 2 3 4 5 6 7", "98 " D("01") " 40 " D("02") " 40 " D("03") " 40 " D("04") " 40 " D("05") " 40 " D("06") " 40 " D("07")},
        {"CgDrawCD 1 2 3 4 5 6 7", "99 " D("01") " 40 " D("02") " 40 " D("03") " 40 " D("04") " 40 " D("05") " 40 " D("06") " 40 " D("07")},
        {"CgDrawColorDodge 0 0 0 0 0 0 0", "99 " D("00") " 40 " D("00") " 40 " D("00") " 40 " D("00") " 40 " D("00") " 40 " D("00") " 40 " D("00")},
        {"CgDrawBP 1 2 3 4 5 6 7 8 9", "9A " D("01") " " D("02") " " D("03") " " D("04") " " D("05") " " D("06") " " D("07") " " D("08") " " D("09")},
        {"CgDrawBlendPattern 0 0 0 0 0 0 0 0 0", "9A " D("00") " " D("00") " " D("00") " " D("00") " " D("00") " " D("00") " " D("00") " " D("00") " " D("00")},
        {"TimeGet f3", "7B 3D 03 00"},
        {"timeGetTime g1", "7B 3E 01 00"},
        {"SaveGetDate s1 2", "9B 01 00 " D("02")},
        {"SaveGetTitle s1 2", "9C 01 00 " D("02")},
        {"SaveGetMemo S1 2", "9D 01 00 " D("02")},
        {"MEnt MacroEntry Trainer", "9E 9E B5"},
        {"FontSize 20", "6B 14"},
        {"AnimeFullOn AnimeFullOff AnimeMepachiOn AnimeMepachiOff AnimeKutiOn AnimeKutiOff", "65 66 67 68 69 6A"},
        {"FontSetName face FontChange face FontReset", "6D " D("00") " 6C " D("00") " 6E"},
        {"AntiAliasSet 1 MessageWindowSet 2", "76 01 77 02"},
        {"SMTIME 1 2 3", "78 " D("01") " " D("02") " " D("03")},
        {"SetMepachiTime 1 2 3", "78 " D("01") " " D("02") " " D("03")},
        {"MV op", "0E 6F 00 00 00 00 00 00 20 03 58 02 " D("00") " B7 73"},
        {"Movie op", "0E 6F 00 00 00 00 00 00 20 03 58 02 " D("00") " B7 73"},
        {"PlayCutMovie 1 2 3 4 5 m", "6F 01 00 02 00 03 00 04 00 05 00 " D("00")},
        {"PlayCutMovieLoop 1 2 3 4 5 m", "70 01 00 02 00 03 00 04 00 05 00 " D("00")},
        {"PlayMovieRateSet 1 2", "71 01 00 " D("02")},
        {"PlayMoviePause 1 ReleaseMovie", "72 01 00 73"},
        {"$ L Goto L", "0B " D("0C")},
        {"label L g L", "0B " D("0C")},
        {"$ L Gosub L gs L", "0C " D("0C") " 0C " D("0C")},
        {"Return SkipStop", "0D 0E"},
        {"SS a b", "14 " D("00") " " D("01")},
        {"SaveStatus a a", "14 " D("00") " " D("00")},
        {"StringSet s1 abc", "1F 01 00 " D("00")},
        {"S2SC s1 s2", "20 01 00 02 00"},
        {"S2SConnect s1 s2", "20 01 00 02 00"},
        {"S2TC s3 t", "21 03 00 " D("00")},
        {"S2TextConnect s3 t", "21 03 00 " D("00")},
        {"FlagRand f1 2 3", "22 3D 01 00 " D("02") " " D("03")},
        {"F2FRand f1 5 g2", "36 3D 01 00 " D("05") " 3E 02 00"},
        {"FlagAdd f1 5", "19 3D 01 00 " D("05")},
        {"FlagSub f1 5", "1A 3D 01 00 " D("05")},
        {"FlagMul f1 5", "1B 3D 01 00 " D("05")},
        {"FlagDiv f1 5", "1C 3D 01 00 " D("05")},
        {"FlagExc f1 5", "1D 3D 01 00 " D("05")},
        {"FlagSet g1 -1", "1E 3E 01 00 FF FF FF FF"},
        {"FlagCg 300", "23 2C"},
        {"F2FAdd f1 g2", "30 3D 01 00 3E 02 00"},
        {"F2FSub f1 g2", "31 3D 01 00 3E 02 00"},
        {"F2FMul f1 g2", "32 3D 01 00 3E 02 00"},
        {"F2FDiv f1 g2", "33 3D 01 00 3E 02 00"},
        {"F2FExc f1 g2", "34 3D 01 00 3E 02 00"},
        {"F2FSet f1 g2", "35 3D 01 00 3E 02 00"},
        {"$ L FlagCheck f1 == 5 L", "24 3D 01 00 " D("05") " " D("0C")},
        {"$ L FlagCheck f1 = 5 L", "24 3D 01 00 " D("05") " " D("0C")},
        {"$ L FlagCheck G1 != 5 L", "25 3E 01 00 " D("05") " " D("0C")},
        {"$ L FlagCheck c1 < 5 L", "26 41 01 00 " D("05") " " D("0C")},
        {"$ L FlagCheck C1 > 5 L", "27 41 01 00 " D("05") " " D("0C")},
        {"$ L FlagCheck v1 <= 5 L", "28 42 01 00 " D("05") " " D("0C")},
        {"$ L FlagCheck x1 >= 5 L", "29 42 01 00 " D("05") " " D("0C")},
        {"$ L FlagCheckGosub f1 == 5 L", "2A 3D 01 00 " D("05") " " D("0C")},
        {"$ L FlagCheckG f1 >= 5 L", "2F 3D 01 00 " D("05") " " D("0C")},
        {"$ L F2FCheck f1 == g2 L", "37 3D 01 00 3E 02 00 " D("0C")},
        {"$ L F2FCheck G1 >= x2 L", "3C 3E 01 00 3D 02 00 " D("0C")},
        {"CF bg", "46 " D("00")},
        {"CgFull bg", "46 " D("00")},
        {"CFMC bg", "4C 00 4C 01 4C 02 4C 03 4C 04 4C 05 4C 06 4C 07 4C 08 4C 09 46 " D("00")},
        {"CgFullMidClear bg", "4C 00 4C 01 4C 02 4C 03 4C 04 4C 05 4C 06 4C 07 4C 08 4C 09 46 " D("00")},
        {"CFC CgFullClear", "47 47"},
        {"CM 1 100 a", "48 01 " D("64") " " D("00")},
        {"CgMid 1 100 a", "48 01 " D("64") " " D("00")},
        {"CMA 2 a", "49 02 " D("00")},
        {"CMC 3 CgMidClear 4", "4C 03 4C 04"},
        {"CMXY 1 2 3", "4B 01 " D("02") " " D("03")},
        {"CMCA", "4C 00 4C 01 4C 02 4C 03 4C 04 4C 05 4C 06 4C 07 4C 08 4C 09"},
        {"CMM 1 5", "4A 01 " D("05")},
        {"EF 5", "4D 05"},
        {"Effect 90", "4E " D("00") " " D("00") " " D("00") " " D("DC") " " D("DC") " " D("DC") " " D("C8") " 4D 17"},
        {"EF 346", "4E " D("00") " " D("00") " " D("00") " " D("DC") " " D("DC") " " D("DC") " " D("C8") " 4D 17"},
        {"EF 91", "50 00 00 1E 00 50 00 90 01"},
        {"EF 92", "50 1E 00 00 00 50 00 90 01"},
        {"EF 93", "4E " D("00") " " D("00") " " D("00") " " D("DC") " " D("DC") " " D("DC") " " D("0A") " 4D 15"},
        {"EF 94 EF 95", "51 " D("00") " 51 " D("01")},
        {"EF 96", "4E " D("00") " " D("00") " " D("00") " " D("FF") " " D("80") " " D("C0") " 40 01 00 00 4D 16"},
        {"EF 97", "4E " D("00") " " D("00") " " D("00") " " D("FF") " " D("FF") " " D("FF") " " D("A0") " 4D 16"},
        {"EF 98", "4E " D("00") " " D("00") " " D("00") " " D("FF") " " D("FF") " " D("FF") " " D("80") " 4D 0B"},
        {"EF 99", "4E " D("DC") " " D("DC") " " D("DC") " " D("00") " " D("00") " " D("00") " 80 02 00 00"},
        {"EFSCR 1 a", "52 01 " D("00")},
        {"EffectScroll 1 a", "52 01 " D("00")},
        {"EFP a", "51 " D("00")},
        {"EffectPattern a", "51 " D("00")},
        {"CModeFlash 1 2 3 4 5 6 7", "4E " D("01") " " D("02") " " D("03") " " D("04") " " D("05") " " D("06") " " D("07")},
        {"EFF 3 EffectFlash 3", "4F 03 00 4F 03 00"},
        {"EFE 2 EffectEnv 2", "53 02 53 02"},
        {"EFELA a EffectEnvLoadAlpha a", "58 " D("00") " 58 " D("00")},
        {"EFES EffectEnvStop EFESNC EffectEnvStopNoCreate", "54 54 55 55"},
        {"EFS 1 2 3 4", "50 01 00 02 00 03 00 04 00"},
        {"EffectShake 1 2 3 4", "50 01 00 02 00 03 00 04 00"},
        {"CFill 1 2 3 4 5", "56 01 02 03 04 00 05 00"},
        {"ColorFill 1 2 3 4 5", "56 01 02 03 04 00 05 00"},
        {"CMode 1 2 3 4", "57 " D("01") " 02 03 04"},
        {"ColorMode 1 2 3 4", "57 " D("01") " 02 03 04"},
        {"CModeLight 5 6 7 ColorModeLight 5 6 7", "57 " D("02") " 05 06 07 57 " D("02") " 05 06 07"},
        {"CModeDark 5 6 7 ColorModeDark 5 6 7", "57 " D("01") " 05 06 07 57 " D("01") " 05 06 07"},
        {"CModeSepia ColorModeSepia", "57 " D("03") " 00 00 00 57 " D("03") " 00 00 00"},
        {"CModeMono ColorModeMono", "57 " D("04") " 00 00 00 57 " D("04") " 00 00 00"},
        {"CModeNone ColorModeNone", "57 " D("00") " 00 00 00 57 " D("00") " 00 00 00"},
        {"MP 3 MusicPlay 3", "5A 03 5A 03"},
        {"MS MM MusicStop", "5B 5B 5B"},
        {"MSF 1000 MusicStopFade 1000", "5C E8 03 5C E8 03"},
        {"SEP a WPD a SoundEffectPlay a WavePlayDirect a", "5D " D("00") " 5D " D("00") " 5D " D("00") " 5D " D("00")},
        {"SEPL a WPL a SoundEffectPlayLoop a WavePlayLoop a", "5E " D("00") " 5E " D("00") " 5E " D("00") " 5E " D("00")},
        {"SEPLS WS SoundEffectPlayLoopStop WaveStop", "5F 5F 5F 5F"},
        {"SEPITCH 5 SETPITCH 5 SoundEffectPitch 5", "60 " D("05") " 60 " D("05") " 60 " D("05")},
        {"SEPITCHD 1 SETPITCHD 1 SoundEffectPitchDefault 1", "61 " D("01") " 61 " D("01") " 61 " D("01")},
        {"VS 1 RecS 1 VideoStart 1", "02 01 02 01 02 01"},
        {"VSA 2 VideoStartAnime 2", "03 02 03 02"},
        {"VE VideoEnd RecE 5", "04 04 04"},
        {"SD 2 SelectDefault 2", "C9 02 C9 02"},
        {"SP a b end", "C8 02 " D("00") " " D("01")},
        {"SelectPrint a END", "C8 01 " D("00")},
        {"CompileLevel 1 Alias hero f7 Sleep HERO", "64 3D 07 00"},
        {"MoViE op", "0E 6F 00 00 00 00 00 00 20 03 58 02 " D("00") " B7 73"},
    };
    CheckRows("base", rows, "");
}

TEST(CompilerCommandTest, HeaderCommandBytes)
{
    const std::vector<Row> rows = {
        {"CB bg", "4C 00 4C 01 4C 02 4C 03 4C 04 46 " D("00")},
        {"CgBg bg", "4C 00 4C 01 4C 02 4C 03 4C 04 46 " D("00")},
        {"CMA bg 2", "82 02 " D("00")},
        {"CM bg 1 2 3", "83 01 " D("02") " " D("03") " " D("00")},
        {"V 5", "4D 05"},
        {"V 15", "4F 20 00 4D 17"},
        {"V 16", "4D 10"},
        {"V 19", "4D 15"},
        {"V 20", "50 00 00 1E 00 50 00 90 01"},
        {"V 21", "50 1E 00 00 00 50 00 90 01"},
        {"RT ReturnTitle", "F0 " D("01") " " D("00") " F0 " D("01") " " D("00")},
        {"CMD 1", "4C 00"},
        {"CMD 0", "4C FF"},
        {"CgMidDelete 3", "4C 02"},
        {"RecS 4 RecordStart 4", "02 04 02 04"},
        {"FS f3 FlagStand f3", "1E 3D 03 00 " D("01") " 1E 3D 03 00 " D("01")},
        {"FSet f1 g2", "35 3D 01 00 3E 02 00"},
        {"FlagSet f1 5", "1E 3D 01 00 " D("05")},
        {"FlagSet 3 4", "1E 3D 03 00 " D("04")},
        {"FlagSet c3 G4", "1E 41 03 00 " D("00")},
        {"FAdd f1 2", "19 3D 01 00 " D("02")},
        {"FlagAdd f1 f2", "30 3D 01 00 3D 02 00"},
        {"FSub f1 2", "1A 3D 01 00 " D("02")},
        {"FlagSub f1 g1", "31 3D 01 00 3E 01 00"},
        {"FInc 5 FlagInc f[6]", "19 3D 05 00 " D("01") " 19 3D 06 00 " D("01")},
        {"FDec flag[7] FlagDec global[8]", "1A 3D 07 00 " D("01") " 1A 3E 08 00 " D("01")},
        {"$ L JP f1 3 L", "27 3D 01 00 " D("03") " " D("0C")},
        {"$ L JP f1 f2 L", "3A 3D 01 00 3D 02 00 " D("0C")},
        {"$ L JPZ f1 3 L JPZ f1 g2 L", "29 3D 01 00 " D("03") " " D("0C") " 3C 3D 01 00 3E 02 00 " D("0C")},
        {"$ L JZ f1 3 L JZ f1 g2 L", "24 3D 01 00 " D("03") " " D("0C") " 37 3D 01 00 3E 02 00 " D("0C")},
        {"$ L JNZ f1 3 L JNZ f1 g2 L", "25 3D 01 00 " D("03") " " D("0C") " 38 3D 01 00 3E 02 00 " D("0C")},
        {"$ L JMI f1 3 L JMI f1 g2 L", "26 3D 01 00 " D("03") " " D("0C") " 39 3D 01 00 3E 02 00 " D("0C")},
        {"$ L JMZ f1 3 L JMZ f1 g2 L", "28 3D 01 00 " D("03") " " D("0C") " 3B 3D 01 00 3E 02 00 " D("0C")},
        {"CFill 1 2 3 ColorFill 1 2 3 CFDark 1 2 3", "56 01 02 03 00 00 00 00 56 01 02 03 00 00 00 00 56 01 02 03 00 00 00 00"},
        {"RecE 2 RecordEnd 2", "04 04"},
        {"SS title", "14 " D("00") " " D("01")},
        {"SkSt SkipStop", "0E 0E"},
        // The unsettled stubs, encoded whole.
        {"W 3 Wait 1", "64 40 2C 01 00 00 64 40 " D("64")},
        {"FC f2 FlagClear g3", "1E 3D 02 00 " D("00") " 1E 3E 03 00 " D("00")},
        {"CMC 1 2 CgMidCenter 1 2 CMCC 1 CgMidCenterCancel 1", ""},
    };
    CheckRows("header", rows, "VelmarScript\r\n");
}

TEST(CompilerCommandTest, HeaderModeComesFirst)
{
    struct {
        const char* source;
        const char* base;
        const char* header;
    } rows[] = {
        {"CMC 1 2", "4C 01 E9 " D("00") " " D("00"), ""},
        {"CMA 2 bg", "49 02 " D("00"), "82 00 " D("00")},
        {"FlagSet f1 5", "1E 3D 01 00 " D("05"), "1E 3D 01 00 " D("05")},
        {"FlagSet f1 g2", "1E 3D 01 00 " D("00"), "35 3D 01 00 3E 02 00"},
        {"SS a b", "14 " D("00") " " D("01"), "14 " D("00") " " D("01") " E9 " D("02") " " D("00")},
        {"CFill 1 2 3 4 5", "56 01 02 03 04 00 05 00",
         "56 01 02 03 00 00 00 00 E9 " D("00") " " D("00") " E9 " D("01") " " D("01")},
        {"RecS 4", "02 04", "02 04"},
        {"RecE 2", "04", "04"},
        {"V 5", "E9 " D("00") " " D("00") " E9 " D("01") " " D("01"), "4D 05"},
        {"FlagInc 5", "E9 " D("00") " " D("00") " E9 " D("01") " " D("01"), "19 3D 05 00 " D("01")},
    };
    for (auto& r : rows) {
        {
            CompilerFixture f("precedence-base");
            f.env.folderExists = false;
            EXPECT_EQ(f.Compile(r.source).Code(), r.base) << r.source;
        }
        {
            CompilerFixture f("precedence-header");
            f.env.folderExists = false;
            CompileRun run = f.Compile(std::string("VelmarScript ") + r.source);
            EXPECT_EQ(run.Code(), r.header) << r.source;
            EXPECT_EQ(run.headerMode, 1);
        }
    }
}

TEST(CompilerCommandTest, HeaderStubsLogAndFallThrough)
{
    CompilerFixture f("stubs");
    f.env.folderExists = false;
    CompileRun run = f.Compile("VelmarScript\r\nFMul f1 3\r\nFlagMul f1 3\r\nJSP a b\r\n");
    EXPECT_EQ(run.result, CompileResult::Ok);
    EXPECT_EQ(run.Code(), "E9 " D("00") " " D("00") " E9 " D("01") " " D("01") " E9 " D("02") " " D("02")
                          " 1B 3D 01 00 " D("03")
                          " E9 " D("03") " " D("03") " E9 " D("04") " " D("04") " E9 " D("05") " " D("05"));
    std::string log = f.Log();
    EXPECT_NE(log.find("「FlagMul」「FMul」命令は実装していません。\r\n「FAdd」命令などで代用してください。どうしても必要ならプログラマに連絡お願いします。\r\n"), std::string::npos);
    EXPECT_NE(log.find("「JS??」系の命令は実装していません。\r\n通常のジャンプ命令、IF等で代用お願いします。"), std::string::npos);
}

TEST(CompilerCommandTest, HeaderFlagEndsTheCompile)
{
    CompilerFixture f("flag");
    CompileRun run = f.Compile("VelmarScript\r\nFlag f1\r\n");
    EXPECT_EQ(run.result, CompileResult::Fatal);
    EXPECT_FALSE(f.Exists("tovu_sce.dat"));
    EXPECT_FALSE(f.Exists("modebug.bin"));
    std::string log = f.Log();
    EXPECT_NE(log.find("「Flag」命令は実装していません。\r\n「Alias」命令で置き換えをお願いします。"), std::string::npos);
    EXPECT_NE(log.find("そのため、コンパイル処理はここで終了します。\r\n"), std::string::npos);
    EXPECT_EQ(log.find("終了 ***"), std::string::npos);
}

// Walks the image as the interpreter's scan does: whole instructions from 12 up to
// the end mark, every label operand on an instruction start, every text in the table.
void ExpectWholeInstructions(const CompileRun& run, const char* what)
{
    ScenarioProgram p;
    ASSERT_EQ(p.Parse(run.image.data(), run.image.size()), 1) << what;
    std::vector<uint32_t> starts = p.InstructionStarts();
    ASSERT_FALSE(starts.empty()) << what;
    uint32_t last = starts.back();
    EXPECT_EQ(last, p.CodeEnd() - 1) << what << ": the walk must end on the end mark";
    EXPECT_EQ(run.image[last], 1) << what;
    for (uint32_t s : starts) {
        const ScenarioOpcode* op = FindScenarioOpcode(run.image[s]);
        ASSERT_NE(op, nullptr) << what << " at " << s;
        size_t at = s + 1;
        for (const char* k = op->operands; *k; ++k) {
            size_t n = ScenarioOperandLength(*k, run.image.data(), p.CodeEnd(), at);
            if (*k == 'T' || *k == 'I') {
                uint32_t t = run.image[at] | run.image[at + 1] << 8 | run.image[at + 2] << 16 | uint32_t(run.image[at + 3]) << 24;
                EXPECT_LT(t, p.texts.size()) << what << " at " << s;
            }
            if (*k == 'L') {
                uint32_t l = run.image[at] | run.image[at + 1] << 8 | run.image[at + 2] << 16 | uint32_t(run.image[at + 3]) << 24;
                EXPECT_TRUE(std::find(starts.begin(), starts.end(), l) != starts.end()) << what << " jump at " << s;
            }
            at += n;
        }
    }
}

const char* const kBaseCorpus = R"(
$ top
Label again
Select
case 一つ目
Sleep 10
break
case 二つ目
continue
endselect
Program 0 0
AS 1
AutoSave 2
Sleep f1
CompileLevel 2
KeyWaitMovie
KeyWait
EventInit
EventSet 0 0 10 10 1 0
EventStart
TextInit 100 100
TextOutSet 0 0 10 10
TextOutDefault text
TOD text
TextOut 0 0 1 1 s2
TextDrawDefault
TDD
TextDraw 0 0 1 1
TextDrawFlag f1 f2 3 4
CgLoad 1 img
CgDraw 1
CgShow 1 2 f3 g4
CgDrawInit
CgInitRect 1 2 3 4
CgDrawKey 1 1 2 3 4 5 6
CgDrawColorDodge 1 1 2 3 4 5 6
CgDrawCD 1 1 2 3 4 5 6
CgDrawBlendPattern 1 2 3 4 5 6 7 8 9
CgDrawBP 1 2 3 4 5 6 7 8 9
timeGetTime f9
TimeGet g9
SaveGetDate s1 0
SaveGetTitle s2 0
SaveGetMemo s3 0
MacroEntry
MEnt
Trainer
FontSize 22
AnimeFullOn
AnimeFullOff
AnimeMepachiOn
AnimeMepachiOff
AnimeKutiOn
AnimeKutiOff
FontSetName name
FontChange name
FontReset
Alias hero f20
AntiAliasSet 1
MessageWindowSet 1
SetMepachiTime 1 2 3
SMTIME 1 2 3
Movie m
MV m
PlayCutMovie 0 0 0 800 600 m
PlayCutMovieLoop 0 0 0 800 600 m
PlayMovieRateSet 0 100
PlayMoviePause 0
ReleaseMovie
Goto again
g top
Gosub top
gs top
Return
SkipStop
SaveStatus title memo
SS title memo
if hero == 1
  if f2 != g3
  else
  endif
else
endif
StringSet s1 abc
S2SConnect s1 s2
S2SC s1 s2
S2TextConnect s1 t
S2TC s1 t
FlagRand f1 1 6
F2FRand f1 1 f2
FlagAdd f1 1
FlagMul f1 1
FlagDiv f1 1
FlagExc f1 1
FlagSub f1 1
FlagSet hero 1
FlagCg 3
FlagCheck f1 == 1 top
FlagCheckGosub f1 != 1 top
FlagCheckG f1 < 1 top
F2FAdd f1 f2
F2FSub f1 f2
F2FMul f1 f2
F2FDiv f1 f2
F2FExc f1 f2
F2FSet f1 f2
F2FCheck f1 >= f2 top
CgFull bg
CF bg
CgFullMidClear bg
CFMC bg
CgFullClear
CFC
CgMid 1 200 a
CM 1 200 a
CgMidAuto 1 a
CMA 1 a
CgMidClear 1
CMC 1
CgMidXY 1 2 3
CMXY 1 2 3
CgMidClearAll
CMCA
CgMidMove 1 2
CMM 1 2
Effect 90
EF 95
EffectScroll 1 a
EFSCR 1 a
EffectPattern a
EFP a
CModeFlash 1 2 3 4 5 6 7
EffectFlash 1
EFF 1
EffectEnv 1
EFE 1
EffectEnvLoadAlpha a
EFELA a
EffectEnvStop
EFES
EffectEnvStopNoCreate
EFESNC
EffectShake 1 2 3 4
EFS 1 2 3 4
ColorFill 1 2 3 4 5
CFill 1 2 3 4 5
ColorMode 1 2 3 4
CMode 1 2 3 4
ColorModeLight 1 2 3
CModeLight 1 2 3
ColorModeDark 1 2 3
CModeDark 1 2 3
ColorModeSepia
CModeSepia
ColorModeMono
CModeMono
ColorModeNone
CModeNone
MusicPlay 1
MP 1
MusicStop
MS
MM
MusicStopFade 1
MSF 1
SoundEffectPlay a
SEP a
WavePlayDirect a
WPD a
SoundEffectPlayLoop a
SEPL a
WavePlayLoop a
WPL a
SoundEffectPlayLoopStop
SEPLS
WaveStop
WS
SoundEffectPitch 1
SEPITCH 1
SETPITCH 1
SoundEffectPitchDefault 1
SEPITCHD 1
SETPITCHD 1
VideoStart 1
VS 1
RecS 1
VideoStartAnime 1
VSA 1
VideoEnd
VE
RecE 1
SelectPrint a b c end
SP a b end
SelectDefault 1
SD 2
太郎「こんにちは」
wvoice001「やあ」
)";

const char* const kHeaderCorpus = R"(VelmarScript
$ top
CgBg bg
CB bg
CgMidAuto a 1
CMA a 1
V 15
V 19
V 20
V 21
V 3
CgMid a 1 2 3
CM a 1 2 3
ReturnTitle
RT
CgMidDelete 1
CMD 1
RecordStart 1
RecS 1
FlagStand f1
FS f1
FlagSet f1 g2
FSet f1 3
FlagAdd f1 2
FAdd f1 f2
FlagSub f1 2
FSub f1 f2
FlagInc 5
FInc f5
FlagDec 5
FDec f5
if (f1 == 2)
  if (f2 <= g3)
  else
  endif
else
endif
Select (2)
case 一つ目
break
case 二つ目
continue
endselect
JP f1 2 top
JPZ f1 g2 top
JZ f1 2 top
JNZ f1 2 top
JMI f1 2 top
JMZ f1 2 top
CFill 1 2 3
ColorFill 1 2 3
CFDark 1 2 3
RecordEnd 1
RecE 1
SaveStatus title
SS title
SkipStop
SkSt
Wait 3
W 3
FlagClear f1
FC f1
CgMidCenter 1 2
CMC 1 2
CgMidCenterCancel 1
CMCC 1
FlagMul f1 2
FMul f1 2
FlagDiv f1 2
FDiv f1 2
FlagExc f1 2
FExc f1 2
FlagRnd f1 2
FRnd f1 2
JSP JSPZ JSZ JSNZ JSMI JSME
Sleep 1
)";

TEST(CompilerCommandTest, CorporaDecodeIntoWholeInstructions)
{
    for (const char* corpus : {kBaseCorpus, kHeaderCorpus}) {
        CompilerFixture f("corpus");
        f.env.folderExists = false;
        CompileRun run = f.Compile(corpus);
        EXPECT_EQ(run.result, CompileResult::Ok) << f.Log();
        ExpectWholeInstructions(run, corpus == kBaseCorpus ? "base" : "header");
    }
}

TEST(CompilerCommandTest, CorporaUseEveryKeyword)
{
    // Every keyword of both tables but "Flag" occurs as a token of a corpus.
    auto contains = [](const char* corpus, const std::string& word) {
        std::string c = std::string("\n") + corpus;
        for (const char* sep : {"\n", " "})
            for (const char* end : {"\n", " "})
                if (c.find(sep + word + end) != std::string::npos)
                    return true;
        return false;
    };
    auto check = [&](const ScriptCommand* table, size_t n, const char* corpus) {
        for (size_t i = 0; i < n; ++i) {
            std::string names = table[i].names;
            size_t start = 0;
            while (start <= names.size()) {
                size_t bar = names.find('|', start);
                if (bar == std::string::npos)
                    bar = names.size();
                std::string w = names.substr(start, bar - start);
                if (w != "Flag" && w != "$" && w != "Label") {
                    EXPECT_TRUE(contains(corpus, w) || contains(kBaseCorpus, w)) << w;
                }
                start = bar + 1;
            }
        }
    };
    check(kBaseCommands, kBaseCommandCount, kBaseCorpus);
    check(kHeaderCommands, kHeaderCommandCount, kHeaderCorpus);
}

}  // namespace
