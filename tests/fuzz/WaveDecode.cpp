// The WAV reader: chunk walk, word-scan fallback and format checks.
#include <cstddef>
#include <cstdint>

#include "sound/SoundData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WaveLayout layout;
  ParseWaveLayout(data, size, &layout);
  SoundData d;
  if (d.LoadWaveFrom(data, size) == 1) d.WriteWaveImage();
  return 0;
}
