/*
 * Plays PCM held in memory through several output buffers, so that one sound can overlap itself.
 * Load or MakeSilence prepares the PCM and an array of empty slots; CreateNext then fills the slot
 * whose turn it is and returns its index, which Play, Stop and the setters take as the copy. Those
 * controls reach the buffer through BufferAt and do nothing for an index out of range or a slot
 * not yet filled. The PCM and its format live in the base class and are read again at each
 * CreateNext.
 */
#include "sound/SoundBuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/MessageBox.h"

namespace {

// "サウンドバッファのロックに失敗"
constexpr const char kLockFailedText[] =
    "\x83\x54\x83\x45\x83\x93\x83\x68\x83\x6F\x83\x62\x83\x74\x83\x40\x82\xCC\x83\x8D\x83\x62\x83\x4E\x82\xC9"
    "\x8E\xB8\x94\x73";

platform::AudioFormat ToAudioFormat(const WaveFormat& f) {
  return platform::AudioFormat{f.channels, static_cast<int>(f.samplesPerSec), f.bitsPerSample};
}

template <typename T>
T Clamp(T v, T lo, T hi) {
  return std::min(std::max(v, lo), hi);
}

}  // namespace

SoundBuffer::SoundBuffer() = default;

// The call is qualified because a destructor cannot reach an override in a derived class. The base
// destructor releases its own part again, which finds nothing left.
SoundBuffer::~SoundBuffer() { SoundBuffer::Release(); }

platform::AudioBuffer* SoundBuffer::BufferAt(int copy) const {
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (copy < 0 || static_cast<size_t>(copy) >= buffers.size()) return nullptr;
  return buffers[copy].get();
}

void SoundBuffer::ResetBufferArray(size_t count) {
  // Released by the old count and made anew for the new one.
  for (auto& b : buffers)
    if (b) b->stop();
  // Cleared before resizing, because resize alone would keep old buffers, made for the previous
  // format and length, in the first slots. The new slots are null until CreateNext fills them.
  buffers.clear();
  buffers.resize(count);
  nextCopy = 0;
}

void SoundBuffer::Release() {
  for (auto& b : buffers)
    if (b) b->stop();
  buffers.clear();
  SoundData::Release();
}

void* SoundBuffer::SetEffect(int copy, int effectClass) { return nullptr; }

// Turns the play cursor from bytes into time: 44100 bytes at 88200 bytes per second give 500 ms.
// If the cursor cannot be read, positionMs keeps its last value.
void SoundBuffer::UpdatePosition(int copy) {
  platform::AudioBuffer* b = BufferAt(copy);
  if (!b || format.avgBytesPerSec == 0) return;
  uint32_t play = 0;
  if (b->cursors(&play, nullptr) != platform::AudioResult::Ok) return;
  positionMs = DurationOf(play, format.avgBytesPerSec);
}

void SoundBuffer::Attach(SoundArchive* a, const std::string& path, int with3D, platform::WindowHandle w) {
  SetArchive(a, path);
  use3D = with3D;
  window = w;
}

void SoundBuffer::Load(const char* name, int n) {
  // Fewer than one copy would leave nothing to play into.
  if (n > kMaxCopies || n < 1) return;
  inUse = 1;
  copies = n;
  // A sound that fails to load must not report the previous one's length.
  durationMs = 0;
  positionMs = 0;
  kind = kNone;
  int r = LoadWave(name);
  // Ogg is tried only when the wave loader gives 0. Its -1, for a stream that will not start
  // decoding, passes the test below: slots are made over empty PCM, the duration is 0 and
  // CreateNext returns -1.
  if (r == 0) r = LoadOgg(name);
  if (r == 0) return;
  ResetBufferArray(static_cast<size_t>(copies));
  durationMs = DurationOf(pcmSize, format.avgBytesPerSec);
}

