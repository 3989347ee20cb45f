// Mixer and Ogg Vorbis decode costs.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cstring>

#include "SoundFixtures.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/mixer/Mixer.h"
#include "sound/SoundData.h"
#include "sound/StreamBuffer.h"

namespace {

// 441,000 stereo frames at 44,100 Hz are ten seconds. The static encodes them on the first call
// only, and callers ask for it before their loop, so encoding is not timed.
const fixtures::Bytes& TenSecondVoice() {
  static fixtures::Bytes ogg = fixtures::Ogg(fixtures::Signal(441000, 2), 2, 44100);
  return ogg;
}

// 16 voices for one second of output: gains, pans, half of them resampled from 22,050 Hz.
void BM_Mix16VoicesOneSecond(benchmark::State& state) {
  // Declared before the voices, so the buffers it created are destroyed first.
  platform::Mixer mixer;
  std::vector<std::unique_ptr<platform::AudioBuffer>> voices;
  const auto pcm = fixtures::Pcm16(fixtures::Signal(44100, 2));
  for (int i = 0; i < 16; ++i) {
    std::unique_ptr<platform::AudioBuffer> b;
    // Odd voices are declared at 22,050 Hz over the same samples, so they last two seconds and
    // need resampling to the output rate.
    const platform::AudioFormat f{2, i % 2 ? 22050 : 44100, 16};
    mixer.createBuffer({f, static_cast<uint32_t>(pcm.size()), true}, &b);
    void* p;
    uint32_t n;
    b->lock(0, 0, true, &p, &n, nullptr, nullptr);
    std::memcpy(p, pcm.data(), n);
    b->unlock(p, n, nullptr, 0);
    b->setVolume(-100 * i);
    // Pans run from -8000 to 7000 in steps of 1000, with voice 8 at zero.
    b->setPan(i * 1000 - 8000);
    b->play(true);
    voices.push_back(std::move(b));
  }
  std::vector<int16_t> out(44100 * 2);
  for (auto _ : state) {
    // Blocks of 1024 frames: 43 full ones cover 44,032, and the last is cut to 68 so that it ends
    // with the buffer. The offset doubles because each frame holds two samples.
    for (int k = 0; k < 44100; k += 1024) mixer.render(out.data() + k * 2, std::min(1024, 44100 - k));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 44100);
}
BENCHMARK(BM_Mix16VoicesOneSecond)->Unit(benchmark::kMillisecond);

void BM_OggDecodeWhole(benchmark::State& state) {
  const auto& ogg = TenSecondVoice();
  const auto crm = fixtures::Crm(ogg, 441000 * 4);
  for (auto _ : state) {
    // A new object for each pass, so no decoded data carries over.
    SoundData d;
    d.LoadOggFrom(crm.data(), crm.size());
    benchmark::DoNotOptimize(d.GetSize());
  }
  state.SetBytesProcessed(state.iterations() * 441000 * 4);
}
BENCHMARK(BM_OggDecodeWhole)->Unit(benchmark::kMillisecond);

// The same file through libvorbisfile (speed only: its sample scaling differs).
struct MemoryOgg {
  const fixtures::Bytes* bytes;
  size_t at;
};
// Works like fread for libvorbisfile: copies what is left at most, moves the cursor and returns
// the item count. With 100 bytes left, a request for 2048 single bytes returns 100, and the next
// returns 0, which means end of file.
size_t ReadCb(void* ptr, size_t size, size_t n, void* src) {
  auto* m = static_cast<MemoryOgg*>(src);
  const size_t k = std::min(size * n, m->bytes->size() - m->at);
  std::memcpy(ptr, m->bytes->data() + m->at, k);
  m->at += k;
  return size ? k / size : 0;
}
void BM_OggDecodeVorbisfile(benchmark::State& state) {
  const auto& ogg = TenSecondVoice();
  std::vector<char> buf(4096);
  for (auto _ : state) {
    MemoryOgg m{&ogg, 0};
    OggVorbis_File vf;
    // Without a seek callback the library treats the stream as unseekable and reads straight
    // through. Without a close callback ov_clear leaves the shared bytes alone.
    ov_callbacks cb{ReadCb, nullptr, nullptr, nullptr};
    ov_open_callbacks(&m, &vf, nullptr, 0, cb);
    int section = 0;
    // ov_read returns 0 at the end and a negative value on an error, and either one ends the loop.
    long total = 0, got;
    while ((got = ov_read(&vf, buf.data(), static_cast<int>(buf.size()), 0, 2, 1, &section)) > 0) total += got;
    ov_clear(&vf);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * 441000 * 4);
}
BENCHMARK(BM_OggDecodeVorbisfile)->Unit(benchmark::kMillisecond);

// One ring segment (250 ms) of a looping Ogg stream decoded and converted.
void BM_StreamSegmentRefillOgg(benchmark::State& state) {
  const std::string path = fixtures::WriteFile("bench_stream.eog", TenSecondVoice());
  auto& audio = platform::headless::HeadlessAudio::instance();
  audio.create();
  StreamBuffer s;
  s.Open(path.c_str());
  if (s.CreateNext(&audio) != 0) {
    state.SkipWithError("no stream");
    return;
  }
  // Looping is needed because ten seconds hold only 40 segments of 250 ms, fewer than a run may
  // ask for.
  s.PlayLoop(0, 0);
  std::vector<uint8_t> segment(s.SegmentSize());
  for (auto _ : state) {
    s.FillRegion(segment.data(), static_cast<uint32_t>(segment.size()));
    benchmark::DoNotOptimize(segment.data());
  }
  state.SetBytesProcessed(state.iterations() * segment.size());
}
BENCHMARK(BM_StreamSegmentRefillOgg)->Unit(benchmark::kMicrosecond);

}  // namespace
