#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

#include "ScriptTestSupport.h"
#include "script/SaveData.h"
#include "script/Scenario.h"
#include "script/ScenarioOpcode.h"
#include "script/ScenarioTexts.h"

namespace {

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sc = std::make_unique<Scenario>();
        save = std::make_unique<SaveData>();
        sc->SetServices(&svc);
        sc->SetSaveData(save.get());
        save->SetServices(&svc);
        save->SetScenario(sc.get());
    }
    void Use(ProgramBuilder& b)
    {
        img = b.Build();
        sc->program.SetBufferSize(int32_t(img.size()));
        std::memcpy(sc->program.GetBuffer(), img.data(), img.size());
        ASSERT_EQ(sc->LoadTables(), 1);
        sc->Seek(12);
    }
    SaveRecord& rec() { return save->Current(); }
    int32_t* local() { return save->Current().localFlags; }

    InTestFolder here;  // refused instructions are logged to "compile.log"
    RecordingServices svc;
    std::unique_ptr<Scenario> sc;
    std::unique_ptr<SaveData> save;
    std::vector<uint8_t> img;
};

TEST_F(FlowTest, RunStopsAtYieldingOpcodesAndAtTheEnd)
{
    const struct { uint8_t op; bool yields; } rows[] = {
        {100, true}, {181, true}, {182, true}, {183, true}, {184, true}, {201, true}, {233, true}, {240, true},
        {185, true}, {255, true}, {14, false}, {13, false}, {158, false}, {0, false}, {99, false}, {179, false},
    };
    for (auto r : rows) {
        ProgramBuilder b;
        b.Op(r.op);
        if (r.op == 100) b.Imm(5);
        if (r.op == 201) b.B(1);
        if (r.op == 233) b.T("x").D(0);
        if (r.op == 240) b.D(9).D(0);
        b.Op(184);
        Use(b);
        sc->Run(0);
        uint32_t after = r.yields ? b.starts[1] : b.starts[1] + 1;
        EXPECT_EQ(sc->Position(), after) << int(r.op);
    }
    // The end mark stops every later run and never steps into the tables.
    ProgramBuilder b;
    b.Op(14);
    Use(b);
    sc->Run(0);
    EXPECT_EQ(sc->Position(), 13u);
    EXPECT_EQ(sc->Step(0), 1);
    EXPECT_EQ(sc->Position(), 13u);
}

TEST_F(FlowTest, InstructionCutOffByTheCodeEndEndsTheRun)
{
    ProgramBuilder b;
    b.Op(14);
    Use(b);
    // Damage: replace the end mark by a Goto whose operand runs into the tables.
    img[13] = 11;
    sc->program.SetBufferSize(int32_t(img.size()));
    std::memcpy(sc->program.GetBuffer(), img.data(), img.size());
    ASSERT_EQ(sc->LoadTables(), 1);
    sc->Seek(12);
    sc->Run(0);
    EXPECT_EQ(sc->Position(), 14u);
}

// A program that jumps back without ever yielding (a damaged file, or a loop without a
// wait) hands control back after a bounded number of steps, so the frame goes on, and
// takes up where it stopped at the next run.
TEST_F(FlowTest, ALoopThatNeverYieldsStillEndsEachRun)
{
    ProgramBuilder b;
    b.Label("top").Op(11).L("top");
    Use(b);
    for (int run = 0; run < 3; ++run) {
        sc->Run(0);
        EXPECT_EQ(sc->Position(), b.starts[0]);
    }
}

