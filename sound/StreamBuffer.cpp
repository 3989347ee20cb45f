/*
 * Plays a music track through a looping ring buffer whose heard parts are replaced on a timer.
 * Open recognises the source and sets format and length, CreateNext makes the ring, and Play or
 * PlayLoop fills it and starts buffer and timer, in that order. On a tick, Service steps the fade;
 * Refill then updates the position and, once the play cursor has left a segment, passes that
 * segment to FillRegion, which pulls WAV bytes or decoded Ogg. The play mode and loop start decide
 * whether the end of the source wraps round or turns into silence.
 */
#include "sound/StreamBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Clock.h"
#include "sound/EogFormat.h"

namespace {

constexpr float kDegreeToRadian = 0.01745f;
// Used for the head of a WAV, whose chunk headers must lie within it, and for the tail of an Ogg.
// An Ogg page is at most 65,307 bytes, so a file that ends on a page has its last page header in
// the tail.
constexpr size_t kHeaderPrefix = 64 * 1024;

platform::AudioFormat ToAudioFormat(const WaveFormat& f) {
  return platform::AudioFormat{f.channels, static_cast<int>(f.samplesPerSec), f.bitsPerSample};
}

// The granule position of the last page in the bytes, or -1.
int64_t LastGranule(const uint8_t* d, size_t n) {
  // Walks backwards from the last place where a 27-byte page header fits, so the first match is
  // the last page. The granule is the 8 little-endian bytes at offset 6; a negative one is passed
  // over and the search goes on. Fewer than 27 bytes give -1.
  for (size_t i = n >= 27 ? n - 27 : 0;; --i) {
    if (i + 27 <= n && std::memcmp(d + i, "OggS", 4) == 0 && d[i + 4] == 0) {
      int64_t g = 0;
      for (int k = 7; k >= 0; --k) g = g << 8 | d[i + 6 + k];
      if (g >= 0) return g;
    }
    if (i == 0) break;
  }
  return -1;
}

}  // namespace

StreamBuffer::StreamBuffer() = default;

// Release runs while the ring, carry and timer base still exist; the qualified name states that no
// further override is called.
StreamBuffer::~StreamBuffer() { StreamBuffer::Release(); }

// For 44.1 kHz 16-bit stereo, 176,400 bytes per second give segments of 44,100 bytes, a quarter of
// a second each, and a ring of 705,600.
uint32_t StreamBuffer::SegmentSizeFor(uint32_t bps, uint32_t align) {
  if (align == 0) return 0;
  // A whole number of bytes (4 s / 16 can be fractional, e.g. 11,025 Hz 8-bit mono), so
  // the ring is exactly 16 segments: a multiple of 16 bytes, whole blocks of 1, 2 or 4.
  // A segment need not be (11,025 Hz 16-bit stereo gives 11,025 bytes, 2756.25 blocks).
  return bps * 4 / kSegments;
}

void StreamBuffer::Release() {
  // The timer goes first, so that no tick is started on a buffer being given up. The base name is
  // spelled out because Stop(int) hides it.
  MultimediaTimer::Stop();
  if (platform::AudioBuffer* b = BufferAt(0)) b->stop();
  carry.clear();
  carryPos = 0;
  SoundBuffer::Release();
}

// Serves the header parsers and the Ogg decoder. A return of 0 means no file or the end of the
// sound, which the decoder sees as the end of its input.
size_t StreamBuffer::ReadStream(uint8_t* dst, size_t max) {
  if (!streamFile) return 0;
  const uint32_t pos = streamFile->GetPosition();
  if (pos >= streamEnd) return 0;
  // Reads stop at the end of the sound's entry, never running on into the next one.
  const uint32_t want = static_cast<uint32_t>(std::min<size_t>(max, streamEnd - pos));
  uint32_t got = 0;
  streamFile->Read(dst, want, &got);
  BlockHook(dst, got);
  return got;
}

