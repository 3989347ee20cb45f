/*
 * Feeds WAV, Ogg and CRM bytes to the sound loaders and checks the samples, format, duration and
 * result code that come out. The fixtures build the input, a loader takes it from memory or from a
 * scratch file, and the checks compare the outcome with the source samples or with arithmetic on
 * byte counts. One stereo signal and its encoding are made once and shared by several of the Ogg
 * tests as constants.
 */
#include "sound/SoundData.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>

#include "SoundFixtures.h"
#include "sound/SoundBuffer.h"
#include "sound/VorbisDecoder.h"

using fixtures::Bytes;

namespace {

struct Probe : SoundBuffer {
  using SoundData::pcmSize;
  uint32_t Duration() const { return durationMs; }
};

// Built on first use: 30000 frames of two channels, so 60000 samples or 120000 bytes of PCM. Sizes
// in the tests below rest on that.
const std::vector<int16_t>& StereoSignal() {
  static auto s = fixtures::Signal(30000, 2);
  return s;
}
const Bytes& StereoOgg() {
  static Bytes b = fixtures::Ogg(StereoSignal(), 2, 44100);
  return b;
}

}  // namespace

TEST(VorbisConversion, TruncatesAndClips) {
  // The values follow from multiplying by 32767, dropping the fraction and clipping to 16 bits.
  // 0.5 gives 16383.5 and so 16383; -0.5 gives -16383, where rounding down would give -16384. -1.0
  // stops at -32767, and -32768 takes a larger input. NaN has to become 0.
  struct Case {
    float in;
    int16_t out;
  } cases[] = {{1.0f, 32767},  {-1.0f, -32767}, {1.5f, 32767}, {-1.5f, -32768},
               {0.5f, 16383},  {-0.5f, -16383}, {0.0f, 0},     {1e30f, 32767},
               {-1e30f, -32768}, {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(VorbisDecoder::ConvertSample(c.in), c.out) << c.in;
}

TEST(WaveLoading, ChunkLayouts) {
  const Bytes pcm = fixtures::Pcm16(fixtures::Signal(100, 2));
  fixtures::WavOptions list4, odd, tag3, beyond, trailing;
  list4.chunkBeforeData = fixtures::Chunk("LIST", Bytes(8, 'x'));
  // This chunk takes 34 bytes: 8 of header, 25 of body, 1 of padding. A walk that stepped by the
  // declared 25 alone would look for the data header one byte early.
  odd.chunkBeforeData = fixtures::Chunk("LIST", Bytes(25, 'x'));  // odd size and its pad byte
  tag3.formatTag = 3;
  // Declares 1400 bytes where 400 follow, so the length has to be cut to what is there.
  beyond.declaredDataLength = static_cast<uint32_t>(pcm.size() + 1000);
  trailing.afterData = fixtures::Chunk("LIST", Bytes(40, 0x7F));
  struct Case {
    const char* what;
    Bytes file;
    int result;
    size_t pcmSize;
  } cases[] = {
      {"plain", fixtures::Wav(2, 44100, 16, pcm), 1, pcm.size()},
      {"LIST before data", fixtures::Wav(2, 44100, 16, pcm, list4), 1, pcm.size()},
      {"odd-sized LIST", fixtures::Wav(2, 44100, 16, pcm, odd), 1, pcm.size()},
      {"float format", fixtures::Wav(2, 44100, 16, pcm, tag3), 0, 0},
      {"data beyond the file", fixtures::Wav(2, 44100, 16, pcm, beyond), 1, pcm.size()},
      {"chunk after data", fixtures::Wav(2, 44100, 16, pcm, trailing), 1, pcm.size()},
      {"24-bit", fixtures::Wav(2, 44100, 24, pcm), 0, 0},
      {"zero channels", fixtures::Wav(0, 44100, 16, pcm), 0, 0},
      {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, 0, 0},
  };
  for (const auto& c : cases) {
    SoundData d;
    EXPECT_EQ(d.LoadWaveFrom(c.file.data(), c.file.size()), c.result) << c.what;
    EXPECT_EQ(d.GetSize(), c.pcmSize) << c.what;
    if (c.result == 1) {
      EXPECT_EQ(d.Kind(), SoundData::kWave);
      EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), d.Pcm().begin())) << c.what;
    }
  }
}

