#pragma once
#include <cstdint>

// channel << 16 | buffer copy (low 16 bits).
using SoundHandle = int32_t;

// The fixed channels; 0 and 2 are never used, sounds and streams get channels from 5.
enum SoundChannel : int32_t {
  kVoiceChannel = 1,
  kEffectChannel = 3,
  kLoopEffectChannel = 4,
  kFirstFreeChannel = 5,
};

constexpr SoundHandle MakeSoundHandle(int32_t channel, int32_t copy) {
  return static_cast<SoundHandle>(static_cast<uint32_t>(channel) << 16 | (static_cast<uint32_t>(copy) & 0xFFFF));
}
