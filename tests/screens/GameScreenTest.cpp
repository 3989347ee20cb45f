#include "screens/GameScreen.h"

#include "ScreenFakes.h"

namespace {

struct StubScreen : Screen {
    StubScreen(RecordingCalls& c, std::string n) : calls(c), name(std::move(n)) {}
    void Reset() override {}
    void Release() override {}
    int32_t Run() override { return 0; }
    void SetMode(int32_t m) override { calls.Log(name + " mode " + std::to_string(m)); }
    void SetLoadMode(int32_t m) override { calls.Log(name + " load mode " + std::to_string(m)); }
    RecordingCalls& calls;
    std::string name;
};

struct GameTest : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        calls.screens[kScreenGame] = &game;
        calls.screens[kScreenConfig] = &config;
        calls.screens[kScreenSaveLoad] = &saveLoad;
        calls.screens[kScreenRecollection] = &recollection;
        MoveTo(5, 5);
        Frame();  // set-up and bar
        ASSERT_EQ(game.state, GameScreen::kStatePlay);
        calls.log.clear();
    }
    void TearDown() override {
        game.Release();
        ScreenTest::TearDown();
    }
    // One frame as the application context runs it.
    void Frame() {
        for (int i = 0; i < 10 && calls.current == kScreenGame && game.Run(); ++i) {
        }
    }
    void Press(InputCode code) {
        Key(code);
        Frame();
    }
    void ClickAt(int32_t x, int32_t y) {
        MoveTo(x, y);
        calls.input.HitTest(window);  // the cursor is already there
        Press(kInputLeftButton);
    }
    void ClickBar(int32_t button) { ClickAt(GameScreen::kBarX + 3, GameScreen::kBarY + GameScreen::kBarStep * button + 3); }
    // Frames every `step` ms until the script runs or `limit` ms pass; the time of the run.
    uint32_t RunUntilScript(uint32_t step, uint32_t limit) {
        const int32_t before = calls.runs;
        for (uint32_t t = 0; t <= limit; t += step) {
            Frame();
            if (calls.runs != before) return calls.source.now;
            calls.source.now += step;
        }
        return 0;
    }
    GameScreen game;
    StubScreen config{calls, "config"}, saveLoad{calls, "saveload"}, recollection{calls, "recollection"};
};

TEST(GameScreenMode, SetModeTable) {
    struct Row {
        GameMode mode, kept, request, wantMode, wantKept;
    } rows[] = {
        {1, 0, 12, 12, 1},   // a key-wait glyph pauses
        {3, 0, 12, 3, 0},    // auto is never paused
        {6, 0, 12, 6, 0},    // nor skip
        {4, 0, 12, 4, 0},
        {12, 1, 12, 12, 1},  // a second pause keeps the mode to go back to
        {12, 7, 13, 7, 7},   // text complete ends the pause
        {1, 0, 13, 1, 0},    // and is only a request
        {12, 1, 3, 1, 1},    // any other request while paused restores the kept mode
        {12, 2, 11, 2, 2},
        {1, 0, 8, 8, 0},
        {3, 0, 1, 1, 0},
    };
    for (const Row& r : rows) {
        GameScreen g;
        g.mode = r.mode;
        g.keptMode = r.kept;
        g.SetMode(r.request);
        EXPECT_EQ(g.mode, r.wantMode) << r.mode << " " << r.request;
        EXPECT_EQ(g.keptMode, r.wantKept) << r.mode << " " << r.request;
    }
    // The pause then always ends.
    GameScreen g;
    g.mode = 1;
    g.SetMode(12);
    g.SetMode(12);
    g.SetMode(13);
    EXPECT_EQ(g.mode, 1);
}

