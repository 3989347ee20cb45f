#include "sound/MoviePlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "SoundFixtures.h"
#include "platform/ffmpeg/MovieFixture.h"
#include "platform/headless/Headless.h"
#include "platform/headless/HeadlessAudio.h"

namespace hl = platform::headless;

namespace {

const std::string& OneSecondMovie() {
  static std::string path = [] {
    std::string p = fixtures::ScratchDir() + "/movie.mpg";
    platform::ffmpeg::MovieFixture f;
    return platform::ffmpeg::WriteMovieFixture(p, f) ? p : std::string();
  }();
  return path;
}

bool Near(uint32_t got, uint32_t want, int tolerance = 48) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

// The peak of the left channel over the capture from at.
int Peak(size_t at) {
  const auto& c = hl::HeadlessAudio::instance().capture();
  int peak = 0;
  for (size_t i = at; i < c.size(); i += 2) peak = std::max(peak, std::abs(static_cast<int>(c[i])));
  return peak;
}

class MoviePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::Reset();
    hl::HeadlessAudio::instance().reset();
    ASSERT_FALSE(OneSecondMovie().empty());
    ASSERT_TRUE(OpenOutput());
  }
  // The audio output the game opens at start; movies are heard only through it.
  static bool OpenOutput() {
    auto& a = hl::HeadlessAudio::instance();
    return a.create() == platform::AudioResult::Ok && a.setCooperativeLevel() == platform::AudioResult::Ok &&
           a.setPrimaryFormat({2, 44100, 16}) == platform::AudioResult::Ok;
  }
  // Advances in frame-loop steps until the player reports the end; returns the time.
  uint32_t RunUntilEnd(MoviePlayer& p, uint32_t limit) {
    for (uint32_t t = 0; t < limit; t += 20) {
      hl::Advance(20);
      if (!p.Poll()) return t + 20;
    }
    return limit;
  }
};

}  // namespace

TEST_F(MoviePlayerTest, PlaysInItsRectangleAndCompletes) {
  MoviePlayer p;
  ASSERT_EQ(p.Init(0), 0);
  ASSERT_EQ(p.PlayInRect(OneSecondMovie().c_str(), MovieRect{100, 50, 160, 120}, 3), 0);
  EXPECT_EQ(p.MoviePlaying(), 1);
  EXPECT_NEAR(static_cast<double>(p.Duration()), 1e7, 1e6);  // 100-ns units
  const size_t at = hl::HeadlessAudio::instance().capture().size();
  hl::Advance(300);
  EXPECT_EQ(p.Poll(), 1);
  std::vector<uint32_t> screen(800 * 600, 0x123456);
  platform::ComposeMovieFrames(0, screen.data(), 800, 600, 800);
  EXPECT_TRUE(Near(screen[110 * 800 + 120], 0xFF0000)) << std::hex << screen[110 * 800 + 120];
  EXPECT_TRUE(Near(screen[110 * 800 + 240], 0x0000FF)) << std::hex << screen[110 * 800 + 240];
  EXPECT_EQ(screen[10 * 800 + 10], 0x123456u);
  EXPECT_EQ(screen[49 * 800 + 120], 0x123456u);
  EXPECT_EQ(screen[170 * 800 + 120], 0x123456u);
  EXPECT_TRUE(platform::MovieVisible(0));
  // The tone (half scale) reaches the mixer.
  EXPECT_NEAR(Peak(at), 16384, 3000);
  const uint32_t end = 300 + RunUntilEnd(p, 3000);
  EXPECT_GE(end, 900u);
  EXPECT_LE(end, 1400u);
  EXPECT_FALSE(platform::MovieVisible(0));
}

