// Movies on the SDL backend when no audio output could be opened: nothing takes the
// movie's samples, so it must keep time by the real clock, show its pictures and end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/Audio.h"
#include "platform/Movie.h"
#include "platform/Window.h"
#include "platform/ffmpeg/MovieFixture.h"

namespace {

namespace fs = std::filesystem;

bool Near(uint32_t got, uint32_t want, int tolerance = 48) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

TEST(SdlMovie, WithoutAudioOutputTheMovieShowsAndEndsByTheClock) {
  ASSERT_TRUE(platform::UseBackend(platform::BackendKind::Sdl));
  // A driver that does not exist: the audio device cannot open, as without a sound server.
  setenv("SDL_AUDIODRIVER", "velm-none", 1);
  auto& audio = platform::audioDevice();
  EXPECT_NE(audio.create(), platform::AudioResult::Ok);
  ASSERT_FALSE(audio.isOpen());

  const fs::path dir = fs::path(VELM_BINARY_DIR) / "platform_tmp" / "sdl_movie";
  fs::create_directories(dir);
  for (const bool withSound : {true, false}) {
    SCOPED_TRACE(withSound ? "movie with sound" : "movie without sound");
    platform::ffmpeg::MovieFixture f;
    f.frames = 10;  // 0.4 s
    f.audio = withSound;
    const fs::path path = dir / (withSound ? "sound.mpg" : "silent.mpg");
    ASSERT_TRUE(platform::ffmpeg::WriteMovieFixture(path.string(), f));
    auto slot = platform::CreateMovieSlot(0);
    ASSERT_NE(slot, nullptr);
    ASSERT_TRUE(slot->open(path.string().c_str()));
    EXPECT_EQ(slot->hasAudio(), withSound);
    slot->setRect(0, 0, 160, 120);
    slot->setVisible(true);
    ASSERT_TRUE(slot->pause());
    ASSERT_TRUE(slot->run());

    // Real time: polled as the frame loop would, with a generous limit.
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
    bool completed = false;
    bool pictured = false;
    while (!completed && elapsed() < std::chrono::seconds(10)) {
      completed = slot->pollEvent() == platform::MovieEvent::Complete;
      int32_t w = 0, h = 0;
      if (const uint32_t* px = slot->frame(&w, &h); px && w == 160 && h == 120)
        pictured = pictured || (Near(px[60 * 160 + 20], 0xFF0000) && Near(px[60 * 160 + 140], 0x0000FF));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(completed) << "the movie never ended";
    EXPECT_TRUE(pictured);
    EXPECT_GE(elapsed(), std::chrono::milliseconds(300)) << "ended before its length";
  }
  unsetenv("SDL_AUDIODRIVER");
  audio.close();
}

}  // namespace
