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
  ASSERT_EQ(audio.createBuffer({{1, 44100, 16}, 2000, false}, &b), platform::AudioResult::Ok);
  void* p;
  uint32_t n;
  b->lock(0, 0, true, &p, &n, nullptr, nullptr);
  for (uint32_t i = 0; i < n / 2; ++i) static_cast<int16_t*>(p)[i] = static_cast<int16_t>(i);
  b->unlock(p, n, nullptr, 0);
  b->play(true);
  // 7 ms steps do not divide into whole frames; the total still comes out exact.
  for (int i = 0; i < 10; ++i) hl::Advance(7);
  EXPECT_EQ(audio.capturedFrames(), 70u * 44100 / 1000);
  EXPECT_EQ(audio.capture()[2 * 1500], 500);  // looped once over 1,000 frames
  const std::string path = (std::filesystem::temp_directory_path() / "velm_headless_capture.wav").string();
  ASSERT_TRUE(audio.writeCaptureWav(path));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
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
