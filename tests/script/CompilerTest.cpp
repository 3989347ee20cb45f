// The compiler driver and its support routines: image layout, text lines, choice
// blocks, conditionals, labels, texts, aliases, the compile log and the limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CompilerTestSupport.h"
#include "ScriptTestSupport.h"
#include "engine/MemoryStream.h"
#include "engine/StreamScrambler.h"
#include "platform/Sjis.h"
#include "script/SaveData.h"
#include "script/ScenarioProgram.h"

namespace {

// Spells a value below 256 as the four bytes of a little-endian number, so D("26") stands for "26
// 00 00 00". The argument has to be a string literal, because the zeros are joined to it by
// literal concatenation.
#define D(x) x " 00 00 00"

// kEnd is expected only where the compile ran through to its end. After an immediate failure the
// log holds kHead and the message and then breaks off, so those tests compare without kEnd.
const std::string kHead = "\r\n*** スクリプトコンパイル　エラー記録 開始 ***\r\n\r\n\r\n";
const std::string kEnd = "\r\n\r\n*** スクリプトコンパイル　エラー記録 終了 ***\r\n";

TEST(CompilerTest, EmptySourceIsTheSmallestImage)
{
    for (const char* src : {"", "VelmarScript", "\r\n  // nothing\r\n"}) {
        CompilerFixture f("empty");
        // A missing image folder is reported in a message box and not in the log, as
        // ImageFolderCheck shows, so the absence of compile.log can still be checked below.
        f.env.folderExists = false;
        CompileRun run = f.Compile(src);
        EXPECT_EQ(run.result, CompileResult::Ok);
        // The first twelve bytes are three numbers: the label table at 13, the text table at 14,
        // and a zero. The program itself is the single byte 01 at 12, and each empty table is just
        // its 00 end mark.
        EXPECT_EQ(Hex(run.image, 0, 100), "0D 00 00 00 0E 00 00 00 00 00 00 00 01 00 00");
        ASSERT_EQ(run.lineMap.size(), 1u);
        // A line-map offset is one past the byte it describes: the 01 sits at 12 and is recorded
        // as 13.
        EXPECT_EQ(run.lineMap[0].offset, 13u);
        EXPECT_EQ(run.headerMode, std::string(src) == "VelmarScript" ? 1 : 0);
        EXPECT_FALSE(f.Exists("compile.log"));
    }
}

// Follows one small program through both output files: the .dat has to decode back to the image
// held in memory, and modebug.bin has to equal the serialized line map.
TEST(CompilerTest, WritesTheScrambledImageAndTheLineMap)
{
    CompilerFixture f("files");
    f.env.folderExists = false;
    CompileRun run = f.Compile("$ a\r\nSleep 5\r\nテキスト\r\n");
    ASSERT_EQ(run.result, CompileResult::Ok);
    std::vector<uint8_t> dat = f.File("tovu_sce.dat");
    // The scrambled file is 20 bytes longer than the plain image, and decoding removes them again.
    ASSERT_EQ(dat.size(), run.image.size() + 20);
    MemoryStream in, out;
    in.SetBufferSize(int32_t(dat.size()));
    std::memcpy(in.GetBuffer(), dat.data(), dat.size());
    StreamScrambler s;
    ASSERT_EQ(s.DecodeFile(&in, &out), kEngineOk);
    EXPECT_EQ(std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetBufferSize()), run.image);
    EXPECT_EQ(f.File("modebug.bin"), SerializeLineMap(run.lineMap));
    // Opcode and prefix bytes map to the line before theirs (0-based line minus one).
    ASSERT_EQ(run.lineMap.size(), 4u);
    // Sleep's opcode is at 12, its 0x40 prefix at 13 and the four-byte value at 14 to 17, which
    // puts the text opcode at 18. With one added to each position, the records read 13, 14 and 19.
    EXPECT_EQ(run.lineMap[0].offset, 13u);  // Sleep
    EXPECT_EQ(run.lineMap[0].line, 0u);
    EXPECT_EQ(run.lineMap[1].offset, 14u);  // its 0x40
    EXPECT_EQ(run.lineMap[2].offset, 19u);  // the text line
    EXPECT_EQ(run.lineMap[2].line, 1u);
    // Tables: one label, one text; the image ends on the text table's end mark.
    EXPECT_EQ(Hex(run.image, run.LabelTable(), run.image.size()),
              "61 00 0C 00 00 00 00 " + Hex(std::vector<uint8_t>(run.texts[0].begin(), run.texts[0].end()), 0, 99) + " 00 00");
}

