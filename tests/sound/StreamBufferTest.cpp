/*
 * The tests play generated tracks through a DirectSoundDevice on the headless platform, step its
 * clock by hand, and compare the captured output with the source sample by sample. Time moves only
 * when a test advances it, and streams are refilled only when Service runs or, in the timer test,
 * when no such call is needed to count messages. The capture is one shared, growing record, so a
 * test notes its size just before starting playback and reads from there. Positions in it count
 * interleaved samples, two to a stereo frame, while StreamBuffer's loop points count bytes.
 */
#include "sound/StreamBuffer.h"

#include <gtest/gtest.h>

#include <map>

#include "SoundFixtures.h"
#include "platform/headless/Headless.h"
#include "platform/headless/HeadlessAudio.h"
#include "sound/DirectSoundDevice.h"

using fixtures::Bytes;
namespace hl = platform::headless;

namespace {

hl::HeadlessAudio& Audio() { return hl::HeadlessAudio::instance(); }

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::Reset();
    Audio().reset();
    // The window argument is 0 here, so tests call Service themselves; the timer test sets up its
    // own device with a real window handle.
    ASSERT_EQ(device.Init(0, nullptr, 0, 100, 2, 2, 44100, 16), 0);
  }
  SoundHandle Open(const std::string& path) {
    const int32_t ch = device.CreateStream(path.c_str());
    // An EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in a
    // function that returns a handle.
    EXPECT_GE(ch, 5);
    return device.AcquireHandle(ch);
  }
  // The upper 16 bits of a handle are the channel index. The cast is unchecked, so pass only
  // handles that came from CreateStream, as Open returns them.
  StreamBuffer* Stream(SoundHandle h) { return static_cast<StreamBuffer*>(device.SoundAt(h >> 16)); }
  // Serviced every 60 ms, as the timer's messages would have it.
  void Run(SoundHandle h, uint32_t ms) {
    // Time is rounded up to whole steps: 200 ms takes four steps and advances 240 ms. The clock
    // moves before each Service, so the last step is serviced too.
    for (uint32_t t = 0; t < ms; t += 60) {
      hl::Advance(60);
      device.Service(h);
    }
  }
  std::vector<int16_t> CapturedSince(size_t at) const {
    return std::vector<int16_t>(Audio().capture().begin() + at, Audio().capture().end());
  }
  DirectSoundDevice device;
};

// Generates each length once and keeps it for the whole run. The length is also the seed, so
// tracks of different lengths carry different signals, and std::map keeps earlier references valid
// when later lengths are added.
const std::vector<int16_t>& Track(size_t frames) {
  static std::map<size_t, std::vector<int16_t>> cache;
  auto& s = cache[frames];
  if (s.empty()) s = fixtures::Signal(frames, 2, static_cast<uint32_t>(frames));
  return s;
}

}  // namespace

// A segment is a quarter of a second, rounded down to whole bytes. At 11,025 Hz mono 16-bit,
// 22,050 bytes a second give 5512.5, so 5512, and the ring is 88,192 bytes, 8 short of four full
// seconds.
TEST(StreamGeometry, SegmentIsAWholeSixteenthAndTheRingSixteenOfThem) {
  struct Case {
    uint32_t rate, channels, bits, segment, ring;
  } cases[] = {{44100, 2, 16, 44100, 705600}, {22050, 2, 16, 22050, 352800}, {22050, 1, 16, 11025, 176400},
               {11025, 1, 16, 5512, 88192},   {48000, 2, 16, 48000, 768000}, {22050, 1, 8, 5512, 88192}};
  for (const auto& c : cases) {
    const uint32_t align = c.channels * c.bits / 8;
    const uint32_t seg = StreamBuffer::SegmentSizeFor(c.rate * align, align);
    EXPECT_EQ(seg, c.segment) << c.rate << "/" << c.channels << "/" << c.bits;
    EXPECT_EQ(seg * StreamBuffer::kSegments, c.ring);
    EXPECT_EQ(seg * StreamBuffer::kSegments % align, 0u);  // the ring holds whole blocks
  }
}