int StreamBuffer::ParseWaveHeader(const char* name) {
  SoundLocation where;
  if (!LocateSound(name, &where)) return 0;
  if (streamFile->Open(where.path.c_str()) != 0) return 0;
  // Size 0 stands for the whole file. Taking the smaller of file size and offset keeps the
  // subtraction from going below zero.
  if (where.size == 0) where.size = streamFile->GetSize() - std::min(streamFile->GetSize(), where.offset);
  streamEnd = where.offset + where.size;
  streamFile->Seek(where.offset);
  std::vector<uint8_t> head(std::min<size_t>(kHeaderPrefix, where.size));
  head.resize(ReadStream(head.data(), head.size()));
  WaveLayout w;
  if (!ParseWaveLayout(head.data(), head.size(), &w)) return 0;
  format = w.format;
  streamEntry = where;
  dataOffset = where.offset + static_cast<uint32_t>(w.dataOffset);
  // Only the data that is really there, in whole blocks.
  uint32_t len = w.haveData ? std::min<uint32_t>(w.dataLength, streamEnd - std::min(streamEnd, dataOffset)) : 0;
  pcmSize = len - len % format.blockAlign;
  streamFile->Seek(dataOffset);
  kind = kWave;
  return 1;
}

int StreamBuffer::ParseOggHeader(const char* name) {
  SoundLocation where;
  if (!LocateSound(name, &where)) return 0;
  if (streamFile->Open(where.path.c_str()) != 0) return 0;
  if (where.size == 0) where.size = streamFile->GetSize() - std::min(streamFile->GetSize(), where.offset);
  streamEnd = where.offset + where.size;
  streamFile->Seek(where.offset);
  uint8_t head[EogFormat::kCrmHeaderSize] = {};
  const size_t got = ReadStream(head, sizeof head);
  uint32_t announced = 0;
  size_t start = 0;
  const EogFormat::Form form = EogFormat::Detect(head, got, &announced, &start);
  if (form == EogFormat::NotEog) return 0;
  oggStart = where.offset + static_cast<uint32_t>(start);
  streamEntry = where;
  // The decoder reads through ReadStream, so oggStart and streamEnd must be set before this, and
  // its channels and rate are known only after it.
  if (!RestartDecoder()) return 0;
  SetPcmFormat(vorbis.Channels(), vorbis.Rate(), 16);
  dataOffset = oggStart + vorbis.BlocksRead() * static_cast<uint32_t>(VorbisDecoder::kBlock);
  if (form == EogFormat::Crm) {
    pcmSize = announced;
  } else {
    // A plain stream announces nothing: its length is the last page's sample count.
    const uint32_t tail = std::min<uint32_t>(where.size, kHeaderPrefix);
    // The decoder has already read its first blocks from here. The position is put back after the
    // tail scan, or the next decode would go on from the end of the file.
    const uint32_t at = streamFile->GetPosition();
    std::vector<uint8_t> buf(tail);
    streamFile->Seek(streamEnd - tail);
    buf.resize(ReadStream(buf.data(), buf.size()));
    streamFile->Seek(at);
    const int64_t g = LastGranule(buf.data(), buf.size());
    // A granule counts samples per channel, so 441,000 in 16-bit stereo makes 1,764,000 bytes, ten
    // seconds. For Ogg this length serves duration, position, seeking and loop checks; playback
    // itself ends when the decoder runs dry.
    const uint64_t bytes = g > 0 ? static_cast<uint64_t>(g) * format.blockAlign : 0;
    pcmSize = static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
  }
  pcmSize -= pcmSize % format.blockAlign;
  kind = kOgg;
  return 1;
}

// Ogg can only be re-entered from its beginning, so every loop or seek comes through here. The
// carry is emptied because it holds PCM from the old place.
bool StreamBuffer::RestartDecoder() {
  if (!streamFile || streamFile->Seek(oggStart) != 0) return false;
  carry.clear();
  carryPos = 0;
  // The reader captures this object, so the decoder must not be used after it is gone.
  return vorbis.Start([this](uint8_t* dst, size_t max) { return ReadStream(dst, max); }) == 1;
}