TEST_F(FlowTest, GosubLimitShowsTheBoxAndReturnsInOrder)
{
    // c0..c10 each call the next; c11 and the ten after it return.
    ProgramBuilder c;
    for (int i = 0; i < 11; ++i) c.Label("c" + std::to_string(i)).Op(12).L("c" + std::to_string(i + 1));
    c.Label("c11");
    for (int i = 0; i < 12; ++i) c.Op(13);
    Use(c);
    const std::string box = std::string("MessageBox 0 ") + kTextGosubLimit + " | CAPTION";
    for (int i = 0; i < 11; ++i) sc->Step(0);
    EXPECT_EQ(svc.Count("MessageBox"), 1);
    EXPECT_EQ(svc.log.back(), box);
    EXPECT_EQ(rec().gosubDepth, 11);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(rec().gosubStack[i], c.starts[i] + 5u);
    EXPECT_EQ(sc->Position(), c.starts[11]);
    // The eleventh level's Return shows the box and stays; the ten below return.
    sc->Step(0);
    EXPECT_EQ(svc.Count("MessageBox"), 2);
    EXPECT_EQ(sc->Position(), c.starts[12]);
    sc->Step(0);
    EXPECT_EQ(sc->Position(), c.starts[10]);
    EXPECT_EQ(rec().gosubDepth, 9);
    // An empty stack shows the box and goes on.
    rec().gosubDepth = 0;
    sc->Seek(c.starts[11]);
    sc->Step(0);
    EXPECT_EQ(svc.Count("MessageBox"), 3);
    EXPECT_EQ(sc->Position(), c.starts[12]);
}

struct ArithCase {
    uint8_t op;
    int32_t start, operand, want;
};

TEST_F(FlowTest, FlagArithmeticWrapsAndGuardsDivision)
{
    const ArithCase rows[] = {
        {25, INT_MAX, 1, INT_MIN}, {26, INT_MIN, 1, INT_MAX}, {27, INT_MIN, -1, INT_MIN}, {27, 3, -4, -12},
        {28, -7, 2, -3}, {29, -7, 2, -1}, {29, 7, -2, 1}, {28, INT_MIN, -1, INT_MIN}, {29, INT_MIN, -1, 0},
        {28, 9, 0, 9}, {29, 9, 0, 9}, {30, 4, -5, -5},
    };
    for (const ArithCase& r : rows) {
        ProgramBuilder b;
        b.Op(r.op).Local(3).D(r.operand);
        b.Op(r.op + 23).Local(4).Local(5);  // the same operation flag to flag
        Use(b);
        local()[3] = r.start;
        local()[4] = r.start;
        local()[5] = r.operand;
        sc->Run(0);
        EXPECT_EQ(local()[3], r.want) << int(r.op) << " " << r.start << " " << r.operand;
        EXPECT_EQ(local()[4], r.want) << int(r.op + 23);
    }
}

TEST_F(FlowTest, PrefixMatrixNamesTheRightArray)
{
    // Which array the prefix names, per command family: L local, G global, C CG-seen,
    // S recollection.
    const struct { uint8_t prefix; char arith, check, checkGosub, f2fCheck; } rows[] = {
        {0x3D, 'L', 'L', 'L', 'L'}, {0x3E, 'G', 'G', 'G', 'G'}, {0x41, 'L', 'C', 'L', 'L'},
        {0x42, 'L', 'S', 'L', 'L'}, {0x77, 'L', 'S', 'L', 'L'},
    };
    auto fill = [&] {
        for (int i = 0; i < 800; ++i) { local()[i] = 0; svc.global[i] = 0; }
        for (auto& v : svc.cg) v = 0;
        for (auto& v : svc.scene) v = 0;
        local()[7] = 1; svc.global[7] = 2; svc.cg[7] = 3; svc.scene[7] = 4;
    };
    auto which = [](int32_t v) { return v == 1 ? 'L' : v == 2 ? 'G' : v == 3 ? 'C' : v == 4 ? 'S' : '?'; };
    for (auto r : rows) {
        // FlagSet writes 9 into the named array.
        ProgramBuilder b;
        b.Op(30).Flag(r.prefix, 7).D(9);
        Use(b);
        fill();
        sc->Run(0);
        char wrote = local()[7] == 9 ? 'L' : svc.global[7] == 9 ? 'G' : '?';
        EXPECT_EQ(wrote, r.arith) << std::hex << int(r.prefix);
        EXPECT_EQ(svc.cg[7], 3);
        EXPECT_EQ(svc.scene[7], 4);

        // The checks: compare with each array's sentinel and see which one jumps.
        for (int family = 0; family < 3; ++family) {
            char got = '?';
            for (int32_t v = 1; v <= 4; ++v) {
                ProgramBuilder c;
                if (family == 0) c.Op(36).Flag(r.prefix, 7).D(v).L("hit");
                if (family == 1) c.Op(42).Flag(r.prefix, 7).D(v).L("hit");
                if (family == 2) { c.Op(55).Flag(r.prefix, 7).Local(8).L("hit"); }
                c.Op(184).Label("hit").Op(183);
                Use(c);
                fill();
                local()[8] = v;
                svc.log.clear();
                sc->Run(0);
                if (svc.Count("SetMode 8")) got = which(v);
            }
            char want = family == 0 ? r.check : family == 1 ? r.checkGosub : r.f2fCheck;
            EXPECT_EQ(got, want) << "family " << family << " prefix " << std::hex << int(r.prefix);
        }
    }
}

