#pragma once
// Audio output: one device mixing secondary buffers into 44.1 kHz stereo, 16 bits.
// Buffers behave like the sound buffers the game was written for: lock/unlock of
// one or two regions, one-shot or looping play, play and write cursors, volume in
// hundredths of a decibel, pan and (when asked for at creation) frequency.
#include <cstdint>
#include <memory>

namespace platform {

enum class AudioResult : int32_t {
  Ok = 0,
  Failed,           // generic failure
  InvalidParam,
  InvalidCall,
  PrioLevelNeeded,
  BufferLost,
  OutOfMemory,
  Unsupported,      // effects, 3D, full-screen video and the like
  ControlUnavailable,
  NotInitialised,
};

// The result names the game shows in its lock-failure box ("DSERR_INVALIDPARAM" ...);
// nullptr for results that have no such box.
const char* audioResultBoxName(AudioResult r);

struct AudioFormat {
  int channels = 2;
  int rate = 44100;
  int bits = 16;
  int blockAlign() const { return channels * bits / 8; }
  int bytesPerSecond() const { return rate * blockAlign(); }
  // 8- or 16-bit PCM, mono or stereo, any rate from 100 Hz to 100 kHz.
  bool playable() const;
};

// Status bits, as the game tests them.
constexpr uint32_t kAudioPlaying = 0x1;
constexpr uint32_t kAudioLost = 0x2;
constexpr uint32_t kAudioLooping = 0x4;

constexpr int32_t kAudioVolumeMin = -10000;  // silence
constexpr int32_t kAudioVolumeMax = 0;
constexpr int32_t kAudioPanLeft = -10000;
constexpr int32_t kAudioPanRight = 10000;
constexpr uint32_t kAudioFrequencyMin = 100;
constexpr uint32_t kAudioFrequencyMax = 100000;

struct AudioBufferDesc {
  AudioFormat format;
  uint32_t bytes = 0;
  bool frequencyControl = false;  // static sounds have it; the music ring does not
};

class AudioBuffer {
 public:
  virtual ~AudioBuffer() = default;
  // entire = true locks the whole buffer whatever offset and bytes say. The second
  // region is non-null only when the range wraps past the end of the buffer.
  virtual AudioResult lock(uint32_t offset, uint32_t bytes, bool entire, void** p1, uint32_t* n1,
                           void** p2, uint32_t* n2) = 0;
  virtual AudioResult unlock(void* p1, uint32_t n1, void* p2, uint32_t n2) = 0;
  virtual AudioResult play(bool looping) = 0;
  virtual AudioResult stop() = 0;  // keeps the position
  virtual AudioResult status(uint32_t* bits) = 0;
  virtual AudioResult restore() = 0;
  virtual AudioResult setPosition(uint32_t byteOffset) = 0;
  virtual AudioResult cursors(uint32_t* play, uint32_t* write) = 0;
  virtual AudioResult setVolume(int32_t hundredthsDb) = 0;
  virtual AudioResult volume(int32_t* out) = 0;
  virtual AudioResult setPan(int32_t pan) = 0;
  virtual AudioResult pan(int32_t* out) = 0;
  virtual AudioResult setFrequency(uint32_t hz) = 0;
  virtual AudioResult frequency(uint32_t* out) = 0;
  // Effects and 3D are not mixed; these report it.
  virtual AudioResult setEffects(int count) { return count == 0 ? AudioResult::Ok : AudioResult::Unsupported; }
  virtual uint32_t size() const = 0;
  virtual AudioFormat format() const = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // The three opening stages the game tells apart: the device, its cooperative
  // level and the primary (output) format.
  virtual AudioResult create() = 0;
  virtual AudioResult setCooperativeLevel() = 0;
  virtual AudioResult setPrimaryFormat(const AudioFormat& f) = 0;
  virtual AudioResult createBuffer(const AudioBufferDesc& desc, std::unique_ptr<AudioBuffer>* out) = 0;
  // No 3D listener in this mixer.
  virtual AudioResult createListener() { return AudioResult::Unsupported; }
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
};

// The process's device: the headless one when VELM_PLATFORM=headless, else SDL's.
AudioDevice& audioDevice();

}  // namespace platform