void StreamBuffer::Open(const char* name) {
  inUse = 1;
  isStream = 1;
  copies = 1;
  streamFile = std::make_unique<ReadOnlyFile>();
  // WAV is tried first; the Ogg parser opens and positions the file anew, so nothing depends on
  // where the first attempt stopped. If both fail, kNone makes CreateNext return -1.
  if (ParseWaveHeader(name) == 0 && ParseOggHeader(name) == 0) {
    kind = kNone;
    return;
  }
  ResetBufferArray(1);
  durationMs = DurationOf(pcmSize, format.avgBytesPerSec);
}

// Needs a successful Open for the format and the one buffer slot. Returns 0 when ready, -1
// otherwise; an existing ring is kept and only set back to its start. The device is remembered for
// the restart track.
int StreamBuffer::CreateNext(platform::AudioDevice* dev) {
  device = dev;
  if (buffers.empty() || !dev || kind == kNone) return -1;
  segmentSize = SegmentSizeFor(format.avgBytesPerSec, format.blockAlign);
  ringSize = segmentSize * kSegments;
  if (ringSize == 0) return -1;
  if (!buffers[0]) {
    // The ring has no frequency control: a pending pitch never changes the music.
    platform::AudioBufferDesc desc{ToAudioFormat(format), ringSize, false};
    if (dev->createBuffer(desc, &buffers[0]) != platform::AudioResult::Ok || !buffers[0]) return -1;
  }
  buffers[0]->setPosition(0);
  return 0;
}

// Resets only the ring's bookkeeping. The source position, end flags and playedTotal stay, and
// callers change those themselves where needed.
void StreamBuffer::ResetRing() {
  writeCursor = 0;
  lastSegmentBase = 0;
  lastCursor = 0;
  segmentCounter = 0;
  if (platform::AudioBuffer* b = BufferAt(0)) b->setPosition(0);
}

// The source is not moved here: the ring is filled with whatever comes next in it. The buffer
// itself always loops, since it is a ring; playMode 1 is what ends the track.
void StreamBuffer::Play(int copy) {
  platform::AudioBuffer* b = BufferAt(0);
  if (!b) return;
  // The mode is known before the first fill, which may already reach the end.
  playMode = 1;
  RestoreIfLost();
  ResetRing();
  InitialFill();
  b->play(true);
  MultimediaTimer::Start(kTimerMs, window, 1);
}

void StreamBuffer::PlayLoop(int copy, int32_t start) {
  platform::AudioBuffer* b = BufferAt(0);
  if (!b) return;
  fadeStartVolume = 0;
  loopStart = start > 0 && static_cast<uint32_t>(start) < pcmSize ? static_cast<uint32_t>(start) : 0;
  // Rounded down to a whole block, or the channels and sample bytes would be out of step after the
  // wrap: with 4-byte blocks 1,002 becomes 1,000.
  loopStart -= loopStart % std::max<uint32_t>(format.blockAlign, 1);
  playMode = 2;
  RestoreIfLost();
  ResetRing();
  InitialFill();
  b->play(true);
  MultimediaTimer::Start(kTimerMs, window, 1);
}

void StreamBuffer::PlayLoopFromMs(int copy, int32_t ms) {
  if (kind == kWave)
    LoopPointFromMs(ms);
  else
    LoopPointFromMsClamped(ms);
  PlayLoop(copy, static_cast<int32_t>(loopStart));
}