TEST_F(FlowTest, FlagSetOnHighIndexesKeepsAGlobalCopy)
{
    const struct { uint8_t prefix; uint16_t index; bool local, global, listed, saved; } rows[] = {
        {0x3E, 150, false, true, true, true},
        {0x3D, 150, true, true, true, false},
        {0x3D, 99, true, false, false, false},
        {0x3D, 100, true, true, true, false},
    };
    for (auto r : rows) {
        ProgramBuilder b;
        b.Op(30).Flag(r.prefix, r.index).D(7);
        Use(b);
        save->ResetCurrent();
        std::fill(svc.global.begin(), svc.global.end(), 0);
        svc.settingsSaves = 0;
        sc->Run(0);
        EXPECT_EQ(local()[r.index] == 7, r.local) << r.index;
        EXPECT_EQ(svc.global[r.index] == 7, r.global) << r.index;
        EXPECT_EQ(rec().changeList.count, r.listed ? 1 : 0);
        if (r.listed) {
            EXPECT_EQ(rec().changeList.indexes[0], r.index);
        }
        EXPECT_EQ(svc.settingsSaves, r.saved ? 1 : 0);
        if (r.saved) {
            EXPECT_EQ(svc.savedGlobal[r.index], 7);  // saved after the change
        }
    }
    // F2FSet has no such rule; a full change list does not grow.
    ProgramBuilder b;
    b.Op(53).Local(150).Local(1).Op(30).Local(151).D(1);
    Use(b);
    save->ResetCurrent();
    rec().changeList.count = 800;
    std::fill(svc.global.begin(), svc.global.end(), 0);
    local()[1] = 5;
    sc->Run(0);
    EXPECT_EQ(local()[150], 5);
    EXPECT_EQ(svc.global[150], 0);
    EXPECT_EQ(rec().changeList.count, 800);
}

TEST_F(FlowTest, RefusedAndOutOfRangeIndexesChangeNothing)
{
    ProgramBuilder b;
    b.Op(25).Local(800).D(1);           // refused: logged, nothing changes
    b.Op(36).Local(900).D(0).L("bad");  // refused: no jump
    b.Op(48).Local(5).Local(65535);     // source beyond the flags reads 0
    b.Op(53).Local(900).Local(5);       // target beyond the flags: dropped
    b.Op(30).Imm(12).D(3);              // a number as target: dropped
    b.Op(36).Flag(0x41, 700).D(0).L("cg");  // CG-seen beyond 600 reads 0: jumps
    b.Op(184).Label("bad").Op(183).Label("cg").Op(182);
    Use(b);
    local()[5] = 4;
    sc->Run(0);
    EXPECT_EQ(local()[5], 4);
    EXPECT_EQ(svc.Count("SetMode 18"), 1);
    EXPECT_EQ(svc.Count("SetMode 8"), 0);
}

