#pragma once
// Music: a four-second ring of 16 segments, refilled one segment per service step from
// a WAV file or an Ogg Vorbis file decoded on the fly, with looping (optionally from a
// loop start), play-once end, cosine fades and a restart track.
#include <cstdint>
#include <string>
#include <vector>

#include "sound/MultimediaTimer.h"
#include "sound/SoundBuffer.h"

class StreamBuffer : public SoundBuffer, public MultimediaTimer {
 public:
  static constexpr uint32_t kTimerMs = 60;
  static constexpr uint32_t kSegments = 16;
  static constexpr int32_t kEndFills = 16;  // fills after the end before the stop (> 16)

  StreamBuffer();
  ~StreamBuffer() override;

  void Release() override;
  void SetRestartTrack(const char* name, int32_t volume, int32_t loop) override;
  void Service() override;
  void UpdatePosition(int copy) override;
  void Open(const char* name) override;
  int CreateNext(platform::AudioDevice* device) override;
  void Play(int copy) override;
  void PlayLoop(int copy, int32_t loopStart) override;
  void PlayLoopFromMs(int copy, int32_t ms) override;
  void FadeOut(int copy, int32_t seconds) override;
  void FadeIn(int copy, int32_t seconds) override;
  void Stop(int copy) override;
  void Seek(int32_t ms) override;
  void Pause() override;
  void Resume(int32_t value) override;
  void* SetEffect(int copy, int effectClass) override { return nullptr; }
  void OnTimer() override { Service(); }

  virtual void FadeStep();
  virtual int RestoreIfLost();
  virtual int InitialFill();
  virtual int FillRegion(uint8_t* region, uint32_t length);
  virtual int SegmentDue();
  virtual void Refill();
  virtual void LoopPointFromMs(int32_t ms);
  virtual void LoopPointFromMsClamped(int32_t ms);
  virtual void Rewind();

  // Stream set-up: 1 recognised and ready, 0 not this format (or unreadable).
  int ParseWaveHeader(const char* name);
  int ParseOggHeader(const char* name);

  // Ring geometry for a format: segment = a sixteenth of four seconds in whole bytes;
  // ring = 16 segments.
  static uint32_t SegmentSizeFor(uint32_t bytesPerSecond, uint32_t blockAlign);

  uint32_t RingSize() const { return ringSize; }
  uint32_t SegmentSize() const { return segmentSize; }
  uint32_t LoopStart() const { return loopStart; }
  int32_t PlayMode() const { return playMode; }
  int32_t FadeState() const { return fadeState; }
  int32_t FadeVolume() const { return fadeVolume; }
  int32_t EndCounter() const { return endCounter; }
  const std::string& RestartName() const { return restartName; }

 private:
  // The next bytes of the track in play order (looping as the mode says) into dst;
  // returns how many; fewer than n only at the end of a once-played track.
  uint32_t Pull(uint8_t* dst, uint32_t n);
  uint32_t PullWave(uint8_t* dst, uint32_t n);
  uint32_t PullOgg(uint8_t* dst, uint32_t n);
  // Puts the source back at the start of the data, skipping skip bytes of PCM.
  bool RestartSource(uint32_t skip);
  bool RestartDecoder();
  size_t ReadStream(uint8_t* dst, size_t max);
  void ClearFade();
  void ResetRing();

  uint32_t writeCursor = 0;
  uint32_t segmentSize = 0;
  uint32_t ringSize = 0;
  uint32_t loopStart = 0;
  uint32_t lastSegmentBase = 0;
  int32_t playMode = 0;
  int32_t fadeState = 0;
  int32_t fadeVolume = 0;
  std::vector<uint8_t> carry;  // decoded PCM left over from the last conversion chunk
  size_t carryPos = 0;
  uint32_t skipPending = 0;    // PCM still to drop after a restart (loop start, seek)
  int32_t endOfData = 0;
  int32_t endCounter = 0;
  uint32_t segmentCounter = 0;
  uint64_t playedTotal = 0;    // bytes the play cursor has passed since the start
  uint32_t lastCursor = 0;
  uint32_t fadeSeconds = 0;
  uint32_t fadeLastTime = 0;
  uint32_t fadeElapsed = 0;
  uint32_t msPerDegree = 0;
  int32_t fadeStartVolume = 0;
  std::string restartName;
  int32_t restartVolume = 0;
  int32_t restartLoop = 0;
  platform::AudioDevice* device = nullptr;
  uint32_t streamEnd = 0;      // end of the sound's bytes in the file (entry bounds)
};