// The result is a byte offset: 1000 ms at 22,050 Hz mono 16-bit is 44,100. Zero is expected for a
// negative time, for 10,000 ms in a five-second file, and for 48,000 Hz even though 1000 ms lies
// inside that file.
TEST_F(StreamTest, LoopPointFromMs) {
  struct Case {
    int channels, rate, bits;
    int32_t ms;
    uint32_t want;
  } cases[] = {{1, 22050, 16, 1000, 44100}, {2, 44100, 16, 1000, 176400}, {1, 11025, 8, 1000, 11025},
               {2, 48000, 16, 1000, 0},     {2, 44100, 16, -5, 0},        {1, 22050, 16, 10000, 0}};
  for (const auto& c : cases) {
    const Bytes pcm(c.rate * c.channels * c.bits / 8 * 5, 0);  // five seconds
    // A new stream for each case, so a zero result cannot be hidden by the previous case's loop
    // point.
    StreamBuffer s;
    s.Open(fixtures::WriteFile("loop_point.wav", fixtures::Wav(c.channels, c.rate, c.bits, pcm)).c_str());
    s.LoopPointFromMs(c.ms);
    EXPECT_EQ(s.LoopStart(), c.want) << c.rate << " " << c.ms;
  }
}

TEST_F(StreamTest, WavLoopsAreSampleExactAndSeamless) {
  // 2.3 s is shorter than the ring, 5.3 s longer; neither is a whole number of segments.
  // At 22,050 Hz stereo a segment (22,050 bytes) is not a whole number of frames, and
  // every second output frame is exactly a source frame.
  struct Case {
    int rate;
    size_t frames;
  } cases[] = {{44100, 101430}, {44100, 233730}, {22050, 50715}};
  for (const auto& c : cases) {
    const auto& track = Track(c.frames);
    const std::string path = fixtures::WriteFile("loop.wav", fixtures::Wav(2, c.rate, 16, fixtures::Pcm16(track)));
    const SoundHandle h = Open(path);
    EXPECT_EQ(device.GetDurationMs(h), c.frames * 1000 / c.rate);
    const size_t at = Audio().capture().size();
    device.PlayLoop(h, 0);
    // Three passes cross the loop seam twice; the extra 200 ms leaves room for the length check
    // below.
    Run(h, static_cast<uint32_t>(c.frames * 3 * 1000 / c.rate + 200));
    const auto out = CapturedSince(at);
    // Output runs at 44,100 Hz, so a 22,050 Hz source frame f is compared at output frame 2f, and
    // the frames between are not compared.
    const size_t step = 44100 / c.rate;
    ASSERT_GE(out.size(), track.size() * 3 * step);
    for (size_t f = 0; f < c.frames * 3; ++f)
      for (size_t ch = 0; ch < 2; ++ch)
        ASSERT_EQ(out[f * step * 2 + ch], track[(f % c.frames) * 2 + ch]) << c.frames << " at frame " << f;
    // Ends the loop before the next case, whose capture would otherwise contain this track as
    // well.
    device.FreeChannel(h);
  }
}

// Vorbis is lossy, so the reference is SoundData's decode of the whole file, not the signal that
// was encoded. Both the bare stream and the CRM-wrapped one must match it.
TEST_F(StreamTest, OggLoopPlaysTheWholeDecodeRepeated) {
  const Bytes ogg = fixtures::Ogg(Track(101430), 2, 44100);
  SoundData whole;
  ASSERT_EQ(whole.LoadOggFrom(ogg.data(), ogg.size()), 1);
  const auto* ref = reinterpret_cast<const int16_t*>(whole.Pcm().data());
  const size_t n = whole.Pcm().size() / 2;
  for (bool crm : {false, true}) {
    const Bytes file = crm ? fixtures::Crm(ogg, static_cast<uint32_t>(whole.GetSize()), 9) : ogg;
    const SoundHandle h = Open(fixtures::WriteFile("loop.eog", file));
    EXPECT_EQ(device.GetDurationMs(h), 2300u);  // a plain stream's length comes from its last page
    const size_t at = Audio().capture().size();
    device.PlayLoop(h, 0);
    Run(h, 7200);
    const auto out = CapturedSince(at);
    ASSERT_GE(out.size(), n * 3);
    for (size_t i = 0; i < n * 3; ++i) ASSERT_EQ(out[i], ref[i % n]) << (crm ? "crm " : "plain ") << i;
    device.FreeChannel(h);
  }
}