TEST(WaveLoading, NoDataChunkLoadsEmptyAndWordScanIsTheFallback) {
  // A WAV without samples is 44 bytes; taking 8 off leaves the RIFF header and the fmt chunk,
  // which is enough for a successful load.
  Bytes noData = fixtures::Wav(1, 22050, 8, {});
  noData.resize(noData.size() - 8);  // drop the empty data chunk header
  SoundData d;
  EXPECT_EQ(d.LoadWaveFrom(noData.data(), noData.size()), 1);
  EXPECT_EQ(d.GetSize(), 0u);
  EXPECT_EQ(d.Format().samplesPerSec, 22050u);

  // A chunk whose length runs past the end hides the data from the walk; the word
  // scan still finds it at its 4-aligned place.
  const Bytes pcm = {1, 2, 3, 4};
  fixtures::WavOptions o;
  // The length reads as 0x7FFFFFFF. The chunk begins at offset 36 and is nothing but this 8-byte
  // header, so the data tag lands at 44, a multiple of 4. Filler of another length, say 6 bytes,
  // would put it where a scan by words does not look.
  o.chunkBeforeData = {'J', 'U', 'N', 'K', 0xFF, 0xFF, 0xFF, 0x7F};
  Bytes f = fixtures::Wav(1, 44100, 16, pcm, o);
  SoundData s;
  ASSERT_EQ(s.LoadWaveFrom(f.data(), f.size()), 1);
  EXPECT_EQ(s.Pcm(), pcm);
}

TEST(WaveLoading, FormatIsNormalisedAndImageWritten) {
  const Bytes pcm = {0, 1, 2, 3, 4, 5, 6, 7};
  Bytes f = fixtures::Wav(2, 22050, 16, pcm);
  SoundData d;
  ASSERT_EQ(d.LoadWaveFrom(f.data(), f.size()), 1);
  EXPECT_EQ(d.Format().blockAlign, 4);
  EXPECT_EQ(d.Format().avgBytesPerSec, 88200u);
  EXPECT_EQ(d.WriteWaveImage(), 44u + 8u);
  EXPECT_EQ(d.WaveImage(), f);  // a plain file round-trips byte for byte
}

TEST(OggLoading, CrmAnnouncedLengthBoundsTheResult) {
  SoundData plain;
  ASSERT_EQ(plain.LoadOggFrom(StereoOgg().data(), StereoOgg().size()), 1);
  const uint32_t full = plain.GetSize();
  // Plain Ogg loaded whole keeps its samples.
  EXPECT_EQ(full, 30000u * 4);
  EXPECT_EQ(plain.Format().channels, 2);
  EXPECT_EQ(plain.Format().avgBytesPerSec, 176400u);
  // The announced length can shorten the result but not extend it: 1000 keeps the first 1000
  // bytes, full + 50000 still ends at the decoded 120000, and 0 gives an empty sound that counts
  // as loaded. The fourth header byte must make no difference.
  struct Case {
    uint32_t announced;
    uint8_t byte3;
    uint32_t want;
  } cases[] = {{full, 0, full}, {full, 0xA5, full}, {1000, 7, 1000}, {full + 50000, 0, full}, {0, 0, 0}};
  for (const auto& c : cases) {
    Bytes crm = fixtures::Crm(StereoOgg(), c.announced, c.byte3);
    SoundData d;
    ASSERT_EQ(d.LoadOggFrom(crm.data(), crm.size()), 1) << c.announced;
    EXPECT_EQ(d.GetSize(), c.want);
    EXPECT_TRUE(std::equal(d.Pcm().begin(), d.Pcm().end(), plain.Pcm().begin()));
  }
}

