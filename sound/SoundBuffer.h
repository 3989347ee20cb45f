#pragma once
// A sound held whole in memory, played through up to 10 overlapping output buffers
// ("copies") used in turn, so an effect can start again while its last copy sounds.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Window.h"
#include "sound/SoundData.h"

class SoundBuffer : public SoundData {
 public:
  static constexpr int kMaxCopies = 10;
  static constexpr uint32_t kSilenceBytes = 88200;

  SoundBuffer();
  ~SoundBuffer() override;

  void Release() override;

  // Effects are not mixed: null always (and refused for a stream).
  virtual void* SetEffect(int copy, int effectClass);
  virtual void UpdatePosition(int copy);
  virtual void Attach(SoundArchive* archive, const std::string& archivePath, int use3D, platform::WindowHandle window);
  virtual void Load(const char* name, int copies);
  virtual void Open(const char* name) {}
  virtual int MakeSilence(int channels, int rate, int bits);
  // The copy index used, or -1.
  virtual int CreateNext(platform::AudioDevice* device);
  virtual void SetFrequency(int copy, int32_t hz);
  virtual void SetFrequencyClamped(int copy, int32_t hz);
  virtual void AdjustFrequency(int copy, int32_t delta);
  virtual void SetPan(int copy, int32_t pan);
  virtual void SetPanClamped(int copy, int32_t pan);
  virtual void AdjustPan(int copy, int32_t delta);
  virtual void PanLeft(int copy);
  virtual void PanRight(int copy);
  virtual void SetVolume(int copy, int32_t volume);
  virtual void SetVolumeClamped(int copy, int32_t volume);
  virtual void AdjustVolume(int copy, int32_t delta);
  virtual int32_t GetVolume(int copy);
  virtual void Play(int copy);
  virtual void PlayLoop(int copy, int32_t loopStart);
  virtual void PlayLoopFromMs(int copy, int32_t ms);
  virtual void FadeOut(int copy, int32_t seconds);
  virtual void FadeIn(int copy, int32_t seconds) {}
  virtual void Stop(int copy);
  virtual void Seek(int32_t ms) {}
  virtual void RemoveEffects(int copy);
  virtual void SetEcho(int copy, const void* params);
  virtual void SetChorus(int copy, const void* params);
  virtual void SetCompressor(int copy, const void* params);
  virtual void SetDistortion(int copy, const void* params);
  virtual void SetFlanger(int copy, const void* params);
  virtual void SetGargle(int copy, const void* params);
  virtual void SetParamEq(int copy, const void* params);
  virtual void SetReverb(int copy, int32_t preset, const void* params);
  virtual void Set3DParameters(int copy, const float* position, const float* velocity) {}
  virtual int IsPlaying(int copy);
  virtual uint32_t GetDurationMs() { return durationMs; }
  virtual uint32_t GetPositionMs() { return positionMs; }
  virtual int32_t GetCopies() { return copies; }
  virtual void Pause() {}
  virtual void Resume(int32_t value) {}
  // The stream's service step and restart track; nothing for a static sound.
  virtual void SetRestartTrack(const char* name, int32_t volume, int32_t loop) {}
  virtual void Service() {}

  // The output buffer of a copy, or null (index outside the copies, none made yet).
  platform::AudioBuffer* BufferAt(int copy) const;
  int NextCopy() const { return nextCopy; }

 protected:
  void ResetBufferArray(size_t count);
  // The lock-failure boxes; returns -1.
  static int ReportLockFailure(platform::AudioResult r);

  std::vector<std::unique_ptr<platform::AudioBuffer>> buffers;
  int32_t use3D = 0;
  platform::WindowHandle window = 0;
};