TEST_F(GameTest, TypewriterPacedByTheTextSpeed) {
    for (int32_t speed : {20, 50}) {
        calls.settings.textSpeed = speed;
        calls.glyphs = 4;
        calls.glyphTimes.clear();
        game.nextTextStep = 0;
        const uint32_t start = calls.source.now;
        for (int32_t t = 0; t < 4 * speed; ++t) {
            Frame();
            calls.source.now += 1;
        }
        const std::vector<uint32_t> want = {start, start + speed, start + 2u * speed, start + 3u * speed};
        EXPECT_EQ(calls.glyphTimes, want) << speed;
    }
}

TEST_F(GameTest, GlyphWaitAppliesToTheNextStepAndOneMeansAtOnce) {
    calls.glyphs = 5;
    Frame();  // glyph 1
    game.SetLineWait(50);
    game.StartLineTimer();
    calls.source.now += 49;
    Frame();
    EXPECT_EQ(calls.glyphs, 4);
    calls.source.now += 1;
    Frame();
    EXPECT_EQ(calls.glyphs, 3);
    game.SetLineWait(1);
    game.StartLineTimer();
    EXPECT_EQ(calls.glyphs, 0);
    EXPECT_TRUE(calls.Has("present rect"));
    // Text speed 1: the whole message in one step.
    game.SetLineWait(0);
    calls.settings.textSpeed = 1;
    calls.glyphs = 9;
    calls.source.now += 100;
    Frame();
    EXPECT_EQ(calls.glyphs, 0);
}

TEST_F(GameTest, ClickCompletesTheLineThenAdvances) {
    calls.glyphs = 6;
    ClickAt(400, 300);
    EXPECT_EQ(calls.glyphs, 0);
    EXPECT_EQ(calls.runs, 0) << "the first click only completes the line";
    ClickAt(400, 300);
    EXPECT_EQ(calls.runs, 1);
    EXPECT_TRUE(calls.Has("stop voice"));
    // A click that draws the last pending glyph also runs the script, once.
    calls.glyphs = 1;
    ClickAt(400, 300);
    EXPECT_EQ(calls.runs, 2);
    // Hidden window: the click shows it again and advances nothing.
    calls.visible = 0;
    ClickAt(400, 300);
    EXPECT_EQ(calls.visible, 1);
    EXPECT_EQ(calls.runs, 2);
}

TEST_F(GameTest, AutoWaitsForTheVoiceAndTheAutoWait) {
    for (bool byButton : {false, true}) {
        SCOPED_TRACE(byButton);
        game.mode = kModeNormal;
        calls.glyphs = 0;
        calls.runs = 0;
        // Each run pushes a two-glyph message with a 3-second voice.
        calls.onRun = [&] {
            calls.glyphs = 2;
            calls.voiceEnd = calls.source.now + 3000;
        };
        if (byButton)
            ClickBar(GameScreen::kBarAuto);
        else
            Press('A');
        EXPECT_EQ(game.mode, kModeAuto);
        EXPECT_EQ(calls.runs, 1) << "the complete line advances at once";
        const uint32_t voiceEnd = calls.voiceEnd;
        MoveTo(400, 300);
        calls.input.HitTest(window);
        const uint32_t ran = RunUntilScript(10, 5000);
        EXPECT_GE(ran, voiceEnd);
        EXPECT_LT(ran, voiceEnd + 10);
        // Without a voice: auto wait 30 x 40 ms after the line completes.
        calls.onRun = [&] { calls.glyphs = 1; };
        calls.voiceEnd = 0;
        game.nextTextStep = 0;
        calls.glyphs = 1;
        Frame();  // the last glyph: the line completes and the timer is armed
        const uint32_t complete = calls.source.now;
        calls.source.now = complete + 1199;
        Frame();
        EXPECT_EQ(calls.runs, 2);
        calls.source.now = complete + 1200;
        Frame();
        EXPECT_EQ(calls.runs, 3);
        calls.onRun = nullptr;
    }
}