// The opcode tells which fields are present: E6 voice, speaker and text; E7 speaker and text; E8
// voice and text; E9 text alone. A voice field is at most eight bytes, so "wvoice001" gives the
// voice "wvoice00" and leaves "1" as the speaker.
TEST(CompilerTest, TextLineSplitting)
{
    struct {
        std::string source;
        const char* opcode;
        std::vector<std::string> texts;  // voice, speaker, text as present
    } rows[] = {
        {"wvoice001「やあ」", "E6", {"wvoice00", "1", "「やあ」"}},
        {"wvoice01「やあ」", "E8", {"wvoice01", "「やあ」"}},
        {"太郎「やあ」", "E7", {"太郎", "「やあ」"}},
        {"wvoice01太郎（笑）", "E6", {"wvoice01", "太郎", "（笑）"}},
        {"@!「やあ」", "E9", {"「やあ」"}},
        {"「やあ」", "E9", {"「やあ」"}},
        {"こんにちは", "E9", {"こんにちは"}},
        {"wab", "E8", {"wab", ""}},  // a short voice field takes the whole token
        {"\"quoted text, with comma\"", "E9", {"quoted text, with comma"}},
    };
    for (auto& r : rows) {
        CompilerFixture f("textline");
        f.env.folderExists = false;
        CompileRun run = f.Compile(r.source);
        // Converted back to UTF-8 so that a failed comparison prints readable text.
        std::vector<std::string> texts;
        for (auto& t : run.texts)
            texts.push_back(platform::SjisToUtf8(t));
        EXPECT_EQ(texts, r.texts) << r.source;
        EXPECT_EQ(run.Code().substr(0, 2), r.opcode) << r.source;
    }
    // A trail byte 0x81 followed by "u" is no "「".
    CompilerFixture f("trail");
    f.env.folderExists = false;
    // The bytes pair up as 88 81, 75, 81 75, 78. A search by single bytes would find 81 75 at the
    // second byte and cut the speaker in half; the real bracket starts at the fourth byte, so the
    // speaker is the first three.
    CompileRun run = f.CompileBytes("\x88\x81u\x81\x75x");
    EXPECT_EQ(run.Code(), "E7 " D("00") " " D("01") " " D("00"));
    EXPECT_EQ(run.texts[0], "\x88\x81u");
}

// A text line carries two numbers, the index of its text and a running line number. Sharing an
// index must not hold back the second number, so a repeated text can still be told apart by its
// position in the script.
TEST(CompilerTest, EqualTextsShareAnIndexAndLinesCountOn)
{
    CompilerFixture f("reuse");
    f.env.folderExists = false;
    CompileRun run = f.Compile("同じ\r\n同じ\r\nabc\r\nABC\r\n同じ");
    EXPECT_EQ(run.Code(), "E9 " D("00") " " D("00") " E9 " D("00") " " D("01") " E9 " D("01") " " D("02")
                          " E9 " D("02") " " D("03") " E9 " D("00") " " D("04"));
    EXPECT_EQ(run.texts.size(), 3u);
    // No line break after the last token changes nothing.
    CompilerFixture g("reuse2");
    g.env.folderExists = false;
    EXPECT_EQ(g.Compile("同じ\r\n同じ\r\nabc\r\nABC\r\n同じ\r\n").image, run.image);
}

// The captions are collected for the choice opcode before the bodies are compiled, so they take
// text indexes 0 and 1 and the bodies 2 and 3. Captions use up no line numbers: the first body
// line is still number 0.
TEST(CompilerTest, SelectBlock)
{
    CompilerFixture f("select");
    f.env.folderExists = false;
    CompileRun run = f.Compile("Select\r\ncase 一\r\n一の文\r\nbreak\r\ncase 二\r\n二の文\r\nbreak\r\nendselect\r\n");
    ASSERT_EQ(run.result, CompileResult::Ok);
    // Both breaks jump to 0x36, which is 54: the code starts at 12, the choice opcode with its
    // count and captions takes 10 bytes, and each case takes 16 (C9 and its number, a nine-byte
    // text line, a five-byte jump).
    EXPECT_EQ(run.Code(), "C8 02 " D("00") " " D("01") " C9 01 E9 " D("02") " " D("00") " 0B " D("36")
                          " C9 02 E9 " D("03") " " D("01") " 0B " D("36"));
    ScenarioProgram p;
    ASSERT_EQ(p.Parse(run.image.data(), run.image.size()), 1);
    ASSERT_EQ(p.labels.size(), 2u);
    EXPECT_EQ(p.labels[0].name, "_SYSLABEL_00000");  // continue, before the choice opcode
    EXPECT_EQ(p.labels[0].offset, 12u);
    EXPECT_EQ(p.labels[1].name, "_SYSLABEL_00001");  // break
    EXPECT_EQ(p.labels[1].offset, 0x36u);
    // The choice opcode and its count byte have line-map records.
    ASSERT_GE(run.lineMap.size(), 2u);
    EXPECT_EQ(run.lineMap[0].offset, 13u);
    EXPECT_EQ(run.lineMap[1].offset, 14u);
}