TEST_F(FlowTest, FlagRandDrawsBelowTheUpperBound)
{
    const struct { int32_t lo, hi; int rand; int32_t want; } rows[] = {
        {5, 5, 123, 5}, {5, 6, 32767, 5}, {9, 3, 77, 9}, {0, 10, 32767, 7}, {-5, 5, 13, -2},
        {INT_MIN, INT_MAX, 32767, INT_MIN + 32767},
    };
    for (auto r : rows) {
        ProgramBuilder b;
        b.Op(34).Local(2).D(r.lo).D(r.hi);
        b.Op(54).Local(3).D(r.lo).Local(4);
        Use(b);
        local()[4] = r.hi;
        svc.rands = {r.rand, r.rand};
        svc.randAt = 0;
        sc->Run(0);
        EXPECT_EQ(local()[2], r.want) << r.lo << ".." << r.hi;
        EXPECT_EQ(local()[3], r.want) << r.lo << ".." << r.hi;
    }
}

TEST_F(FlowTest, GlobalChangesSaveTheSettingsAtOnce)
{
    ProgramBuilder b;
    b.Op(25).Global(3).D(2);   // saves
    b.Op(48).Global(4).Local(1);  // saves
    b.Op(25).Local(3).D(2);    // no save
    b.Op(123).Global(5);       // TimeGet waits for the next save
    b.Op(35).B(9);             // CG flag: saves
    Use(b);
    local()[1] = 6;
    svc.now = 0xFFFFFFF0u;
    sc->Run(0);
    EXPECT_EQ(svc.settingsSaves, 3);
    EXPECT_EQ(svc.global[3], 2);
    EXPECT_EQ(svc.global[4], 6);
    EXPECT_EQ(svc.global[5], -16);
    EXPECT_EQ(svc.cg[9], 1);
    // Replaying a scene does not mark CGs.
    svc.cg[9] = 0;
    sc->SetReplayMode(1);
    sc->Seek(b.starts[4]);
    sc->Run(0);
    EXPECT_EQ(svc.cg[9], 0);
}

TEST_F(FlowTest, StringFlagsAreCutAtTheirField)
{
    std::string longText(150, 'x');
    std::string sjis;
    for (int i = 0; i < 60; ++i) sjis += "\x82\xA0";  // 120 bytes of double-byte letters
    ProgramBuilder b;
    b.Op(31).W(1).T("abc");
    b.Op(32).W(1).W(1);          // doubles itself
    b.Op(33).W(1).T("-end");
    b.Op(31).W(2).T(longText);
    b.Op(31).W(3).T("x" + sjis);  // cut before a split character
    b.Op(31).W(121).T("lost");    // beyond the string flags: dropped
    b.Op(20).T(longText + longText).T(longText);
    Use(b);
    sc->Run(0);
    EXPECT_STREQ(rec().stringFlags[1], "abcabc-end");
    EXPECT_EQ(std::strlen(rec().stringFlags[2]), 100u);
    EXPECT_EQ(std::strlen(rec().stringFlags[3]), 99u);
    EXPECT_EQ(std::strlen(rec().title), 140u);
    EXPECT_EQ(std::strlen(rec().memo), 100u);
}

TEST_F(FlowTest, ResolveStringFlagTable)
{
    ProgramBuilder b;
    Use(b);
    std::strcpy(rec().stringFlags[0], "zero");
    std::strcpy(rec().stringFlags[5], "five");
    std::strcpy(rec().stringFlags[7], "seven");
    std::strcpy(rec().stringFlags[12], "twelve");
    sc->AddAlias("NAME", "s12");
    sc->AddAlias("X", "f12");
    sc->AddAlias("NAME", "s5");  // the first one wins
    std::string longName = "@{" + std::string(300, 'n') + "}";
    const struct { std::string in, want; } rows[] = {
        {"@s5", "five"}, {"@s", "zero"}, {"@s-1", ""}, {"@s999", ""}, {"@{name}", "twelve"},
        {"@{s7}", "seven"}, {"@{X}", "twelve"}, {"plain", "plain"}, {longName, "zero"}, {"", ""},
    };
    for (auto& r : rows) EXPECT_EQ(sc->ResolveStringFlag(r.in.c_str()), r.want) << r.in;
}