// No audio output (it failed to open, or was closed): the movie keeps time by the clock,
// shows its pictures, is silent and ends after its length.
TEST_F(MoviePlayerTest, WithoutAudioOutputPicturesShowAndTheClockEndsIt) {
  auto& audio = hl::HeadlessAudio::instance();
  for (const bool openFails : {true, false}) {
    SCOPED_TRACE(openFails ? "opening failed" : "closed");
    audio.reset();
    if (openFails) {
      audio.failStage(hl::HeadlessAudio::Stage::PrimaryFormat);
      ASSERT_FALSE(OpenOutput());
    }
    ASSERT_FALSE(audio.isOpen());
    MoviePlayer p;
    ASSERT_EQ(p.Init(0), 0);
    ASSERT_EQ(p.PlayInRect(OneSecondMovie().c_str(), MovieRect{0, 0, 160, 120}, 0), 0);
    const size_t at = audio.capture().size();
    hl::Advance(300);
    EXPECT_EQ(p.Poll(), 1);
    std::vector<uint32_t> screen(800 * 600, 0);
    platform::ComposeMovieFrames(0, screen.data(), 800, 600, 800);
    EXPECT_TRUE(Near(screen[60 * 800 + 20], 0xFF0000)) << std::hex << screen[60 * 800 + 20];
    EXPECT_TRUE(Near(screen[60 * 800 + 140], 0x0000FF)) << std::hex << screen[60 * 800 + 140];
    EXPECT_EQ(Peak(at), 0);
    const uint32_t end = 300 + RunUntilEnd(p, 3000);
    EXPECT_GE(end, 900u);
    EXPECT_LE(end, 1400u);
  }
}

TEST_F(MoviePlayerTest, VolumeReachesTheMixerAndLoopRepeats) {
  MoviePlayer p;
  ASSERT_EQ(p.Init(0), 0);
  ASSERT_EQ(p.PlayInRect(OneSecondMovie().c_str(), MovieRect{0, 0, 80, 60}, 0), 0);
  EXPECT_EQ(p.SetVolume(-600, -1), 1);
  p.SetLoop(1);
  hl::Advance(200);
  const size_t at = hl::HeadlessAudio::instance().capture().size();
  hl::Advance(300);
  EXPECT_NEAR(Peak(at), 16384 * 0.501, 1500);
  EXPECT_EQ(RunUntilEnd(p, 2500), 2500u);  // still playing after two and a half passes
  const size_t late = hl::HeadlessAudio::instance().capture().size();
  hl::Advance(200);
  EXPECT_GT(Peak(late), 5000);  // the repeat has sound too
  p.Stop(0);
  EXPECT_EQ(p.Loop(), 0);
  EXPECT_EQ(p.Poll(), 0);
}

TEST_F(MoviePlayerTest, RateAndPause) {
  MoviePlayer p;
  ASSERT_EQ(p.Init(0), 0);
  ASSERT_EQ(p.PlayInRect(OneSecondMovie().c_str(), MovieRect{0, 0, 80, 60}, 1), 0);
  p.Pause(1);
  EXPECT_EQ(RunUntilEnd(p, 2000), 2000u);  // paused: the clock stands
  p.Resume(1);
  p.SetRate(2.0, 1);
  const uint32_t end = RunUntilEnd(p, 2000);
  EXPECT_GE(end, 400u);
  EXPECT_LE(end, 700u);
}