TEST(CompilerTest, HeaderSelectDeclaredCount)
{
    CompilerFixture f("hselect");
    f.env.folderExists = false;
    CompileRun run = f.Compile("VelmarScript\r\nSelect (3)\r\ncase a\r\ncase b\r\nendselect\r\n");
    // The count byte is the number of cases found, 2, and not the declared 3; the difference only
    // causes the warning. There is no break in the source, so no 0B jump is emitted between the
    // cases.
    EXPECT_EQ(run.Code(), "C8 02 " D("00") " " D("01") " C9 01 C9 02");
    EXPECT_EQ(f.Log(), kHead + "WARNING : Select文で、指定された選択肢の個数と、実際のcaseの数が一致していません。「Select」を検索して調査してください。「case」の数を基準にしたので、動作には影響有りません。\r\n" + kEnd);
    // Without "(n)" the block is left whole and nothing is compared.
    CompilerFixture g("hselect2");
    g.env.folderExists = false;
    EXPECT_EQ(g.Compile("VelmarScript\r\nSelect\r\ncase a\r\nendselect\r\n").Code(), "C8 01 " D("00") " C9 01");
    EXPECT_FALSE(g.Exists("compile.log"));
}

TEST(CompilerTest, IfElseEndif)
{
    CompilerFixture f("if");
    f.env.folderExists = false;
    CompileRun run = f.Compile("if f1 == 3\r\nはい\r\nelse\r\nいいえ\r\nendif\r\n");
    ASSERT_EQ(run.result, CompileResult::Ok);
    // The number after the operands is where to go when the condition fails. The compare ends at
    // 24, the text line takes it to 33 and the jump over the else part to 38, so the else part
    // starts at 0x26; its own nine bytes end at 47, or 0x2F, the target of that jump.
    EXPECT_EQ(run.Code(), "25 3D 01 00 " D("03") " " D("26") " E9 " D("00") " " D("00") " 0B " D("2F")
                          " E9 " D("01") " " D("01"));
    // Without else the jump goes to the end; a flag on the right picks the flag form.
    CompilerFixture g("if2");
    g.env.folderExists = false;
    // The right-hand flag takes three bytes (3E and a 16-bit number) where a plain number takes
    // four, so the end comes at 0x20 here and at 0x21 in the header form below.
    EXPECT_EQ(g.Compile("if f1 < g2\r\nはい\r\nendif\r\n").Code(), "3C 3D 01 00 3E 02 00 " D("20") " E9 " D("00") " " D("00"));
    // Header form: the brackets are dropped and "=" is no operator there.
    CompilerFixture h("if3");
    h.env.folderExists = false;
    EXPECT_EQ(h.Compile("VelmarScript if (f1 != 2) x endif").Code(), "24 3D 01 00 " D("02") " " D("21") " E9 " D("00") " " D("00"));
}

// The left side is a kind byte and a 16-bit number: 3D for f, 3E for g, 41 for c, 42 for v. A bare
// number on the left is taken as an f flag, and a capital "G5" gives flag 0 on the left and the
// number 0 on the right. With an empty body each jump target is 0x18: 12 plus 1, 3, 4 and 4 bytes.
TEST(CompilerTest, CompareOperands)
{
    struct {
        const char* source;
        const char* code;
    } rows[] = {
        {"if G5 == G5 endif", "25 3D 00 00 " D("00") " " D("18")},
        {"if f[12] == 1 endif", "25 3D 0C 00 " D("01") " " D("18")},
        {"if flag[12] == 1 endif", "25 3D 0C 00 " D("01") " " D("18")},
        {"if global[12] == 1 endif", "25 3E 0C 00 " D("01") " " D("18")},
        {"if c3 == 1 endif", "25 41 03 00 " D("01") " " D("18")},
        {"if v3 == 1 endif", "25 42 03 00 " D("01") " " D("18")},
        {"if 7 = 1 endif", "25 3D 07 00 " D("01") " " D("18")},
    };
    for (auto& r : rows) {
        CompilerFixture f("compare");
        f.env.folderExists = false;
        EXPECT_EQ(f.Compile(r.source).Code(), r.code) << r.source;
    }
}

// These messages do not stop the compile: the result stays Ok and the operand is emitted with
// whatever value was read. "1x" gives 0A, and f900 keeps its number as 84 03, which is 0x0384.
// Flag numbers are stored in 16 bits, so g65536 comes out as 0. CompileLevel 1 silences the
// message about a missing image file.
TEST(CompilerTest, OperandMessages)
{
    struct {
        const char* source;
        const char* code;
        std::string log;  // the message lines
    } rows[] = {
        {"FontSize 1x", "6B 0A",
         "「1x」を検索してください。　--- 数値を指定する所に、それ以外の文字が使用されている可能性があります。 ---(Line:1)\r\n"},
        {"FontSize -", "6B 00", ""},
        {"FontSize 0x10", "6B 10",
         "「0x10」を検索してください。　--- 数値を指定する所に、それ以外の文字が使用されている可能性があります。 ---(Line:1)\r\n"},
        {"Sleep f900", "64 3D 84 03",
         "フラグ番号「900」が指定されています。 --- フラグ番号は「0-399」が有効です。 ---(Line:1)\r\n"
         "「f900」を検索してください。　--- フラグの指定に誤りがあります。 ---(Line:1)\r\n"},
        {"Sleep f799", "64 3D 1F 03", ""},
        {"Sleep g65536", "64 3E 00 00", ""},
        {"TextOut 0 0 0 0 x1000", "8E " D("00") " " D("00") " " D("00") " " D("00") " 44 " D("00"), ""},
        {"TextOut 0 0 0 0 s900", "8E " D("00") " " D("00") " " D("00") " " D("00") " 43 84 03",
         "フラグ番号「900」が指定されています。 --- フラグ番号は「0-399」が有効です。 ---(Line:1)\r\n"},
        {"CF bg", "46 " D("00"), "画像ファイル「bg」は存在しません。(Line:1)\r\n"},
        {"CompileLevel 1\r\nCF bg", "46 " D("00"), ""},
    };
    for (auto& r : rows) {
        CompilerFixture f("operands");
        f.env.folderExists = false;
        CompileRun run = f.Compile(r.source);
        EXPECT_EQ(run.result, CompileResult::Ok) << r.source;
        EXPECT_EQ(run.Code(), r.code) << r.source;
        // Log() returns an empty string when the file does not exist, so a row without messages
        // also checks that no head was written.
        EXPECT_EQ(f.Log(), r.log.empty() ? "" : kHead + r.log + kEnd) << r.source;
    }
}