TEST_F(FlowTest, SelectOpensTheChoiceAndWritesItsHistory)
{
    ProgramBuilder b;
    b.Op(233).T("line").D(0);
    b.Op(200).B(2).T("A").T("@s3");
    Use(b);
    std::strcpy(rec().stringFlags[3], "B");
    sc->Run(0);
    svc.log.clear();
    sc->Run(0);
    const std::vector<std::string> want = {
        "SelectOpen 60,100,700,500 2", "SetChoice 0 A", "SetChoice 1 B",
        std::string("PushMessage (null)||") + kTextChoiceHead + "1. A@n2. B@n",
    };
    EXPECT_EQ(svc.log, want);
    EXPECT_EQ(rec().resumePos, b.starts[1]);
    EXPECT_EQ(rec().currentOpcodePos, 0u);
    EXPECT_STREQ(rec().comment, kTextChoiceComment);
}

TEST_F(FlowTest, ScanFindsTheChosenCaseAndKeepsTheResumePosition)
{
    ProgramBuilder b;
    b.Op(200).B(3).T("a").T("b").T("c");
    b.Op(201).B(1).Op(233).T("one").D(0).Op(25).Local(1).D(1).Op(184).Op(11).L("end");
    b.Op(201).B(2).Op(233).T("two").D(1).Op(30).Local(2).D(1).Op(11).L("end");
    b.Op(201).B(3).Op(233).T("three").D(2).Op(11).L("end");
    b.Label("end").Op(14);
    Use(b);
    sc->Run(0);
    svc.log.clear();
    sc->JumpToChosenCase(3);
    EXPECT_EQ(sc->Position(), b.starts[10] + 2);  // just after "case 3"
    EXPECT_EQ(local()[1], 0);                    // flags do not run in the scan
    EXPECT_EQ(local()[2], 0);
    EXPECT_EQ(svc.Count("SetMode 11"), 1);        // KeyWait acts in the scan
    EXPECT_EQ(svc.marks[0] & 1, 1);               // text lines passed are marked read
    EXPECT_EQ(svc.marks[1] & 1, 1);
    EXPECT_EQ(rec().resumePos, b.starts[0]);      // still the choice
    // No such case: the scan stops at the end of the code.
    sc->Seek(b.starts[1]);
    sc->JumpToChosenCase(9);
    EXPECT_EQ(sc->Position(), b.starts.back() + 1);
}

TEST_F(FlowTest, ProgramControl)
{
    ProgramBuilder b;
    b.Op(240).D(0).D(0);
    Use(b);
    sc->Run(0);
    const std::vector<std::string> want = {"FadeMusic 1", "Reset", "Consume", "SetScreen 1"};
    EXPECT_EQ(svc.log, want);

    // Restart runs the program again within the same run, up to its first yield.
    ProgramBuilder r;
    r.Op(25).Local(1).D(1).Op(36).Local(1).D(2).L("wait").Op(240).D(1).D(0).Label("wait").Op(184);
    Use(r);
    svc.log.clear();
    sc->Run(0);
    EXPECT_EQ(local()[1], 2);
    EXPECT_EQ(svc.Count("ClearStageLayers"), 1);
    EXPECT_EQ(sc->Position(), r.starts[3] + 1);

    // Restarts that end by themselves, each one changing the game, go on within the
    // same run up to the text line: FlagAdd g20 1 / if g20 < 3 / Program 1 0 / endif.
    ProgramBuilder twice;
    twice.Op(25).Global(20).D(1).Op(41).Global(20).D(3).L("line").Op(240).D(1).D(0).Label("line").Op(233).T("x").D(0);
    Use(twice);
    svc.global[20] = 0;
    svc.log.clear();
    sc->Run(0);
    EXPECT_EQ(svc.global[20], 3);
    EXPECT_EQ(svc.Count("ClearStageLayers"), 2);
    EXPECT_EQ(sc->Position(), twice.starts[3] + 9);

    // Restarts that change nothing would loop for ever: the run stops at the first
    // instruction, at once or once the same state comes round again.
    ProgramBuilder loop;
    loop.Op(240).D(1).D(0);
    Use(loop);
    sc->Run(0);
    EXPECT_EQ(sc->Position(), 12u);
    ProgramBuilder flip;
    flip.Op(29).Local(4).D(1).Op(25).Local(4).D(1).Op(240).D(1).D(0);  // f4 := f4 mod 1 + 1
    Use(flip);
    sc->Run(0);
    EXPECT_EQ(sc->Position(), 12u);
    // A counter that never comes round is cut off too, once it has run long enough.
    ProgramBuilder count;
    count.Op(25).Local(5).D(1).Op(240).D(1).D(0);
    Use(count);
    local()[5] = 0;
    sc->Run(0);
    EXPECT_EQ(sc->Position(), 12u);
    EXPECT_GT(local()[5], 1);

    for (int a : {2, 3}) {
        ProgramBuilder q;
        q.Op(240).D(a).D(0);
        Use(q);
        svc.log.clear();
        sc->Run(0);
        EXPECT_EQ(svc.log, std::vector<std::string>{"SetScreen " + std::to_string(a == 2 ? 9 : 8)});
    }
}

