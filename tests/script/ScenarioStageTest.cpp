/*
 * Runs small scenario programs against the stage and checks the result in three places: the pixels
 * of the surfaces, the log of calls made to the recording services, and the fields of the save
 * record. Pictures are registered by name with a painter, ProgramBuilder emits the commands, and
 * RunAll executes them on the scenario held by the fixture. The record matters as much as the
 * picture, because the stage can be rebuilt from it alone, and two tests check that path. Logs are
 * cleared just before the step under test, so the compared calls belong to that step.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "StageTestSupport.h"
#include "engine/TextTypesetter.h"
#include "script/ScenarioOpcode.h"

namespace {

// Painters: a solid colour, and a layer whose picture half is `pic` and mask half white.
Painter Solid(uint32_t c)
{
    // The colour is captured by value because the painter runs after this function has returned.
    return [c](DrawingSurface* s) { s->FillRect(c, nullptr); };
}
Painter Layer(uint32_t pic)
{
    return [pic](DrawingSurface* s) {
        // A layer image is twice as wide as its picture: the left half holds the colours, the
        // right half the mask. An image of width 600 therefore draws 300 columns.
        int half = s->GetWidth() / 2;
        Fill(s, pic, 0, 0, half, s->GetHeight());
        Fill(s, 0xFFFFFF, half, 0, s->GetWidth(), s->GetHeight());
        // A darker stripe and a hole in the mask, so placement errors show.
        Fill(s, 0x202020, 0, 0, half, 3);
        // Mask columns 1 to 3 are black, so the stage shows through there.
        Fill(s, 0, half + 1, 0, half + 4, s->GetHeight());
    };
}
// A background with bands, so a shifted copy shows.
Painter Bands()
{
    return [](DrawingSurface* s) {
        for (int i = 0; i < 8; ++i)
            Fill(s, 0x102030u * uint32_t(i + 1), i * 100, 0, i * 100 + 100, 600);
        // The bands alone would only reveal a sideways shift; this bar reveals a vertical one too.
        Fill(s, 0x00FF00, 0, 300, 800, 310);
    };
}

// Runs its tests once for each colour depth listed in the instantiation at the end.
class StageTest : public ::testing::TestWithParam<int>, public StageFixture {
protected:
    void SetUp() override { SetUpStage(GetParam()); }
    void TearDown() override { TearDownStage(); }
};

class Stage32Test : public ::testing::Test, public StageFixture {
protected:
    void SetUp() override { SetUpStage(24); }
    void TearDown() override { TearDownStage(); }
    InTestFolder here;  // refused rectangles are logged to "compile.log"
};

TEST_F(Stage32Test, LayersArePlacedByOperandSlotAndBlinkRecord)
{
    struct Case {
        uint8_t op;
        int slot, x, w, h;
        // With a record y is 600 - blink, so 500 gives 100; without one it is 600 - h, so 400
        // gives 200. A height of 700 gives 0, not -100.
        int32_t blink;  // -1: no blink record
        // Opcode 72 takes the centre of the picture: 400 - 300 / 2 = 250, and -10 gives -160
        // without a limit. Opcode 73 takes the centre from the slot, for example 175 for slot 0:
        // 175 - 301 / 2 = 25. Its x stops at 0, as the last case shows with a picture 801 wide.
        int32_t wantX, wantY;
    } cases[] = {
        {72, 0, 400, 600, 600, -1, 250, 0},
        {72, 0, 400, 600, 400, 500, 250, 100},
        {72, 3, 400, 600, 400, -1, 250, 200},
        {72, 4, -10, 600, 700, -1, -160, 0},
        {73, 0, 0, 602, 600, -1, 25, 0},
        {73, 1, 0, 600, 600, -1, 137, 0},
        {73, 2, 0, 600, 600, -1, 250, 0},
        {73, 3, 0, 600, 600, -1, 362, 0},
        {73, 4, 0, 600, 600, -1, 475, 0},
        {73, 5, 0, 400, 600, -1, 100, 0},
        {73, 6, 0, 400, 600, -1, 227, 0},
        {73, 7, 0, 400, 600, -1, 366, 0},
        {73, 8, 0, 400, 600, -1, 500, 0},
        {73, 9, 0, 400, 600, -1, 600, 0},
        {73, 15, 0, 400, 500, 450, 500, 150},
        {73, 1, 0, 1602, 600, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.op) + " slot " + std::to_string(c.slot) + " w " + std::to_string(c.w));
        // The cases reuse the name "L" with other sizes, so the image and the blink record of the
        // last case have to go first.
        svc.images.clear();
        svc.blinkY.clear();
        svc.Image("L", c.w, c.h, Layer(0x4080C0));
        if (c.blink >= 0) svc.blinkY["L"] = c.blink;
        ProgramBuilder b;
        if (c.op == 72)
            b.Op(72).B(uint8_t(c.slot)).D(c.x).T("L");
        else
            b.Op(73).B(uint8_t(c.slot)).T("L");
        RunAll(b);
        EXPECT_EQ(sc->layers[c.slot].x, c.wantX);
        EXPECT_EQ(sc->layers[c.slot].y, c.wantY);
        // A layer's kind in the record is its own slot number.
        EXPECT_EQ(rec().layerKinds[c.slot], c.slot);
        EXPECT_EQ(rec().layerX[c.slot], c.wantX);
        EXPECT_EQ(rec().layerY[c.slot], c.wantY);
        EXPECT_STREQ(rec().layerNames[c.slot], "L");
    }
    // A picture that cannot be loaded records x 0.
    ProgramBuilder b;
    b.Op(73).B(6).T("missing");
    RunAll(b);
    // With a picture, slot 6 would have stored an x worked out from its width, such as 227 for an
    // image of width 400.
    EXPECT_EQ(rec().layerX[6], 0);
}

TEST_P(StageTest, LayerDrawnLeftOfTheScreenUsesTheShiftedMask)
{
    // An 8 x 2 layer: picture columns 0-3 in distinct colours; mask columns 4-7 are
    // black, white, white, black. Drawn at x = -2 on a black stage, stage column 0 is
    // picture column 2 under mask column 6 (white: the picture) and column 1 is
    // picture column 3 under mask column 7 (black: the stage's black).
    svc.Image("L", 8, 2, [](DrawingSurface* s) {
        // The channels use only their upper five bits, so the run with five bits per channel loses
        // nothing of these colours.
        const uint32_t pic[4] = {0x0000F8, 0x00F800, 0xF80000, 0xF8F8F8};
        for (int i = 0; i < 4; ++i) Fill(s, pic[i], i, 0, i + 1, 2);
        Fill(s, 0xFFFFFF, 5, 0, 7, 2);
    });
    sc->stage->FillRect(0, nullptr);
    ProgramBuilder b;
    // Opcode 72 takes a centre and 74 a left edge: 72 with 0 gives 0 - 4 / 2 = -2, and 74 then
    // sets the same -2 directly.
    b.Op(72).B(0).D(0).T("L").Op(74).B(0).D(-2).Op(148);
    RunAll(b);
    DrawingSurface* layer = sc->layerSurfaces[0];
    ASSERT_EQ(sc->layers[0].y, 598);
    EXPECT_EQ(PixelAt(sc->stage, 0, 598), PixelAt(layer, 2, 0));
    EXPECT_EQ(PixelAt(sc->stage, 1, 598), 0u);
    // The picture ends before column -2 + 4 = 2, so this pixel is still the stage's black.
    EXPECT_EQ(PixelAt(sc->stage, 2, 598), 0u);
    // If the layer's pixel were black itself, the comparison for column 0 would prove nothing.
    EXPECT_NE(PixelAt(layer, 2, 0), 0u);
    EXPECT_NE(std::find(svc.log.begin(), svc.log.end(), "StartMepachi 0 L -2"), svc.log.end());

    // At x = 3 the whole picture lands at 3..6, under mask columns 4..7.
    sc->stage->FillRect(0, nullptr);
    ProgramBuilder c;
    c.Op(74).B(0).D(3).Op(148);
    RunAll(c);
    EXPECT_EQ(PixelAt(sc->stage, 3, 599), 0u);
    EXPECT_EQ(PixelAt(sc->stage, 4, 599), PixelAt(layer, 1, 1));
    EXPECT_EQ(PixelAt(sc->stage, 5, 599), PixelAt(layer, 2, 1));
    EXPECT_EQ(PixelAt(sc->stage, 6, 599), 0u);
}

TEST_F(Stage32Test, CommandsWriteTheRecordFields)
{
    svc.Image("bg", 800, 600, Solid(0x112233));
    svc.Image("L", 600, 600, Layer(0x445566));
    ProgramBuilder b;
    b.Op(75).B(3).D(7).D(9);                            // kind 3, x 7, y 9
    b.Op(70).T("bg");                                   // clears kinds, names and x; y stays
    b.Op(72).B(1).D(400).T("L");                        // kind 1, x 250
    b.Op(72).B(2).D(400).T("L").Op(75).B(2).D(100).D(50);
    b.Op(76).B(2);                                      // clears kind, x, name; keeps y
    b.Op(86).B(10).B(20).B(30).W(0).W(0);               // colour fill in entry 0
    b.Op(87).D(2).B(1).B(2).B(3);
    b.Op(83).B(4);
    b.Op(147).D(5).T("work");
    RunAll(b);
    // The record is read by byte offset and not by field name, so a change to the structure that
    // moves a saved field fails here.
    const uint8_t* p = recBytes();
    auto i32 = [&](size_t off) {
        int32_t v;
        std::memcpy(&v, p + off, 4);
        return v;
    };
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 905), "bg");
    // This byte tells which came last, the fill (1) or a background (0); the second program below
    // turns it back.
    EXPECT_EQ(p[1165], 1);  // the fill came last
    // The offsets show the layout: one-byte kinds from 1166, four-byte x values from 1188, y
    // values from 1268 and 20-byte names from 1348. The 80 bytes between the x and y values make
    // 20 entries.
    EXPECT_EQ(p[1166 + 0], 12);
    // The fill takes over entry 0 only; the layer placed before it keeps its entry.
    EXPECT_EQ(p[1166 + 1], 1);
    EXPECT_EQ(p[1166 + 2], 0);
    EXPECT_EQ(p[1166 + 3], 0);
    EXPECT_EQ(i32(1188 + 4 * 1), 250);
    EXPECT_EQ(i32(1188 + 4 * 2), 0);
    EXPECT_EQ(i32(1188 + 4 * 3), 0);
    EXPECT_EQ(i32(1268 + 4 * 1), 0);
    EXPECT_EQ(i32(1268 + 4 * 2), 50);
    EXPECT_EQ(i32(1268 + 4 * 3), 9);
    // A fill has no name, so entry 0 keeps the colour 10, 20, 30 in its name field.
    EXPECT_EQ(std::memcmp(p + 1348, "\x0A\x14\x1E\0", 4), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 1348 + 20), "L");
    EXPECT_EQ(p[1348 + 40], 0);
    EXPECT_EQ(i32(1748), 4);
    // Work image names take 260 bytes each, so entry 5 starts at 2012 + 1300.
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 2012 + 5 * 260), "work");
    EXPECT_EQ(i32(7488), 2);
    EXPECT_EQ(std::memcmp(p + 7492, "\x01\x02\x03", 3), 0);

    ProgramBuilder c;
    c.Op(70).T("bg");
    RunAll(c);
    EXPECT_EQ(p[1165], 0);
}

TEST_F(Stage32Test, NamesAndSlotNumbersAreBounded)
{
    // Longer than both the 20-byte layer name and the 260-byte background name, so each has to cut
    // it.
    std::string longName(300, 'a');
    svc.Image(longName, 600, 600, Layer(0x445566));
    ProgramBuilder b;
    b.Op(72).B(20).D(0).T(longName);      // layer 20: refused
    b.Op(73).B(255).T(longName);
    b.Op(74).B(20).D(5).Op(75).B(21).D(1).D(1).Op(76).B(200);
    // The slot is a signed 32-bit operand here, so both ends of the range 0 to 19 need a check.
    b.Op(147).D(20).T("w").Op(147).D(-1).T("w");
    b.Op(152).D(20).Imm(0).Imm(0).Imm(0).Imm(0).Imm(10).Imm(10);
    b.Op(154).D(-3).D(0).D(0).D(0).D(0).D(10).D(10).D(0).D(0);
    b.Op(70).T(longName);
    b.Op(72).B(0).D(400).T(longName);     // a long name is cut to its field
    b.Op(30).Local(0).D(77);              // the run goes on after the refused commands
    RunAll(b);
    EXPECT_EQ(rec().localFlags[0], 77);
    // 19 characters and the closing zero fill the 20-byte field.
    EXPECT_EQ(std::string(rec().layerNames[0]), std::string(19, 'a'));
    EXPECT_EQ(std::string(rec().backgroundName), std::string(259, 'a'));
    // Had a refused slot been wrapped or clamped into the range, one of these entries would show
    // it.
    for (int i = 1; i < 20; ++i) EXPECT_EQ(rec().layerKinds[i], 0);
}

TEST_F(Stage32Test, FirstLoadOfACgBackgroundMarksItSeen)
{
    svc.Image("ev01", 800, 600, Solid(0x808080));
    svc.cgIndex["ev01"] = 5;
    ProgramBuilder b;
    b.Op(70).T("ev01").Op(70).T("ev01");
    RunAll(b);
    EXPECT_EQ(svc.cg[5], 1);
    // Two loads but one save: the second finds the entry already marked.
    EXPECT_EQ(svc.settingsSaves, 1);
}

// Each transition command in and out of skip mode: the number and value 0 it starts.
TEST_F(Stage32Test, SkipModeTurnsTheScriptsTransitionsIntoPlainCopies)
{
    struct Case {
        const char* name;
        std::function<void(ProgramBuilder&)> emit;
        // In skip mode the number becomes 0 and the value stays, as from "70 8" to "0 8".
        // EffectFlash is the exception: it keeps number 71 and has its value cut from 300 to 10.
        std::string normal, skip;
    } cases[] = {
        {"Effect", [](ProgramBuilder& b) { b.Op(77).B(5); }, "Transition 5 0", "Transition 0 0"},
        {"CModeFlash", [](ProgramBuilder& b) { b.Op(78).D(1).D(2).D(3).D(4).D(5).D(6).D(7); }, "Transition 72 7",
         "Transition 0 7"},
        {"EffectFlash", [](ProgramBuilder& b) { b.Op(79).W(300); }, "Transition 71 300", "Transition 71 10"},
        {"EffectShake", [](ProgramBuilder& b) { b.Op(80).W(8).W(2).W(3).W(4); }, "Transition 70 8", "Transition 0 8"},
        {"EffectPattern", [](ProgramBuilder& b) { b.Op(81).T("rule"); }, "Transition 50 0 rule",
         "Transition 0 0 rule"},
        {"CgDraw", [](ProgramBuilder& b) { b.Op(150).B(9); }, "Transition 9 0", "Transition 0 0"},
        {"ColorFill", [](ProgramBuilder& b) { b.Op(86).B(1).B(2).B(3).W(0).W(33); }, "Transition 33 0",
         "Transition 0 0"},
    };
    for (const Case& c : cases) {
        for (int skip = 0; skip < 2; ++skip) {
            SCOPED_TRACE(std::string(c.name) + (skip ? " skip" : ""));
            // Mode 6 is skip mode; 1 stands for normal play.
            svc.mode = skip ? 6 : 1;
            svc.log.clear();
            ProgramBuilder b;
            c.emit(b);
            RunAll(b);
            std::vector<std::string> t;
            for (const std::string& s : svc.log)
                if (s.rfind("Transition", 0) == 0) t.push_back(s);
            // Comparing the whole list also checks that the command starts exactly one transition.
            EXPECT_EQ(t, std::vector<std::string>{skip ? c.skip : c.normal});
        }
    }
}

TEST_F(Stage32Test, EffectShowsTheStageKeepsACopyAndRecapturesTheWindowAreas)
{
    svc.Image("bg", 800, 600, Bands());
    ProgramBuilder b;
    b.Op(70).T("bg").Op(77).B(0);
    svc.log.clear();
    RunAll(b);
    // The order matters: the captures read the back buffer, so they have to follow the transition
    // that brings the new picture there.
    std::vector<std::string> want = {"StopMepachi -1", "StartFullAnimeGroup bg", "Transition 0 0",
                                     "CaptureBackground back", "SaveVolumeArea back", "SaveNoticeArea back"};
    EXPECT_EQ(svc.log, want);
    EXPECT_EQ(AllPixels(sc->shown), AllPixels(sc->stage));
    // Column 150 lies in the second band, so a background that was never captured would hardly
    // match.
    EXPECT_EQ(PixelAt(sc->shown, 150, 0), PixelAt(sc->background, 150, 0));
}

// The back buffer holds the message window with the line before the choice; what lies
// under the window is the stage's.
TEST_F(Stage32Test, ChoiceRecapturesTheWindowAreasFromTheStage)
{
    ProgramBuilder b;
    b.Op(200).B(1).T("A");
    svc.log.clear();
    RunAll(b);
    std::vector<std::string> captures;
    // The blank in "Area " makes the filter match the two area calls with their source; other
    // calls made by the choice are left out.
    for (const std::string& s : svc.log)
        if (s.find("Area ") != std::string::npos || s.rfind("CaptureBackground", 0) == 0) captures.push_back(s);
    EXPECT_EQ(captures, (std::vector<std::string>{"CaptureBackground stage", "SaveVolumeArea stage", "SaveNoticeArea stage"}));
}

TEST_F(Stage32Test, FillColorWithAPatternTimeStepsSixteenTimes)
{
    ProgramBuilder b;
    // The first word is the pattern time: 160 / 16 steps gives a Sleep of 10 each. With a time
    // given, transition 44 is not started and the log ends with number 0 instead.
    b.Op(86).B(255).B(0).B(0).W(160).W(44);
    svc.mode = 6;  // the steps are not shortened in skip mode
    RunAll(b);
    std::vector<std::string> want = {"StopFullAnime"};
    for (int i = 0; i < 16; ++i) {
        want.push_back("PresentAll");
        want.push_back("Sleep 10");
    }
    for (const char* s : {"Transition 0 0", "CaptureBackground back", "SaveVolumeArea back", "SaveNoticeArea back"})
        want.push_back(s);
    EXPECT_EQ(svc.log, want);
    // After the last pattern step the back buffer holds the whole fill.
    EXPECT_EQ(PixelAt(svc.back, 0, 0), PixelAt(sc->stage, 0, 0));
    // The log only shows that the steps ran; this shows that together they left no pixel out.
    EXPECT_EQ(AllPixels(svc.back), AllPixels(sc->stage));
    EXPECT_EQ(AllPixels(sc->background), AllPixels(sc->stage));
}

TEST_F(Stage32Test, KeyedDrawOfTheStageOntoItselfReadsTheOldPixels)
{
    sc->stage->FillRect(0, nullptr);
    // Each column has its own colour, so a pixel read after it was overwritten gives a visible
    // difference.
    for (int x = 0; x < 40; ++x) Fill(sc->stage, 0x010203u * uint32_t(x + 1), x, 0, x + 1, 40);
    Fill(sc->stage, 0xFF00FF, 5, 5, 8, 8);  // keyed pixels are not drawn
    // The expected result from a separate copy of the source.
    DrawingSurface* copy = presenter->CreateDrawingSurface(kSurfaceKindMemory);
    ASSERT_EQ(copy->Create(800, 600), 0);
    copy->Blit(0, 0, sc->stage, nullptr);
    DrawingSurface* want = presenter->CreateDrawingSurface(kSurfaceKindMemory);
    ASSERT_EQ(want->Create(800, 600), 0);
    want->Blit(0, 0, sc->stage, nullptr);
    // The source covers 0 to 29 and the target starts at 3, 2, so the two overlap. Drawing
    // straight from the stage could read pixels already replaced, which is why the expected
    // picture uses a separate copy.
    Rect src{0, 0, 30, 30};
    want->BlitKeyed(3, 2, copy, &src, 0xFF00FF);

    ProgramBuilder b;
    // Source 0 is the stage itself. The operands after it are target x and y, source x and y, then
    // width and height.
    b.Op(152).D(0).Imm(3).Imm(2).Imm(0).Imm(0).Imm(30).Imm(30);
    RunAll(b);
    EXPECT_EQ(AllPixels(sc->stage), AllPixels(want));
}

TEST_F(Stage32Test, WorkImagesAreSourcesAndMasks)
{
    svc.Image("w1", 20, 20, Solid(0x00FF00));
    svc.Image("m", 20, 20, [](DrawingSurface* s) { Fill(s, 0xFFFFFF, 0, 0, 10, 20); });
    sc->stage->FillRect(0, nullptr);
    ProgramBuilder b;
    b.Op(147).D(1).T("w1").Op(147).D(2).T("m");
    b.Op(152).D(1).Imm(100).Local(4).Imm(0).Imm(0).Imm(5).Imm(5);  // y from a flag
    // Work image 2 drawn masked by itself: its white half passes.
    b.Op(154).D(2).D(300).D(0).D(0).D(0).D(20).D(1).D(0).D(0);
    // Set after the program was emitted, because a flag operand is looked up when the command
    // runs.
    rec().localFlags[4] = 7;
    RunAll(b);
    // The 5 x 5 target covers columns 100 to 104 and rows 7 to 11; the checks take two opposite
    // corners and a pixel just outside on two sides.
    EXPECT_EQ(PixelAt(sc->stage, 100, 7), PixelAt(sc->workImages[1], 0, 0));
    EXPECT_EQ(PixelAt(sc->stage, 104, 11), PixelAt(sc->workImages[1], 0, 0));
    EXPECT_EQ(PixelAt(sc->stage, 105, 7), 0u);
    EXPECT_EQ(PixelAt(sc->stage, 100, 6), 0u);
    EXPECT_GE(PixelAt(sc->stage, 309, 0) & 0xFF, 0xF0u);  // white, within the blend's rounding
    EXPECT_EQ(PixelAt(sc->stage, 310, 0), 0u);
    EXPECT_EQ(PixelAt(sc->stage, 300, 1), 0u);
}

TEST_F(Stage32Test, ShowAndInitRectMoveRectanglesBetweenStageShownCopyAndBackBuffer)
{
    // The shown copy alone gets a colour, so a coloured pixel on the stage or in the back buffer
    // must have come from it.
    sc->shown->FillRect(0x0000FF, nullptr);
    sc->stage->FillRect(0, nullptr);
    svc.back->FillRect(0, nullptr);
    ProgramBuilder b;
    b.Op(149).Imm(10).Imm(20).Imm(5).Imm(6);
    b.Op(151).Imm(10).Imm(20).Imm(2).Imm(2);
    b.Op(144).D(1).D(2).D(3).D(4);
    b.Op(141).D(5).D(6).D(7).D(8).Op(145);
    // The corner comes from local flags 1 and 2, the size from the operands: 30, 40 and 10 x 10
    // give the rectangle 30,40,40,50.
    b.Op(146).Local(1).Local(2).D(10).D(10);
    b.Op(146).Local(900).Local(2).D(10).D(10);  // refused index: nothing
    rec().localFlags[1] = 30;
    rec().localFlags[2] = 40;
    RunAll(b);
    EXPECT_EQ(PixelAt(sc->stage, 10, 20), PixelAt(sc->shown, 0, 0));
    EXPECT_EQ(PixelAt(sc->stage, 14, 25), PixelAt(sc->shown, 0, 0));
    EXPECT_EQ(PixelAt(sc->stage, 15, 20), 0u);
    EXPECT_EQ(PixelAt(svc.back, 11, 21), PixelAt(sc->shown, 0, 0));
    EXPECT_EQ(PixelAt(svc.back, 12, 20), 0u);
    std::vector<std::string> presents;
    for (const std::string& s : svc.log)
        if (s.rfind("PresentRect", 0) == 0) presents.push_back(s);
    // The commands give corner and size, the log gives the edges: 5, 6, 7, 8 becomes 5,6,12,14.
    // Neither 149 nor 141 presents anything itself.
    EXPECT_EQ(presents, (std::vector<std::string>{"PresentRect 10,20,12,22", "PresentRect 1,2,4,6",
                                                  "PresentRect 5,6,12,14", "PresentRect 30,40,40,50"}));
}

// Corners and sizes near the 32-bit ends (a damaged program): the far edges wrap, the
// drawing clips, and nothing overflows.
TEST_F(Stage32Test, ShowAndInitRectOfHugeSizesWrapTheirFarEdges)
{
    ProgramBuilder b;
    b.Op(149).Imm(0x7FFFFFF0).Imm(-0x7FFFFFF0).Imm(0x7FFFFFF0).Imm(-0x7FFFFFF0);
    b.Op(151).Imm(0x7FFFFFF0).Imm(10).Imm(0x20).Imm(10);
    // The text and present rectangles: given directly, and kept by 141 for 145.
    b.Op(144).D(0x7FFFFFF0).D(10).D(0x20).D(10);
    b.Op(141).D(0x7FFFFFF0).D(10).D(0x20).D(10);
    b.Op(145);
    RunAll(b);
    std::vector<std::string> presents;
    for (const std::string& s : svc.log)
        if (s.rfind("PresentRect", 0) == 0) presents.push_back(s);
    // 0x7FFFFFF0 + 0x20 = 0x80000010, which as a signed 32-bit number is -2147483632. The three
    // entries come from 151, 144 and 145.
    EXPECT_EQ(presents, std::vector<std::string>(3, "PresentRect 2147483632,10,-2147483632,20"));
}

TEST_F(Stage32Test, EventRecordsBecomeClickRectangles)
{
    ProgramBuilder b;
    b.Op(121);
    for (int i = 0; i < 22; ++i) b.Op(122).D(i).D(1).D(2).D(3).D(i == 1 ? 550 : 100 + i).D(0);
    RunAll(b);
    // Records 20 and 21 are dropped and the first twenty stay.
    EXPECT_EQ(sc->eventCount, 20);
    svc.log.clear();
    sc->ApplyEventRects();
    ASSERT_EQ(svc.log.size(), 20u);  // the disable, then 19 (hot spot 550 refused)
    EXPECT_EQ(svc.log[0], "DisableHitRects");
    EXPECT_EQ(svc.log[1], "SetHitRect 100 0,1,2,3");
    // Entry 19 belongs to record 19: the disable call pushes the entries one place down and the
    // refused record 1 takes one out again.
    EXPECT_EQ(svc.log[19], "SetHitRect 119 19,1,2,3");
}

TEST_F(Stage32Test, SaveGetReadsSlotsDateAndTitle)
{
    SaveRecord& s = save->Slot(4);
    s.year = 2007;
    s.month = 12;
    s.day = 7;
    s.hour = 9;
    s.minute = 5;
    std::strcpy(s.title, "Title");
    // Differs from the title, so a command that read the memo instead would be noticed.
    std::strcpy(s.memo, "Memo");
    ProgramBuilder b;
    // The word is the string flag to write and the number after it the save slot. Slot 5 was not
    // filled in, so its date comes out as zeros padded to the same width.
    b.Op(155).W(1).D(4).Op(156).W(2).D(4).Op(157).W(3).D(4).Op(155).W(4).D(5);
    // Flag 5 starts with a text so that the test can tell a cleared flag from one left alone when
    // slot 100 is asked for.
    b.Op(31).W(5).T("old").Op(156).W(5).D(100).Op(155).W(121).D(4);
    RunAll(b);
    EXPECT_STREQ(rec().stringFlags[1], "2007/12/07 09:05");
    EXPECT_STREQ(rec().stringFlags[2], "Title");
    EXPECT_STREQ(rec().stringFlags[3], "Title");
    EXPECT_STREQ(rec().stringFlags[4], "0000/00/00 00:00");
    EXPECT_STREQ(rec().stringFlags[5], "");
}

TEST_F(Stage32Test, StageCommandsOnlyPassOverTheirOperandsInAScan)
{
    svc.Image("bg", 800, 600, Solid(0x808080));
    ProgramBuilder b;
    b.Op(201).B(1);
    b.Op(70).T("bg").Op(77).B(3).Op(86).B(1).B(2).B(3).W(16).W(0).Op(87).D(1).B(1).B(1).B(1);
    b.Op(152).D(0).Local(1).Imm(0).Imm(0).Imm(0).Imm(1).Imm(1).Op(83).B(2).Op(122).D(1).D(1).D(1).D(1).D(1).D(1);
    b.Op(201).B(2);
    b.Op(30).Local(0).D(5);
    img = b.Build();
    // The buffer gets its size before the copy, and the tables are loaded from it after the copy.
    sc->program.SetBufferSize(int32_t(img.size()));
    std::memcpy(sc->program.GetBuffer(), img.data(), img.size());
    ASSERT_EQ(sc->LoadTables(), 1);
    sc->Seek(12);
    svc.log.clear();
    sc->JumpToChosenCase(2);
    // The scan stops behind the mark of case 2, at the last instruction emitted. Getting there
    // needs the right length for each stage command passed over, flag operands included.
    EXPECT_EQ(sc->Position(), b.starts.back());
    EXPECT_TRUE(svc.log.empty());
    EXPECT_EQ(rec().backgroundName[0], 0);
    EXPECT_EQ(rec().colourMode, 0);
    EXPECT_EQ(sc->eventCount, 0);
}

// A stage built by commands and the stage rebuilt from the record are the same picture.
TEST_P(StageTest, RebuildFromTheRecordGivesTheSamePicture)
{
    struct Scene {
        const char* name;
        std::function<void(ProgramBuilder&)> emit;
    } scenes[] = {
        {"plain layers", [](ProgramBuilder& b) {
             b.Op(70).T("bg").Op(72).B(0).D(300).T("A").Op(73).B(1).T("B").Op(77).B(0);
         }},
        {"positioned layers and a colour mode", [](ProgramBuilder& b) {
             // The moved position exists only in the record, so a rebuild that worked it out again
             // from the picture's size would differ here.
             b.Op(70).T("bg").Op(72).B(0).D(300).T("A").Op(75).B(0).D(-40).D(120);
             b.Op(73).B(3).T("B").Op(74).B(3).D(610).Op(87).D(1).B(200).B(150).B(100).Op(77).B(0);
         }},
        {"layers 11 and 12", [](ProgramBuilder& b) {
             // Kinds 11 and 12 also stand for the grey filter and the colour fill, so the rebuild
             // has to treat them as layers when they sit in their own entries.
             b.Op(70).T("bg").Op(72).B(11).D(200).T("A").Op(73).B(12).T("B").Op(87).D(2).B(40).B(40).B(90);
             b.Op(77).B(0);
         }},
        {"colour fill", [](ProgramBuilder& b) {
             // The background is still named in the record, but the fill came later and must be
             // what the layer is drawn on.
             b.Op(70).T("bg").Op(86).B(30).B(60).B(90).W(0).W(0).Op(72).B(1).D(500).T("B").Op(87).D(4).B(0).B(0).B(0);
             b.Op(77).B(0);
         }},
        {"blink record", [](ProgramBuilder& b) { b.Op(70).T("bg").Op(73).B(2).T("C").Op(77).B(0); }},
    };
    for (const Scene& s : scenes) {
        SCOPED_TRACE(s.name);
        NewScenario();
        svc.Image("bg", 800, 600, Bands());
        svc.Image("A", 400, 500, Layer(0x3060F0));
        svc.Image("B", 300, 650, Layer(0xE08020));
        svc.Image("C", 200, 400, Layer(0x20E040));
        svc.blinkY["C"] = 300;
        ProgramBuilder b;
        s.emit(b);
        RunAll(b);
        std::vector<uint32_t> built = AllPixels(sc->stage);
        SaveRecord copy;
        // The record is copied out because the next NewScenario starts afresh; the rebuild then
        // has only these bytes to work from.
        std::memcpy(&copy, &rec(), sizeof copy);

        NewScenario();
        std::memcpy(&rec(), &copy, sizeof copy);
        EXPECT_EQ(sc->RebuildStageFromSave(), 0);
        EXPECT_EQ(AllPixels(sc->stage), built);
    }
}

TEST_F(Stage32Test, RebuildDecodesEachEntryByItsKindAndGoesOnWithoutItsBackground)
{
    svc.Image("A", 400, 600, Layer(0x3060F0));
    SaveRecord& r = rec();
    std::strcpy(r.backgroundName, "gone");
    r.layerKinds[0] = 0;           // entry 0 kind 0: layer 0 when it has a name
    r.layerKinds[5] = 5;
    std::strcpy(r.layerNames[5], "A");
    r.layerX[5] = 10;
    r.layerY[5] = 0;
    r.layerKinds[7] = 12;          // a fill anywhere but entry 0 is nothing
    r.layerKinds[8] = 40;          // an unknown kind is nothing
    r.layerKinds[9] = 11;          // grey filter
    r.layerNames[9][0] = 1;
    svc.frameStyle = 3;
    // White beforehand, so the black checked below must have been painted by the rebuild.
    sc->stage->FillRect(0xFFFFFF, nullptr);
    svc.log.clear();
    // The missing background gives 1 instead of 0, yet the layers, captures and transition still
    // follow.
    EXPECT_EQ(sc->RebuildStageFromSave(), 1);
    EXPECT_EQ(PixelAt(sc->stage, 700, 0), 0u);  // black where the background would be
    EXPECT_EQ(sc->layers[5].x, 10);
    // Layer 5 covers columns 10 to 209, so this pixel lies inside its picture.
    EXPECT_NE(PixelAt(sc->stage, 60, 300), 0u);
    std::vector<std::string> want = {"StopMepachi -1",  "ResetKuti", "StartFullAnimeGroup gone",
                                     "StartMepachi 5 A 10", "SetFrameStyle 3", "CaptureBackground stage",
                                     "SaveVolumeArea stage", "SaveNoticeArea stage", "Transition 0 0"};
    EXPECT_EQ(svc.log, want);
}

TEST_F(Stage32Test, TextInitAttachesANewSurfaceWithTheDefaultStyle)
{
    ASSERT_TRUE(sc->typesetter);
    // The style differs from the default before the command, so the comparison at the end shows
    // that opcode 140 replaced it.
    EXPECT_EQ(sc->typesetter->GetBaseStyle().font.font.height, 20);
    TextStyle def;
    ProgramBuilder b;
    b.Op(140).D(320).D(48);
    RunAll(b);
    ASSERT_NE(sc->typesetter->GetSurface(), nullptr);
    EXPECT_EQ(sc->typesetter->GetSurface()->GetWidth(), 320);
    EXPECT_EQ(sc->typesetter->GetSurface()->GetHeight(), 48);
    sc->typesetter->GetDefaultStyle(&def);
    EXPECT_EQ(std::memcmp(&sc->typesetter->GetBaseStyle(), &def, sizeof def), 0);
}

TEST_F(Stage32Test, TextOutCopiesOnlyTheTypesetRectangleKeyed)
{
    svc.back->FillRect(0x123456, nullptr);
    std::strcpy(rec().stringFlags[3], "");
    ProgramBuilder b;
    // Source 43 names a string flag. Key colour is not copied, so the rectangle must keep the
    // colour the back buffer had.
    b.Op(142).D(100).D(50).D(40).D(20).B(0x43).W(3);  // an empty text: all key colour
    RunAll(b);
    EXPECT_EQ(PixelAt(svc.back, 100, 50), PixelAt(svc.back, 0, 0));
    ProgramBuilder c;
    c.Op(141).D(10).D(10).D(200).D(40).Op(143).T("WWWW");
    RunAll(c);
    int changed = 0, outside = 0;
    // The corner lies outside the text rectangle and so still has the fill colour, in the form the
    // surface stores it.
    uint32_t base = PixelAt(svc.back, 0, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x) {
            bool in = x >= 10 && x < 210 && y >= 10 && y < 50;
            if (PixelAt(svc.back, x, y) != base) (in ? changed : outside)++;
        }
    // Without this the test would also pass if no text were drawn.
    EXPECT_GT(changed, 0);
    EXPECT_EQ(outside, 0);
}

// The values are the depths handed to SetUpStage, and the names label the runs in the test output.
INSTANTIATE_TEST_SUITE_P(Families, StageTest, ::testing::Values(24, 16),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == 16 ? "Rgb555" : "Xrgb32"; });

}  // namespace
