/*
 * Tests AppContext's movie playback on the headless backend, reading the 800x600 output pixel by
 * pixel. The fixture writes a one-second clip into a program folder, attaches the movie player to
 * a window and presents a plain game picture. Each test then starts movies, moves the virtual
 * clock by hand and checks the picture, the playing state or the save record. System and save data
 * are globals, so the fixture sets them before a test and puts them back after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/AppTexts.h"
#include "app/SystemData.h"
#include "platform/Volumes.h"
#include "platform/Window.h"
#include "platform/ffmpeg/MovieFixture.h"
#include "platform/headless/Headless.h"
#include "platform/headless/HeadlessAudio.h"
#include "script/SaveData.h"
#include "sound/MoviePlayer.h"

namespace {

namespace fs = std::filesystem;
namespace hl = platform::headless;

// Its three channels differ, and it is neither black nor a clip colour, so an exact comparison
// tells the game picture from the movie and from a clear.
constexpr uint32_t kGame = 0x406080;

// Compares channel by channel because video coding shifts colours: 0xE01020 passes for 0xFF0000,
// being off by 31, 16 and 32.
bool Near(uint32_t got, uint32_t want, int tolerance = 48) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

struct MovieFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(platform::UseBackend(platform::BackendKind::Headless));
        hl::Reset();
        hl::HeadlessAudio::instance().reset();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(VELM_BINARY_DIR) / "app_tmp" / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(root);
        game = root / "game";
        disc = root / "disc";
        fs::create_directories(game / "movie");
        fs::create_directories(disc / "setup" / "movie");
        platform::ffmpeg::MovieFixture one;  // one second, red left half, blue right half
        ASSERT_TRUE(platform::ffmpeg::WriteMovieFixture((game / "movie" / "clip.mpg").string(), one));
        saved = g_SystemData.block;
        // With this flag set a movie is remembered but not played, as the last test relies on.
        g_SystemData.block.globalFlags[10] = 0;
        g_SystemData.block.musicVolume = 100;
        g_SaveData.ResetCurrent();
        g_MoviePaused = 0;
        ctx.programFolder.Assign((game.string() + "/").c_str());
        ctx.discLabel.Assign(kDiscLabel);
        window = platform::CreateMainWindow("movie test", platform::DefWindowProc);
        ASSERT_NE(window, 0u);
        ctx.mainWindow = window;
        ASSERT_EQ(ctx.MovieAttach(), 0);
        // The game's picture, presented once.
        std::vector<uint32_t> picture(800 * 600, kGame);
        platform::Picture p;
        p.pixels = picture.data();
        p.width = 800;
        p.height = 600;
        p.pitch = 800 * 4;
        // The pixel buffer ends with SetUp, yet tests expect this colour again after a movie, so
        // they depend on the backend keeping a copy.
        ASSERT_TRUE(platform::Present(window, p));
    }
    void TearDown() override {
        ctx.ReleaseMovie();
        platform::DestroyWindow(window);
        g_SystemData.block = saved;
        g_SaveData.ResetCurrent();
        g_MoviePaused = 0;
        platform::ClearDiscsForTest();
        hl::Reset();
    }
    uint32_t Pixel(int x, int y) { return hl::FrameBuffer()[size_t(y) * 800 + x]; }
    // Advances in frame-loop steps until the movie ends; the time it took.
    uint32_t RunUntilEnd(uint32_t limit) {
        // The limit comes back when no end is seen, but an end first seen on the last step gives
        // the same number.
        for (uint32_t t = 0; t < limit; t += 20) {
            hl::Advance(20);
            if (!ctx.MoviePoll())
                return t + 20;
        }
        return limit;
    }

    AppContext ctx;
    SystemDataBlock saved{};
    fs::path root, game, disc;
    platform::WindowHandle window = 0;
};

TEST_F(MovieFixture, RememberedMovieLoopsInItsRectangleOverTheKeptGamePicture) {
    const MovieRect rect{100, 50, 160, 120};
    ASSERT_EQ(ctx.PlayMovieRemember("clip.mpg", &rect, 3), 0);
    EXPECT_EQ(ctx.moviePlayer->Loop(), 1);
    EXPECT_STREQ(g_SaveData.Current().movieName, "clip.mpg");
    EXPECT_EQ(g_SaveData.Current().movieRect[0], 100);
    EXPECT_EQ(g_SaveData.Current().movieRect[3], 120);
    // The output is redrawn as frames fall due, with no present from the game.
    const uint32_t presents = hl::PresentCount();
    hl::Advance(300);
    EXPECT_GT(hl::PresentCount(), presents);
    // The rectangle spans x 100 to 259 and y 50 to 169, and its two colours meet at x 180. The
    // probes lie in either half, one column left of it and one row below it.
    EXPECT_TRUE(Near(Pixel(120, 110), 0xFF0000)) << std::hex << Pixel(120, 110);
    EXPECT_TRUE(Near(Pixel(240, 110), 0x0000FF)) << std::hex << Pixel(240, 110);
    EXPECT_EQ(Pixel(99, 110), kGame);
    EXPECT_EQ(Pixel(120, 170), kGame);
    // Looped: still playing after two lengths.
    EXPECT_EQ(RunUntilEnd(2000), 2000u);
    // Stopped: the game's picture shows again where the movie was.
    ctx.StopAllMovies(0);
    // StopAllMovies(0) leaves this movie running; the call with -1 takes it down.
    EXPECT_EQ(ctx.MoviePoll(), 1);
    ctx.StopAllMovies(-1);
    hl::Advance(40);
    EXPECT_EQ(Pixel(120, 110), kGame);
    EXPECT_FALSE(platform::MovieVisible(window));
}

TEST_F(MovieFixture, DiscFallbackPauseAndRate) {
    platform::ffmpeg::MovieFixture one;
    ASSERT_TRUE(platform::ffmpeg::WriteMovieFixture((disc / "setup" / "movie" / "d.mpg").string(), one));
    const MovieRect rect{0, 0, 80, 60};
    // The clip exists only under the disc's setup folder, so it can't be found until a drive with
    // the expected label is present.
    EXPECT_NE(ctx.PlayMovie("d.mpg", &rect, 1), 0);  // no disc yet
    platform::DriveInfo d;
    d.letter = 'D';
    d.type = platform::DRIVE_CDROM;
    d.root = disc.string();
    d.label = kDiscLabel;
    platform::SetDiscsForTest({d});
    ASSERT_EQ(ctx.PlayMovie("d.mpg", &rect, 1), 0);
    EXPECT_EQ(ctx.moviePlayer->Loop(), 0);
    EXPECT_STREQ(g_SaveData.Current().movieName, "");
    const uint32_t normal = RunUntilEnd(3000);
    EXPECT_GE(normal, 800u);
    EXPECT_LT(normal, 3000u);
    // Rate 20 is twice the speed.
    ASSERT_EQ(ctx.PlayMovie("clip.mpg", &rect, 1), 0);
    ctx.SetMovieRate(1, 20);
    // Double speed would ideally take half the time; three quarters leaves slack. A normal run of
    // 1000 ms allows anything under 750.
    EXPECT_LT(RunUntilEnd(3000), normal * 3 / 4);
    // Paused, the movie holds; resumed, it ends.
    ASSERT_EQ(ctx.PlayMovie("clip.mpg", &rect, 0), 0);
    ctx.ToggleMoviePause(0);
    EXPECT_EQ(g_MoviePaused, 1);
    // Two clip lengths pass here, so a movie that ran on under the pause would have ended.
    hl::Advance(2000);
    EXPECT_EQ(ctx.MoviePoll(), 1);
    ctx.ToggleMoviePause(0);
    EXPECT_EQ(g_MoviePaused, 0);
    EXPECT_LT(RunUntilEnd(3000), 3000u);
}

TEST_F(MovieFixture, SkippedMoviesAreRememberedAndClearingNeedsAName) {
    g_SystemData.block.globalFlags[10] = 1;
    const std::string longName(400, 'm');
    EXPECT_EQ(ctx.PlayMovieRemember(longName.c_str(), nullptr, 0), 0);
    EXPECT_EQ(ctx.moviePlayer->MoviePlaying(), 0);
    const SaveRecord& r = g_SaveData.Current();
    // The name is cut to leave room for the terminator, and a null rectangle is stored as the
    // whole 800x600 screen.
    EXPECT_EQ(std::string(r.movieName), longName.substr(0, sizeof r.movieName - 1));
    const int32_t whole[4] = {0, 0, 800, 600};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r.movieRect[i], whole[i]);
    ctx.ReleaseMovieAndForget();
    EXPECT_EQ(r.movieName[0], '\0');

    // The clear paints black only for a remembered movie that was not skipped.
    ASSERT_EQ(ctx.InitDisplay(window, 800, 600), 1);
    g_SystemData.block.globalFlags[10] = 0;
    ctx.StopMovieAndClear();
    hl::Advance(20);
    EXPECT_EQ(Pixel(400, 300), kGame);
    ASSERT_EQ(ctx.MovieAttach(), 0);
    const MovieRect rect{0, 0, 80, 60};
    ASSERT_EQ(ctx.PlayMovieRemember("clip.mpg", &rect, 0), 0);
    hl::Advance(100);
    ctx.StopMovieAndClear();
    EXPECT_EQ(ctx.MoviePoll(), 0);
    hl::Advance(20);
    // This point lies outside the 80x60 movie, so black here shows that the clear reaches beyond
    // the movie's rectangle.
    EXPECT_EQ(Pixel(400, 300), 0u);
    EXPECT_EQ(Pixel(10, 10), 0u);
}

} // namespace