TEST(CompilerTest, ImmediateFailuresSaveNothing)
{
    // The jump rows define "$ L" first so that the target resolves and the operand is the only
    // thing left to fail. Long tokens are quoted by their first 30 bytes: the 40-byte alias name,
    // one over its limit of 39, shows up as "0123456789" three times.
    struct {
        const char* source;
        std::string message;
    } rows[] = {
        {"line1\r\nif f1 == 1\r\nはい\r\n", "「endif」が存在しないため、「if」の終了が判別できません。(Line:2)\r\n"},
        {"x\r\nSelect\r\ncase a\r\n", "「endselect」が存在しないため、「select」の終了が判別できません。(Line:2)\r\n"},
        {"SP 1 2 3 4 5 6 7 8 end",
         "「8」が意味のある情報かわかりませんが、できるなら検索してみてください。　--- 選択肢(SP命令)で end を入れ忘れている可能性があります。 ---(Line:1)\r\n"},
        {"SP 1 2", "「end」が存在しないため、「SelectPrint」の終了が判別できません。(Line:1)\r\n"},
        {"$ L FlagCheck f800 == 1 L", "フラグ番号「800」が指定されています。 --- フラグ番号は「0-399」が有効です。 ---(Line:1)\r\n"},
        {"$ L F2FCheck f1 == g800 L", "フラグ番号「800」が指定されています。 --- フラグ番号は「0-399」が有効です。 ---(Line:1)\r\n"},
        {"StringSet x1 abc", "「x1」を検索してください。　--- 文字列フラグ以外が使用されている可能性があります。 ---(Line:1)\r\n"},
        {"SaveGetDate s900 1", "フラグ番号「900」が指定されています。 --- フラグ番号は「0-399」が有効です。 ---(Line:1)\r\n"},
        // Input without an aligned encoding.
        {"if f1 => 1 endif", "「=>」を検索してください。　--- 比較演算子に誤りがあります。 ---(Line:1)\r\n"},
        {"$ L FlagCheck f1 ~ 1 L", "「~」を検索してください。　--- 比較演算子に誤りがあります。 ---(Line:1)\r\n"},
        {"VelmarScript if (f1 = 1) endif", "「=」を検索してください。　--- 比較演算子に誤りがあります。 ---(Line:1)\r\n"},
        {"if f1 == c2 endif", "「c2」を検索してください。　--- 数値と比較する所に「c」「v」のフラグは使用できません。 ---(Line:1)\r\n"},
        {"VelmarScript FlagSet f1 v2", "「v2」を検索してください。　--- 数値と比較する所に「c」「v」のフラグは使用できません。 ---(Line:1)\r\n"},
        {"FlagSet 5 3", "「5」を検索してください。　--- フラグの指定に誤りがあります。 ---(Line:1)\r\n"},
        {"F2FSet f1 2", "「2」を検索してください。　--- フラグの指定に誤りがあります。 ---(Line:1)\r\n"},
        {"TimeGet 3", "「3」を検索してください。　--- フラグの指定に誤りがあります。 ---(Line:1)\r\n"},
        {"else", "「if」のない「else」があります。(Line:1)\r\n"},
        {"endif", "「if」のない「endif」があります。(Line:1)\r\n"},
        {"if f[1234567890123456789012] == 1 endif", "「f[1234567890123456789012]」を検索してください。　--- フラグの指定に誤りがあります。 ---(Line:1)\r\n"},
        {"if f[12 == 1 endif", "「f[12」を検索してください。　--- フラグの指定に誤りがあります。 ---(Line:1)\r\n"},
        {"Alias 0123456789012345678901234567890123456789 f1", "「012345678901234567890123456789」を検索してください。　--- Alias名は39バイト、値は9バイトまでです。 ---(Line:1)\r\n"},
        {"Alias hero f123456789", "「f123456789」を検索してください。　--- Alias名は39バイト、値は9バイトまでです。 ---(Line:1)\r\n"},
        {"Sleep 1234567890123456789012345678901234567890123456789012", "「123456789012345678901234567890」を検索してください。　--- 指定が長すぎます。 ---(Line:1)\r\n"},
    };
    for (auto& r : rows) {
        CompilerFixture f("immediate");
        CompileRun run = f.Compile(r.source);
        EXPECT_EQ(run.result, CompileResult::Failed) << r.source;
        EXPECT_FALSE(f.Exists("tovu_sce.dat")) << r.source;
        EXPECT_FALSE(f.Exists("modebug.bin")) << r.source;
        // The whole log is compared, so a second message after the first one, or an end mark,
        // would fail the row.
        EXPECT_EQ(f.Log(), kHead + r.message) << r.source;
    }
}

