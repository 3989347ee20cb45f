#pragma once
// SDL audio: the mixer runs on SDL's audio thread, under the mixer's lock.
#include <cstdint>

#include "platform/Audio.h"
#include "platform/mixer/Mixer.h"

namespace platform::sdl {

class SdlAudio final : public AudioDevice {
 public:
  static SdlAudio& instance();

  AudioResult create() override;
  AudioResult setCooperativeLevel() override;
  AudioResult setPrimaryFormat(const AudioFormat& f) override;
  AudioResult createBuffer(const AudioBufferDesc& desc, std::unique_ptr<AudioBuffer>* out) override;
  void close() override;
  bool isOpen() const override { return device_ != 0; }
  Mixer& mixer() { return mixer_; }

 private:
  SdlAudio() = default;
  static void callback(void* user, uint8_t* stream, int len);
  Mixer mixer_;
  uint32_t device_ = 0;
  bool subsystem_ = false;
};

}  // namespace platform::sdl