TEST(OggLoading, DecodedSamplesFollowTheSource) {
  SoundData d;
  ASSERT_EQ(d.LoadOggFrom(StereoOgg().data(), StereoOgg().size()), 1);
  // Lossy, but a decode that swapped channels or shifted samples would be far off.
  const auto& src = StereoSignal();
  double err = 0, energy = 0;
  const int16_t* out = reinterpret_cast<const int16_t*>(d.Pcm().data());
  // Counts single samples, not frames, and leaves out both ends of the 60000. Dividing by the
  // signal's own magnitude makes the limit independent of loudness.
  for (size_t i = 4000; i < 50000; ++i) {
    err += std::abs(out[i] - src[i]);
    energy += std::abs(src[i]);
  }
  EXPECT_LT(err / energy, 0.5);
}

TEST(OggLoading, ConversionChunksBySampleCount) {
  for (int channels : {1, 2}) {
    Bytes ogg = fixtures::Ogg(fixtures::Signal(20000, channels), channels, 22050);
    size_t at = 0;
    VorbisDecoder dec;
    // The decoder pulls its input through this callback, which may give less than asked for and
    // gives 0 once all bytes are handed over.
    ASSERT_EQ(dec.Start([&](uint8_t* dst, size_t max) {
      size_t k = std::min(max, ogg.size() - at);
      std::memcpy(dst, ogg.data() + at, k);
      at += k;
      return k;
    }), 1);
    // Both come to 8192 bytes: 4096 mono samples of 2 bytes, or 2048 stereo frames of 4.
    EXPECT_EQ(dec.ChunkSamples(), channels == 1 ? 4096u : 2048u);
    std::vector<uint8_t> chunk(dec.ChunkBytes());
    size_t biggest = 0, total = 0, n;
    while ((n = dec.NextChunk(chunk.data())) != 0) {
      biggest = std::max(biggest, n);
      total += n;
    }
    EXPECT_LE(biggest, 8192u);
    EXPECT_EQ(total, 20000u * channels * 2);
  }
}

TEST(OggLoading, DamagedStreamsFailCleanly) {
  const Bytes& ogg = StereoOgg();
  // A result of 0 means the bytes were not taken for Ogg at all; -1 means the start was recognised
  // but no stream could be opened from it.
  struct Case {
    const char* what;
    Bytes file;
    int result;
  } cases[] = {
      {"empty", {}, 0},
      {"not ogg", {'R', 'I', 'F', 'F', 1, 2, 3}, 0},
      {"capture pattern only", {'O', 'g', 'g', 'S'}, -1},
      {"CRM without stream", fixtures::Crm({}, 100), -1},
      {"cut in the headers", Bytes(ogg.begin(), ogg.begin() + 200), -1},
      {"first page damaged", [&] { Bytes b = ogg; b[30] ^= 0xFF; return b; }(), -1},
  };
  for (const auto& c : cases) {
    SoundData d;
    EXPECT_EQ(d.LoadOggFrom(c.file.data(), c.file.size()), c.result) << c.what;
  }
  // Cut inside the audio: what decodes is kept.
  Bytes longer = fixtures::Ogg(fixtures::Signal(200000, 2), 2, 44100);
  Bytes cut(longer.begin(), longer.begin() + longer.size() / 2);
  SoundData d;
  EXPECT_EQ(d.LoadOggFrom(cut.data(), cut.size()), 1);
  EXPECT_GT(d.GetSize(), 100000u);
  EXPECT_LT(d.GetSize(), 800000u);
}