TEST(CompilerTest, IfNestsNineteenDeep)
{
    std::string ok, deep;
    for (int i = 0; i < 19; ++i)
        ok += "if f1 == 1\r\n";
    for (int i = 0; i < 19; ++i)
        ok += "endif\r\n";
    CompilerFixture f("nest");
    f.env.folderExists = false;
    CompileRun run = f.Compile(ok);
    EXPECT_EQ(run.result, CompileResult::Ok);
    for (int i = 0; i < 20; ++i)
        deep += "if f1 == 1\r\n";
    for (int i = 0; i < 20; ++i)
        deep += "endif\r\n";
    CompilerFixture g("nest2");
    EXPECT_EQ(g.Compile(deep).result, CompileResult::Failed);
    EXPECT_EQ(g.Log(), kHead + "「if」の入れ子が深すぎます（19段まで）。(Line:20)\r\n");
}

// Jump targets are filled in once the labels are known, so an unknown name shows up only after the
// code is complete. That is why this failure still leaves both files and a log with its end mark,
// unlike an immediate one.
TEST(CompilerTest, LabelsResolveForwardAndBack)
{
    CompilerFixture f("labels");
    f.env.folderExists = false;
    CompileRun run = f.Compile("$ back\r\ng fwd\r\n$ fwd\r\n$ fwd\r\ng back\r\ng Back\r\n");
    EXPECT_EQ(run.result, CompileResult::Failed);  // "Back" differs in case
    // Each jump is five bytes long, starting at 12. "back" is 0x0C; "fwd" is defined after the
    // first jump, at 17 or 0x11. The unresolved "Back" keeps a target of 0.
    EXPECT_EQ(run.Code(), "0B " D("11") " 0B " D("0C") " 0B " D("00"));
    EXPECT_TRUE(f.Exists("tovu_sce.dat"));
    EXPECT_TRUE(f.Exists("modebug.bin"));
    EXPECT_EQ(f.Log(), kHead + "飛び先ラベル「Back」が発見できませんでした。\r\n" + kEnd);
    ScenarioProgram p;
    ASSERT_EQ(p.Parse(run.image.data(), run.image.size()), 1);
    EXPECT_EQ(p.labels.size(), 3u);  // a name defined twice is listed twice
}

// Both limits are reported in a message box and no program file is written. The label limit is
// tested from both sides: 1000 labels fail and 999 compile.
TEST(CompilerTest, LabelAndJumpLimits)
{
    std::string labels, jumps;
    for (int i = 0; i < 1000; ++i)
        labels += "$ L" + std::to_string(i) + "\r\n";
    CompilerFixture f("labellimit");
    EXPECT_EQ(f.Compile(labels).result, CompileResult::Failed);
    ASSERT_EQ(f.env.boxes.size(), 1u);
    EXPECT_EQ(platform::SjisToUtf8(f.env.boxes[0]),
              "1|登録できるラベル数に限界がきてしまいました。\r\nプログラムに変更を加える必要があると思われるので、連絡ください。|スクリプトメッセージ");
    EXPECT_FALSE(f.Exists("tovu_sce.dat"));

    std::string fit;
    for (int i = 0; i < 999; ++i)
        fit += "$ L" + std::to_string(i) + "\r\n";
    CompilerFixture g("labelfit");
    g.env.folderExists = false;
    EXPECT_EQ(g.Compile(fit).result, CompileResult::Ok);

    // One label is enough here, because what is counted is the jumps and not the different names
    // they go to.
    jumps = "$ L\r\n";
    for (int i = 0; i < 2000; ++i)
        jumps += "g L\r\n";
    CompilerFixture h("jumplimit");
    EXPECT_EQ(h.Compile(jumps).result, CompileResult::Failed);
    ASSERT_EQ(h.env.boxes.size(), 1u);
    // The expected beginning is 41 bytes long in UTF-8, so the cut at 40 falls inside its last
    // character. That does no harm, since both sides are cut at the same byte.
    EXPECT_EQ(platform::SjisToUtf8(h.env.boxes[0]).substr(0, 40), std::string("1|登録できるジャンプラベル数").substr(0, 40));
}