int SoundBuffer::MakeSilence(int channels, int rate, int bits) {
  SetPcmFormat(channels, rate, bits);
  // Unsigned 8-bit PCM is silent at 0x80.
  pcm.assign(kSilenceBytes, bits == 8 ? 0x80 : 0x00);
  pcmSize = kSilenceBytes;
  // Needs the format and pcmSize set above, since both go into the header.
  WriteWaveImage();
  inUse = 1;
  copies = 1;
  ResetBufferArray(1);
  // For 16-bit stereo at 44100 Hz, 88200 bytes at 176400 per second last 500 ms.
  durationMs = DurationOf(pcmSize, format.avgBytesPerSec);
  return 1;
}

// Returns the slot filled, or -1 without moving the turn on, so the next call tries the same slot
// again. It does not start playback.
int SoundBuffer::CreateNext(platform::AudioDevice* device) {
  if (buffers.empty() || !device) return -1;
  int i = nextCopy;
  if (i < 0 || static_cast<size_t>(i) >= buffers.size()) i = 0;
  if (!buffers[i]) {
    // Static sounds get frequency control, so a pending pitch plays at its rate.
    platform::AudioBufferDesc desc{ToAudioFormat(format), pcmSize, true};
    // Checked before a buffer is made, because the copy below takes up to pcmSize bytes from pcm.
    if (pcmSize == 0 || pcm.size() < pcmSize) return -1;
    if (device->createBuffer(desc, &buffers[i]) != platform::AudioResult::Ok || !buffers[i]) return -1;
  }
  platform::AudioBuffer* b = buffers[i].get();
  // A reused buffer still has the position and volume of its last turn. Volume 0 is the top of the
  // range, not silence.
  b->setPosition(0);
  b->setVolume(0);
  void* p1 = nullptr;
  uint32_t n1 = 0;
  const platform::AudioResult r = b->lock(0, 0, true, &p1, &n1, nullptr, nullptr);
  if (r != platform::AudioResult::Ok) return ReportLockFailure(r);
  std::memcpy(p1, pcm.data(), std::min<size_t>(n1, pcmSize));
  b->unlock(p1, n1, nullptr, 0);
  // Moves on only after success and wraps at the end: three copies are used as 0, 1, 2, 0.
  nextCopy = static_cast<uint16_t>(static_cast<size_t>(i) + 1 >= buffers.size() ? 0 : i + 1);
  return i;
}

// The second box appears only for results that have a name. The fixed -1 lets CreateNext return
// this call directly.
int SoundBuffer::ReportLockFailure(platform::AudioResult r) {
  platform::MessageBox(0, kLockFailedText, "", platform::MB_OK);
  if (const char* name = platform::audioResultBoxName(r)) platform::MessageBox(0, name, "", platform::MB_OK);
  return -1;
}

void SoundBuffer::SetFrequency(int copy, int32_t hz) { SetFrequencyClamped(copy, hz); }

void SoundBuffer::SetFrequencyClamped(int copy, int32_t hz) {
  // Clamped while still signed: -5 becomes 100, where a cast first would make it a huge rate.
  if (platform::AudioBuffer* b = BufferAt(copy)) b->setFrequency(static_cast<uint32_t>(Clamp(hz, 100, 100000)));
}

// Works from the buffer's current rate, and changes nothing if that cannot be read. 22050 with a
// delta of -30000 gives -7950, which is clamped to 100.
void SoundBuffer::AdjustFrequency(int copy, int32_t delta) {
  platform::AudioBuffer* b = BufferAt(copy);
  if (!b) return;
  uint32_t hz = 0;
  if (b->frequency(&hz) != platform::AudioResult::Ok) return;
  SetFrequencyClamped(copy, static_cast<int32_t>(hz) + delta);
}

void SoundBuffer::SetPan(int copy, int32_t pan) { SetPanClamped(copy, pan); }

void SoundBuffer::SetPanClamped(int copy, int32_t pan) {
  if (platform::AudioBuffer* b = BufferAt(copy)) b->setPan(Clamp(pan, -10000, 10000));
}

