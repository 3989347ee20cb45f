#include "screens/LogoScreen.h"
#include "screens/TitleScreen.h"

#include "ScreenFakes.h"

namespace {

// A screen that records what the title does to it.
struct StubScreen : Screen {
    explicit StubScreen(RecordingCalls& c, std::string n) : calls(c), name(std::move(n)) {}
    void Reset() override { calls.Log(name + " reset"); }
    void Release() override {}
    int32_t Run() override { return 0; }
    void SetMode(int32_t m) override { calls.Log(name + " mode " + std::to_string(m)); }
    void SetLoadMode(int32_t m) override { calls.Log(name + " load mode " + std::to_string(m)); }
    RecordingCalls& calls;
    std::string name;
};

// "p_menu": the title picture in dark grey, each lit item a colour of its own (COLORREF)
// with a black hole in its middle (transparent).
void PaintMenu(DrawingSurface* s) {
    s->Create(981, 600);
    s->FillRect(0x00202020, nullptr);
    for (int32_t i = 0; i < TitleScreen::kItemCount; ++i) {
        const Rect r = TitleScreen::LitSource(i);
        s->FillRect(0x00000010 * uint32_t(i + 1) + 0x00800000, &r);
        const Rect hole{r.left + 80, r.top + 15, r.left + 100, r.top + 25};
        s->FillRect(0, &hole);
    }
}

struct TitleTest : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        calls.images["p_menu"] = PaintMenu;
        calls.current = kScreenTitle;
        calls.screens[kScreenGame] = &game;
        calls.screens[kScreenConfig] = &config;
        calls.screens[kScreenSaveLoad] = &saveLoad;
        title.Run();  // set-up
        ASSERT_EQ(title.state, TitleScreen::kStateMenu);
        calls.log.clear();
    }
    void TearDown() override {
        title.Release();
        ScreenTest::TearDown();
    }
    void Step(InputCode code) {
        Key(code);
        title.Run();
    }
    TitleScreen title;
    StubScreen game{calls, "game"}, config{calls, "config"}, saveLoad{calls, "saveload"};
};

TEST_F(TitleTest, SetUpShowsTheTitleAndQueuesTrackOne) {
    TitleScreen fresh;
    calls.log.clear();
    fresh.Run();
    const std::vector<std::string> music(std::find(calls.log.begin(), calls.log.end(), "fade 3"), calls.log.end());
    EXPECT_EQ(music, (std::vector<std::string>{"fade 3", "music 1", "present"}));
    EXPECT_TRUE(calls.Has("transition 20"));
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(calls.input.hitRects[i].enabled, 1);
    EXPECT_EQ(calls.input.hitRects[7].enabled, 0);
    fresh.Release();
}

TEST_F(TitleTest, ArrowKeysWrapBetweenFirstAndLast) {
    struct Row {
        int32_t from;
        InputCode key;
        int32_t to;
    } rows[] = {{-1, 38, 6}, {0, 37, 6}, {3, 38, 2}, {6, 40, 0}, {-1, 39, 0}, {2, 40, 3}};
    for (const Row& r : rows) {
        title.items.keyIndex = title.items.hover = r.from;
        Step(r.key);
        EXPECT_EQ(title.items.keyIndex, r.to) << r.from << " " << r.key;
        EXPECT_EQ(title.items.hover, r.to);
    }
}

TEST_F(TitleTest, HoverLightsItsItemAndErasesThePrevious) {
    title.items.hover = title.items.keyIndex = 4;
    title.Run();
    const Rect at4 = TitleScreen::ItemRect(4);
    EXPECT_EQ(Pixel(calls.back, at4.left + 2, at4.top + 2), 0x500080u);
    // Black in the lit item is transparent: the title picture shows through.
    EXPECT_EQ(Pixel(calls.back, at4.left + 90, at4.top + 20), 0x202020u);
    Step(38);
    const Rect at3 = TitleScreen::ItemRect(3);
    EXPECT_EQ(Pixel(calls.back, at4.left + 2, at4.top + 2), 0x202020u);
    EXPECT_EQ(Pixel(calls.back, at3.left + 2, at3.top + 2), 0x400080u);
    const Rect at6 = TitleScreen::ItemRect(6);
    EXPECT_EQ((std::vector<int32_t>{at6.left, at6.top}), (std::vector<int32_t>{499, 200}));
}

TEST_F(TitleTest, EnterWithNothingSelectedDoesNothing) {
    MoveTo(5, 5);
    Step(13);
    EXPECT_EQ(title.state, TitleScreen::kStateMenu);
    EXPECT_EQ(calls.current, kScreenTitle);
}

TEST_F(TitleTest, NewGameStartsTheScriptOnTheGameScreen) {
    title.ChooseItem(0);
    const std::vector<std::string> want = {"stop music", "screen 2", "game reset", "game mode 1", "fade 1",
                                           "reset game", "restart", "run"};
    EXPECT_EQ(calls.log, want);
    EXPECT_EQ(title.state, TitleScreen::kStateBackWithMusic);
}