TEST_F(StreamTest, PlayOnceEndsAfterTheRingPlayedOutAndNeverPlaysTrailingBytes) {
  const auto& track = Track(44100);
  fixtures::WavOptions o;
  // If playback ran past the data chunk, these bytes would sound as samples of 0x7F7F, that is
  // 32,639, where silence is expected.
  o.afterData = fixtures::Chunk("LIST", Bytes(50000, 0x7F));
  const SoundHandle h = Open(fixtures::WriteFile("once.wav", fixtures::Wav(2, 44100, 16, fixtures::Pcm16(track), o)));
  const size_t at = Audio().capture().size();
  device.Play(h);
  // The track lasts 1 s but the ring holds 4 s. At 4200 ms the stream must still count as playing,
  // and by 4500 ms it must have stopped.
  Run(h, 4200);
  EXPECT_EQ(device.IsPlaying(h), 1);
  EXPECT_EQ(Stream(h)->EndCounter(), 17);
  Run(h, 300);
  EXPECT_EQ(device.IsPlaying(h), 0);
  const auto out = CapturedSince(at);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i < track.size() ? track[i] : 0) << i;
  // Rewound: it plays again from the start.
  const size_t again = Audio().capture().size();
  device.Play(h);
  Run(h, 120);
  EXPECT_EQ(CapturedSince(again)[0], track[0]);
  EXPECT_EQ(CapturedSince(again)[1001], track[1001]);
}

TEST_F(StreamTest, OnceOggShorterThanTheRingIsHeardToItsLastSample) {
  const Bytes ogg = fixtures::Ogg(Track(30000), 2, 44100);
  SoundData whole;
  ASSERT_EQ(whole.LoadOggFrom(ogg.data(), ogg.size()), 1);
  const auto* ref = reinterpret_cast<const int16_t*>(whole.Pcm().data());
  const size_t n = whole.Pcm().size() / 2;
  const SoundHandle h = Open(fixtures::WriteFile("once.eog", ogg));
  const size_t at = Audio().capture().size();
  device.Play(h);
  Run(h, 5000);
  EXPECT_EQ(device.IsPlaying(h), 0);
  const auto out = CapturedSince(at);
  // Checks one second of stereo output: the decoded samples, then silence up to index 88,199.
  for (size_t i = 0; i < 44100 * 2; ++i) ASSERT_EQ(out[i], i < n ? ref[i] : 0) << i;
}

TEST_F(StreamTest, FadeOutFollowsTheCosineAndEndsAt1001Ms) {
  // Ten seconds of sound, so the stream ends because of the fade and not because the track ran
  // out, in the play-once case too.
  const auto& track = Track(441000);
  const std::string path = fixtures::WriteFile("fade.wav", fixtures::Wav(2, 44100, 16, fixtures::Pcm16(track)));
  for (int loop : {1, 0}) {
    const SoundHandle h = Open(path);
    loop ? device.PlayLoop(h, 0) : device.Play(h);
    hl::Advance(60);
    device.FadeOutMusic(h, 1);
    struct Step {
      uint32_t at;
      // The curve moves about one degree every 11 ms: 660 ms is 60 degrees, whose cosine is one
      // half, so the volume is about halfway down at -4998; 990 ms is 90 degrees.
      int32_t volume;
    } steps[] = {{335, -1339}, {495, -2927}, {660, -4998}, {990, -9997}};
    uint32_t now = 0;
    for (const auto& s : steps) {
      // The step times count from the start of the fade, so the clock advances by the differences:
      // 335, 160, 165 and 330 ms.
      hl::Advance(s.at - now);
      now = s.at;
      device.Service(h);
      EXPECT_EQ(Stream(h)->FadeVolume(), s.volume) << s.at;
      EXPECT_EQ(device.IsPlaying(h), 1);
    }
    device.FadeOutMusic(h, 5);  // a second fade-out while one runs changes nothing
    hl::Advance(11);
    device.Service(h);  // 91 degrees: silence, and the same step ends the stream
    EXPECT_EQ(device.IsPlaying(h), 0);
    EXPECT_EQ(Stream(h)->FadeState(), 0);
    device.FreeChannel(h);
  }
}