// Works out bytes as sample bytes * channels * ms * 441 / d, where 441 / d is the samples per
// millisecond: 44.1, 22.05 or 11.025. One second of 44.1 kHz 16-bit stereo gives 2 * 2 * 1000 *
// 441 / 10 = 176,400. Other rates, and points at or past the end, loop from 0. PlayLoop does the
// block rounding.
void StreamBuffer::LoopPointFromMs(int32_t ms) {
  if (ms < 0) ms = 0;
  int64_t d = 0;
  switch (format.samplesPerSec) {
    case 11025: d = 40; break;
    case 22050: d = 20; break;
    case 44100: d = 10; break;
    default: loopStart = 0; return;
  }
  // 64-bit: the product passes 32 bits for loop points beyond about 20 minutes.
  const int64_t v = static_cast<int64_t>(format.bitsPerSample / 8) * format.channels * ms * 441 / d;
  loopStart = v < static_cast<int64_t>(pcmSize) ? static_cast<uint32_t>(v) : 0;
}

// Takes any rate and rounds to blocks itself: 15 ms at 176,400 bytes per second is 2,646, kept as
// 2,644 for 4-byte blocks. A point at or past the end becomes 0, not the end.
void StreamBuffer::LoopPointFromMsClamped(int32_t ms) {
  if (ms < 0) ms = 0;
  const uint64_t v = static_cast<uint64_t>(ms) * format.avgBytesPerSec / 1000;
  const uint64_t aligned = format.blockAlign ? v - v % format.blockAlign : 0;
  loopStart = aligned < pcmSize ? static_cast<uint32_t>(aligned) : 0;
}

int StreamBuffer::RestoreIfLost() {
  platform::AudioBuffer* b = BufferAt(0);
  if (!b) return 0;
  uint32_t st = 0;
  if (b->status(&st) != platform::AudioResult::Ok) return 0;
  if (!(st & platform::kAudioLost)) return 1;
  // Tries for about a second at most (100 waits of 10 ms) and blocks the caller meanwhile; any
  // result but BufferLost ends the wait.
  for (int i = 0; i < 100; ++i) {
    if (b->restore() != platform::AudioResult::BufferLost) break;
    platform::Sleep(10);
  }
  return InitialFill();
}

int StreamBuffer::InitialFill() {
  platform::AudioBuffer* b = BufferAt(0);
  if (!b || ringSize == 0) return 0;
  void* p1 = nullptr;
  uint32_t n1 = 0;
  if (b->lock(0, 0, true, &p1, &n1, nullptr, nullptr) != platform::AudioResult::Ok) return 0;
  FillRegion(static_cast<uint8_t*>(p1), n1);
  b->unlock(p1, n1, nullptr, 0);
  // The whole ring is now full, so the next segment to replace is the first one, as soon as the
  // play cursor has left it.
  writeCursor = 0;
  return 1;
}

uint32_t StreamBuffer::Pull(uint8_t* dst, uint32_t n) {
  return kind == kWave ? PullWave(dst, n) : kind == kOgg ? PullOgg(dst, n) : 0;
}

uint32_t StreamBuffer::PullWave(uint8_t* dst, uint32_t n) {
  uint32_t filled = 0;
  // Set on a wrap and cleared once bytes arrive. Without it, a loop whose data cannot be read
  // would seek and retry for ever; with it, the second empty try ends the data.
  bool wrappedEmpty = false;
  while (filled < n) {
    const uint32_t end = dataOffset + pcmSize;
    const uint32_t pos = streamFile ? streamFile->GetPosition() : end;
    if (pos >= dataOffset && pos < end) {
      const uint32_t want = std::min(n - filled, end - pos);
      uint32_t got = 0;
      streamFile->Read(dst + filled, want, &got);
      BlockHook(dst + filled, got);
      filled += got;
      if (got) wrappedEmpty = false;
      if (got == want) continue;
      // A short read is the end of the data whatever the header said.
    }
    if (playMode == 2 && pcmSize > loopStart && !wrappedEmpty) {
      // The loop continues straight after the last byte, wherever it falls.
      streamFile->Seek(dataOffset + loopStart);
      wrappedEmpty = true;
      continue;
    }
    endOfData = 1;
    break;
  }
  return filled;
}

