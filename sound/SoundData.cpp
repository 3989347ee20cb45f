/*
 * Loads a named sound, from the archive if it is there and otherwise from disk, and leaves it as
 * PCM with its format. LoadWave takes samples out of a RIFF file at the place ParseWaveLayout
 * finds, while LoadOgg decodes Ogg Vorbis to 16-bit samples; both set format, pcm, pcmSize and
 * kind together. LocateSound only tells where the bytes lie, and WriteWaveImage goes the other
 * way, from PCM to a wave file in memory. SetArchive has to come first for archive entries to be
 * found.
 */
#include "sound/SoundData.h"

#include <algorithm>
#include <cstring>

#include "sound/EogFormat.h"
#include "sound/SoundArchive.h"

namespace {

// Little-endian, built byte by byte so that alignment and host byte order do not matter: 44 AC 00
// 00 gives 44100.
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
bool Is(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// 1 taken, 0 refused (not PCM, or a format the mixer cannot play).
int TakeFormat(const uint8_t* p, WaveFormat* f) {
  // Reads 16 bytes from p, which both callers have checked to be there.
  if (U16(p) != 1) return 0;
  const uint16_t channels = U16(p + 2);
  const uint32_t rate = U32(p + 4);
  const uint16_t bits = U16(p + 14);
  // Zero channels or rate would divide by zero later; other depths cannot be mixed.
  if (channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate < 100 || rate > 100000) return 0;
  f->formatTag = 1;
  f->channels = channels;
  f->samplesPerSec = rate;
  // Block size and byte rate are computed, not taken from the file, so they agree with the other
  // fields: 16-bit stereo gives 4, and at 44100 Hz 176400 bytes per second.
  f->blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f->avgBytesPerSec = rate * f->blockAlign;
  f->bitsPerSample = bits;
  f->extraSize = 0;
  return 1;
}

}  // namespace

// Tries an orderly chunk walk first, then a word-by-word scan for files whose chunk lengths lead
// astray. Gives 1 once a playable format is found, even without data, and 0 with *out empty
// otherwise. dataLength is the file's own claim and may exceed what is there.
int ParseWaveLayout(const uint8_t* d, size_t n, WaveLayout* out) {
  *out = WaveLayout{};
  if (!d || n < 12 || !Is(d, "RIFF") || !Is(d + 8, "WAVE")) return 0;
  // The chunk walk, honouring the pad byte of odd-sized chunks.
  WaveLayout walk;
  size_t pos = 12;
  while (pos + 8 <= n) {
    const uint32_t len = U32(d + pos + 4);
    const size_t body = pos + 8;
    if (Is(d + pos, "fmt ")) {
      // A damaged format chunk ends the walk and leaves the scan to try, but a format that is
      // refused fails the whole file.
      if (len < 16 || body + 16 > n) break;
      if (!TakeFormat(d + body, &walk.format)) return 0;
      walk.haveFormat = true;
      walk.fmtChunkLength = len;
    } else if (Is(d + pos, "data")) {
      walk.haveData = true;
      walk.dataOffset = body;
      walk.dataLength = len;
      break;
    }
    // Summed in 64 bits so that a huge length cannot wrap round to an earlier position. A 5-byte
    // chunk with its body at 20 is followed by one at 26.
    const uint64_t next = static_cast<uint64_t>(body) + len + (len & 1);
    if (next > n) break;
    pos = static_cast<size_t>(next);
  }
  if (walk.haveData && walk.haveFormat) {
    *out = walk;
    return 1;
  }
  // The word scan: "fmt " takes its chunk, any other word moves on four bytes.
  WaveLayout scan;
  pos = 12;
  // Unknown chunks are not skipped by length here, so a wrong length in one of them cannot hide
  // the data.
  while (pos + 4 <= n) {
    const uint8_t* w = d + pos;
    pos += 4;
    if (Is(w, "fmt ")) {
      if (pos + 4 > n) break;
      const uint32_t len = U32(d + pos);
      pos += 4;
      if (len < 16 || pos + 16 > n) break;
      if (!TakeFormat(d + pos, &scan.format)) return 0;
      scan.haveFormat = true;
      scan.fmtChunkLength = len;
      // Compared with the bytes left before adding, which keeps pos from passing n.
      pos = len > n - pos ? n : pos + len;
    } else if (Is(w, "data")) {
      if (pos + 4 > n) break;
      scan.dataLength = U32(d + pos);
      pos += 4;
      scan.haveData = true;
      scan.dataOffset = pos;
      break;
    }
  }
  if (scan.haveFormat) {
    *out = scan;
    return 1;
  }
  // Reached when the walk alone saw the format: a 2-byte chunk in front puts "fmt " at 22, between
  // the scan's stops at 20 and 24.
  if (walk.haveFormat) {  // a format and no data anywhere: loads empty
    *out = walk;
    out->haveData = false;
    return 1;
  }
  return 0;
}

SoundData::SoundData() { Reset(); }

SoundData::~SoundData() { SoundData::Release(); }

// Sets the starting state for the constructor. The archive and its path are not touched.
void SoundData::Reset() {
  inUse = 1;
  copies = -1;
  nextCopy = 0;
  durationMs = 0;
  positionMs = 0;
  kind = kNone;
  format = WaveFormat{};
  pcm.clear();
  pcmSize = 0;
  waveImage.clear();
  streamFile.reset();
  dataOffset = 0;
  isStream = 0;
  streamEntry = SoundLocation{};
  vorbis.Clear();
  oggStart = 0;
}

// Drops the sample data, decoder and stream file, but format, kind and the times keep their
// values. clear alone would keep the capacity, so shrink_to_fit asks for the memory back.
void SoundData::Release() {
  vorbis.Clear();
  pcm.clear();
  pcm.shrink_to_fit();
  pcmSize = 0;
  streamFile.reset();
  waveImage.clear();
}

void SoundData::SetArchive(SoundArchive* a, const std::string& path) {
  archive = a;
  archivePath = path;
}

int SoundData::ReadArchiveEntry(const char* name, std::vector<uint8_t>* out) {
  out->clear();
  SoundArchiveEntry e;
  // An empty entry counts as not found, which sends ReadNamedSound on to the disk file.
  if (!SoundArchiveLookUp(archive, name, &e) || e.size == 0) return 0;
  ReadOnlyFile f;
  if (f.Open(archivePath.c_str()) != 0) return 0;
  if (f.Seek(e.offset) != 0) return 0;
  out->resize(e.size);
  uint32_t got = 0;
  f.Read(out->data(), e.size, &got);
  // A short read keeps the bytes that did arrive.
  out->resize(got);
  return got ? 1 : 0;
}

bool SoundData::ReadNamedSound(const char* name, std::vector<uint8_t>* out) {
  out->clear();
  if (!name || !*name) return false;
  // An archive entry wins over a disk file of the same name.
  if (ReadArchiveEntry(name, out)) return !out->empty();
  ReadOnlyFile f;
  if (f.Open(name) != 0) return false;
  const uint32_t size = f.GetSize();
  out->resize(size);
  uint32_t got = 0;
  if (size) f.Read(out->data(), size, &got);
  out->resize(got);
  return !out->empty();
}

bool SoundData::LocateSound(const char* name, SoundLocation* where) {
  *where = SoundLocation{};
  if (!name || !*name) return false;
  SoundArchiveEntry e;
  if (SoundArchiveLookUp(archive, name, &e) && e.size > 0) {
    where->path = archivePath;
    where->offset = e.offset;
    where->size = e.size;
    where->inArchive = true;
    return true;
  }
  // The disk file is opened only to prove it exists and to take its size; an empty one still
  // succeeds, unlike in ReadNamedSound.
  ReadOnlyFile f;
  if (f.Open(name) != 0) return false;
  where->path = name;
  where->size = f.GetSize();
  return true;
}

uint32_t SoundData::DurationOf(uint32_t bytes, uint32_t bps) {
  // The product needs 64 bits: 5,000,000 bytes times 1000 already exceeds 32. A zero byte rate
  // gives 0.
  return bps ? static_cast<uint32_t>(static_cast<uint64_t>(bytes) * 1000 / bps) : 0;
}

void SoundData::SetPcmFormat(int channels, int rate, int bits) {
  format.formatTag = 1;
  format.channels = static_cast<uint16_t>(channels);
  format.samplesPerSec = static_cast<uint32_t>(rate);
  format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
  format.bitsPerSample = static_cast<uint16_t>(bits);
  format.extraSize = 0;
}

int SoundData::LoadWave(const char* name) {
  std::vector<uint8_t> bytes;
  if (!ReadNamedSound(name, &bytes)) return 0;
  return LoadWaveFrom(bytes.data(), bytes.size());
}

int SoundData::LoadWaveFrom(const uint8_t* d, size_t n) {
  WaveLayout w;
  // Nothing is changed before the layout is accepted, so a refused file leaves the previous format
  // and PCM.
  if (!ParseWaveLayout(d, n, &w)) return 0;
  format = w.format;
  pcm.clear();
  pcmSize = 0;
  if (w.haveData) {
    // A data chunk claiming more than the file holds gives what is there.
    const size_t avail = n - std::min(n, w.dataOffset);
    // With 100 bytes in the file, data at 44 and a claim of 80, the 56 bytes present are taken.
    const size_t take = std::min<size_t>(w.dataLength, avail);
    pcm.assign(d + w.dataOffset, d + w.dataOffset + take);
    pcmSize = static_cast<uint32_t>(take);
  }
  kind = kWave;
  return 1;
}

int SoundData::LoadOgg(const char* name) {
  std::vector<uint8_t> bytes;
  if (!ReadNamedSound(name, &bytes)) return 0;
  return LoadOggFrom(bytes.data(), bytes.size());
}

// Gives 0 for another kind of file, with the old PCM untouched; -1 when the decoder will not
// start, with the PCM already emptied; 1 when decoded.
int SoundData::LoadOggFrom(const uint8_t* d, size_t n) {
  uint32_t announced = 0;
  size_t start = 0;
  const EogFormat::Form form = EogFormat::Detect(d, n, &announced, &start);
  if (form == EogFormat::NotEog) return 0;
  pcm.clear();
  pcmSize = 0;
  // CRM: the announced length bounds the result. Plain: everything decoded, bounded.
  const size_t limit = form == EogFormat::Crm ? std::min<size_t>(announced, kMaxWholePcm) : kMaxWholePcm;
  size_t at = start;
  // The decoder pulls its input through this, and 0 bytes mark the end. BlockHook is handed the
  // decoder's copy of each block, not the source.
  auto reader = [&](uint8_t* dst, size_t max) -> size_t {
    const size_t k = std::min(max, n - at);
    std::memcpy(dst, d + at, k);
    at += k;
    BlockHook(dst, static_cast<uint32_t>(k));
    return k;
  };
  if (vorbis.Start(reader) != 1) {
    vorbis.Clear();
    return -1;
  }
  std::vector<uint8_t> chunk(vorbis.ChunkBytes());
  while (pcm.size() < limit) {
    const size_t got = vorbis.NextChunk(chunk.data());
    if (got == 0) break;
    // The last chunk is cut at the limit: with 8192 bytes held, a limit of 10000 and 4096 decoded,
    // 1808 are kept.
    const size_t keep = std::min(got, limit - pcm.size());
    pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + keep);
  }
  const int channels = vorbis.Channels();
  const int rate = vorbis.Rate();
  // Cleared before returning because the reader refers to locals of this call; channels and rate
  // are taken first.
  vorbis.Clear();
  SetPcmFormat(channels, rate, 16);
  pcmSize = static_cast<uint32_t>(pcm.size());
  kind = kOgg;
  return 1;
}

// Writes a 44-byte PCM header and the samples into waveImage and returns the total size. format
// and pcmSize must already be set.
uint32_t SoundData::WriteWaveImage() {
  uint8_t h[44];
  auto u32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto u16 = [&](size_t at, uint16_t v) {
    h[at] = static_cast<uint8_t>(v);
    h[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  std::memcpy(h, "RIFF", 4);
  // The RIFF length leaves out its own first 8 bytes, so the header counts 36: 88200 bytes of
  // samples give 88236.
  u32(4, 36 + pcmSize);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  u32(16, 16);
  u16(20, format.formatTag);
  u16(22, format.channels);
  u32(24, format.samplesPerSec);
  u32(28, format.avgBytesPerSec);
  u16(32, format.blockAlign);
  u16(34, format.bitsPerSample);
  std::memcpy(h + 36, "data", 4);
  u32(40, pcmSize);
  waveImage.assign(h, h + sizeof h);
  // Bounded by what pcm holds, so a larger pcmSize cannot read past its end.
  waveImage.insert(waveImage.end(), pcm.begin(), pcm.begin() + std::min<size_t>(pcmSize, pcm.size()));
  return static_cast<uint32_t>(waveImage.size());
}