TEST_F(GameTest, SkipRunsOneMessagePerFrameAndStopsAtAnUnreadLine) {
    calls.onRun = [&] {
        calls.glyphs = 3;
        if (calls.runs == 3) calls.skipStop = 1;
    };
    Press('P');
    EXPECT_EQ(game.mode, kModeSkip);
    for (int i = 0; i < 6; ++i) {
        calls.source.now += 16;
        Frame();
    }
    EXPECT_EQ(calls.runs, 3);
    EXPECT_EQ(game.mode, kModeNormal);
    // Input stops it too, once the wait deadline has passed.
    ClickBar(GameScreen::kBarSkip);
    EXPECT_EQ(game.mode, kModeSkip);
    calls.source.now += 16;
    Press(kInputLeftButton);
    EXPECT_EQ(game.mode, kModeNormal);
}

TEST_F(GameTest, ChoicesByClickAndByKeys) {
    struct Way {
        std::vector<InputCode> keys;
        int32_t clickChoice;
        std::string wantCase;
        std::string wantText;
    } ways[] = {
        {{}, 1, "case 2", "choice1"},
        {{38}, -1, "case 3", "choice2"},              // Up from none: the last
        {{38, 38, 38, 38}, -1, "case 3", "choice2"},  // last, 2nd, 1st, then wraps to the last
        {{40, 40, 40, 40}, -1, "case 1", "choice0"},  // 1st, 2nd, last, then wraps to the first
    };
    for (const Way& w : ways) {
        calls.choices = 3;
        calls.log.clear();
        game.state = GameScreen::kStateBarSetUp;
        Frame();
        EXPECT_EQ(calls.input.hitRects[GameScreen::kBarBacklog].enabled, 0) << "no backlog button while choosing";
        for (int32_t i = 0; i < 3; ++i) calls.input.SetHitRect(11 + i, 100, 150 + 60 * i, 600, 40);
        for (InputCode k : w.keys) {
            Press(k);
            calls.input.Consume();
        }
        if (w.clickChoice >= 0)
            ClickAt(150, 150 + 60 * w.clickChoice + 5);
        else
            Press(13);
        EXPECT_TRUE(calls.Has(w.wantCase)) << w.wantCase;
        EXPECT_TRUE(calls.Has(std::string("replace \x91\x49\x91\xF0 ") + w.wantText));
        EXPECT_TRUE(calls.Has("select close"));
        EXPECT_EQ(calls.choices, 0);
        EXPECT_EQ(game.items.keyIndex, -1);
    }
}

// A tap on a row: the pointer jumps there and the button goes down (and up) before the
// next step. That step only follows the pointer; the one after takes the press.
TEST_F(GameTest, ATapOnAChoiceTakesItThoughThePointerJumpedThere) {
    for (const bool heldAcross : {false, true}) {
        SCOPED_TRACE(heldAcross ? "button up between the frames" : "button up before the first frame");
        calls.choices = 3;
        calls.log.clear();
        game.state = GameScreen::kStateBarSetUp;
        Frame();
        for (int32_t i = 0; i < 3; ++i) calls.input.SetHitRect(11 + i, 100, 150 + 60 * i, 600, 40);
        MoveTo(150, 150 + 60 * 2 + 5);
        calls.input.Press(kInputLeftButton);
        if (!heldAcross) calls.input.ReleasePressed(kInputLeftButton);
        Frame();
        if (heldAcross) calls.input.ReleasePressed(kInputLeftButton);
        calls.source.now += 10;
        Frame();
        EXPECT_TRUE(calls.Has("case 3"));
        EXPECT_TRUE(calls.Has("select close"));
    }
}

TEST_F(GameTest, SkipAndAutoSurviveAChoiceOnlyWhenTheSettingsSaySo) {
    struct Row {
        GameMode mode;
        uint8_t keepSkip, keepAuto;
        GameMode want;
    } rows[] = {{kModeSkip, 0, 1, kModeNormal}, {kModeSkip, 1, 0, kModeSkip},
                {kModeAuto, 1, 0, kModeNormal}, {kModeAuto, 0, 1, kModeAuto}};
    for (const Row& r : rows) {
        calls.choices = 2;
        calls.settings.keepSkipAfterChoice = r.keepSkip;
        calls.settings.keepAutoAfterChoice = r.keepAuto;
        game.mode = r.mode;
        game.items = ConfirmItems();
        Press(40);
        Press(13);
        EXPECT_EQ(game.mode, r.want);
    }
}