// Decoded chunks rarely match the space asked for, so the surplus waits in carry and is handed out
// first on the next pass or call.
uint32_t StreamBuffer::PullOgg(uint8_t* dst, uint32_t n) {
  uint32_t filled = 0;
  bool wrappedEmpty = false;
  std::vector<uint8_t> chunk;
  while (filled < n) {
    if (carryPos < carry.size()) {
      const uint32_t k = static_cast<uint32_t>(std::min<size_t>(n - filled, carry.size() - carryPos));
      std::memcpy(dst + filled, carry.data() + carryPos, k);
      carryPos += k;
      filled += k;
      wrappedEmpty = false;
      continue;
    }
    chunk.resize(vorbis.ChunkBytes());
    size_t got = chunk.empty() ? 0 : vorbis.NextChunk(chunk.data());
    if (got) {
      // Drops PCM up to the loop or seek point. With 10,000 bytes to skip and chunks of 4,096, two
      // chunks vanish whole, 1,808 bytes of the third go and 2,288 are kept.
      const size_t drop = std::min<size_t>(skipPending, got);
      skipPending -= static_cast<uint32_t>(drop);
      carry.assign(chunk.begin() + drop, chunk.begin() + got);
      carryPos = 0;
      continue;
    }
    if (playMode == 2 && !wrappedEmpty) {
      wrappedEmpty = true;
      if (RestartSource(loopStart)) continue;
    }
    endOfData = 1;
    break;
  }
  return filled;
}

// Also clears endOfData, so filling can resume after the end was met. For WAV the skip is a plain
// seek, capped at the data's end; for Ogg it is left in skipPending for PullOgg to decode and
// discard.
bool StreamBuffer::RestartSource(uint32_t skip) {
  carry.clear();
  carryPos = 0;
  endOfData = 0;
  if (kind == kWave) {
    return streamFile && streamFile->Seek(dataOffset + std::min(skip, pcmSize)) == 0;
  }
  if (kind == kOgg) {
    skipPending = skip;
    return RestartDecoder();
  }
  return false;
}

int StreamBuffer::FillRegion(uint8_t* region, uint32_t length) {
  uint32_t got = 0;
  if (!endOfData) got = Pull(region, length);
  // What the source could not fill becomes silence, which is 0x80 in unsigned 8-bit PCM and 0 in
  // 16-bit. Otherwise the ring would repeat what it held four seconds ago.
  std::memset(region + got, format.bitsPerSample == 8 ? 0x80 : 0, length - got);
  if (!endOfData || playMode != 1) return 1;
  // A once-played track ends here; the ring plays out its last data before the stop.
  if (endCounter > kEndFills) {
    MultimediaTimer::Stop();
    if (platform::AudioBuffer* b = BufferAt(0)) b->stop();
    Rewind();
    return 1;
  }
  ++endCounter;
  return 1;
}

// Returns 1 when the cursor is a full segment past the base, 0 when not yet, -1 on failure. With a
// ring of 705,600, base 661,500 and cursor 10,000 the distance is 54,100, over the 44,100 of a
// segment, and the base wraps to 0. One call advances one segment, so a late tick is caught up by
// the following ones.
int StreamBuffer::SegmentDue() {
  platform::AudioBuffer* b = BufferAt(0);
  uint32_t cursor = 0;
  if (!b || b->cursors(&cursor, nullptr) != platform::AudioResult::Ok) return -1;
  uint32_t distance = cursor >= lastSegmentBase ? cursor - lastSegmentBase : cursor + ringSize - lastSegmentBase;
  if (distance < segmentSize) return 0;
  ++segmentCounter;
  lastSegmentBase = (lastSegmentBase + segmentSize) % ringSize;
  return 1;
}

