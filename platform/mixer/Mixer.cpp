/*
 * Holds sample buffers that callers fill and start, and sums the playing ones with outside sources
 * into clamped 16-bit stereo. createBuffer registers a buffer with its Mixer and the buffer's
 * destructor takes it out again, so a Mixer has to outlive the buffers it made. Samples travel
 * from lock's staging copy through unlock into the buffer's data, where render reads them through
 * mixInto, stepping a fixed-point position. The setters turn volume, pan and frequency into ready
 * gains and a step, which leaves the render loop with integer arithmetic.
 */
#include "platform/mixer/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

// Null for a result without a listed name, so the caller has to test for it.
const char* audioResultBoxName(AudioResult r) {
  switch (r) {
    case AudioResult::InvalidParam: return "DSERR_INVALIDPARAM";
    case AudioResult::InvalidCall: return "DSERR_INVALIDCALL";
    case AudioResult::PrioLevelNeeded: return "DSERR_PRIOLEVELNEEDED";
    case AudioResult::BufferLost: return "DSERR_BUFFERLOST";
    default: return nullptr;
  }
}

bool AudioFormat::playable() const {
  return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate >= 100 && rate <= 100000;
}

int32_t mixerGainQ16(int32_t db) {
  // The formula would give 65536 / 100000, rounded to 1, at -10000; this return makes the minimum
  // truly silent.
  if (db <= kAudioVolumeMin) return 0;
  if (db >= 0) return 65536;
  // Amplitude falls tenfold per 20 dB, hence the 2000 for hundredths: -600 gives 65536 × 0.5012 =
  // 32846.
  return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, db / 2000.0)));
}

// Pan only attenuates: volume -500 with pan 1000 takes the left gain at -1500 and the right at
// -500. A sum below the minimum becomes gain 0.
void mixerPanGains(int32_t volume, int32_t pan, int32_t* left, int32_t* right) {
  *left = mixerGainQ16(volume - std::max(pan, 0));
  *right = mixerGainQ16(volume + std::min(pan, 0));
}

class MixerBuffer final : public AudioBuffer {
 public:
  // silenceByte() reads format_ while data_ is being built, so format_ must stay declared before
  // data_. The division drops an incomplete last frame: 10 bytes of 4-byte frames give 2 frames.
  MixerBuffer(Mixer* m, const AudioBufferDesc& d)
      : mixer_(m), format_(d.format), freqControl_(d.frequencyControl), data_(d.bytes, silenceByte()),
        frames_(d.bytes / d.format.blockAlign()), freq_(d.format.rate) {
    recomputeGains();
    recomputeStep();
  }
  // detach takes the mixer's mutex, which is not recursive, so a buffer must not be destroyed by a
  // thread already holding it.
  ~MixerBuffer() override { mixer_->detach(this); }

  AudioResult lock(uint32_t offset, uint32_t bytes, bool entire, void** p1, uint32_t* n1, void** p2,
                   uint32_t* n2) override {
    std::lock_guard<std::mutex> g(mixer_->mutex_);
    if (p1) *p1 = nullptr;
    if (n1) *n1 = 0;
    if (p2) *p2 = nullptr;
    if (n2) *n2 = 0;
    // The injected failure is used up by the first lock of any buffer, ahead of the lost and
    // argument checks.
    if (mixer_->nextLockFailure_ != AudioResult::Ok) {
      AudioResult r = mixer_->nextLockFailure_;
      mixer_->nextLockFailure_ = AudioResult::Ok;
      return r;
    }
    if (lost_) return AudioResult::BufferLost;
    // One lock at a time: a second is refused until unlock succeeds, because both would share
    // stage_.
    if (!p1 || !n1 || locked_) return AudioResult::InvalidCall;
    const uint32_t size = static_cast<uint32_t>(data_.size());
    if (entire) {
      offset = 0;
      bytes = size;
    }
    if (offset >= size || bytes == 0 || bytes > size) return AudioResult::InvalidParam;
    // A range running past the end wraps to the start: size 1000, offset 900, bytes 300 gives 100
    // bytes at 900 and 200 at 0.
    uint32_t first = std::min(bytes, size - offset);
    uint32_t second = bytes - first;
    // A caller that passes no second pointer gets just the part before the end.
    if (second && !p2) second = 0;
    // The caller writes into a staging copy; unlock publishes it under the lock, so
    // the audio thread never reads bytes while they are being written.
    stage_.assign(data_.begin() + offset, data_.begin() + offset + first);
    // Both parts lie back to back in stage_. The pointers are taken after this insert, since it
    // may reallocate.
    stage_.insert(stage_.end(), data_.begin(), data_.begin() + second);
    lockOffset_ = offset;
    locked_ = true;
    *p1 = stage_.data();
    *n1 = first;
    if (second) {
      *p2 = stage_.data() + first;
      *n2 = second;
    }
    return AudioResult::Ok;
  }