TEST(SoundLoading, ContentDecidesAndDurationIsExact) {
  const std::string wavAsEog = fixtures::WriteFile("looks_like.eog", fixtures::Wav(2, 44100, 16, Bytes(132300, 1)));
  const std::string oggAsWav = fixtures::WriteFile("looks_like.wav", fixtures::Crm(StereoOgg(), 120000));
  const std::string broken = fixtures::WriteFile("broken.eog", Bytes{'O', 'g', 'g', 'S', 0, 0});
  Probe a;
  a.Load(wavAsEog.c_str(), 1);
  EXPECT_EQ(a.Kind(), SoundData::kWave);
  // 132300 bytes at 176400 a second are exactly 750 ms; the Ogg below comes to 680.27 and loses
  // its fraction.
  EXPECT_EQ(a.Duration(), 750u);
  Probe b;
  b.Load(oggAsWav.c_str(), 1);
  EXPECT_EQ(b.Kind(), SoundData::kOgg);
  EXPECT_EQ(b.Duration(), 680u);  // 120000 bytes at 176400 per second
  Probe c;
  c.Load(broken.c_str(), 1);
  EXPECT_EQ(c.Duration(), 0u);
  Probe missing;
  missing.Load((fixtures::ScratchDir() + "/none.wav").c_str(), 1);
  EXPECT_EQ(missing.Kind(), SoundData::kNone);
}

TEST(SoundLoading, SilenceDurations) {
  // Both formats get 88200 bytes, so the duration follows from the byte rate: 176400 a second
  // gives 500 ms, 22050 gives 4000. Unsigned 8-bit samples rest at 0x80, not at 0.
  struct Case {
    int channels, rate, bits;
    uint32_t ms;
    uint8_t fill;
  } cases[] = {{2, 44100, 16, 500, 0}, {1, 22050, 8, 4000, 0x80}};
  for (const auto& c : cases) {
    Probe p;
    EXPECT_EQ(p.MakeSilence(c.channels, c.rate, c.bits), 1);
    EXPECT_EQ(p.Duration(), c.ms);
    EXPECT_EQ(p.GetSize(), 88200u);
    EXPECT_EQ(p.Pcm()[100], c.fill);
    EXPECT_EQ(p.WaveImage().size(), 44u + 88200u);
  }
}

namespace {
struct MemoryOgg {
  const Bytes* bytes;
  size_t at;
};
// Shaped like fread, as vorbisfile expects: it returns whole items, not bytes, and 0 at the end. A
// zero size copies nothing and avoids the division.
size_t ReadMemory(void* ptr, size_t size, size_t n, void* src) {
  auto* m = static_cast<MemoryOgg*>(src);
  const size_t k = std::min(size * n, m->bytes->size() - m->at);
  std::memcpy(ptr, m->bytes->data() + m->at, k);
  m->at += k;
  return size ? k / size : 0;
}
}  // namespace

TEST(OggLoading, CrmDecodeIsTheConversionOfEveryDecodedSample) {
  // Reference: libvorbisfile's float output put through the conversion rule.
  const Bytes ogg = fixtures::Ogg(fixtures::Signal(50000, 2, 5), 2, 44100);
  MemoryOgg m{&ogg, 0};
  OggVorbis_File vf;
  // Without a seek callback the library reads straight through, and without a close callback
  // ov_clear leaves the source alone.
  ASSERT_EQ(ov_open_callbacks(&m, &vf, nullptr, 0, ov_callbacks{ReadMemory, nullptr, nullptr, nullptr}), 0);
  Bytes want;
  float** pcm;
  int section = 0;
  long n;
  // n counts frames, and pcm points to one library-owned array per channel that the next read may
  // replace, so the samples are interleaved and copied at once.
  while ((n = ov_read_float(&vf, &pcm, 4096, &section)) > 0)
    for (long i = 0; i < n; ++i)
      for (int c = 0; c < 2; ++c) {
        const int16_t s = VorbisDecoder::ConvertSample(pcm[c][i]);
        want.push_back(static_cast<uint8_t>(s));
        want.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
      }
  ov_clear(&vf);
  const Bytes crm = fixtures::Crm(ogg, static_cast<uint32_t>(want.size()));
  SoundData d;
  ASSERT_EQ(d.LoadOggFrom(crm.data(), crm.size()), 1);
  EXPECT_EQ(d.Pcm(), want);
}
