/*
 * Plays a looping buffer on the headless audio device and checks the sound it captures, in memory
 * and as a WAV file read back from disk. Frames are rendered as Advance moves virtual time, 44.1
 * for each millisecond. The device is one shared instance, so each test resets it before use and
 * again at its end.
 */
#include "platform/headless/HeadlessAudio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/headless/Headless.h"

namespace hl = platform::headless;

TEST(HeadlessAudio, RendersExactlyTheElapsedFramesAndWritesThemAsWav) {
  hl::Reset();
  auto& audio = hl::HeadlessAudio::instance();
  audio.reset();
  ASSERT_EQ(audio.create(), platform::AudioResult::Ok);
  ASSERT_EQ(audio.setCooperativeLevel(), platform::AudioResult::Ok);
  ASSERT_EQ(audio.setPrimaryFormat({2, 44100, 16}), platform::AudioResult::Ok);
  std::unique_ptr<platform::AudioBuffer> b;
  // 2,000 bytes of 16-bit mono are 1,000 frames.
  ASSERT_EQ(audio.createBuffer({{1, 44100, 16}, 2000, false}, &b), platform::AudioResult::Ok);
  void* p;
  uint32_t n;
  b->lock(0, 0, true, &p, &n, nullptr, nullptr);
  // Each sample holds its own frame number, so a captured value tells which frame was playing.
  for (uint32_t i = 0; i < n / 2; ++i) static_cast<int16_t*>(p)[i] = static_cast<int16_t>(i);
  b->unlock(p, n, nullptr, 0);
  b->play(true);
  // 7 ms steps do not divide into whole frames; the total still comes out exact.
  for (int i = 0; i < 10; ++i) hl::Advance(7);
  // 70 ms are 3,087 frames. One step is 308.7, and dropping the fraction each time would give only
  // 3,080.
  EXPECT_EQ(audio.capturedFrames(), 70u * 44100 / 1000);
  // The capture is interleaved stereo, hence the factor 2; frame 1,500 is frame 500 of the second
  // pass.
  EXPECT_EQ(audio.capture()[2 * 1500], 500);  // looped once over 1,000 frames
  const std::string path = (std::filesystem::temp_directory_path() / "velm_headless_capture.wav").string();
  ASSERT_TRUE(audio.writeCaptureWav(path));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Room for more than the 44 header bytes, so a file that is too long shows up in the size check.
  std::vector<uint8_t> wav(64 + audio.capture().size() * 2);
  wav.resize(std::fread(wav.data(), 1, wav.size(), f));
  std::fclose(f);
  std::remove(path.c_str());
  ASSERT_EQ(wav.size(), 44 + audio.capture().size() * 2);
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(std::memcmp(wav.data() + 44, audio.capture().data(), audio.capture().size() * 2), 0);
  audio.reset();
}

// A capture begun after the start is written behind the silence of the time before it,
// so a file's frame n is heard n / 44100 s after the start of virtual time.
TEST(HeadlessAudio, CaptureBegunLateIsWrittenBehindItsLeadingSilence) {
  hl::Reset();
  auto& audio = hl::HeadlessAudio::instance();
  // Time must pass before the reset, as the reset fixes the capture's origin: 100 ms are 4,410
  // frames.
  hl::Advance(100);
  audio.reset();
  EXPECT_EQ(audio.captureOrigin(), 4410u);
  ASSERT_EQ(audio.create(), platform::AudioResult::Ok);
  ASSERT_EQ(audio.setCooperativeLevel(), platform::AudioResult::Ok);
  ASSERT_EQ(audio.setPrimaryFormat({2, 44100, 16}), platform::AudioResult::Ok);
  std::unique_ptr<platform::AudioBuffer> b;
  ASSERT_EQ(audio.createBuffer({{1, 44100, 16}, 2000, false}, &b), platform::AudioResult::Ok);
  void* p;
  uint32_t n;
  b->lock(0, 0, true, &p, &n, nullptr, nullptr);
  // A constant, because a ramp would begin with 0 and look like the silence before it.
  for (uint32_t i = 0; i < n / 2; ++i) static_cast<int16_t*>(p)[i] = 1000;
  b->unlock(p, n, nullptr, 0);
  b->play(true);
  hl::Advance(10);
  const std::string path = (std::filesystem::temp_directory_path() / "velm_headless_lead.wav").string();
  ASSERT_TRUE(audio.writeCaptureWav(path, audio.captureOrigin()));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> wav(44 + (4410 + 441) * 4 + 16);
  wav.resize(std::fread(wav.data(), 1, wav.size(), f));
  std::fclose(f);
  std::remove(path.c_str());
  ASSERT_EQ(wav.size(), 44u + (4410 + 441) * 4);
  uint32_t data;
  // Offset 40 holds the size of the sample data, which must count the silent frames too.
  std::memcpy(&data, wav.data() + 40, 4);
  EXPECT_EQ(data, (4410u + 441) * 4);
  // Joins the two little-endian bytes of a frame's left sample; a stereo frame takes four bytes.
  auto sample = [&](size_t frame) { return int16_t(wav[44 + frame * 4] | wav[45 + frame * 4] << 8); };
  EXPECT_EQ(sample(4409), 0);
  EXPECT_NE(sample(4410), 0);
  EXPECT_EQ(sample(4410), audio.capture()[0]);
  audio.reset();
}
