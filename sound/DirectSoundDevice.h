#pragma once
// The sound device: a table of channels, each holding at most one sound (a static
// SoundBuffer or a streaming StreamBuffer), addressed by handles. Every handle
// operation checks the channel and the copy and does nothing for an empty channel.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Audio.h"
#include "sound/SoundBuffer.h"
#include "sound/SoundDevice.h"

class DirectSoundDevice : public SoundDevice {
 public:
  static constexpr int32_t kResultFail = static_cast<int32_t>(0x80004005);           // E_FAIL
  static constexpr int32_t kResultNotInitialised = static_cast<int32_t>(0x800401F0);  // CO_E_NOTINITIALIZED
  static constexpr int32_t kDefaultChannels = 100;
  static constexpr int32_t kMaxCopies = SoundBuffer::kMaxCopies;

  DirectSoundDevice();
  ~DirectSoundDevice() override;

  void Shutdown() override;
  SoundHandle AcquireHandle(int32_t channel) override;
  int32_t CreateSound(const char* name, int32_t copies) override;
  int32_t CreateStream(const char* name) override;
  void Play(SoundHandle h) override;
  void PlayLoop(SoundHandle h, int32_t loopStart) override;
  void Stop(SoundHandle h) override;
  int LoadIntoHandleChannel(SoundHandle h, const char* name) override;
  int IsPlaying(SoundHandle h) override;
  uint32_t GetDurationMs(SoundHandle h) override;
  void SetSoundOff(int32_t flag) override;
  void FreeChannel(SoundHandle h) override;
  void FreeAllChannels() override;
  void SetFrequency(SoundHandle h, int32_t hz) override;
  void SetFrequencyClamped(SoundHandle h, int32_t hz) override;
  void AdjustFrequency(SoundHandle h, int32_t delta) override;
  void SetPan(SoundHandle h, int32_t pan) override;
  void SetPanClamped(SoundHandle h, int32_t pan) override;
  void AdjustPan(SoundHandle h, int32_t delta) override;
  void PanLeft(SoundHandle h) override;
  void PanRight(SoundHandle h) override;
  void SetVolume(SoundHandle h, int32_t volume) override;
  void SetVolumeClamped(SoundHandle h, int32_t volume) override;
  void AdjustVolume(SoundHandle h, int32_t delta) override;
  void PlayLoopFromMs(SoundHandle h, int32_t ms) override;
  void FadeOut(SoundHandle h, int32_t seconds) override;
  void FadeIn(SoundHandle h, int32_t seconds) override;
  void StopAll() override;
  int LoadEffect(const char* name) override;
  void FadeInMusic(SoundHandle h) override;
  void FadeOutMusic(SoundHandle h, int32_t seconds) override;
  void RemoveEffects(SoundHandle h) override;
  void SetEcho(SoundHandle h, const void* params) override;
  void SetChorus(SoundHandle h, const void* params) override;
  void SetCompressor(SoundHandle h, const void* params) override;
  void SetDistortion(SoundHandle h, const void* params) override;
  void SetFlanger(SoundHandle h, const void* params) override;
  void SetGargle(SoundHandle h, const void* params) override;
  void SetParamEq(SoundHandle h, const void* params) override;
  void SetReverb(SoundHandle h, int32_t preset, const void* params) override;
  uint32_t GetDataSize(SoundHandle h) override;
  uint32_t GetPositionMs(SoundHandle h) override;
  // No 3D listener in this mixer: 0.
  virtual int CreateListener();
  virtual int32_t FindFreeChannel();
  virtual void SplitHandle(SoundHandle h, int32_t* channel, int32_t* copy);
  virtual int LoadIntoChannel(int32_t channel, const char* name);
  virtual int32_t Init(platform::WindowHandle window, const char* archivePath, int32_t use3D, int32_t channelCount,
                       int32_t cooperativeLevel, int32_t channels, int32_t sampleRate, int32_t bits);
  virtual int32_t IsInitialised() { return initialised; }
  virtual int32_t CreateSilence(int32_t channels, int32_t sampleRate, int32_t bits);
  virtual void SetRestartTrack(SoundHandle h, const char* name, int32_t volume, int32_t loop);
  virtual int32_t GetVolume(SoundHandle h);
  virtual void Seek(SoundHandle h, int32_t ms);
  virtual void Service(SoundHandle h);
  virtual void Pause(SoundHandle h);
  virtual void Resume(SoundHandle h, int32_t value);
  virtual void Set3DParameters(SoundHandle h, const float* position, const float* velocity);
  virtual void CommitDeferred() {}
  virtual void GetListenerParameters(void* record) {}
  virtual void SetListenerParameters(const void* record) {}
  virtual void SetListenerPosition(float x, float y, float z) {}
  virtual void SetListenerOrientation(float x, float y, float z) {}

  int32_t SetPrimaryFormat(int32_t channels, int32_t sampleRate, int32_t bits);

  // The sound in a channel (null when outside the table or empty), for tests and the
  // application's bookkeeping.
  SoundBuffer* SoundAt(int32_t channel) const;
  int32_t ChannelCount() const { return channelCount; }
  // Test hook: the next Init fails to allocate its channel table.
  static void FailNextTableAllocation() { failTable_ = true; }

 private:
  bool Gated() const { return soundOff != 0 || initialised == 0; }
  // The sound and copy a handle names; null when the channel is outside the table or empty.
  SoundBuffer* Resolve(SoundHandle h, int* copy) const;

  platform::AudioDevice* directSound = nullptr;
  std::vector<std::unique_ptr<SoundBuffer>> channelTable;
  int32_t channelCount = 0;
  int32_t initialised = 0;
  int32_t use3D = 0;
  static inline bool failTable_ = false;
};
