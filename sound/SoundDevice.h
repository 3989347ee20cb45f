/*
 * Declares the interface through which sounds and streams are created and then controlled by
 * handle. Creating, playing, stopping, loading into a handle's channel and asking for play state
 * or duration are pure virtual, so a derived device has to supply them. The other operations do
 * nothing or return a fixed value, so a device overrides just those it supports. The wave archive,
 * its path, the window and the sound-off flag are kept here for derived devices to share.
 */
#pragma once
// The sound device's base: the wave archive, the main window and the sound-off flag.
// Every operation has a harmless default; DirectSoundDevice does the work.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Window.h"
#include "sound/SoundArchive.h"
#include "sound/SoundHandle.h"


class SoundDevice {
 public:
  SoundDevice();
  virtual ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  virtual int Unnamed() { return 0; }
  virtual void Shutdown() {}
  // The default 0 means channel 0, copy 0, a channel no sound is ever given.
  virtual SoundHandle AcquireHandle(int32_t channel) { return 0; }
  virtual int32_t CreateSound(const char* name, int32_t copies) = 0;
  virtual int32_t CreateStream(const char* name) = 0;
  virtual void Play(SoundHandle h) = 0;
  virtual void PlayLoop(SoundHandle h, int32_t loopStart) = 0;
  virtual void Stop(SoundHandle h) = 0;
  virtual int LoadIntoHandleChannel(SoundHandle h, const char* name) = 0;
  virtual int IsPlaying(SoundHandle h) = 0;
  virtual uint32_t GetDurationMs(SoundHandle h) = 0;
  // Just stores the flag; a device that must silence running sounds has to override this.
  virtual void SetSoundOff(int32_t flag) { soundOff = flag; }
  virtual void FreeChannel(SoundHandle h) {}
  virtual void FreeAllChannels() {}
  virtual void SetFrequency(SoundHandle h, int32_t hz) {}
  virtual void SetFrequencyClamped(SoundHandle h, int32_t hz) {}
  virtual void AdjustFrequency(SoundHandle h, int32_t delta) {}
  virtual void SetPan(SoundHandle h, int32_t pan) {}
  virtual void SetPanClamped(SoundHandle h, int32_t pan) {}
  virtual void AdjustPan(SoundHandle h, int32_t delta) {}
  virtual void PanLeft(SoundHandle h) {}
  virtual void PanRight(SoundHandle h) {}
  virtual void SetVolume(SoundHandle h, int32_t volume) {}
  virtual void SetVolumeClamped(SoundHandle h, int32_t volume) {}
  virtual void AdjustVolume(SoundHandle h, int32_t delta) {}
  virtual void PlayLoopFromMs(SoundHandle h, int32_t ms) {}
  virtual void FadeOut(SoundHandle h, int32_t seconds) {}
  virtual void FadeIn(SoundHandle h, int32_t seconds) {}
  virtual void StopAll() {}
  // Reports 1 although nothing is loaded, unlike the other defaults, which return 0.
  virtual int LoadEffect(const char* name) { return 1; }
  virtual void FadeInMusic(SoundHandle h) {}
  virtual void FadeOutMusic(SoundHandle h, int32_t seconds) {}
  virtual void RemoveEffects(SoundHandle h) {}
  virtual void SetEcho(SoundHandle h, const void* params) {}
  virtual void SetChorus(SoundHandle h, const void* params) {}
  virtual void SetCompressor(SoundHandle h, const void* params) {}
  virtual void SetDistortion(SoundHandle h, const void* params) {}
  virtual void SetFlanger(SoundHandle h, const void* params) {}
  virtual void SetGargle(SoundHandle h, const void* params) {}
  virtual void SetParamEq(SoundHandle h, const void* params) {}
  virtual void SetReverb(SoundHandle h, int32_t preset, const void* params) {}
  virtual uint32_t GetDataSize(SoundHandle h) { return 0; }
  virtual uint32_t GetPositionMs(SoundHandle h) { return 0; }

  int32_t SoundOff() const { return soundOff; }

 protected:
  // Held by value in the base, so it is destroyed after the members of a derived device and
  // outlasts them.
  SoundArchive waveArchive;
  platform::WindowHandle window = 0;
  int32_t soundOff = 0;
  std::string waveArchivePath;
};
