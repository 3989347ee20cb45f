/*
 * Runs the software mixer with no audio device: each playback test fills buffers with a few known
 * samples, starts them, pulls frames out by hand and compares the result sample by sample.
 * Playback moves on only when a test calls render, so cursor, status and looping can be checked at
 * an exact frame. The gain and pan helpers are tested on their own, as 16.16 fixed-point factors
 * where 65536 means unity. The remaining tests cover the buffer contract: parameter ranges,
 * locking, loss and refused formats.
 */
#include "platform/mixer/Mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace platform;

namespace {

// Locks the whole buffer, which gives a single region, and copies the samples in. The EXPECTs
// don't stop the helper, so bytes has to match the size of data. Passing freq as false gives a
// buffer whose rate can't be changed.
std::unique_ptr<AudioBuffer> makeBuffer(Mixer& m, AudioFormat f, const void* data, uint32_t bytes,
                                        bool freq = true) {
  std::unique_ptr<AudioBuffer> b;
  AudioBufferDesc d{f, bytes, freq};
  EXPECT_EQ(m.createBuffer(d, &b), AudioResult::Ok);
  void* p1;
  uint32_t n1;
  EXPECT_EQ(b->lock(0, 0, true, &p1, &n1, nullptr, nullptr), AudioResult::Ok);
  std::memcpy(p1, data, bytes);
  EXPECT_EQ(b->unlock(p1, n1, nullptr, 0), AudioResult::Ok);
  return b;
}

// Counts in frames while the vector counts samples, hence the factor of two for stereo. Each call
// continues where the previous one left off.
std::vector<int16_t> render(Mixer& m, size_t frames) {
  std::vector<int16_t> out(frames * 2);
  m.render(out.data(), frames);
  return out;
}

const AudioFormat kStereo16{2, 44100, 16};
const AudioFormat kMono16{1, 44100, 16};

}  // namespace

TEST(MixerGain, VolumeTable) {
  struct Case {
    int32_t db;
    double gain;
  } cases[] = {{-10000, 0.0}, {-20000, 0.0}, {-5000, std::pow(10.0, -2.5)}, {-600, 0.501},
               {-1, std::pow(10.0, -1 / 2000.0)}, {0, 1.0}};
  for (const auto& c : cases) EXPECT_NEAR(mixerGainQ16(c.db) / 65536.0, c.gain, 0.001) << c.db;
  // The tolerance of 0.001 above would let a gain of up to 65 pass as silence, so both ends of the
  // range are pinned exactly.
  EXPECT_EQ(mixerGainQ16(-10000), 0);
  EXPECT_EQ(mixerGainQ16(0), 65536);
  EXPECT_LT(mixerGainQ16(-1), 65536);
}

TEST(MixerGain, PanLaw) {
  int32_t l, r;
  // A positive pan attenuates only the left side and a negative one only the right; the near side
  // keeps its full gain.
  mixerPanGains(0, 10000, &l, &r);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(r, 65536);
  mixerPanGains(0, -10000, &l, &r);
  EXPECT_EQ(l, 65536);
  EXPECT_EQ(r, 0);
  mixerPanGains(-600, 600, &l, &r);  // volume and pan attenuations add up on the far side
  // Left gets -600 - 600 = -1200 hundredths of a decibel, about 0.251; right gets the volume
  // alone, about 0.501.
  EXPECT_NEAR(l / 65536.0, std::pow(10.0, -1200 / 2000.0), 0.001);
  EXPECT_NEAR(r / 65536.0, 0.501, 0.001);
}

TEST(Mixer, UnityPlaysSamplesExactlyAndOneShotEnds) {
  Mixer m;
  // Three frames that include both 16-bit extremes, so any rounding or early clamping at unity
  // gain would show.
  std::vector<int16_t> pcm = {100, -100, 32767, -32768, 5, 6};
  auto b = makeBuffer(m, kStereo16, pcm.data(), 12);
  ASSERT_EQ(b->play(false), AudioResult::Ok);
  auto out = render(m, 5);
  std::vector<int16_t> want = {100, -100, 32767, -32768, 5, 6, 0, 0, 0, 0};
  EXPECT_EQ(out, want);
  // Starts at a value the mixer wouldn't report, so a call that writes nothing fails the check.
  uint32_t st = 99;
  b->status(&st);
  EXPECT_EQ(st, 0u);
  uint32_t play = 1;
  b->cursors(&play, nullptr);
  EXPECT_EQ(play, 0u);  // a finished one-shot plays again from its start
}

