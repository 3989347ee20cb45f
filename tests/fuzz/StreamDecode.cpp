// The music stream over damaged files: WAV header scan, Ogg set-up and the looping
// decode into the ring's segments.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "FuzzFolder.h"
#include "platform/headless/HeadlessAudio.h"
#include "sound/StreamBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzFolder() + "stream.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  auto& audio = platform::headless::HeadlessAudio::instance();
  audio.create();
  StreamBuffer s;
  s.Open(path.c_str());
  if (s.CreateNext(&audio) != 0) return 0;
  s.PlayLoop(0, 0);
  std::vector<uint8_t> segment(s.SegmentSize());
  for (int i = 0; i < 20; ++i) s.FillRegion(segment.data(), static_cast<uint32_t>(segment.size()));
  s.Stop(0);
  s.Play(0);
  for (int i = 0; i < 20; ++i) s.FillRegion(segment.data(), static_cast<uint32_t>(segment.size()));
  return 0;
}
