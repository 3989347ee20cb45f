#pragma once
// Headless audio: the mixer renders into memory as virtual time advances, so tests
// read exactly what would have been heard. Failures of each opening stage and of
// buffer locks can be injected.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/mixer/Mixer.h"

namespace platform::headless {

class HeadlessAudio final : public AudioDevice {
 public:
  enum class Stage { None, Create, CooperativeLevel, PrimaryFormat };

  static HeadlessAudio& instance();

  AudioResult create() override;
  AudioResult setCooperativeLevel() override;
  AudioResult setPrimaryFormat(const AudioFormat& f) override;
  AudioResult createBuffer(const AudioBufferDesc& desc, std::unique_ptr<AudioBuffer>* out) override;
  void close() override;
  bool isOpen() const override { return open_; }

  // The next opening fails at this stage (once).
  void failStage(Stage s) { failStage_ = s; }
  // Renders frames into the capture (the advance hook does this as virtual time
  // moves: exactly the frames that fall into each stretch). Without KeepsRecords() no
  // capture is kept unless VELM_HEADLESS_AUDIO asks for it.
  void renderFrames(size_t frames);
  const std::vector<int16_t>& capture() const { return capture_; }
  size_t capturedFrames() const { return capture_.size() / 2; }
  void clearCapture();
  // leadFrames of silence go before the capture (16-bit stereo at the mixer's rate).
  bool writeCaptureWav(const std::string& path, size_t leadFrames = 0) const;
  // The frame of virtual time (Elapsed() at the mixer's rate) where the capture begins.
  uint64_t captureOrigin() const { return origin_; }
  Mixer& mixer() { return mixer_; }
  // Back to a fresh state: closed, no injections, empty capture.
  void reset();

 private:
  HeadlessAudio();
  Mixer mixer_;
  std::vector<int16_t> capture_;
  std::vector<int16_t> scratch_;  // the frames of a stretch when nothing is kept
  bool keepCapture_ = true;
  uint64_t origin_ = 0;
  Stage failStage_ = Stage::None;
  bool created_ = false;
  bool open_ = false;
};

}  // namespace platform::headless