TEST_F(MoviePlayerTest, PlayerRules) {
  MoviePlayer p;
  platform::FailNextMovieSlotCreation();
  EXPECT_EQ(p.Init(0), 1);
  EXPECT_EQ(p.Initialised(), 0);
  EXPECT_EQ(p.Play(OneSecondMovie().c_str(), 0), MoviePlayer::kResultFail);
  ASSERT_EQ(p.Init(0), 0);
  EXPECT_EQ(p.Init(0), 0);
  // Volume outside the range changes nothing.
  EXPECT_EQ(p.SetVolume(1, -1), 0);
  EXPECT_EQ(p.SetVolume(-10001, -1), 0);
  EXPECT_EQ(p.SetVolume(0, -1), 1);
  // Slot numbers outside 0..9 do nothing.
  EXPECT_EQ(p.PlayInRect(OneSecondMovie().c_str(), MovieRect{0, 0, 10, 10}, 10), MoviePlayer::kResultFail);
  EXPECT_EQ(p.PlayInRect(OneSecondMovie().c_str(), MovieRect{0, 0, 10, 10}, -1), MoviePlayer::kResultFail);
  p.Pause(-1);
  p.Resume(12);
  p.SetRate(2.0, 99);
  p.Stop(10);
  EXPECT_EQ(p.Play("no such movie.mpg", 0), MoviePlayer::kResultFail);
  const std::string junk = fixtures::WriteFile("junk.mpg", fixtures::Bytes(5000, 0x47));
  EXPECT_EQ(p.PlayInRect(junk.c_str(), MovieRect{0, 0, 10, 10}, 2), MoviePlayer::kResultFail);
  EXPECT_EQ(p.MoviePlaying(), 0);
  ASSERT_EQ(p.Play(OneSecondMovie().c_str(), 0), 0);
  EXPECT_EQ(p.MovieName(), OneSecondMovie());
  // A second Play while one runs only stops the first.
  EXPECT_EQ(p.Play(OneSecondMovie().c_str(), 0), MoviePlayer::kResultFail);
  EXPECT_EQ(p.MoviePlaying(), 0);
  EXPECT_FALSE(platform::MovieVisible(0));
  p.Shutdown(1);
  EXPECT_EQ(p.Poll(), 0);
  p.Pause(0);
  p.Resume(0);
  p.Stop(0);
}

// Files whose timing claims hours: frames of ten hours each, a timestamp that jumps ten
// hours ahead, sound at 1 Hz. Each is refused or ends within seconds of its real content, so the logo
// (which input does not shorten) never holds the game.
TEST_F(MoviePlayerTest, AMovieClaimingHoursEndsWithinSeconds) {
  const std::string dir = fixtures::ScratchDir();
  auto write = [](const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  // YUV4MPEG: 16 x 16, three frames at one frame per ten hours.
  std::string slow = "YUV4MPEG2 W16 H16 F1:36000 Ip A1:1 C420jpeg\n";
  for (int i = 0; i < 3; ++i) slow += "FRAME\n" + std::string(16 * 16 * 3 / 2, char(0x80));
  write(dir + "/slow.y4m", slow);
  // A WAV of 8-bit samples at 1 Hz: 4,000 samples would be over an hour.
  std::string wav = "RIFF" + std::string(4, '\0') + "WAVEfmt ";
  auto u16 = [&](uint32_t v) { wav += char(v & 0xFF), wav += char(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  u32(16), u16(1), u16(1), u32(1), u32(1), u16(1), u16(8);
  wav += "data";
  u32(4000);
  wav += std::string(4000, char(0x90));
  write(dir + "/one_hertz.wav", wav);
  // The one-second movie with its last frame's timestamp moved ten hours on.
  std::ifstream in(OneSecondMovie(), std::ios::binary);
  std::string jump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(jump.empty());
  size_t last = std::string::npos;
  for (size_t i = jump.find(std::string("\0\0\1\xE0", 4)); i != std::string::npos;
       i = jump.find(std::string("\0\0\1\xE0", 4), i + 1))
    if ((uint8_t(jump[i + 6]) & 0xE0) == 0x20) last = i;  // an MPEG-1 header with a timestamp
  ASSERT_NE(last, std::string::npos);
  jump[last + 6] = char((uint8_t(jump[last + 6]) & 0xF1) | 0x0E);  // the top bits of the 33
  write(dir + "/jump.mpg", jump);

  for (const char* name : {"slow.y4m", "one_hertz.wav", "jump.mpg"}) {
    SCOPED_TRACE(name);
    MoviePlayer p;
    ASSERT_EQ(p.Init(0), 0);
    // Refused, or played to an end.
    if (p.PlayInRect((dir + "/" + name).c_str(), MovieRect{0, 0, 16, 16}, 0) == 0) {
      EXPECT_LE(RunUntilEnd(p, 60000), 40000u);
    }
  }
}