TEST(CompilerTest, TheFiftyThousandthTextEndsTheCompile)
{
    // The texts have to differ from one another: equal ones would share an index and the table
    // would never fill.
    std::string src;
    for (int i = 0; i < 50000; ++i)
        src += "t" + std::to_string(i) + "\r\n";
    CompilerFixture f("textlimit");
    // Running out of texts gives Fatal, where running out of labels or jumps gives Failed.
    EXPECT_EQ(f.Compile(src).result, CompileResult::Fatal);
    ASSERT_EQ(f.env.boxes.size(), 1u);
    EXPECT_NE(platform::SjisToUtf8(f.env.boxes[0]).find("登録できるテキスト数に限界がきてしまいました。"), std::string::npos);
    EXPECT_FALSE(f.Exists("tovu_sce.dat"));
}

TEST(CompilerTest, OverlongTokenEndsTheCompile)
{
    CompilerFixture f("overlong");
    // The opening quote is never closed, so the token runs on to the end of the source. The
    // message quotes its first 30 bytes and, unlike most others, names no line.
    CompileRun run = f.Compile("a\r\n\"" + std::string(1200, 'q') + "\r\n");
    EXPECT_EQ(run.result, CompileResult::Fatal);
    EXPECT_FALSE(f.Exists("tovu_sce.dat"));
    EXPECT_EQ(f.Log(), kHead + "「 " + std::string(30, 'q') +
                           " 」を検索してください。　--- \"を囲み忘れている可能性があります。バッファオーバーフローのため強制終了します。 ---\r\n");
    // 999 bytes fit.
    CompilerFixture g("fits");
    g.env.folderExists = false;
    EXPECT_EQ(g.Compile(std::string(999, 'q')).result, CompileResult::Ok);
}

// After the compile, each file of the image folder that the script did not use is logged, unless
// it is a system part. Names are matched without extension and without regard to letter case.
TEST(CompilerTest, ImageFolderCheck)
{
    CompilerFixture f("imagecheck");
    f.env.images = {"bg", "Bg2"};
    f.env.systemParts = {"p_cg"};
    // "BG2.CWP" counts as the used "Bg2", and "p_cg.cwp" is passed over as a system part. That
    // leaves "unused.bmp", logged without its extension, and "x", which has none to remove.
    f.env.folder = {"bg.cwp", "BG2.CWP", "p_cg.cwp", "unused.bmp", "x"};
    CompileRun run = f.Compile("CF bg\r\nCF Bg2\r\n");
    EXPECT_EQ(run.result, CompileResult::Ok);
    EXPECT_EQ(f.Log(), kHead + "画像ファイル「unused」は、スクリプト内で使用されていません。\r\n画像ファイル「x」は、スクリプト内で使用されていません。\r\n" + kEnd);

    CompilerFixture g("nocg");
    g.env.folderExists = false;
    g.Compile("a");
    ASSERT_EQ(g.env.boxes.size(), 1u);
    EXPECT_EQ(platform::SjisToUtf8(g.env.boxes[0]), "0|CGフォルダが存在しない|(window)");

    CompilerFixture h("level2");
    // The folder does hold an unused file, so the missing log shows that CompileLevel 2 skips the
    // folder check.
    h.env.folder = {"unused.bmp"};
    h.Compile("CompileLevel 2\r\na");
    EXPECT_FALSE(h.Exists("compile.log"));
    EXPECT_TRUE(h.env.boxes.empty());
}

TEST(CompilerTest, Aliases)
{
    CompilerFixture f("alias");
    f.env.folderExists = false;
    // Found without regard to letter case; the first of a name wins; names that
    // differ in a trail byte (ア 83 41, ヂ 83 61) are different names.
    CompileRun run = f.Compile("Alias Hero f7\r\nAlias hero f8\r\nAlias ア g3\r\nSleep HERO\r\nSleep ヂ\r\nSleep ア\r\n");
    // 3D 07 00 is f7, from the first record for "Hero". The trail bytes 41 and 61 are also the
    // letters A and a, so folding case byte by byte would turn ヂ into ア and yield g3; instead the
    // unknown name compiles as the plain number 0 (40 and four zero bytes).
    EXPECT_EQ(run.Code(), "64 3D 07 00 64 40 " D("00") " 64 3E 03 00");
    EXPECT_EQ(f.Log(), kHead + "WARNING : 同一のAlias名「hero」が登録されています。通常に動作しますが、先に登録した方が優先されます。同一名の２回目以降は検索されることがないので、やる意味がありません。(Line:2)\r\n" + kEnd);

    CompilerFixture g("alias2");
    g.env.folderExists = false;
    g.Compile("Alias a f1\r\nAlias a F1\r\n");
    // The values are compared without regard to letter case too, so F1 repeats f1. The warning
    // about the value comes before the one about the name.
    EXPECT_EQ(g.Log(), kHead +
                           "WARNING : 別名で同一のフラグ「F1」が、Alias命令で登録されています。通常に動作しますが、特殊な場合を除き、混乱を招くおそれがありますので、やらないほうが無難です。(Line:2)\r\n"
                           "WARNING : 同一のAlias名「a」が登録されています。通常に動作しますが、先に登録した方が優先されます。同一名の２回目以降は検索されることがないので、やる意味がありません。(Line:2)\r\n" +
                           kEnd);

    // Works from the alias records that the compile left in the scenario, so it has to run after
    // Compile. The repeated name is listed twice because both records were kept, and the list goes
    // to its own file and leaves compile.log unchanged.
    ScriptCompiler::DumpAliasLog(g.scenario);
    std::vector<uint8_t> list = g.File("alias_name.log");
    EXPECT_EQ(platform::SjisToUtf8(std::string(list.begin(), list.end())), "\r\n*** alias できる文字列リスト ***\r\n\r\n\r\na\r\na\r\n");
    EXPECT_EQ(g.Log(), kHead +
                           "WARNING : 別名で同一のフラグ「F1」が、Alias命令で登録されています。通常に動作しますが、特殊な場合を除き、混乱を招くおそれがありますので、やらないほうが無難です。(Line:2)\r\n"
                           "WARNING : 同一のAlias名「a」が登録されています。通常に動作しますが、先に登録した方が優先されます。同一名の２回目以降は検索されることがないので、やる意味がありません。(Line:2)\r\n" +
                           kEnd);
}

