// The real SDL device, through SDL's disk audio driver: what the mixer plays reaches
// the file the driver writes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/sdl/SdlAudio.h"

TEST(SdlAudio, PlayedSoundReachesTheDiskDriverFile) {
  const std::string path = (std::filesystem::temp_directory_path() / "velm_sdl_disk_audio.raw").string();
  std::remove(path.c_str());
  // SDL picks its driver from the environment when audio is opened, so these must be set before
  // create().
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "5", 1);
  auto& audio = platform::sdl::SdlAudio::instance();
  if (audio.create() != platform::AudioResult::Ok) GTEST_SKIP() << "SDL audio unavailable";
  ASSERT_EQ(audio.setCooperativeLevel(), platform::AudioResult::Ok);
  ASSERT_EQ(audio.setPrimaryFormat({2, 44100, 16}), platform::AudioResult::Ok);
  // A tenth of a second of one constant level, so looping leaves no seam and the samples are easy
  // to recognise in the file.
  std::vector<int16_t> level(2 * 4410, 1234);
  std::unique_ptr<platform::AudioBuffer> b;
  ASSERT_EQ(audio.createBuffer({{2, 44100, 16}, static_cast<uint32_t>(level.size() * 2), true}, &b),
            platform::AudioResult::Ok);
  void* p;
  uint32_t n;
  ASSERT_EQ(b->lock(0, 0, true, &p, &n, nullptr, nullptr), platform::AudioResult::Ok);
  std::memcpy(p, level.data(), n);
  b->unlock(p, n, nullptr, 0);
  // Looped, because the wait below is for 44100 * 4 bytes, one second of output, and gives up
  // after about two seconds.
  b->play(true);
  // Real time here: the driver's thread writes as it goes.
  for (int i = 0; i < 200 && std::filesystem::file_size(path) < 44100 * 4; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The buffer is released before the device closes, and the file is read only after that, when
  // the driver has finished writing.
  b->stop();
  b.reset();
  audio.close();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<int16_t> out(1 << 20);
  out.resize(std::fread(out.data(), 2, out.size(), f));
  std::fclose(f);
  std::remove(path.c_str());
  size_t heard = 0;
  for (int16_t s : out) heard += s == 1234;
  // One pass holds 8820 samples, so half a pass is enough and silence around it does no harm.
  EXPECT_GT(heard, 4410u);
}