TEST_F(GameTest, BacklogOpensScrollsAndCloses) {
    Press(38);
    EXPECT_EQ(game.state, GameScreen::kStateBacklogOpen);
    Frame();
    EXPECT_EQ(game.state, GameScreen::kStateBacklog);
    EXPECT_TRUE(calls.Has("restore"));
    EXPECT_TRUE(calls.Has("backlog open"));
    Press(kInputWheelUp);
    Press(38);
    Press(40);
    Press(kInputWheelDown);
    EXPECT_EQ(calls.Count("older"), 2);
    EXPECT_EQ(calls.Count("newer"), 2);
    Press(27);
    EXPECT_TRUE(calls.Has("transition 20"));
    EXPECT_EQ(game.state, GameScreen::kStateBarSetUp);
    Frame();
    // The wheel opens it too.
    Press(kInputWheelUp);
    Frame();
    EXPECT_EQ(game.state, GameScreen::kStateBacklog);
    Press(kInputRightButton);
    EXPECT_EQ(game.state, GameScreen::kStateBarSetUp);
}

TEST_F(GameTest, QuitAndTitleBoxes) {
    Press(27);
    EXPECT_EQ(game.state, GameScreen::kStateQuitBox);
    EXPECT_EQ(calls.input.hitRects[19].enabled + calls.input.hitRects[20].enabled, 2);
    EXPECT_EQ(calls.input.hitRects[GameScreen::kBarSave].enabled, 0);
    Press(27);  // Esc is No
    EXPECT_EQ(game.state, GameScreen::kStateBarSetUp);
    EXPECT_TRUE(calls.Has("transition 20"));
    // Title box: Yes goes to the title, or to the recollection menu while replaying.
    for (int32_t replay : {0, 1}) {
        calls.replay = replay;
        calls.current = kScreenGame;
        game.state = GameScreen::kStateBarSetUp;
        Frame();
        Press('Q');
        EXPECT_EQ(game.state, GameScreen::kStateTitleBox);
        EXPECT_EQ(game.box.CurrentUse(), replay ? &kGameReplayBox : &kGameTitleBox);
        Press(37);  // the arrows start at Yes
        EXPECT_EQ(game.items.keyIndex, GameScreen::kYes);
        Press(13);
        EXPECT_EQ(calls.current, replay ? kScreenRecollection : kScreenTitle);
        EXPECT_EQ(game.state, GameScreen::kStateSetUp);
        EXPECT_EQ(calls.Has("recollection mode 1"), replay == 1);
    }
    calls.replay = 0;
    calls.current = kScreenGame;
    Frame();
    Press(27);
    MoveTo(300, 320);
    Frame();  // the cursor onto Yes
    EXPECT_EQ(game.items.hover, GameScreen::kYes);
    Press(kInputLeftButton);
    EXPECT_EQ(calls.current, kScreenQuit);
}

TEST_F(GameTest, SaveAndLoadAreRefusedWhileReplaying) {
    calls.replay = 1;
    Press('S');
    EXPECT_FALSE(calls.Has("screen 7"));
    EXPECT_EQ(calls.input.currentCode, 0) << "the key is released";
    calls.replay = 0;
    Press('S');
    EXPECT_EQ(calls.current, kScreenSaveLoad);
    EXPECT_TRUE(calls.Has("saveload load mode 0"));
    EXPECT_TRUE(calls.Has("saveload mode 2"));
    calls.current = kScreenGame;
    Frame();
    Press('C');
    EXPECT_EQ(calls.current, kScreenConfig);
    EXPECT_TRUE(calls.Has("config mode 2"));
    EXPECT_EQ(calls.input.currentCode, 0);
}