  AudioResult unlock(void* p1, uint32_t n1, void* p2, uint32_t n2) override {
    std::lock_guard<std::mutex> g(mixer_->mutex_);
    // The first pointer must be the one lock handed out; otherwise nothing is copied and the lock
    // stays outstanding.
    if (!locked_ || p1 != stage_.data()) return AudioResult::InvalidCall;
    n1 = std::min<uint32_t>(n1, static_cast<uint32_t>(stage_.size()));
    std::memcpy(data_.data() + lockOffset_, stage_.data(), n1);
    if (p2 && n2) {
      n2 = std::min<uint32_t>(n2, static_cast<uint32_t>(stage_.size()) - n1);
      std::memcpy(data_.data(), stage_.data() + n1, n2);
    }
    locked_ = false;
    return AudioResult::Ok;
  }

  // The position is left alone, so playback resumes where stop left it; setPosition(0) starts
  // over.
  AudioResult play(bool looping) override {
    std::lock_guard<std::mutex> g(mixer_->mutex_);
    if (lost_) return AudioResult::BufferLost;
    playing_ = frames_ > 0;
    looping_ = looping;
    return AudioResult::Ok;
  }
  AudioResult stop() override {
    std::lock_guard<std::mutex> g(mixer_->mutex_);
    playing_ = false;
    return AudioResult::Ok;
  }
  AudioResult status(uint32_t* bits) override {
    std::lock_guard<std::mutex> g(mixer_->mutex_);
    if (!bits) return AudioResult::InvalidParam;
    *bits = (playing_ ? kAudioPlaying : 0) | (playing_ && looping_ ? kAudioLooping : 0) | (lost_ ? kAudioLost : 0);
    return AudioResult::Ok;
  }
  // Clears the flag alone; the samples are as they were before the loss.
  AudioResult restore() override {
    std::lock_guard<std::mutex> g(mixer_->mutex_);
    lost_ = false;
    return AudioResult::Ok;
  }
  AudioResult setPosition(uint32_t off) override {
    std::lock_guard<std::mutex> g(mixer_->mutex_);
    if (off > data_.size()) return AudioResult::InvalidParam;
    // Rounds down to a whole frame: offset 10 with 4-byte frames is frame 2. An offset equal to
    // the size passes the check above and wraps to 0 below.
    pos_ = static_cast<uint64_t>(off / format_.blockAlign()) << 32;
    if ((pos_ >> 32) >= frames_) pos_ = 0;
    return AudioResult::Ok;
  }
  AudioResult cursors(uint32_t* play, uint32_t* write) override {
    std::lock_guard<std::mutex> g(mixer_->mutex_);
    uint32_t p = static_cast<uint32_t>(pos_ >> 32) * format_.blockAlign();
    if (play) *play = p;
    // Everything not yet rendered may be written: the mixer reads at render time.
    if (write) *write = p;
    return AudioResult::Ok;
  }
  AudioResult setVolume(int32_t v) override {
    std::lock_guard<std::mutex> g(mixer_->mutex_);
    if (v < kAudioVolumeMin || v > kAudioVolumeMax) return AudioResult::InvalidParam;
    volume_ = v;
    recomputeGains();
    return AudioResult::Ok;
  }
  AudioResult volume(int32_t* out) override {
    std::lock_guard<std::mutex> g(mixer_->mutex_);
    if (!out) return AudioResult::InvalidParam;
    *out = volume_;
    return AudioResult::Ok;
  }
  AudioResult setPan(int32_t p) override {
    std::lock_guard<std::mutex> g(mixer_->mutex_);
    if (p < kAudioPanLeft || p > kAudioPanRight) return AudioResult::InvalidParam;
    pan_ = p;
    recomputeGains();
    return AudioResult::Ok;
  }
  AudioResult pan(int32_t* out) override {
    std::lock_guard<std::mutex> g(mixer_->mutex_);
    if (!out) return AudioResult::InvalidParam;
    *out = pan_;
    return AudioResult::Ok;
  }
  AudioResult setFrequency(uint32_t hz) override {
    std::lock_guard<std::mutex> g(mixer_->mutex_);
    // Without frequency control even a request for the original rate is refused.
    if (!freqControl_) return AudioResult::ControlUnavailable;
    if (hz == 0) hz = format_.rate;  // the original rate
    if (hz < kAudioFrequencyMin || hz > kAudioFrequencyMax) return AudioResult::InvalidParam;
    freq_ = hz;
    recomputeStep();
    return AudioResult::Ok;
  }
  AudioResult frequency(uint32_t* out) override {
    std::lock_guard<std::mutex> g(mixer_->mutex_);
    if (!out) return AudioResult::InvalidParam;
    *out = freq_;
    return AudioResult::Ok;
  }
  uint32_t size() const override { return static_cast<uint32_t>(data_.size()); }
  AudioFormat format() const override { return format_; }