TEST(Mixer, LoopingWrapsSeamlessly) {
  Mixer m;
  // Seven frames, so rendering 20 crosses the end twice. No sample is zero, which makes a gap at
  // the seam visible.
  std::vector<int16_t> pcm(2 * 7);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(i * 100 + 1);
  auto b = makeBuffer(m, kStereo16, pcm.data(), 28);
  b->play(true);
  auto out = render(m, 20);
  for (size_t i = 0; i < 40; ++i) EXPECT_EQ(out[i], pcm[i % 14]) << i;
  uint32_t st = 0, play = 0;
  b->status(&st);
  EXPECT_EQ(st, kAudioPlaying | kAudioLooping);
  b->cursors(&play, nullptr);
  // The cursor counts bytes: 20 % 7 = 6 frames, at 4 bytes each, is 24.
  EXPECT_EQ(play, (20 % 7) * 4u);
}

TEST(Mixer, FormatsConvertMonoAnd8Bit) {
  Mixer m;
  int16_t mono[2] = {1000, -2000};
  auto a = makeBuffer(m, kMono16, mono, 4);
  // 8-bit samples are unsigned around 0x80, so 0x80 is silence and 0xFF becomes 127 * 256 =
  // 0x7F00.
  uint8_t u8[2] = {0x80, 0xFF};
  auto c = makeBuffer(m, AudioFormat{1, 44100, 8}, u8, 2);
  a->play(false);
  c->play(false);
  auto out = render(m, 2);
  std::vector<int16_t> want = {1000, 1000, -2000 + 0x7F00, -2000 + 0x7F00};
  EXPECT_EQ(out, want);
}

TEST(Mixer, SumSaturates) {
  Mixer m;
  // The sums are 60000 and -60000; wrapping instead of clamping would turn the first into -5536.
  int16_t hi[2] = {30000, -30000};
  auto a = makeBuffer(m, kStereo16, hi, 4);
  auto b = makeBuffer(m, kStereo16, hi, 4);
  a->play(false);
  b->play(false);
  auto out = render(m, 1);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);
}

TEST(Mixer, ResamplesByFrequency) {
  Mixer m;
  int16_t ramp[4] = {0, 1000, 2000, 3000};
  // A 22,050 Hz sound takes two output frames per source frame, interpolated.
  auto a = makeBuffer(m, AudioFormat{1, 22050, 16}, ramp, 8);
  a->play(false);
  auto out = render(m, 8);
  // The source position moves by half a frame: 500 lies midway between 0 and 1000. At 3.5 there is
  // no next frame to blend with, so the last sample is held.
  std::vector<int16_t> want = {0, 0, 500, 500, 1000, 1000, 1500, 1500, 2000, 2000, 2500, 2500, 3000, 3000, 3000, 3000};
  EXPECT_EQ(out, want);
  // Doubling the frequency of a 44.1 kHz sound skips every other frame.
  auto b = makeBuffer(m, kMono16, ramp, 8);
  EXPECT_EQ(b->setFrequency(88200), AudioResult::Ok);
  b->play(false);
  // The first sound has used up its four frames and adds nothing here. The second reads positions
  // 0 and 2, then runs off the end at 4.
  auto out2 = render(m, 3);
  std::vector<int16_t> want2 = {0, 0, 2000, 2000, 0, 0};
  EXPECT_EQ(out2, want2);
}

