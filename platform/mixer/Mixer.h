#pragma once
// The software mixer behind both audio backends: secondary buffers mixed into
// 44.1 kHz stereo 16-bit output with integer gains, so the same input always gives
// the same samples. One mutex guards every buffer; render() takes it, and so does
// every buffer operation, so the SDL audio thread and the window thread can meet.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Audio.h"

namespace platform {

class MixerBuffer;

// Q16 gain for a level in hundredths of a decibel: 65536 at 0, 0 at -10000 and below.
int32_t mixerGainQ16(int32_t hundredthsDb);
// Left and right gains for a volume and a pan: a positive pan attenuates the left
// side by pan/100 dB, a negative one the right side.
void mixerPanGains(int32_t volume, int32_t pan, int32_t* left, int32_t* right);

class Mixer {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kChannels = 2;

  // Something that adds its own samples (movie audio) to the mix.
  class Source {
   public:
    virtual ~Source() = default;
    // Adds frames of stereo 44.1 kHz samples into acc (2 × frames values). Called
    // with the mixer's lock held.
    virtual void mixInto(int32_t* acc, size_t frames) = 0;
  };

  Mixer();
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  AudioResult createBuffer(const AudioBufferDesc& desc, std::unique_ptr<AudioBuffer>* out);
  // Renders frames of interleaved stereo into out.
  void render(int16_t* out, size_t frames);

  void addSource(Source* s);
  void removeSource(Source* s);

  // Test hooks: the next lock of any buffer fails with r; every buffer becomes lost.
  void failNextLock(AudioResult r);
  void markAllLost();

  std::mutex& mutex() { return mutex_; }

 private:
  friend class MixerBuffer;
  void detach(MixerBuffer* b);

  std::mutex mutex_;
  std::vector<MixerBuffer*> buffers_;
  std::vector<Source*> sources_;
  std::vector<int32_t> acc_;
  AudioResult nextLockFailure_ = AudioResult::Ok;
};

// The mixer of the backend in use (the headless one when VELM_PLATFORM=headless).
Mixer& ActiveMixer();

}  // namespace platform