  // Called with the mixer's lock held.
  void mixInto(int32_t* acc, size_t frames) {
    if (!playing_ || frames_ == 0) return;
    const uint64_t end = static_cast<uint64_t>(frames_) << 32;
    for (size_t i = 0; i < frames; ++i) {
      // Tested before a sample is read, as the last step may have passed the end. The modulo keeps
      // the overshoot, so with 3 frames a position of 3.5 loops to 0.5 without a jump in pitch. A
      // one-shot buffer rewinds, ready for the next play, and leaves the rest of acc untouched.
      if (pos_ >= end) {
        if (looping_) {
          pos_ %= end;
        } else {
          playing_ = false;
          pos_ = 0;
          return;
        }
      }
      const uint32_t f = static_cast<uint32_t>(pos_ >> 32);
      const int32_t frac = static_cast<int32_t>((pos_ >> 16) & 0xFFFF);
      uint32_t next = f + 1;
      // The last frame blends toward the first when looping, and otherwise holds its own value.
      if (next >= frames_) next = looping_ ? 0 : f;
      int32_t l0, r0;
      sampleAt(f, &l0, &r0);
      if (frac) {
        int32_t l1, r1;
        sampleAt(next, &l1, &r1);
        // Linear interpolation: 100 and 200 with frac 0x8000 give 150. The product needs 64 bits,
        // as a difference near 65535 times frac overflows 32.
        l0 += static_cast<int32_t>((static_cast<int64_t>(l1 - l0) * frac) >> 16);
        r0 += static_cast<int32_t>((static_cast<int64_t>(r1 - r0) * frac) >> 16);
      }
      acc[2 * i] += static_cast<int32_t>((static_cast<int64_t>(l0) * gainL_) >> 16);
      acc[2 * i + 1] += static_cast<int32_t>((static_cast<int64_t>(r0) * gainR_) >> 16);
      pos_ += step_;
    }
  }
  void markLost() { lost_ = true; }