TEST_F(StreamTest, NearlySilentMusicKeepsPlayingAndPitchLeavesItAlone) {
  const auto& track = Track(44100);
  const SoundHandle h = Open(fixtures::WriteFile("quiet.wav", fixtures::Wav(2, 44100, 16, fixtures::Pcm16(track))));
  device.PlayLoop(h, 0);
  device.SetVolumeClamped(h, -9999);
  device.SetFrequency(h, 22050);
  // Ten seconds take the one-second track round about ten times and the four-second ring more than
  // twice, so refilling must go on at this volume.
  Run(h, 10000);
  EXPECT_EQ(device.IsPlaying(h), 1);
  uint32_t hz = 0;
  Stream(h)->BufferAt(0)->frequency(&hz);
  EXPECT_EQ(hz, 44100u);
}

TEST_F(StreamTest, StopStartsTheRestartTrack) {
  const std::string a = fixtures::WriteFile("first.wav", fixtures::Wav(2, 44100, 16, fixtures::Pcm16(Track(88200))));
  // A constant level makes every captured sample equal whatever the position in the track, so one
  // scaled value checks the volume and the loop together.
  std::vector<int16_t> level(2 * 22050, 4000);
  const std::string b = fixtures::WriteFile("restart.wav", fixtures::Wav(2, 44100, 16, fixtures::Pcm16(level)));
  const SoundHandle h = Open(a);
  device.Play(h);
  Run(h, 300);
  device.SetRestartTrack(h, b.c_str(), -6000, 1);
  device.Stop(h);
  // The name is used up by the stop that starts it, which is why the second Stop below finds no
  // track to start.
  EXPECT_TRUE(Stream(h)->RestartName().empty());
  EXPECT_EQ(Stream(h)->PlayMode(), 2);
  EXPECT_EQ(device.GetVolume(h), -6000);
  const size_t at = Audio().capture().size();
  Run(h, 1200);  // past the restart track's end: it loops
  const auto out = CapturedSince(at);
  const int16_t want = static_cast<int16_t>(4000 * platform::mixerGainQ16(-6000) >> 16);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], want) << i;
  // Without a restart track a stop is only a stop.
  device.Stop(h);
  EXPECT_EQ(device.IsPlaying(h), 0);
  // The mode keeps its looping value after the stop, so it does not tell whether the stream is
  // playing; IsPlaying does.
  EXPECT_EQ(Stream(h)->PlayMode(), 2);
}

TEST_F(StreamTest, TimerPostsOneMessageEvery60MsAndStopsWithTheStream) {
  // Static, so the window callback can reach it without a capture. The separate assignment resets
  // it when the test is repeated in one process.
  static int ticks = 0;
  ticks = 0;
  const platform::WindowHandle w = platform::CreateMainWindow("music", [](platform::WindowHandle, uint32_t m,
                                                                          platform::WParam, platform::LParam) {
    if (m == MusicTimerMessage) ++ticks;
    return platform::LResult{0};
  });
  ASSERT_NE(w, 0u);
  DirectSoundDevice d;
  d.Shutdown();
  // Both devices are shut down before d is initialised with the window, leaving d as the one in
  // use.
  device.Shutdown();
  ASSERT_EQ(d.Init(w, nullptr, 0, 100, 2, 2, 44100, 16), 0);
  const int32_t ch =
      d.CreateStream(fixtures::WriteFile("timer.wav", fixtures::Wav(2, 44100, 16, fixtures::Pcm16(Track(44100)))).c_str());
  const SoundHandle h = d.AcquireHandle(ch);
  d.PlayLoop(h, 0);
  // Advancing the clock does not by itself run the callback: posted messages are counted once they
  // are dispatched here.
  auto pump = [] {
    platform::Message m;
    while (platform::PeekMessage(&m, platform::PM_REMOVE)) platform::DispatchMessage(&m);
  };
  for (int i = 0; i < 10; ++i) {
    hl::Advance(60);
    pump();
  }
  EXPECT_EQ(ticks, 10);
  d.Stop(h);
  hl::Advance(600);
  pump();
  EXPECT_EQ(ticks, 10);
  d.PlayLoop(h, 0);
  hl::Advance(120);
  pump();
  EXPECT_EQ(ticks, 12);
  // The stream is still looping here, so freeing its channel must also stop the timer, without a
  // Stop first.
  d.FreeChannel(h);
  hl::Advance(600);
  pump();
  EXPECT_EQ(ticks, 12);
  platform::DestroyWindow(w);
}