TEST(CompilerTest, AliasesPastTheTableStopTheCompile)
{
    // Definitions and script share the 200 records; a name that found no record
    // would compile to a wrong operand, so the 201st is an error.
    std::string src;
    for (int i = 0; i < 200; ++i)
        src += "Alias a" + std::to_string(i) + " f" + std::to_string(i) + "\r\n";
    // The first tail brings a new name, the second repeats a registered one. Both have to fail
    // alike, so the full table is noticed before any check for duplicates.
    for (const char* tail : {"Alias late g7\r\nSleep late\r\n", "Alias a199 f199\r\nSleep a199\r\n"}) {
        CompilerFixture f("alias201");
        CompileRun run = f.Compile(src + tail);
        EXPECT_EQ(run.result, CompileResult::Failed) << tail;
        EXPECT_FALSE(f.Exists("tovu_sce.dat"));
        EXPECT_FALSE(f.Exists("modebug.bin"));
        // Takes the alias name out of the tail: it starts after the six characters of "Alias " and
        // runs to the next space, which gives "late" or "a199".
        std::string name = std::string(tail).substr(6, std::string(tail).find(' ', 6) - 6);
        // No duplicate warning for a record that was never registered.
        EXPECT_EQ(f.Log(), kHead + "「" + name + "」を検索してください。　--- Aliasは200個までしか登録できません。 ---(Line:201)\r\n") << tail;
        EXPECT_EQ(f.scenario.aliasCount, 200);
    }
}

TEST(CompilerTest, AnImageBeyondItsRoomStopsTheCompile)
{
    // 29 bytes and one line-map record a command: the image fills before the map.
    std::string src;
    for (int i = 0; i < 103500; ++i)
        src += "CModeFlash 0 0 0 0 0 0 0\n";
    CompilerFixture f("toolarge");
    CompileRun run = f.Compile(src);
    EXPECT_EQ(run.result, CompileResult::Failed);
    EXPECT_FALSE(f.Exists("tovu_sce.dat"));
    EXPECT_LE(run.image.size(), ScriptCompiler::kImageLimit);
    // After 103447 commands the image holds 12 + 103447 * 29 = 2999975 bytes. The next command
    // would take it to 3000004, and its line is the one reported.
    EXPECT_EQ(f.Log(), kHead + "プログラムの大きさが限界を超えました。(Line:103448)\r\n");
}

TEST(CompilerTest, ChoiceBlocksDoNotNest)
{
    for (const char* src : {"Select\r\ncase a\r\nSelect\r\ncase b\r\nendselect\r\ncase c\r\nendselect\r\n",
                            "VelmarScript\r\nSelect (2)\r\ncase a\r\nSelect\r\ncase b\r\nendselect\r\nendselect\r\n"}) {
        CompilerFixture f("nested");
        CompileRun run = f.Compile(src);
        EXPECT_EQ(run.result, CompileResult::Failed) << src;
        EXPECT_FALSE(f.Exists("tovu_sce.dat"));
        EXPECT_FALSE(f.Exists("modebug.bin"));
        EXPECT_EQ(f.Log(), kHead + "「Select」の中で「Select」が使われています。選択肢のブロックは入れ子にできません。(Line:" +
                               (src[0] == 'V' ? "4" : "3") + ")\r\n") << src;
    }
    // Blocks one after the other, and a choice list inside a block (it has no labels
    // to share), stay fine.
    CompilerFixture g("sequence");
    g.env.folderExists = false;
    CompileRun run = g.Compile("Select\r\ncase a\r\nSP x y end\r\nbreak\r\nendselect\r\nSelect\r\ncase b\r\nendselect\r\n");
    EXPECT_EQ(run.result, CompileResult::Ok);
    EXPECT_FALSE(g.Exists("compile.log"));
}