void StreamBuffer::UpdatePosition(int copy) {
  platform::AudioBuffer* b = BufferAt(0);
  uint32_t cursor = 0;
  if (!b || ringSize == 0 || b->cursors(&cursor, nullptr) != platform::AudioResult::Ok) return;
  // The cursor's advance modulo the ring: from 700,000 to 5,000 in 705,600 is 10,600. It must be
  // sampled at least once per trip round the ring, or whole rounds go uncounted.
  playedTotal += (cursor + ringSize - lastCursor) % ringSize;
  lastCursor = cursor;
  uint64_t at = playedTotal;
  // Past the first pass, only the looped part repeats: with 1,000,000 bytes, loop start 200,000
  // and 2,000,000 played, the position is 200,000 + 1,000,000 % 800,000 = 400,000.
  if (playMode == 2 && pcmSize > loopStart && at >= pcmSize)
    at = loopStart + (at - pcmSize) % (pcmSize - loopStart);
  else if (at > pcmSize)
    at = pcmSize;
  positionMs = format.avgBytesPerSec ? static_cast<uint32_t>(at * 1000 / format.avgBytesPerSec) : 0;
}

void StreamBuffer::Refill() {
  platform::AudioBuffer* b = BufferAt(0);
  if (!b) return;
  int32_t volume = 0;
  b->volume(&volume);
  if (volume <= -10000) {
    // A fade-out has reached silence.
    MultimediaTimer::Stop();
    b->stop();
    // With a restart track, Stop opens and starts it. A looping track without one goes back to its
    // loop start and waits, stopped.
    if (!restartName.empty() || playMode == 1)
      Stop(0);
    else
      Rewind();
    ClearFade();
    return;
  }
  UpdatePosition(0);
  if (SegmentDue() != 1) return;
  void* p1 = nullptr;
  uint32_t n1 = 0;
  // The write cursor moves in whole segments and the ring holds 16 of them, so the locked part
  // does not wrap and no second pointer is needed.
  if (b->lock(writeCursor, segmentSize, false, &p1, &n1, nullptr, nullptr) != platform::AudioResult::Ok) return;
  FillRegion(static_cast<uint8_t*>(p1), n1);
  b->unlock(p1, n1, nullptr, 0);
  writeCursor = (writeCursor + n1) % ringSize;
}

// The fade comes first, so a step that reaches silence is acted on by Refill in the same tick.
void StreamBuffer::Service() {
  FadeStep();
  Refill();
}

void StreamBuffer::ClearFade() {
  fadeState = 0;
  fadeSeconds = 0;
  fadeLastTime = 0;
  fadeElapsed = 0;
  msPerDegree = 0;
  fadeStartVolume = 0;
}

void StreamBuffer::FadeOut(int copy, int32_t seconds) {
  // A fade-out already under way is not restarted, as that would begin a new curve from the
  // lowered volume.
  if (!IsPlaying(0) || fadeState == 2) return;
  fadeState = 2;
  fadeSeconds = static_cast<uint32_t>(std::max(seconds, 0));
  // At least 1 ms per degree: a fade of 0 seconds ends at the next step.
  msPerDegree = std::max<uint32_t>(fadeSeconds * 1000 / 90, 1);
  fadeLastTime = platform::TimeGetTime();
  fadeElapsed = 0;
  fadeStartVolume = GetVolume(0);
}

void StreamBuffer::FadeIn(int copy, int32_t seconds) {
  if (!BufferAt(0)) return;
  fadeState = 1;
  fadeSeconds = static_cast<uint32_t>(std::max(seconds, 0));
  msPerDegree = std::max<uint32_t>(fadeSeconds * 1000 / 90, 1);
  fadeLastTime = platform::TimeGetTime();
  fadeElapsed = 0;
  fadeStartVolume = 0;  // the level the fade rises to
  // One above -10000, which Refill would take for a finished fade-out and stop the track.
  SetVolumeClamped(0, -9999);
}