TEST_F(GameTest, NormalAndAutoKeyMaps) {
    struct Row {
        GameMode mode;
        InputCode code;
        int32_t bar;  // button under the cursor, -1 none
        uint32_t movieMs;
        GameMode wantMode;
        std::string wantLog;  // "" for none expected
    } rows[] = {
        {1, 'A', -1, 0, kModeAuto, ""},
        {1, 'P', -1, 0, kModeSkip, ""},
        {1, 'R', -1, 0, 1, "replay voice"},
        {1, kInputRightButton, -1, 0, 1, "toggle"},
        {1, 32, -1, 0, 1, "toggle"},
        {1, 'F', -1, 0, 1, "fullscreen 1"},
        {1, 'W', -1, 0, 1, "fullscreen 0"},
        {1, kInputControl, -1, 0, 1, "run"},
        {1, 'K', -1, 0, 1, "run"},  // any other key advances
        {1, kInputLeftButton, GameScreen::kBarSkip, 0, kModeSkip, ""},
        {1, kInputLeftButton, GameScreen::kBarVoice, 0, 1, "replay voice"},
        {3, kInputLeftButton, -1, 0, 1, "run"},
        {3, kInputLeftButton, GameScreen::kBarSkip, 0, kModeSkip, ""},
        {3, kInputLeftButton, GameScreen::kBarAuto, 0, 1, ""},
        {3, 'P', -1, 0, kModeSkip, ""},
        {3, kInputWheelDown, -1, 0, 1, ""},
        {3, kInputControl, -1, 0, 1, ""},
        {3, kInputRightButton, -1, 0, 1, "toggle"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.mode << " " << r.code << " " << r.bar);
        game.mode = r.mode;
        calls.log.clear();
        calls.glyphs = 0;
        calls.visible = 1;
        if (r.bar >= 0)
            MoveTo(GameScreen::kBarX + 3, GameScreen::kBarY + GameScreen::kBarStep * r.bar + 3);
        else
            MoveTo(400, 300);
        calls.input.HitTest(window);
        Press(r.code);
        calls.input.Consume();
        EXPECT_EQ(game.mode, r.wantMode);
        if (!r.wantLog.empty()) {
            EXPECT_TRUE(calls.Has(r.wantLog));
        }
    }
    // Hiding the window waits for the movie to end.
    calls.movieMs = 5000;
    calls.MovieAttach();
    calls.log.clear();
    game.mode = kModeNormal;
    Press(kInputRightButton);
    EXPECT_FALSE(calls.Has("toggle"));
}

TEST_F(GameTest, ScriptWaitsKeyWaitsPauseIdleAndEventMode) {
    calls.waitActive = 1;
    calls.waitEnd = calls.source.now + 100;
    Frame();
    EXPECT_EQ(game.state, GameScreen::kStateScriptWait);
    calls.source.now += 99;
    Frame();
    EXPECT_EQ(calls.runs, 0);
    calls.source.now += 1;
    Frame();
    EXPECT_EQ(calls.runs, 1);
    EXPECT_EQ(game.state, GameScreen::kStatePlay);
    EXPECT_EQ(calls.waitActive, 0);
    // Key wait: any key continues.
    game.mode = kModeKeyWait;
    Frame();
    EXPECT_EQ(calls.runs, 1);
    Press('Z');
    EXPECT_EQ(calls.runs, 2);
    EXPECT_EQ(game.mode, kModeNormal);
    // Paused at a key-wait glyph: a key ends the pause and hides nothing else.
    game.SetMode(kModePaused);
    calls.input.Release('Z');  // key up
    Frame();
    EXPECT_EQ(game.mode, kModePaused);
    Press('Z');
    EXPECT_EQ(game.mode, kModeNormal);
    // Idle presents nothing; event mode hands the rectangles to the script.
    game.mode = kModeIdle;
    calls.log.clear();
    Frame();
    EXPECT_TRUE(calls.log.empty());
    game.mode = kModeEvent;
    Frame();
    EXPECT_TRUE(calls.Has("event rects"));
    EXPECT_EQ(game.state, GameScreen::kStateEvent);
}

}  // namespace