 private:
  uint8_t silenceByte() const { return format_.bits == 8 ? 0x80 : 0; }
  // Gives both sample sizes the 16-bit scale: 8-bit samples are unsigned around 128, so 0xFF
  // becomes 127 × 256 = 32512 and 0 becomes -32768. Mono goes to both sides.
  void sampleAt(uint32_t f, int32_t* l, int32_t* r) const {
    const uint8_t* p = data_.data() + static_cast<size_t>(f) * format_.blockAlign();
    if (format_.bits == 16) {
      *l = static_cast<int16_t>(p[0] | (p[1] << 8));
      *r = format_.channels == 2 ? static_cast<int16_t>(p[2] | (p[3] << 8)) : *l;
    } else {
      *l = (p[0] - 128) << 8;
      *r = format_.channels == 2 ? (p[1] - 128) << 8 : *l;
    }
  }
  void recomputeGains() { mixerPanGains(volume_, pan_, &gainL_, &gainR_); }
  // Source frames per output frame in 32.32: 22050 Hz gives 0x80000000, half a frame.
  void recomputeStep() { step_ = (static_cast<uint64_t>(freq_) << 32) / Mixer::kRate; }

  Mixer* mixer_;
  AudioFormat format_;
  bool freqControl_;
  std::vector<uint8_t> data_;
  std::vector<uint8_t> stage_;
  uint32_t lockOffset_ = 0;
  bool locked_ = false;
  uint32_t frames_;
  uint32_t freq_;
  uint64_t pos_ = 0;  // frames, 32.32 fixed point
  uint64_t step_ = 0;
  int32_t volume_ = 0;
  int32_t pan_ = 0;
  int32_t gainL_ = 65536, gainR_ = 65536;
  bool playing_ = false;
  bool looping_ = false;
  bool lost_ = false;
};

Mixer::Mixer() = default;

Mixer::~Mixer() = default;

AudioResult Mixer::createBuffer(const AudioBufferDesc& desc, std::unique_ptr<AudioBuffer>* out) {
  if (!out) return AudioResult::InvalidParam;
  // Empties out even when creation then fails. A buffer it held detaches here, which needs the
  // mutex, so this has to come before the lock below.
  out->reset();
  if (!desc.format.playable() || desc.bytes < static_cast<uint32_t>(desc.format.blockAlign()))
    return AudioResult::InvalidParam;
  auto b = std::make_unique<MixerBuffer>(this, desc);
  {
    std::lock_guard<std::mutex> g(mutex_);
    buffers_.push_back(b.get());
  }
  *out = std::move(b);
  return AudioResult::Ok;
}

void Mixer::detach(MixerBuffer* b) {
  std::lock_guard<std::mutex> g(mutex_);
  buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), b), buffers_.end());
}

void Mixer::render(int16_t* out, size_t frames) {
  std::lock_guard<std::mutex> g(mutex_);
  // Sums stay in 32 bits and are clamped once at the end, so 30000 + 10000 - 15000 comes out as
  // 25000; clamping after each addition would lose the excess.
  acc_.assign(frames * 2, 0);
  for (MixerBuffer* b : buffers_) b->mixInto(acc_.data(), frames);
  for (Source* s : sources_) s->mixInto(acc_.data(), frames);
  for (size_t i = 0; i < frames * 2; ++i) out[i] = static_cast<int16_t>(std::clamp(acc_[i], -32768, 32767));
}

// The pointer is not owned: a source must be removed before it is destroyed. One added twice is
// mixed twice, and removeSource drops both entries.
void Mixer::addSource(Source* s) {
  std::lock_guard<std::mutex> g(mutex_);
  sources_.push_back(s);
}

void Mixer::removeSource(Source* s) {
  std::lock_guard<std::mutex> g(mutex_);
  sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

void Mixer::failNextLock(AudioResult r) {
  std::lock_guard<std::mutex> g(mutex_);
  nextLockFailure_ = r;
}

// Affects the buffers registered now; one created later starts out not lost.
void Mixer::markAllLost() {
  std::lock_guard<std::mutex> g(mutex_);
  for (MixerBuffer* b : buffers_) b->markLost();
}

}  // namespace platform