TEST(Mixer, VolumePanAndFrequencyControls) {
  Mixer m;
  int16_t s[2] = {10000, 10000};
  auto a = makeBuffer(m, kStereo16, s, 4);
  EXPECT_EQ(a->setVolume(1), AudioResult::InvalidParam);
  EXPECT_EQ(a->setVolume(-10001), AudioResult::InvalidParam);
  EXPECT_EQ(a->setPan(10001), AudioResult::InvalidParam);
  EXPECT_EQ(a->setFrequency(99), AudioResult::InvalidParam);
  // The Q16 gain for this volume is below one step, so the set value itself must be kept for the
  // read-back to match.
  EXPECT_EQ(a->setVolume(-9999), AudioResult::Ok);
  int32_t v = 0;
  a->volume(&v);
  EXPECT_EQ(v, -9999);  // read back exactly as set
  a->setVolume(-10000);
  a->play(false);
  EXPECT_EQ(render(m, 1), (std::vector<int16_t>{0, 0}));
  // A ring without frequency control refuses a new rate.
  auto ring = makeBuffer(m, kStereo16, s, 4, false);
  EXPECT_EQ(ring->setFrequency(22050), AudioResult::ControlUnavailable);
  uint32_t hz = 0;
  ring->frequency(&hz);
  EXPECT_EQ(hz, 44100u);
}

TEST(Mixer, LockWrapsIntoTwoRegionsAndInjectsFailures) {
  Mixer m;
  std::unique_ptr<AudioBuffer> b;
  ASSERT_EQ(m.createBuffer({kMono16, 16, false}, &b), AudioResult::Ok);
  void *p1, *p2;
  uint32_t n1, n2;
  // Eight bytes from offset 12 of a 16-byte ring: four up to the end, four more from the start.
  ASSERT_EQ(b->lock(12, 8, false, &p1, &n1, &p2, &n2), AudioResult::Ok);
  EXPECT_EQ(n1, 4u);
  EXPECT_EQ(n2, 4u);
  std::memset(p1, 0x11, n1);
  std::memset(p2, 0x22, n2);
  void* q;
  uint32_t qn;
  EXPECT_EQ(b->lock(0, 4, false, &q, &qn, nullptr, nullptr), AudioResult::InvalidCall);  // already locked
  b->unlock(p1, n1, p2, n2);
  // A lock of the whole buffer shows the wrapped write in place: 0x22 at bytes 0 to 3, 0x11 at 12
  // to 15, and untouched zeros between.
  ASSERT_EQ(b->lock(0, 0, true, &p1, &n1, &p2, &n2), AudioResult::Ok);
  const uint8_t* d = static_cast<uint8_t*>(p1);
  EXPECT_EQ(d[0], 0x22);
  EXPECT_EQ(d[4], 0);
  EXPECT_EQ(d[12], 0x11);
  b->unlock(p1, n1, nullptr, 0);
  // The injected failure is used up by one lock and leaves the buffer unlocked, so the next
  // attempt succeeds.
  m.failNextLock(AudioResult::PrioLevelNeeded);
  EXPECT_EQ(b->lock(0, 0, true, &p1, &n1, nullptr, nullptr), AudioResult::PrioLevelNeeded);
  EXPECT_EQ(b->lock(0, 0, true, &p1, &n1, nullptr, nullptr), AudioResult::Ok);
  b->unlock(p1, n1, nullptr, 0);
  m.markAllLost();
  uint32_t st = 0;
  b->status(&st);
  EXPECT_EQ(st, kAudioLost);
  EXPECT_EQ(b->play(true), AudioResult::BufferLost);
  b->restore();
  EXPECT_EQ(b->play(true), AudioResult::Ok);
}

TEST(Mixer, RefusesUnplayableBuffers) {
  Mixer m;
  std::unique_ptr<AudioBuffer> b;
  // Refused in turn: an empty buffer, 3 bytes where a frame needs 4, no channels, 24-bit samples
  // and a zero rate.
  EXPECT_NE(m.createBuffer({kStereo16, 0, false}, &b), AudioResult::Ok);
  EXPECT_NE(m.createBuffer({kStereo16, 3, false}, &b), AudioResult::Ok);
  EXPECT_NE(m.createBuffer({AudioFormat{0, 44100, 16}, 64, false}, &b), AudioResult::Ok);
  EXPECT_NE(m.createBuffer({AudioFormat{2, 44100, 24}, 64, false}, &b), AudioResult::Ok);
  EXPECT_NE(m.createBuffer({AudioFormat{2, 0, 16}, 64, false}, &b), AudioResult::Ok);
  EXPECT_EQ(b, nullptr);
}