namespace {

TEST_F(GameTest, KeyboardChoiceStaysTheTargetWhenTheCursorLeavesEveryRectangle) {
    calls.choices = 3;
    game.state = GameScreen::kStateBarSetUp;
    Frame();
    for (int32_t i = 0; i < 3; ++i) calls.input.SetHitRect(11 + i, 100, 150 + 60 * i, 600, 40);
    game.items.keyIndex = 1;
    MoveTo(10, 10);  // on no rectangle, with Enter pending
    Key(13);
    game.HandleChoiceInput();
    // The choice, not the second enabled rectangle (the load button).
    EXPECT_EQ(game.items.hover, 12);
    EXPECT_EQ(game.items.keyIndex, 1);
}

TEST_F(GameTest, CanDrawWindowTable) {
    struct Row {
        GameMode mode;
        int32_t state, choices, waitMs;
        ScreenIndex current;
        int32_t want;
    } rows[] = {
        {1, 2, 0, 0, kScreenGame, 1},  {3, 2, 0, 0, kScreenGame, 1},  {9, 2, 0, 0, kScreenGame, 1},
        {8, 2, 0, 0, kScreenGame, 0},  {11, 2, 0, 0, kScreenGame, 0}, {15, 2, 0, 0, kScreenGame, 0},
        {18, 2, 0, 0, kScreenGame, 0}, {1, 0, 0, 0, kScreenGame, 0},  {1, 10, 0, 0, kScreenGame, 0},
        {1, 11, 0, 0, kScreenGame, 0}, {1, 12, 0, 0, kScreenGame, 0}, {1, 2, 2, 0, kScreenGame, 0},
        {1, 2, 0, 50, kScreenGame, 0}, {1, 2, 0, 0, kScreenConfig, 0},
    };
    for (const Row& r : rows) {
        game.mode = r.mode;
        game.state = r.state;
        calls.choices = r.choices;
        calls.waitEnd = calls.source.now + uint32_t(r.waitMs);
        calls.current = r.current;
        EXPECT_EQ(game.CanDrawWindow(), r.want) << r.mode << " " << r.state;
    }
}

}  // namespace

namespace {

// A press on the backlog's track held across many 10 ms frames drags it every frame,
// still or moving, until the button goes up.
TEST_F(GameTest, BacklogDragFollowsAHeldButtonAtFramePace) {
    Press(38);
    Frame();
    ASSERT_EQ(game.state, GameScreen::kStateBacklog);
    auto step = [&] {
        calls.source.now += 10;
        Frame();
    };
    MoveTo(770, 500);
    calls.input.Press(kInputLeftButton);
    step();
    step();
    ASSERT_EQ(game.state, GameScreen::kStateBacklogDrag);
    calls.log.clear();
    for (int i = 0; i < 50; ++i) step();  // held still past the repeat delay
    EXPECT_EQ(calls.Count("drag at 500"), 50);
    for (int32_t y = 500; y >= 80; y -= 10) {
        MoveTo(770, y);
        calls.input.SetCode(kInputDrag);
        step();
    }
    EXPECT_TRUE(calls.Has("drag at 250"));
    EXPECT_TRUE(calls.Has("drag at 80"));
    EXPECT_EQ(game.state, GameScreen::kStateBacklogDrag);
    calls.input.ReleasePressed(kInputLeftButton);
    calls.log.clear();
    step();
    EXPECT_EQ(game.state, GameScreen::kStateBacklog);
    EXPECT_FALSE(calls.Has("drag at 80"));

    // A click whose up comes before the next frame still moves the page once.
    MoveTo(770, 300);
    step();
    calls.log.clear();
    calls.input.Press(kInputLeftButton);
    calls.input.ReleasePressed(kInputLeftButton);
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(calls.Count("drag at 300"), 1);
    EXPECT_EQ(game.state, GameScreen::kStateBacklog);
}

}  // namespace
