/*
 * Plays sound without a device by having the mixer render exactly as many frames as virtual time
 * has moved on. The constructor registers an advance hook, which turns each stretch of time into a
 * frame count and calls renderFrames; the result is appended to the capture or dropped. The
 * opening calls only track state: create must succeed before the others, and a playable primary
 * format marks the device open. Rendering does not depend on that state, so the capture runs on
 * through close.
 */
#include "platform/headless/HeadlessAudio.h"

#include <cstdio>
#include <cstdlib>

#include "platform/headless/Headless.h"

namespace platform::headless {

namespace {

// Rounds down to whole frames: at 44100 Hz, 1 ms is frame 44 and 10 ms is frame 441.
uint64_t FrameOfNow() { return Elapsed() * Mixer::kRate / 1000; }

// VELM_HEADLESS_AUDIO: the file that receives the whole capture at the program's exit,
// led by the silence before the device was first asked for, so that frame n of the file
// is heard n / 44100 s after the start of virtual time.
void WriteCaptureAtExit() {
  const char* path = std::getenv("VELM_HEADLESS_AUDIO");
  if (!path || !*path) return;
  const HeadlessAudio& audio = HeadlessAudio::instance();
  if (!audio.writeCaptureWav(path, static_cast<size_t>(audio.captureOrigin())))
    std::fprintf(stderr, "VELM_HEADLESS_AUDIO: cannot write %s\n", path);
}

}  // namespace

HeadlessAudio::HeadlessAudio() : origin_(FrameOfNow()) {
  const char* path = std::getenv("VELM_HEADLESS_AUDIO");
  if (path && *path) std::atexit(WriteCaptureAtExit);
  // Settled once, when the instance is made; later changes to the environment have no effect.
  keepCapture_ = (path && *path) || KeepsRecords();
  AddAdvanceHook(platform::headless::Stage::Mixer, [this](const AdvanceInfo& a) {
    // Both ends are converted, not their difference, so fractions are not lost between stretches:
    // ten steps of 1 ms yield 441 frames in all, where ten times 44 would give 440.
    const uint64_t from = a.fromElapsed * Mixer::kRate / 1000;
    const uint64_t to = a.toElapsed * Mixer::kRate / 1000;
    if (to > from) renderFrames(static_cast<size_t>(to - from));
  });
}

HeadlessAudio& HeadlessAudio::instance() {
  // Never destroyed: buffers owned by static objects may outlive main.
  static HeadlessAudio* a = new HeadlessAudio();
  return *a;
}

AudioResult HeadlessAudio::create() {
  if (failStage_ == Stage::Create) {
    failStage_ = Stage::None;
    return AudioResult::Failed;
  }
  created_ = true;
  return AudioResult::Ok;
}

AudioResult HeadlessAudio::setCooperativeLevel() {
  if (!created_) return AudioResult::NotInitialised;
  if (failStage_ == Stage::CooperativeLevel) {
    failStage_ = Stage::None;
    return AudioResult::InvalidParam;
  }
  return AudioResult::Ok;
}

AudioResult HeadlessAudio::setPrimaryFormat(const AudioFormat& f) {
  if (!created_) return AudioResult::NotInitialised;
  if (failStage_ == Stage::PrimaryFormat) {
    failStage_ = Stage::None;
    return AudioResult::Failed;
  }
  if (!f.playable()) return AudioResult::InvalidParam;
  open_ = true;
  return AudioResult::Ok;
}

AudioResult HeadlessAudio::createBuffer(const AudioBufferDesc& desc, std::unique_ptr<AudioBuffer>* out) {
  if (!created_) return AudioResult::NotInitialised;
  return mixer_.createBuffer(desc, out);
}

void HeadlessAudio::close() {
  created_ = false;
  open_ = false;
}

void HeadlessAudio::renderFrames(size_t frames) {
  // The mixer still renders when nothing is kept; only its output is thrown away.
  if (!keepCapture_) {
    scratch_.resize(frames * 2);
    mixer_.render(scratch_.data(), frames);
    return;
  }
  // Counted in samples, two to a frame.
  const size_t at = capture_.size();
  capture_.resize(at + frames * 2);
  mixer_.render(capture_.data() + at, frames);
}

bool HeadlessAudio::writeCaptureWav(const std::string& path, size_t leadFrames) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // Bytes of sound: two bytes a sample, two samples a frame. 441 lead frames and 882 captured
  // samples make (882 + 882) * 2 = 3528.
  const uint32_t data = static_cast<uint32_t>((leadFrames * 2 + capture_.size()) * 2);
  auto u32 = [&](uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [&](uint16_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own field and the tag before it: 36 bytes of headers, then the
  // samples.
  u32(36 + data);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(2);
  u32(Mixer::kRate);
  u32(Mixer::kRate * 4);
  u16(4);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(data);
  std::vector<uint8_t> bytes(leadFrames * 4, 0);
  bytes.reserve(bytes.size() + capture_.size() * 2);
  for (int16_t s : capture_) {
    bytes.push_back(uint8_t(uint16_t(s)));
    bytes.push_back(uint8_t(uint16_t(s) >> 8));
  }
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  return std::fclose(f) == 0;
}

void HeadlessAudio::clearCapture() {
  capture_.clear();
  origin_ = FrameOfNow();
}

void HeadlessAudio::reset() {
  close();
  failStage_ = Stage::None;
  capture_.clear();
  // Taken from the current virtual time, so reset the clock first if the capture is to begin at
  // frame 0. The advance hook stays registered.
  origin_ = FrameOfNow();
  mixer_.failNextLock(AudioResult::Ok);
}

}  // namespace platform::headless
