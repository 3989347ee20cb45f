/*
 * Plays small scenario programs of text, sound, movie, font and scene commands and compares the
 * calls that reach the recording services, in exact order, with a written list. A program is built
 * as bytes, copied into the scenario's buffer and indexed by LoadTables, and only then run from
 * offset 12, where the code begins. Short tests leave the running to RunAll through Calls; tests
 * that need a position, a yield value or a scan load the image themselves and use Step, Run or
 * JumpToChosenCase. The save record and the services live through a whole test, so what one
 * program sets is still there for the next. The last test compiles a script and steps through it
 * to its end mark.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "CompilerTestSupport.h"
#include "StageTestSupport.h"
#include "script/ScenarioOpcode.h"

namespace {

class MediaTest : public ::testing::Test, public StageFixture {
protected:
    // The depth is fixed at 24 bits here, so the test for the 16-bit display can't use this class
    // and sets up a StageFixture of its own.
    void SetUp() override { SetUpStage(24); }
    void TearDown() override { TearDownStage(); }
    // Runs b and gives the calls it made.
    std::vector<std::string> Calls(ProgramBuilder& b, int mode = 0)
    {
        // Only the log starts afresh. A svc.mode or string flag set before the call still holds
        // during the run, which the skip-mode tests depend on.
        svc.log.clear();
        RunAll(b, mode);
        return svc.log;
    }
};

using Log = std::vector<std::string>;

TEST_F(MediaTest, TextLinesCallTheWindowVoiceAndMouthInOrder)
{
    // Skipping drops only the starting of a voice: the two rows with v01 lose their play call,
    // while lines without a voice still stop the old one. The mouth group starts just for lines
    // with a speaker, skipped or not.
    struct Case {
        uint8_t op;
        bool skip;
        Log want;
    } cases[] = {
        {230, false, {"ResetKuti", "PushLine v01|Taro|Hello|out", "RenderEntry 0", "RestartText 0",
                      "PlayVoiceIfAllowed v01 <Taro> 0", "StartKutiGroup <Taro>"}},
        {230, true, {"ResetKuti", "PushLine v01|Taro|Hello|out", "RenderEntry 0", "RestartText 0",
                     "StartKutiGroup <Taro>"}},
        {231, false, {"ResetKuti", "PushLine (null)|Taro|Hello|out", "RenderEntry 0", "RestartText 0", "StopVoice",
                      "StartKutiGroup <Taro>"}},
        {231, true, {"ResetKuti", "PushLine (null)|Taro|Hello|out", "RenderEntry 0", "RestartText 0", "StopVoice",
                     "StartKutiGroup <Taro>"}},
        {232, false, {"ResetKuti", "PushLine v01|(null)|Hello", "RenderEntry 0", "RestartText 0", "PlayVoice v01 0"}},
        {232, true, {"ResetKuti", "PushLine v01|(null)|Hello", "RenderEntry 0", "RestartText 0"}},
        {233, false, {"ResetKuti", "PushLine (null)|(null)|Hello", "RenderEntry 0", "RestartText 0", "StopVoice"}},
        {233, true, {"ResetKuti", "PushLine (null)|(null)|Hello", "RenderEntry 0", "RestartText 0", "StopVoice"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.op) + (c.skip ? " skip" : ""));
        svc.mode = c.skip ? 6 : 1;
        // Every row uses mark 42, so without this reset the first row's mark would satisfy the
        // check for all later ones.
        std::fill(svc.marks.begin(), svc.marks.end(), 0);
        ProgramBuilder b;
        // The filler command moves the text line away from offset 12, so the resume position must
        // be the line's own start and can't be mistaken for the start of the program.
        b.Op(30).Local(0).D(1);
        uint32_t at = b.Here();
        b.Op(c.op);
        if (c.op == 230 || c.op == 232) b.T("v01");
        if (c.op == 230 || c.op == 231) b.T("Taro");
        b.T("Hello").D(42);
        img = b.Build();
        sc->program.SetBufferSize(int32_t(img.size()));
        std::memcpy(sc->program.GetBuffer(), img.data(), img.size());
        ASSERT_EQ(sc->LoadTables(), 1);
        sc->Seek(12);
        sc->Step(0);
        svc.log.clear();
        EXPECT_EQ(sc->Step(0), c.op);  // a text line yields
        EXPECT_EQ(svc.log, c.want);
        EXPECT_EQ(rec().resumePos, at);
        EXPECT_EQ(svc.marks[42], 1);
    }
}

TEST_F(MediaTest, AScanSetsTextMarksAndRunsOnlyTheFaceCommands)
{
    ProgramBuilder b;
    b.Op(201).B(1);
    b.Op(107).B(30).Op(108).T("faceA").Op(109).T("faceB").Op(110);
    b.Op(233).T("unseen").D(7).Op(93).T("se").Op(90).B(3).Op(100).Imm(500).Op(101).Op(2).B(4);
    b.Op(111).W(0).W(0).W(0).W(10).W(10).T("m");
    b.Op(201).B(2);
    b.Op(30).Local(0).D(5);
    img = b.Build();
    sc->program.SetBufferSize(int32_t(img.size()));
    std::memcpy(sc->program.GetBuffer(), img.data(), img.size());
    ASSERT_EQ(sc->LoadTables(), 1);
    sc->Seek(12);
    svc.log.clear();
    // AnimeFullOn writes 1 and AnimeFullOff writes 0, so a 7 that survives shows that opcode 101
    // did not act in the scan.
    rec().fullAnimeSwitch = 7;
    sc->JumpToChosenCase(2);
    // The scan stops just after the operand of case 2, on the start of the FlagSet, which has not
    // run yet.
    EXPECT_EQ(sc->Position(), b.starts.back());
    // FontSize 30 leaves no trace here; the size 20 comes from FontReset, the last of the four
    // font commands.
    EXPECT_EQ(svc.log, (Log{"SetFaceName faceA", "AddFace faceB", "SetFontSize 20", "ApplyFont"}));
    EXPECT_EQ(svc.marks[7], 1);
    EXPECT_EQ(rec().fullAnimeSwitch, 7);
    EXPECT_EQ(svc.scene[4], 0);
}

TEST_F(MediaTest, RecollectionScenesAreRecordedOnceWithThePositionAfterTheOperand)
{
    std::strcpy(rec().backgroundName, "bg_long_name_of_30_bytes_here");
    rec().musicTrack = 9;
    ProgramBuilder b;
    b.Op(2).B(7);
    uint32_t after = b.Here();
    // The repeated scene 7 sits at a later offset, so recording it again would change sceneStart.
    // Numbers 100 and 255 record nothing, which is why one settings save is expected in total.
    b.Op(2).B(7).Op(2).B(100).Op(2).B(255);
    svc.log.clear();
    RunAll(b);
    EXPECT_EQ(svc.scene[7], 1);
    EXPECT_EQ(svc.sceneStart[7], int32_t(after));
    EXPECT_EQ(svc.sceneBgm[7], 9);
    // The name has 29 letters; 19 of them and the closing zero fill the field.
    EXPECT_STREQ(svc.sceneBg[7], "bg_long_name_of_30_");  // cut to the 20-byte field
    EXPECT_EQ(svc.settingsSaves, 1);
}

TEST_F(MediaTest, VideoStartAnimeReturnsFromTheGosubOnlyOutsideAReplay)
{
    for (int replay = 0; replay < 2; ++replay)
        for (int depth : {0, 1, 10, 11}) {
            SCOPED_TRACE("replay " + std::to_string(replay) + " depth " + std::to_string(depth));
            NewScenario();
            sc->SetReplayMode(uint8_t(replay));
            ProgramBuilder b;
            b.Op(3).B(1);
            uint32_t next = b.Here();
            b.Op(184);
            img = b.Build();
            sc->program.SetBufferSize(int32_t(img.size()));
            std::memcpy(sc->program.GetBuffer(), img.data(), img.size());
            ASSERT_EQ(sc->LoadTables(), 1);
            sc->Seek(12);
            rec().gosubDepth = uint8_t(depth);
            // The levels a pop can reach return to the start.
            rec().gosubStack[0] = rec().gosubStack[9] = 12;
            sc->Step(0);
            // Depth 0 has nothing to return to, and 11 lies above the ten stored levels. Depth 10
            // pops slot 9, leaving depth 9 and position 12, whereas a command that doesn't pop
            // goes on at 14, after its two bytes.
            bool pops = !replay && depth >= 1 && depth <= 10;
            EXPECT_EQ(rec().gosubDepth, pops ? depth - 1 : depth);
            EXPECT_EQ(sc->Position(), pops ? 12u : next);
        }
}

TEST_F(MediaTest, VideoEndReturnsToTheRecollectionScreenWhileReplaying)
{
    ProgramBuilder b;
    b.Op(4);
    EXPECT_EQ(Calls(b), Log{});
    sc->SetReplayMode(1);
    // The first run has moved past the command, so the position goes back before the same VideoEnd
    // is tried in replay mode.
    sc->Seek(12);
    svc.log.clear();
    EXPECT_EQ(sc->Step(0), 180);
    EXPECT_EQ(svc.log, Log{"SetScreen 4"});
}

TEST_F(MediaTest, MusicFadeAndPitchValueTables)
{
    // The operand is in milliseconds and the call in whole seconds, rounded down but at least 1:
    // 2500 gives 2, 999 gives 1 rather than 0, and 65535 is the largest 16-bit operand.
    for (auto [w, s] : {std::pair{0, 1}, {999, 1}, {1000, 1}, {2500, 2}, {65535, 65}}) {
        ProgramBuilder b;
        b.Op(92).W(uint16_t(w));
        EXPECT_EQ(Calls(b), Log{"FadeMusic " + std::to_string(s)}) << w;
    }
    // Indexes 0 to 4 each pick a fixed frequency. The operand is signed, so values on both sides
    // of that range are tried, and they all pass -1.
    for (auto [d, f] : {std::pair{0, 30000}, {1, 34000}, {2, 38000}, {3, 50000}, {4, 100000}, {5, -1}, {7, -1},
                        {-1, -1}}) {
        ProgramBuilder b;
        b.Op(97).D(d);
        EXPECT_EQ(Calls(b), Log{"SetPendingFrequency " + std::to_string(f)}) << d;
    }
    ProgramBuilder b;
    b.Op(96).D(22050).Op(90).B(12).Op(91);
    EXPECT_EQ(Calls(b), (Log{"SetPendingFrequency 22050", "PlayMusic 12 1", "StopMusic"}));
}

TEST_F(MediaTest, SkipModeDropsOneShotEffectsButKeepsTheLoop)
{
    rec().stringFlags[2][0] = 0;
    std::strcpy(rec().stringFlags[2], "rain");
    for (int skip = 0; skip < 2; ++skip) {
        svc.mode = skip ? 6 : 1;
        ProgramBuilder b;
        // The loop's name is given through string flag 2. The record must hold the resolved
        // "rain", not "@s2", and it is stored in skip mode too.
        b.Op(93).T("door").Op(94).T("@s2");
        Log want = skip ? Log{"PlaySE rain 1"} : Log{"PlaySE door 0", "PlaySE rain 1"};
        EXPECT_EQ(Calls(b), want);
        EXPECT_STREQ(rec().loopSoundName, "rain");
    }
    ProgramBuilder b;
    b.Op(95);
    EXPECT_EQ(Calls(b), Log{"StopLoopSE"});
    EXPECT_EQ(rec().loopSoundName[0], 0);
}

TEST_F(MediaTest, SleepWaitsTheValueOrOneMillisecondInSkipMode)
{
    rec().localFlags[3] = 1234;
    ProgramBuilder b;
    // The operand names a flag, so the 1234 in the expected call shows that Sleep read the flag's
    // value.
    b.Op(100).Local(3);
    const uint32_t after = b.Here();
    img = b.Build();
    sc->program.SetBufferSize(int32_t(img.size()));
    std::memcpy(sc->program.GetBuffer(), img.data(), img.size());
    ASSERT_EQ(sc->LoadTables(), 1);
    for (int skip = 0; skip < 2; ++skip) {
        svc.mode = skip ? 6 : 1;
        sc->Seek(12);
        svc.log.clear();
        sc->Run(0);
        EXPECT_EQ(sc->Position(), after);  // the run stopped at the Sleep
        EXPECT_EQ(svc.log, skip ? Log{"StartWaitTimer 1"} : (Log{"SetWaitActive 1", "StartWaitTimer 1234"}));
    }
}

TEST_F(MediaTest, MoviesWaitForTheirStartAtMostHalfASecond)
{
    ProgramBuilder b;
    b.Op(111).W(3).W(10).W(20).W(640).W(480).T("op");
    svc.mode = 6;  // not shortened in skip mode
    Log calls = Calls(b);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "MovieAttach");
    EXPECT_EQ(calls[1], "PlayMovie op 10,20,640,480 3");
    // The command polls for the movie's start and sleeps 1 ms between tries. No start is reported
    // here, so it gives up after 500 sleeps and still goes on to SetMode 9.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Sleep 1"), 500);
    EXPECT_EQ(calls.back(), "SetMode 9");

    svc.pollTrueAfter = 3;
    // The first movie's long wait used the same poll counter, so it is set back to 0; the loop
    // movie then goes on after three sleeps.
    svc.polls = 0;
    ProgramBuilder c;
    c.Op(112).W(0).W(1).W(2).W(3).W(4).T("loop");
    EXPECT_EQ(Calls(c), (Log{"MovieAttach", "PlayMovieRemember loop 3 0", "Sleep 1", "Sleep 1", "Sleep 1",
                             "CaptureBackground stage"}));

    ProgramBuilder d;
    d.Op(113).W(2).D(15).Op(114).W(1).Op(115);
    // The last three calls all come from the single ReleaseMovie, which captures the background
    // again once the movie is gone.
    EXPECT_EQ(Calls(d), (Log{"SetMovieRate 2 15", "ToggleMoviePause 1", "StopAllMovies -1", "ReleaseMovieAndForget",
                             "CaptureBackground stage"}));
}

TEST_F(MediaTest, AnimationFontAndMessageCommands)
{
    ProgramBuilder b;
    // The switches are turned on first, so that the zeros after the second program are real
    // changes and not starting values.
    b.Op(101).Op(103).Op(105);
    RunAll(b);
    EXPECT_EQ(rec().fullAnimeSwitch, 1);
    EXPECT_EQ(svc.blink, 1);
    EXPECT_EQ(svc.mouth, 1);
    ProgramBuilder c;
    c.Op(102).Op(104).Op(106);
    RunAll(c);
    EXPECT_EQ(rec().fullAnimeSwitch, 0);
    EXPECT_EQ(svc.blink, 0);
    EXPECT_EQ(svc.mouth, 0);
    // The blink and mouth switches change without the immediate settings save that a change to a
    // global flag causes.
    EXPECT_EQ(svc.settingsSaves, 0);

    ProgramBuilder d;
    d.Op(107).B(0).Op(118).B(1).Op(118).B(2).Op(119).B(3).Op(119).B(9).Op(120).D(1).D(2).D(3);
    // AntiAliasSet passes 1 only for operand 1, so 2 turns it off. Font size 0 and frame style 9
    // are passed on as they are, not clamped.
    EXPECT_EQ(Calls(d), (Log{"SetFontSize 0", "ApplyFont", "SetAntiAlias 1", "SetAntiAlias 0", "SetFrameStyle 3",
                             "CaptureBackground stage", "SetFrameStyle 9", "CaptureBackground stage",
                             "SetMepachiTime 1 2 3"}));
    EXPECT_EQ(svc.frameStyle, 9);
}

// Operand 1 turns smoothing on at 24 bits, as the test above shows, but must give 0 here. A plain
// TEST has no SetUp or TearDown of its own for the stage, so both are called by hand.
TEST(MediaFamily, AntiAliasIsOffOnTheSixteenBitDisplay)
{
    StageFixture f;
    f.SetUpStage(16);
    ProgramBuilder b;
    b.Op(118).B(1);
    f.RunAll(b);
    EXPECT_EQ(f.svc.log, Log{"SetAntiAlias 0"});
    f.TearDownStage();
}

// Every command of the stage and media families, compiled from a script and run.
TEST_F(MediaTest, ACompiledScriptRunsEveryStageAndMediaCommand)
{
    const char* source = R"($ top
VideoStart 1
VideoStartAnime 2
VideoEnd
CgFull bg
CgMid 1 100 lay
CgMidAuto 2 lay
CgMidMove 2 30
CgMidXY 3 10 20
CgMidClear 3
Effect 5
CModeFlash 1 2 3 4 5 6 7
EffectFlash 3
EffectShake 1 2 3 4
EffectPattern rule
EffectEnv 2
EffectEnvLoadAlpha alpha
EffectEnvStop
EffectEnvStopNoCreate
ColorFill 1 2 3 0 0
ColorMode 1 2 3 4
CgFullClear
MusicPlay 3
MusicStopFade 1000
MusicStop
SoundEffectPitch 5
SoundEffectPitchDefault 1
SoundEffectPlay se
SoundEffectPlayLoop loop
SoundEffectPlayLoopStop
Sleep 10
AnimeFullOn
AnimeFullOff
AnimeMepachiOn
AnimeMepachiOff
AnimeKutiOn
AnimeKutiOff
FontSize 22
FontChange face
FontSetName face
FontReset
PlayCutMovie 1 2 3 4 5 m
PlayCutMovieLoop 1 2 3 4 5 m
PlayMovieRateSet 1 2
PlayMoviePause 1
ReleaseMovie
AntiAliasSet 1
MessageWindowSet 1
SetMepachiTime 1 2 3
EventInit
EventSet 0 0 10 10 1 0
TextInit 100 100
TextOutSet 0 0 10 10
TextOutDefault text
TextOut 0 0 1 1 s2
TextDraw 0 0 1 1
TextDrawDefault
TextDrawFlag f1 f2 3 4
CgLoad 1 bg
CgDrawInit
CgInitRect 1 2 3 4
CgDraw 1
CgShow 1 2 f3 g4
CgDrawKey 1 1 2 3 4 5 6
CgDrawColorDodge 1 1 2 3 4 5 6
CgDrawBlendPattern 1 2 3 4 5 6 7 8 9
SaveGetDate s1 0
SaveGetTitle s2 0
SaveGetMemo s3 0
wvoice001「やあ」
wvoice01「やあ」
太郎「やあ」
「やあ」
)";
    // Declared outside the block because the image is still needed after the compiler fixture has
    // been destroyed.
    CompileRun run;
    {
        CompilerFixture f("stagemedia");
        f.env.folderExists = false;
        run = f.Compile(source);
    }
    ASSERT_EQ(run.result, CompileResult::Ok);
    // The script loads pictures under these two names, so both must be known, with their sizes,
    // before the first step.
    svc.Image("bg", 800, 600);
    svc.Image("lay", 200, 600);
    sc->program.SetBufferSize(int32_t(run.image.size()));
    std::memcpy(sc->program.GetBuffer(), run.image.data(), run.image.size());
    ASSERT_EQ(sc->LoadTables(), 1);
    sc->Seek(12);
    std::set<int> seen;
    // Single steps are used because a run would stop at each yielding command. With no Gosub open
    // and no replay, VideoStartAnime and VideoEnd don't leave the straight path; the bound of 1000
    // ends the loop if a jump ever does.
    for (int i = 0; i < 1000; ++i) {
        uint32_t at = sc->Position();
        // The opcode is read before it is stepped, so the loop leaves the position on the end
        // mark, opcode 1, instead of running it.
        if (at >= run.image.size() || run.image[at] == 1) break;
        seen.insert(run.image[at]);
        sc->Step(0);
    }
    std::set<int> want = {2,   3,   4,   70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  83,
                          84,  85,  86,  87,  88,  90,  91,  92,  93,  94,  95,  96,  97,  100, 101, 102,
                          103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 118, 119, 120,
                          121, 122, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153,
                          154, 155, 156, 157, 230, 231, 232, 233};
    std::vector<int> missing;
    for (int op : want)
        if (!seen.count(op)) missing.push_back(op);
    EXPECT_TRUE(missing.empty()) << "first missing " << (missing.empty() ? 0 : missing[0]);
    // The end mark is the last byte before the label table. Landing exactly there shows that the
    // walk was not cut short and that no command consumed too few or too many operand bytes.
    EXPECT_EQ(sc->Position(), uint32_t(run.LabelTable() - 1));
}

}  // namespace