TEST(CompilerTest, NulAndLfSourcesFinish)
{
    CompilerFixture f("nul");
    f.env.folderExists = false;
    // The length is given explicitly because a string built from the literal alone would end at
    // the first NUL. The NUL bytes separate tokens: the two in a row produce no empty text between
    // "a" and "b".
    CompileRun run = f.CompileBytes(std::string("a\0\0b\0", 5));
    EXPECT_EQ(run.result, CompileResult::Ok);
    EXPECT_EQ(run.texts, (std::vector<std::string>{"a", "b"}));
    // Line numbers of a source with bare line feeds.
    CompilerFixture g("lf");
    g.Compile("a\nb\nFontSize x\n");
    EXPECT_NE(g.Log().find("(Line:3)"), std::string::npos);
}

TEST(CompilerTest, ProgressFollowsTheLines)
{
    CompilerFixture f("progress");
    f.env.folderExists = false;
    f.Compile("a b\r\nc\r\n\r\nd\r\n");
    EXPECT_EQ(f.env.progress, (std::vector<int32_t>{1, 2, 4}));
}

// Conditionals run on the interpreter: which text line comes first.
class CompiledRun {
public:
    // The objects are connected by address and svc is declared first, so it is destroyed last,
    // after the scenario and the save data that were given its address.
    CompiledRun()
    {
        sc.SetServices(&svc);
        sc.SetSaveData(&save);
        save.SetServices(&svc);
        save.SetScenario(&sc);
    }
    // The serial of the first text line the program stops at.
    uint32_t FirstText(const std::vector<uint8_t>& image)
    {
        sc.program.SetBufferSize(int32_t(image.size()));
        std::memcpy(sc.program.GetBuffer(), image.data(), image.size());
        EXPECT_EQ(sc.LoadTables(), 1);
        // The program starts after the 12-byte header. Without this step the interpreter would not
        // be placed on the first opcode.
        sc.Seek(12);
        sc.Run(0);
        uint32_t p = sc.Position();
        // A text line ends with its line number, so once the interpreter has stopped behind it,
        // the four bytes before the position are that number, low byte first. The top byte is cast
        // before its shift because a promoted int could overflow into the sign bit.
        return image[p - 4] | image[p - 3] << 8 | image[p - 2] << 16 | uint32_t(image[p - 1]) << 24;
    }
    RecordingServices svc;
    Scenario sc;
    SaveData save;
};

TEST(CompilerTest, ConditionalsTruthTable)
{
    const char* ops[] = {"==", "!=", "<", ">", "<=", ">="};
    // The case numbers follow the order of ops above, so the two have to be changed together.
    auto holds = [](int op, int a, int b) {
        switch (op) {
        case 0: return a == b;
        case 1: return a != b;
        case 2: return a < b;
        case 3: return a > b;
        case 4: return a <= b;
        default: return a >= b;
        }
    };
    // With f1 at 1, 2 and 3 against a fixed 2, each operator is tried below, at and above
    // equality, once with a number and once with a flag on the right.
    for (int op = 0; op < 6; ++op)
        for (int a : {1, 2, 3})
            for (bool flagRight : {false, true}) {
                std::string set = "FlagSet f1 " + std::to_string(a) + "\r\nFlagSet f2 2\r\n";
                std::string right = flagRight ? "f2" : "2";
                bool expect = holds(op, a, 2);
                // if: the then-part runs when the condition holds.
                {
                    CompilerFixture f("truth-if");
                    f.env.folderExists = false;
                    CompileRun run = f.Compile(set + "if f1 " + ops[op] + " " + right + "\r\nyes\r\nelse\r\nno\r\nendif\r\n");
                    ASSERT_EQ(run.result, CompileResult::Ok);
                    CompiledRun r;
                    // FlagSet produces no text line, so "yes" is number 0 and "no" is number 1.
                    EXPECT_EQ(r.FirstText(run.image), expect ? 0u : 1u) << "if " << a << ops[op] << right;
                }
                // Header if, same meaning.
                {
                    CompilerFixture f("truth-hif");
                    f.env.folderExists = false;
                    CompileRun run = f.Compile("VelmarScript\r\n" + set + "if (f1 " + ops[op] + " " + right + ")\r\nyes\r\nelse\r\nno\r\nendif\r\n");
                    ASSERT_EQ(run.result, CompileResult::Ok);
                    CompiledRun r;
                    EXPECT_EQ(r.FirstText(run.image), expect ? 0u : 1u) << "header if " << a << ops[op] << right;
                }
                // FlagCheck and F2FCheck jump when it holds.
                {
                    CompilerFixture f("truth-check");
                    f.env.folderExists = false;
                    std::string cmd = flagRight ? "F2FCheck f1 " : "FlagCheck f1 ";
                    CompileRun run = f.Compile(set + cmd + ops[op] + " " + right + " hit\r\nmiss\r\n$ hit\r\nhit\r\n");
                    ASSERT_EQ(run.result, CompileResult::Ok);
                    CompiledRun r;
                    // The numbers are the other way round here: a condition that holds jumps over
                    // "miss", number 0, and stops first at "hit", number 1.
                    EXPECT_EQ(r.FirstText(run.image), expect ? 1u : 0u) << cmd << a << ops[op] << right;
                }
            }
}

}  // namespace