TEST_F(FlowTest, RestartGivesTheFirstTenLayersTheirDefaultPlaces)
{
    ProgramBuilder b;
    b.Op(184);
    Use(b);
    for (StageLayer& l : sc->layers)
        l.x = 7, l.y = 9;
    sc->Seek(13);
    EXPECT_EQ(sc->Restart(), 1);
    const int32_t x[10] = {200, 400, 600, 200, 400, 200, 400, 600, 200, 400};
    for (int i = 0; i < kStageLayerCount; ++i) {
        EXPECT_EQ(sc->layers[i].x, i < 10 ? x[i] : 0) << i;
        EXPECT_EQ(sc->layers[i].y, i < 10 ? 300 : 0) << i;
    }
    EXPECT_EQ(sc->Position(), 12u);
}

TEST_F(FlowTest, WaitsTrainerAndEvents)
{
    ProgramBuilder b;
    b.Op(14).Op(181).Op(182).Op(183).Op(184);
    Use(b);
    sc->Run(0);
    EXPECT_EQ(rec().trainer, 1);
    EXPECT_EQ(sc->lastOpcode, 14);  // Trainer yields 180 without a last opcode
    sc->Run(0);
    EXPECT_EQ(rec().trainer, 0);  // every step clears it
    EXPECT_EQ(local()[0], -1);
    sc->Run(0);
    sc->Run(0);
    const std::vector<std::string> want = {"SetMode 1", "SetMode 15", "SetMode 18", "SetMode 8", "SetMode 11"};
    EXPECT_EQ(svc.log, want);
}

TEST_F(FlowTest, ScanAgreesWithTheLayoutTable)
{
    // Random programs of every opcode: the scan steps from one instruction to the
    // next, whatever the operand forms.
    std::mt19937 rng(11);
    for (int round = 0; round < 30; ++round) {
        ProgramBuilder b;
        for (int i = 0; i < 300; ++i) {
            const ScenarioOpcode& op = kScenarioOpcodes[rng() % std::size(kScenarioOpcodes)];
            if (op.code != 1) EmitRandom(b, rng, op);
        }
        Use(b);
        sc->wantedCase = 1000;  // no case matches
        for (size_t i = 0; i < b.starts.size(); ++i) {
            ASSERT_EQ(sc->Position(), b.starts[i]) << "round " << round << " instruction " << i;
            sc->Step(1);
        }
        EXPECT_EQ(sc->Step(1), 1);  // the end mark
    }
}

TEST_F(FlowTest, MarkReadAndAlias)
{
    ProgramBuilder b;
    b.Op(63).T("Hero").T("s4");
    Use(b);
    sc->Run(0);
    EXPECT_STREQ(sc->ResolveAlias("HERO"), "s4");
    // Unread: stop skipping unless unread text may be skipped; the mark is set.
    sc->MarkRead(10);
    EXPECT_EQ(sc->stopSkip, 1);
    sc->MarkRead(10);
    EXPECT_EQ(sc->stopSkip, 0);
    svc.skipUnread = 1;
    sc->MarkRead(11);
    EXPECT_EQ(sc->stopSkip, 0);
    EXPECT_EQ(svc.marks[11], 1);
    sc->stopSkip = 5;
    sc->MarkRead(50000);
    EXPECT_EQ(sc->stopSkip, 5);
}

}  // namespace