// Turns elapsed time into degrees of a quarter cosine; a 3-second fade takes 33 ms per degree.
// From volume 0, 60 degrees out gives about -5000. At 90 degrees the rounded constant leaves the
// cosine just above zero, so the level is -9997, and the next degree takes it below -10000.
void StreamBuffer::FadeStep() {
  if (fadeLastTime == 0 || fadeState == 0) return;
  const uint32_t now = platform::TimeGetTime();
  // Unsigned subtraction gives the right step even when the millisecond clock wraps to 0.
  fadeElapsed += now - fadeLastTime;
  fadeLastTime = now;
  const uint32_t degrees = fadeElapsed / msPerDegree;
  const double c = std::cos(static_cast<double>(static_cast<float>(degrees) * kDegreeToRadian));
  if (fadeState == 2) {
    fadeVolume = static_cast<int32_t>(c * (fadeStartVolume + 10000) - 10000);
    SetVolumeClamped(0, fadeVolume);
    return;
  }
  // Rising along the same quarter cosine; held above -10000 so the end test never
  // fires, and done at 90 degrees.
  if (degrees >= 90) {
    fadeVolume = fadeStartVolume;
    SetVolumeClamped(0, fadeVolume);
    ClearFade();
    return;
  }
  fadeVolume = std::max(static_cast<int32_t>(-10000 + (fadeStartVolume + 10000) * (1.0 - c)), -9999);
  SetVolumeClamped(0, fadeVolume);
}

// Without a restart track this only halts timer and buffer. With one, the stream is torn down,
// reopened on the new name and started, so the object may be playing again on return.
void StreamBuffer::Stop(int copy) {
  platform::AudioBuffer* b = BufferAt(0);
  if (!b) return;
  MultimediaTimer::Stop();
  b->stop();
  if (restartName.empty()) return;
  const std::string name = restartName;
  const int32_t volume = restartVolume;
  const int32_t loop = restartLoop;
  // Cleared before the new track starts, so the restart happens once and the next Stop really
  // stops. The copies above carry the settings across the teardown.
  restartName.clear();
  ClearFade();
  ResetRing();
  endOfData = 0;
  endCounter = 0;
  playedTotal = 0;
  loopStart = 0;
  playMode = 0;
  StreamBuffer::Release();
  Open(name.c_str());
  if (CreateNext(device) != 0) return;
  if (loop == 1)
    PlayLoop(0, 0);
  else
    Play(0);
  SetVolumeClamped(0, volume);
}

// A null or empty name means no restart track. The volume matters even then, because Rewind sets
// it.
void StreamBuffer::SetRestartTrack(const char* name, int32_t volume, int32_t loop) {
  restartName = name ? name : "";
  restartVolume = volume;
  restartLoop = loop;
}

// Leaves the track stopped and its source at the loop start, which is the beginning unless one was
// set. The ring is not refilled here; Play or PlayLoop does that.
void StreamBuffer::Rewind() {
  platform::AudioBuffer* b = BufferAt(0);
  if (b) b->stop();
  endOfData = 0;
  endCounter = 0;
  playedTotal = 0;
  ResetRing();
  SetVolumeClamped(0, restartVolume);
  RestartSource(loopStart);
}

// Time is cut to whole seconds: 2,700 ms at 176,400 bytes per second seeks to 352,800. The ring is
// refilled at once, so old audio is not heard after the jump, and a point past the end is held to
// the track's length.
void StreamBuffer::Seek(int32_t ms) {
  if (kind == kNone || format.avgBytesPerSec == 0) return;
  // Whole seconds, as the game asks for them; Ogg decodes up to the point.
  const uint64_t bytes = static_cast<uint64_t>(std::max(ms, 0) / 1000) * format.avgBytesPerSec;
  const uint32_t at = static_cast<uint32_t>(std::min<uint64_t>(bytes, pcmSize));
  RestartSource(at - at % std::max<uint32_t>(format.blockAlign, 1));
  ResetRing();
  playedTotal = at;
  InitialFill();
}

// The timer and any fade run on; ring and source keep their places, so Resume carries on from the
// same spot.
void StreamBuffer::Pause() {
  if (platform::AudioBuffer* b = BufferAt(0)) b->stop();
}

void StreamBuffer::Resume(int32_t value) {
  if (platform::AudioBuffer* b = BufferAt(0)) b->play(true);
}