TEST_F(StreamTest, LoopStartResumesAtItsSampleForWavAndOgg) {
  const auto& track = Track(66150);  // 1.5 s
  const Bytes wav = fixtures::Wav(2, 44100, 16, fixtures::Pcm16(track));
  const Bytes ogg = fixtures::Ogg(track, 2, 44100);
  SoundData whole;
  ASSERT_EQ(whole.LoadOggFrom(ogg.data(), ogg.size()), 1);
  const std::vector<int16_t> decoded(reinterpret_cast<const int16_t*>(whole.Pcm().data()),
                                     reinterpret_cast<const int16_t*>(whole.Pcm().data()) + whole.Pcm().size() / 2);
  struct Case {
    const char* name;
    Bytes file;
    const std::vector<int16_t>* ref;
  } cases[] = {{"loop_start.wav", wav, &track}, {"loop_start.eog", ogg, &decoded}};
  for (const auto& c : cases) {
    const SoundHandle h = Open(fixtures::WriteFile(c.name, c.file));
    const size_t at = Audio().capture().size();
    device.PlayLoopFromMs(h, 500);
    // 500 ms of 176,400 bytes a second is 88,200 bytes, which is sample index 44,100 in the
    // comparison below.
    EXPECT_EQ(Stream(h)->LoopStart(), 88200u) << c.name;
    Run(h, 3000);
    const auto out = CapturedSince(at);
    const size_t n = c.ref->size(), loop = 88200 / 2;
    for (size_t i = 0; i < n + (n - loop) + 1000; ++i) {
      // The first pass plays from the beginning; later ones start at the loop point. With n =
      // 132,300, output 132,300 maps to source 44,100, and so does output 220,500, one loop of
      // 88,200 samples later.
      const size_t src = i < n ? i : loop + (i - n) % (n - loop);
      ASSERT_EQ(out[i], (*c.ref)[src]) << c.name << " at " << i;
    }
    device.FreeChannel(h);
  }
}

TEST_F(StreamTest, LostRingIsRestoredAndRefilledBeforePlaying) {
  const auto& track = Track(44100);
  const SoundHandle h = Open(fixtures::WriteFile("lost.wav", fixtures::Wav(2, 44100, 16, fixtures::Pcm16(track))));
  // Lost after opening and before playing, so anything already loaded into the ring is gone and
  // the first captured sample shows whether it was filled again.
  Audio().mixer().markAllLost();
  const size_t at = Audio().capture().size();
  device.PlayLoop(h, 0);
  EXPECT_EQ(device.IsPlaying(h), 1);
  Run(h, 120);
  const auto out = CapturedSince(at);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], track[i]) << i;
}

TEST_F(StreamTest, SeekTakesWholeSecondsAndFadeInRisesToFull) {
  const auto& track = Track(441000);
  const SoundHandle h = Open(fixtures::WriteFile("seek.wav", fixtures::Wav(2, 44100, 16, fixtures::Pcm16(track))));
  device.PlayLoop(h, 0);
  Run(h, 120);
  device.Seek(h, 2999);  // whole seconds: 2 s
  const size_t at = Audio().capture().size();
  Run(h, 120);
  // Two seconds in is frame 88,200, so interleaved index 176,400; rounding to 3 s or keeping the
  // 999 ms would land elsewhere.
  EXPECT_EQ(CapturedSince(at)[0], track[2 * 44100 * 2]);
  device.FadeInMusic(h);  // over 3 seconds
  EXPECT_EQ(device.GetVolume(h), -9999);
  int32_t last = -10000;
  // Fifty steps of 60 ms are exactly the 3 s of the fade. The volume may never fall on the way and
  // must reach 0 by the last step.
  for (int i = 0; i < 50; ++i) {
    Run(h, 60);
    const int32_t v = device.GetVolume(h);
    EXPECT_GE(v, last);
    EXPECT_GT(v, -10000);
    last = v;
  }
  EXPECT_EQ(last, 0);
  EXPECT_EQ(Stream(h)->FadeState(), 0);
  EXPECT_EQ(device.IsPlaying(h), 1);
}