TEST_F(TitleTest, LoadAndConfigurationReturnToTheTitleAndReleaseTheirKeys) {
    Key('L');
    title.ChooseItem(3);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"screen 7", "saveload mode 1", "saveload load mode 1"}));
    EXPECT_EQ(calls.input.currentCode, 0);
    EXPECT_EQ(title.state, TitleScreen::kStateBack);
    calls.log.clear();
    title.ChooseItem(5);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"screen 6", "config mode 1"}));
    // Screens not built leave the menu as it is.
    calls.log.clear();
    title.state = TitleScreen::kStateMenu;
    for (int32_t item : {1, 2, 4}) title.ChooseItem(item);
    EXPECT_TRUE(calls.log.empty());
    EXPECT_EQ(title.state, TitleScreen::kStateMenu);
}

TEST_F(TitleTest, QuitBoxNoGoesBackAndYesQuits) {
    Step(27);
    EXPECT_EQ(title.state, TitleScreen::kStateQuitBox);
    EXPECT_EQ(calls.input.hitRects[0].enabled, 0);
    EXPECT_EQ(calls.input.hitRects[7].enabled, 1);
    Step(27);  // Esc is No
    EXPECT_EQ(title.state, TitleScreen::kStateBackWithMusic);
    calls.musicTrack = 1;
    calls.log.clear();
    title.Run();
    EXPECT_FALSE(calls.Has("music 1")) << "track 1 still plays";
    EXPECT_TRUE(calls.Has("transition 20"));
    EXPECT_EQ(title.state, TitleScreen::kStateMenu);
    // Back with another track: track 1 again.
    title.state = TitleScreen::kStateBackWithMusic;
    calls.musicTrack = 5;
    calls.log.clear();
    title.Run();
    EXPECT_TRUE(calls.Has("fade 1") && calls.Has("music 1"));
    // Quit, then Yes by the keys.
    title.ChooseItem(6);
    Step(39);
    Step(13);
    EXPECT_EQ(calls.current, kScreenQuit);
}

TEST_F(TitleTest, AfterALoadFromTheTitleItComesBackWithItsMusic) {
    title.ChooseItem(3);
    ASSERT_EQ(title.state, TitleScreen::kStateBack);
    title.LeftForGame();
    calls.musicTrack = 4;  // the loaded game's track
    calls.log.clear();
    title.Run();
    EXPECT_TRUE(calls.Has("music 1"));
    // Back from the load page itself nothing restarts.
    title.ChooseItem(3);
    calls.log.clear();
    title.Run();
    EXPECT_FALSE(calls.Has("music 1"));
}

struct LogoTest : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        calls.current = kScreenLogo;
    }
};

TEST_F(LogoTest, InputDoesNotShortenTheMovie) {
    calls.movieMs = 3000;
    LogoScreen logo;
    logo.Run();
    EXPECT_TRUE(calls.Has("movie logo.mpg"));
    EXPECT_EQ(Pixel(calls.back, 400, 300), 0u);
    for (InputCode k : {kInputLeftButton, InputCode(13), InputCode(27)}) {
        calls.source.now += 900;
        Key(k);
        logo.Run();
        EXPECT_EQ(calls.current, kScreenLogo);
    }
    calls.source.now += 400;
    logo.Run();
    EXPECT_EQ(calls.current, kScreenTitle);
    EXPECT_EQ(calls.input.currentCode, 0) << "the title does not see the last key";
}

TEST_F(LogoTest, MissingMovieGoesStraightToTheTitle) {
    LogoScreen logo;
    logo.Run();
    EXPECT_EQ(calls.current, kScreenTitle);
}

}  // namespace

namespace {

// Coming back to the title (states 1 and 2) forgets the lit item: only the item under
// the pointer is lit, and a click where there is none starts nothing.
TEST_F(TitleTest, BackOnTheTitleOnlyTheItemUnderThePointerIsLit) {
    const struct { int32_t leaveBy; int32_t px, py; int32_t lit; } cases[] = {
        {0, 400, 300, -1},  // new game, then back (from the ending) with the pointer on nothing
        {5, 690, 160, 5},   // configuration, back with the pointer still on its item
        {5, 400, 300, -1},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << t.leaveBy << " at " << t.px << "," << t.py);
        calls.current = kScreenTitle;
        calls.source.now += 1000;  // past the key-repeat filter
        title.state = TitleScreen::kStateMenu;
        title.items.hover = title.items.keyIndex = t.leaveBy;
        Step(13);
        ASSERT_NE(calls.current, kScreenTitle);
        // The other screens hit-test where the pointer now rests.
        MoveTo(t.px, t.py);
        calls.input.HitTest(window);
        calls.current = kScreenTitle;
        title.Run();
        title.Run();
        ASSERT_EQ(title.state, TitleScreen::kStateMenu);
        EXPECT_EQ(title.items.hover, t.lit);
        calls.log.clear();
        Step(kInputLeftButton);
        if (t.lit < 0) {
            EXPECT_EQ(calls.current, kScreenTitle) << "a click on nothing starts nothing";
            EXPECT_FALSE(calls.Has("run"));
        }
    }
}

}  // namespace
