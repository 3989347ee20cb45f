/*
 * Checks how a compiled scenario is read: images made by ProgramBuilder, or put together byte by
 * byte to be wrong, go through Parse, and the tests compare the tables, the listing and the
 * instruction starts that come out. An image is a 12-byte header of little-endian words, the code
 * from offset 12, then the label table and the text table, whose offsets are the first two header
 * words. The random programs tie builder and walker together, since both must agree on the size of
 * each operand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "ScriptTestSupport.h"
#include "script/ScenarioOpcode.h"
#include "script/ScenarioProgram.h"

namespace {

std::vector<uint8_t> Le(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> v;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) v.push_back(uint8_t(w >> (8 * i)));
    return v;
}

TEST(ScenarioProgram, MinimalImageIsFifteenBytes)
{
    ProgramBuilder b;
    std::vector<uint8_t> img = b.Build();
    // The label table is at 13 and the text table at 14. The end mark 1 is the whole code, and one
    // zero byte closes each empty table, so the size is 12 + 1 + 1 + 1 = 15.
    const std::vector<uint8_t> want = {0x0D, 0, 0, 0, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00};
    EXPECT_EQ(img, want);
    ScenarioProgram p;
    ASSERT_EQ(p.Parse(img.data(), img.size()), 1);
    EXPECT_EQ(p.CodeEnd(), 13u);
    EXPECT_TRUE(p.labels.empty());
    EXPECT_TRUE(p.texts.empty());
    EXPECT_EQ(p.Disassemble(), "12: End\n");
}

TEST(ScenarioProgram, DisassemblesEveryOperandForm)
{
    ProgramBuilder b;
    b.Op(30).Flag(0x41, 7).D(-3);
    b.Op(30).Imm(5).D(1);
    b.Op(100).Global(2);
    b.Op(100).B(0x41).D(9);
    b.Op(142).D(1).D(2).D(3).D(4).B(0x43).W(3);
    b.Op(142).D(1).D(2).D(3).D(4).B(0x44).T("t");
    b.Label("x").Op(200).B(2).T("a").T("b");
    b.Op(11).L("x");
    std::vector<uint8_t> img = b.Build();
    ScenarioProgram p;
    ASSERT_EQ(p.Parse(img.data(), img.size()), 1);
    // Each offset is the one before plus that instruction's size: the first takes 1 + 3 + 4 = 8
    // bytes, so the next is at 20. Prefix 41 is followed by a two-byte index in opcode 30 but by a
    // four-byte value in opcode 100, which puts the first TextOut at 34 + 6 = 40. The text "t"
    // took index 0, so the choice lists t1 and t2.
    EXPECT_EQ(p.Disassemble(),
              "12: FlagSet 41:7 -3\n"
              "20: FlagSet 40:5 1\n"
              "30: Sleep 3E:2\n"
              "34: Sleep 41:9\n"
              "40: TextOut 1 2 3 4 43:3\n"
              "60: TextOut 1 2 3 4 44:0\n"
              "82: Select 2 t1 t2\n"
              "92: Goto @82\n"
              "97: End\n");
}

TEST(ScenarioProgram, TablesKeepEmptyTextsAndLabels)
{
    ProgramBuilder b;
    b.Label("start").Op(233).T("A").D(0);
    b.Op(233).T("").D(1);
    b.Op(233).T("B").D(2);
    b.Op(233).T("").D(3);  // reused empty text
    std::vector<uint8_t> img = b.Build();
    ScenarioProgram p;
    ASSERT_EQ(p.Parse(img.data(), img.size()), 1);
    // Four uses give three entries because the second empty text shares the index of the first.
    // The empty entry in the middle is a lone zero byte and must not be taken for the end of the
    // table, or "B" would be lost.
    ASSERT_EQ(p.texts.size(), 3u);
    EXPECT_EQ(p.texts[0], "A");
    EXPECT_EQ(p.texts[1], "");
    EXPECT_EQ(p.texts[2], "B");
    ASSERT_EQ(p.labels.size(), 1u);
    EXPECT_EQ(p.labels[0].name, "start");
    EXPECT_EQ(p.labels[0].offset, 12u);
}

TEST(ScenarioProgram, EncodesOperandsAsTheFormatSays)
{
    // g12, f5, the number 250, and a choice block of three.
    ProgramBuilder b;
    b.Op(100).Global(12).Op(100).Local(5).Op(100).Imm(250);
    b.Op(200).B(3).T("a").T("b").T("c");
    std::vector<uint8_t> img = b.Build();
    // Past the header, the three Sleep instructions take 4 + 4 + 6 bytes and the choice takes 1 +
    // 1 + 3 * 4 = 14.
    const std::vector<uint8_t> code(img.begin() + 12, img.begin() + 12 + 14 + 14);
    const std::vector<uint8_t> want = {100, 0x3E, 0x0C, 0x00, 100, 0x3D, 0x05, 0x00, 100, 0x40, 0xFA, 0, 0, 0,
                                       200, 3, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(code, want);
}

struct Damage {
    const char* what;
    std::vector<uint8_t> image;
};

// The offsets go in unchecked, so a case can give false ones; rest[i] ends up at image offset 12 +
// i.
std::vector<uint8_t> Image(uint32_t labelOff, uint32_t textOff, std::vector<uint8_t> rest)
{
    std::vector<uint8_t> v = Le({labelOff, textOff, 0});
    v.insert(v.end(), rest.begin(), rest.end());
    return v;
}

TEST(ScenarioProgram, DamagedImagesFailToParse)
{
    std::vector<Damage> cases = {
        {"too short", {0x0D, 0, 0, 0}},
        {"label offset past end", Image(99, 14, {1, 0, 0})},
        {"label offset in header", Image(4, 14, {1, 0, 0})},
        {"text offset before labels", Image(13, 13, {1, 0, 0})},
        {"text offset past end", Image(13, 40, {1, 0, 0})},
        {"unterminated text table", Image(13, 14, {1, 0, 'A'})},
        {"label without offset", Image(13, 16, {1, 'x', 0, 0})},
        {"unterminated label table", Image(13, 15, {1, 'x', 'y'})},
    };
    // The text is terminated and the table closed, so its length is what Parse has to refuse.
    std::vector<uint8_t> longText = Image(13, 14, {1, 0});
    longText.insert(longText.end(), 1000, 'a');
    longText.push_back(0);
    longText.push_back(0);
    cases.push_back({"text of 1000 bytes", longText});
    // The text offset is not known until the labels are written, so 0 holds its place and is
    // overwritten below with 13 + 1001 * 6 + 1 = 6020.
    std::vector<uint8_t> manyLabels = Image(13, 0, {1});
    for (int i = 0; i < 1001; ++i) {
        manyLabels.push_back('L');
        manyLabels.push_back(0);
        for (int k = 0; k < 4; ++k) manyLabels.push_back(k == 0 ? 12 : 0);
    }
    manyLabels.push_back(0);
    uint32_t to = uint32_t(manyLabels.size());
    std::memcpy(manyLabels.data() + 4, &to, 4);
    manyLabels.push_back(0);
    cases.push_back({"1001 labels", manyLabels});
    std::vector<uint8_t> manyTexts = Image(13, 14, {1, 0});
    // Each zero byte is one empty text; the zero after the loop closes the table.
    for (int i = 0; i < 50001; ++i) manyTexts.push_back(0);
    manyTexts.push_back(0);
    cases.push_back({"50001 texts", manyTexts});

    for (const Damage& d : cases) {
        ScenarioProgram p;
        EXPECT_EQ(p.Parse(d.image.data(), d.image.size()), 0) << d.what;
        EXPECT_TRUE(p.Empty()) << d.what;
    }
    // The limits themselves load.
    std::vector<uint8_t> fullTexts = Image(13, 14, {1, 0});
    for (int i = 0; i < 50000; ++i) fullTexts.push_back(0);
    fullTexts.push_back(0);
    ScenarioProgram p;
    ASSERT_EQ(p.Parse(fullTexts.data(), fullTexts.size()), 1);
    EXPECT_EQ(p.texts.size(), 50000u);
}

TEST(ScenarioProgram, LineMapRoundTripAndLimit)
{
    std::vector<LineMapRecord> recs = {{13, 0xFFFFFFFFu}, {18, 2}};
    std::vector<uint8_t> bytes = SerializeLineMap(recs);
    const std::vector<uint8_t> want = {13, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 18, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(bytes, want);
    std::vector<LineMapRecord> back = ParseLineMap(bytes.data(), bytes.size(), 50000);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].offset, 18u);
    EXPECT_EQ(back[1].line, 2u);

    std::vector<LineMapRecord> many(60000, LineMapRecord{20, 1});
    std::vector<uint8_t> big = SerializeLineMap(many);
    big.push_back(7);  // a partial record
    EXPECT_EQ(ParseLineMap(big.data(), big.size(), 50000).size(), 50000u);
    // A record with offset 0 ends the map.
    bytes.insert(bytes.begin() + 8, 8, 0);
    // The eight zero bytes sit between the two records, so the valid second one is no longer
    // reached.
    EXPECT_EQ(ParseLineMap(bytes.data(), bytes.size(), 50000).size(), 1u);
}

}  // namespace

// Emits one instruction of every layout with random operands.
void EmitRandom(ProgramBuilder& b, std::mt19937& rng, const ScenarioOpcode& op)
{
    // Each letter of op.operands stands for one operand. The bytes written for a letter must match
    // what the walker skips for it; a letter without a case here writes nothing and would shift
    // the instructions after it.
    b.Op(op.code);
    for (const char* k = op.operands; *k; ++k) {
        switch (*k) {
        case 'b': b.B(uint8_t(rng())); break;
        case 'w': case 'X': b.W(uint16_t(rng())); break;
        case 'd': case 'L': b.D(int32_t(rng())); break;
        case 'T': case 'I': b.T("t" + std::to_string(rng() % 5)); break;
        case 'R': b.Flag(uint8_t(rng()), uint16_t(rng())); break;
        case 'V': if (rng() % 2) b.Flag(rng() % 2 ? 0x3D : 0x3E, uint16_t(rng())); else b.Imm(int32_t(rng())); break;
        case 'F': {
            // 0x77 is in the list so that the walk also meets a prefix that the other operand
            // forms here do not use; it still takes a two-byte index.
            static const uint8_t prefixes[] = {0x3D, 0x3E, 0x41, 0x42, 0x77};
            if (rng() % 2) b.Flag(prefixes[rng() % 5], uint16_t(rng())); else b.Imm(int32_t(rng()));
            break;
        }
        case 'S': if (rng() % 2) b.B(0x43).W(uint16_t(rng())); else b.B(0x44).T("s"); break;
        // The count runs from 0 to 7, so a choice block without texts is walked as well.
        case 'N': { int n = int(rng() % 8); b.B(uint8_t(n)); for (int i = 0; i < n; ++i) b.T("c" + std::to_string(i)); break; }
        }
    }
}

namespace {

TEST(ScenarioProgram, WalkVisitsWholeInstructionsOfRandomPrograms)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        ProgramBuilder b;
        // Every opcode of the table but the end mark occurs at least once a round; the next loop
        // then mixes their order. Opcode 1 is left out because Build adds the end mark itself.
        for (const ScenarioOpcode& op : kScenarioOpcodes)
            if (op.code != 1) EmitRandom(b, rng, op);
        for (int i = 0; i < 200; ++i) {
            const ScenarioOpcode& op = kScenarioOpcodes[rng() % std::size(kScenarioOpcodes)];
            if (op.code != 1) EmitRandom(b, rng, op);
        }
        std::vector<uint8_t> img = b.Build();
        ScenarioProgram p;
        ASSERT_EQ(p.Parse(img.data(), img.size()), 1);
        std::vector<uint32_t> want = b.starts;
        want.push_back(p.CodeEnd() - 1);  // the end mark
        ASSERT_EQ(p.InstructionStarts(), want) << "round " << round;
    }
}

TEST(ScenarioProgram, PassOverLengthsOfTheRuntimeOnlyOpcodes)
{
    // 82, 130 and 131 have no meaning at run time but take 5, 5 and 13 bytes.
    const struct { uint8_t op; size_t len; } rows[] = {{82, 5}, {130, 5}, {131, 13}, {63, 8}, {158, 0}, {0, 0}, {185, 0}};
    std::vector<uint8_t> code(64, 0);
    for (auto r : rows) {
        code[0] = r.op;
        EXPECT_EQ(ScenarioInstructionLength(code.data(), code.size(), 0), 1 + r.len) << int(r.op);
    }
    // An operand cut off by the code's end gives no instruction.
    code[0] = 11;
    // Opcode 11 needs 1 + 4 bytes and only four are given.
    EXPECT_EQ(ScenarioInstructionLength(code.data(), 4, 0), 0u);
}

}  // namespace