void SoundBuffer::AdjustPan(int copy, int32_t delta) {
  platform::AudioBuffer* b = BufferAt(copy);
  if (!b) return;
  int32_t pan = 0;
  if (b->pan(&pan) == platform::AudioResult::Ok) SetPanClamped(copy, pan + delta);
}

void SoundBuffer::PanLeft(int copy) { SetPanClamped(copy, -10000); }
void SoundBuffer::PanRight(int copy) { SetPanClamped(copy, 10000); }

void SoundBuffer::SetVolume(int copy, int32_t volume) { SetVolumeClamped(copy, volume); }

// The range runs from -10000 up to 0. AdjustVolume relies on this clamp: -500 raised by 800 gives
// 300 and ends at 0.
void SoundBuffer::SetVolumeClamped(int copy, int32_t volume) {
  if (platform::AudioBuffer* b = BufferAt(copy)) b->setVolume(Clamp(volume, -10000, 0));
}

void SoundBuffer::AdjustVolume(int copy, int32_t delta) {
  platform::AudioBuffer* b = BufferAt(copy);
  if (!b) return;
  int32_t v = 0;
  if (b->volume(&v) == platform::AudioResult::Ok) SetVolumeClamped(copy, v + delta);
}

// A copy without a buffer reports the lowest volume.
int32_t SoundBuffer::GetVolume(int copy) {
  platform::AudioBuffer* b = BufferAt(copy);
  int32_t v = -10000;
  if (b) b->volume(&v);
  return v;
}

void SoundBuffer::Play(int copy) {
  // Read before the buffer starts, so positionMs tells where the cursor stood at this call and
  // does not follow the playback.
  UpdatePosition(copy);
  if (platform::AudioBuffer* b = BufferAt(copy)) b->play(false);
}

// The whole buffer loops whatever loopStart says; PlayLoopFromMs ends here too, so its ms has no
// effect.
void SoundBuffer::PlayLoop(int copy, int32_t loopStart) {
  if (platform::AudioBuffer* b = BufferAt(copy)) b->play(true);
}

void SoundBuffer::PlayLoopFromMs(int copy, int32_t ms) { PlayLoop(copy, 0); }

// Stops at once, whatever the number of seconds.
void SoundBuffer::FadeOut(int copy, int32_t seconds) { Stop(copy); }

void SoundBuffer::Stop(int copy) {
  if (platform::AudioBuffer* b = BufferAt(copy)) b->stop();
}

// The copy is left stopped, and must be played again to be heard.
void SoundBuffer::RemoveEffects(int copy) {
  if (platform::AudioBuffer* b = BufferAt(copy)) {
    b->stop();
    b->setEffects(0);
  }
}

// The numbers 0 to 7 in these calls choose the effect class. SetEffect is virtual and takes no
// parameters block, so the params end here.
void SoundBuffer::SetEcho(int copy, const void*) { SetEffect(copy, 0); }
void SoundBuffer::SetChorus(int copy, const void*) { SetEffect(copy, 1); }
void SoundBuffer::SetCompressor(int copy, const void*) { SetEffect(copy, 2); }
void SoundBuffer::SetDistortion(int copy, const void*) { SetEffect(copy, 3); }
void SoundBuffer::SetFlanger(int copy, const void*) { SetEffect(copy, 4); }
void SoundBuffer::SetGargle(int copy, const void*) { SetEffect(copy, 5); }
void SoundBuffer::SetParamEq(int copy, const void*) { SetEffect(copy, 6); }
void SoundBuffer::SetReverb(int copy, int32_t, const void*) { SetEffect(copy, 7); }

int SoundBuffer::IsPlaying(int copy) {
  platform::AudioBuffer* b = BufferAt(copy);
  uint32_t st = 0;
  if (!b || b->status(&st) != platform::AudioResult::Ok) return 0;
  // The status is a set of bits, so the playing bit is masked out and reduced to 1 or 0.
  return (st & platform::kAudioPlaying) ? 1 : 0;
}
