/*
 * Drives the sound device against a headless audio back end and judges it by the samples rendered,
 * the state of the buffers and the message boxes shown. A typical test initialises a device,
 * creates a sound in a channel, acquires a handle to one of its copies, plays it and then advances
 * time to see what was mixed. A handle carries the copy index in its low 16 bits and the channel
 * above it. The back end is one shared instance, so it is reset before each test.
 */
#include "sound/DirectSoundDevice.h"

#include <gtest/gtest.h>

#include "SoundFixtures.h"
#include "platform/MessageBox.h"
#include "platform/headless/Headless.h"
#include "platform/headless/HeadlessAudio.h"

using fixtures::Bytes;
namespace hl = platform::headless;

namespace {

hl::HeadlessAudio& Audio() { return hl::HeadlessAudio::instance(); }

class SoundDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::Reset();
    Audio().reset();
  }
  // No archive path is given, so these tests work with loose files.
  int32_t InitDevice(DirectSoundDevice& d) { return d.Init(0, nullptr, 0, 100, 2, 2, 44100, 16); }
  // A stereo 44.1 kHz WAV of a constant level, so the mix shows which sounds play.
  std::string Level(const char* name, int16_t level, size_t frames = 4410) {
    // Each frame has two samples; the default 4410 frames last 100 ms.
    std::vector<int16_t> s(frames * 2, level);
    return fixtures::WriteFile(name, fixtures::Wav(2, 44100, 16, fixtures::Pcm16(s)));
  }
  // Advances time and returns the left samples rendered meanwhile.
  std::vector<int16_t> Run(uint32_t ms) {
    // The capture keeps growing, so the old size marks where this stretch begins. Its samples are
    // interleaved, hence the step of 2 to pick the left channel; 30 ms yields 1323 values.
    const size_t at = Audio().capture().size();
    hl::Advance(ms);
    std::vector<int16_t> left;
    for (size_t i = at; i < Audio().capture().size(); i += 2) left.push_back(Audio().capture()[i]);
    return left;
  }
};

}  // namespace

TEST_F(SoundDeviceTest, InitFailureStagesShowTheirBoxOnceAndLeaveSoundOff) {
  struct Case {
    hl::HeadlessAudio::Stage stage;
    bool failTable;
    const char* box;  // nullptr: no box
  } cases[] = {
      {hl::HeadlessAudio::Stage::Create, false, nullptr},
      {hl::HeadlessAudio::Stage::CooperativeLevel, false, "DS CooperativeLevl Set FALSE"},
      {hl::HeadlessAudio::Stage::PrimaryFormat, false, "PRIMARY BUFFER CREATE FAILED!"},
      {hl::HeadlessAudio::Stage::None, true, "MEMORY GET FAILED"},
  };
  const std::string voice = Level("init_voice.wav", 1000);
  for (const auto& c : cases) {
    // The reset for each case makes the box count below start from zero.
    hl::Reset();
    Audio().reset();
    Audio().failStage(c.stage);
    // Has to be armed before Init, which is where the table is allocated.
    if (c.failTable) DirectSoundDevice::FailNextTableAllocation();
    DirectSoundDevice d;
    EXPECT_NE(InitDevice(d), 0);
    EXPECT_EQ(d.IsInitialised(), 0);
    if (c.box) {
      ASSERT_EQ(hl::MessageBoxes().size(), 1u) << c.box;
      EXPECT_EQ(hl::MessageBoxes()[0].text, c.box);
      EXPECT_EQ(hl::MessageBoxes()[0].caption, "MESSAGE");
      EXPECT_EQ(hl::MessageBoxes()[0].flags, platform::MB_OK);
    } else {
      EXPECT_TRUE(hl::MessageBoxes().empty());
    }
    // With sound off, loading into a fixed channel still reports 1, so a caller carries on as if
    // the voice were there, while the calls that would hand out a new channel report -1. Playing
    // is then silent.
    EXPECT_EQ(d.LoadIntoChannel(kVoiceChannel, voice.c_str()), 1);
    EXPECT_EQ(d.CreateSound(voice.c_str(), 1), -1);
    EXPECT_EQ(d.CreateStream(voice.c_str()), -1);
    EXPECT_EQ(d.CreateSilence(2, 44100, 16), -1);
    d.Play(MakeSoundHandle(kVoiceChannel, 0));
    for (int16_t s : Run(100)) ASSERT_EQ(s, 0);
  }
  DirectSoundDevice ok;
  EXPECT_EQ(InitDevice(ok), 0);
  EXPECT_EQ(ok.IsInitialised(), 1);
  EXPECT_EQ(InitDevice(ok), 0);  // a second Init does nothing
}

TEST_F(SoundDeviceTest, ClampsReachTheBuffer) {
  DirectSoundDevice d;
  ASSERT_EQ(InitDevice(d), 0);
  const int32_t ch = d.CreateSound(Level("clamp.wav", 100).c_str(), 1);
  ASSERT_GE(ch, 5);
  const SoundHandle h = d.AcquireHandle(ch);
  // The checks read this buffer directly, so they see the value that reached it and not one the
  // device merely remembers.
  platform::AudioBuffer* b = d.SoundAt(ch)->BufferAt(0);
  ASSERT_NE(b, nullptr);
  struct Case {
    // The cases run in order on one buffer, and the two Adjust calls build on what earlier ones
    // left. The frequency stands at 100000 when -500000 is added, giving -400000, which is raised
    // to 100; the volume stands at -10000 and cannot go lower.
    void (DirectSoundDevice::*set)(SoundHandle, int32_t);
    int32_t in, want;
    int which;  // 0 frequency, 1 volume, 2 pan
  } cases[] = {
      {&DirectSoundDevice::SetFrequency, 50, 100, 0},        {&DirectSoundDevice::SetFrequency, 200000, 100000, 0},
      {&DirectSoundDevice::SetVolumeClamped, 100, 0, 1},     {&DirectSoundDevice::SetVolumeClamped, -20000, -10000, 1},
      {&DirectSoundDevice::SetPan, 20000, 10000, 2},         {&DirectSoundDevice::SetPan, -20000, -10000, 2},
      {&DirectSoundDevice::AdjustVolume, -20000, -10000, 1}, {&DirectSoundDevice::AdjustFrequency, -500000, 100, 0},
  };
  for (const auto& c : cases) {
    (d.*c.set)(h, c.in);
    uint32_t hz = 0;
    int32_t v = 0, p = 0;
    b->frequency(&hz);
    b->volume(&v);
    b->pan(&p);
    const int32_t got = c.which == 0 ? static_cast<int32_t>(hz) : c.which == 1 ? v : p;
    EXPECT_EQ(got, c.want) << c.in;
  }
  EXPECT_EQ(d.GetVolume(h), -10000);
}

TEST_F(SoundDeviceTest, ChannelsRunOutAndFreedOnesAreReused) {
  DirectSoundDevice d;
  ASSERT_EQ(InitDevice(d), 0);
  // Channels 0 to 4 are not handed out here, so the first new one is 5 and 95 fit before the
  // device is full.
  for (int32_t c = 5; c < 100; ++c) ASSERT_EQ(d.CreateSilence(2, 44100, 16), c);
  EXPECT_EQ(d.FindFreeChannel(), -1);
  EXPECT_EQ(d.CreateStream("anything"), -1);
  EXPECT_EQ(d.CreateSound("anything", 1), -1);
  d.FreeChannel(MakeSoundHandle(42, 0));
  d.FreeChannel(MakeSoundHandle(17, 0));
  // Channel 42 was freed first, yet 17 comes back: the search takes the lowest free number, not
  // the most recently freed.
  EXPECT_EQ(d.FindFreeChannel(), 17);
  EXPECT_EQ(d.CreateSound("anything", 11), -1);  // more than 10 copies
}

TEST_F(SoundDeviceTest, BadHandlesDoNothing) {
  DirectSoundDevice d;
  ASSERT_EQ(InitDevice(d), 0);
  EXPECT_EQ(d.AcquireHandle(-1), 0);
  EXPECT_EQ(d.AcquireHandle(100), 0);
  EXPECT_EQ(d.AcquireHandle(7), 0);  // empty channel
  const int32_t ch = d.CreateSound(Level("bad.wav", 100).c_str(), 2);
  // The sound has copies 0 and 1, so index 2 is one past the end and 0xFFFF far beyond it; channel
  // 200 is outside the range, and the last value has nothing but the top bit set. 0 is what
  // AcquireHandle returns on failure, so callers may well pass it on.
  for (SoundHandle h : {0, -1, MakeSoundHandle(ch, 0xFFFF), MakeSoundHandle(ch, 2), MakeSoundHandle(200, 0),
                        static_cast<SoundHandle>(0x80000000)}) {
    d.Play(h);
    d.PlayLoop(h, 0);
    d.SetVolumeClamped(h, -100);
    d.SetFrequency(h, 22050);
    d.SetPan(h, 100);
    d.FadeOut(h, 1);
    d.Service(h);
    d.Stop(h);
    d.FreeChannel(h == MakeSoundHandle(ch, 0xFFFF) ? 0 : h);
    EXPECT_EQ(d.IsPlaying(h), 0);
    EXPECT_EQ(d.GetVolume(h), -10000);
    EXPECT_EQ(d.GetPositionMs(h), 0u);
  }
  for (int16_t s : Run(50)) ASSERT_EQ(s, 0);
}

TEST_F(SoundDeviceTest, CopiesAreUsedInTurnAndReacquiringRestarts) {
  DirectSoundDevice d;
  ASSERT_EQ(InitDevice(d), 0);
  const int32_t ch = d.CreateSound(Level("copies.wav", 1000, 44100).c_str(), 3);
  std::vector<int> used;
  for (int i = 0; i < 4; ++i) used.push_back(d.AcquireHandle(ch) & 0xFFFF);
  EXPECT_EQ(used, (std::vector<int>{0, 1, 2, 0}));
  // Copy 0 plays at -3000 for a while; acquiring it again rewinds it to full level.
  const SoundHandle h0 = MakeSoundHandle(ch, 0);
  d.SetVolumeClamped(h0, -6000);
  d.Play(h0);
  auto quiet = Run(100);
  // The product is taken before the shift, which divides by 65536 to undo the Q16 scale of the
  // gain.
  EXPECT_EQ(quiet.back(), 1000 * platform::mixerGainQ16(-6000) >> 16);
  // Copies 1 and 2 come up before copy 0 has its turn again, and it is that third acquire which
  // rewinds it and restores its level.
  EXPECT_EQ(d.AcquireHandle(ch), MakeSoundHandle(ch, 1));
  d.AcquireHandle(ch);
  EXPECT_EQ(d.AcquireHandle(ch), h0);
  d.Play(h0);
  uint32_t play = 1;
  auto loud = Run(100);
  d.SoundAt(ch)->BufferAt(0)->cursors(&play, nullptr);
  EXPECT_EQ(loud.front(), 1000);
  // 4410 frames of 4 bytes are 17640. Without the rewind the cursor would have gone on from the
  // first 100 ms to 35280.
  EXPECT_EQ(play, 4410u * 4);  // 100 ms from the start again
}

TEST_F(SoundDeviceTest, LoadIntoChannelReplacesTheVoice) {
  DirectSoundDevice d;
  ASSERT_EQ(InitDevice(d), 0);
  const SoundHandle voice = MakeSoundHandle(kVoiceChannel, 0);
  ASSERT_EQ(d.LoadIntoHandleChannel(voice, Level("voice_a.wav", 1000, 44100).c_str()), 1);
  // Loading must reuse this object, so a pointer to the channel's sound stays good across a change
  // of voice.
  SoundBuffer* kept = d.SoundAt(kVoiceChannel);
  d.Play(voice);
  EXPECT_EQ(Run(50).back(), 1000);
  ASSERT_EQ(d.LoadIntoHandleChannel(voice, Level("voice_b.wav", 2000, 44100).c_str()), 1);
  EXPECT_EQ(d.SoundAt(kVoiceChannel), kept);
  for (int16_t s : Run(50)) ASSERT_EQ(s, 0);  // A stopped; B not yet started
  d.Play(voice);
  EXPECT_EQ(Run(50).back(), 2000);
  // A missing voice: 0, and every later operation on the handle is harmless.
  EXPECT_EQ(d.GetDurationMs(voice), 1000u);
  // A failed load also drops the voice that was there, as the duration of 0 shows; the old one
  // does not remain playable.
  EXPECT_EQ(d.LoadIntoHandleChannel(voice, "no such voice"), 0);
  EXPECT_EQ(d.GetDurationMs(voice), 0u);
  d.SetVolumeClamped(voice, -100);
  d.Play(voice);
  d.Stop(voice);
  EXPECT_EQ(d.IsPlaying(voice), 0);
  EXPECT_EQ(d.GetVolume(voice), -10000);
  for (int16_t s : Run(50)) ASSERT_EQ(s, 0);
  EXPECT_EQ(d.LoadEffect(Level("effect.wav", 300).c_str()), 1);
  EXPECT_NE(d.SoundAt(kEffectChannel), nullptr);
}

TEST_F(SoundDeviceTest, LoopsTheWholeSoundAndFadeOutStopsAtOnce) {
  DirectSoundDevice d;
  ASSERT_EQ(InitDevice(d), 0);
  // 441 stereo frames last 10 ms. Both channels of a frame hold its number times 10, up to 4400,
  // so a gap, a repeated frame or a wrong restart point in the loop would show at the exact
  // sample.
  std::vector<int16_t> ramp(2 * 441);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i / 2 * 10);
  const std::string path = fixtures::WriteFile("ramp.wav", fixtures::Wav(2, 44100, 16, fixtures::Pcm16(ramp)));
  const int32_t ch = d.CreateSound(path.c_str(), 1);
  const SoundHandle h = d.AcquireHandle(ch);
  d.PlayLoop(h, 1000);  // the loop start is not used
  auto out = Run(30);   // 1323 frames: three passes
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], static_cast<int16_t>(i % 441 * 10)) << i;
  d.FadeOut(h, 3);
  EXPECT_EQ(d.IsPlaying(h), 0);
  for (int16_t s : Run(20)) ASSERT_EQ(s, 0);
}

TEST_F(SoundDeviceTest, SoundOffStopsAndGates) {
  DirectSoundDevice d;
  ASSERT_EQ(InitDevice(d), 0);
  const int32_t ch = d.CreateSound(Level("off.wav", 500, 44100).c_str(), 1);
  const SoundHandle h = d.AcquireHandle(ch);
  d.Play(h);
  EXPECT_EQ(d.IsPlaying(h), 1);
  d.SetSoundOff(1);
  EXPECT_EQ(d.IsPlaying(h), 0);
  d.Play(h);
  EXPECT_EQ(d.IsPlaying(h), 0);
  // No new handle is given while sound is off, but the one acquired earlier stays usable and plays
  // again once sound is back on.
  EXPECT_EQ(d.AcquireHandle(ch), 0);
  // The result is 1 although there is no such file: with sound off a load is reported as done,
  // where a missing voice otherwise gives 0.
  EXPECT_EQ(d.LoadIntoChannel(kVoiceChannel, "x"), 1);
  d.SetSoundOff(0);
  d.Play(h);
  EXPECT_EQ(d.IsPlaying(h), 1);
}

TEST_F(SoundDeviceTest, LockFailureBoxes) {
  // Every lock failure makes CreateNext return -1 and show the general box. Four of the results
  // add a second box with their name; the two with nullptr show the first alone.
  struct Case {
    platform::AudioResult r;
    const char* second;
  } cases[] = {{platform::AudioResult::InvalidParam, "DSERR_INVALIDPARAM"},
               {platform::AudioResult::InvalidCall, "DSERR_INVALIDCALL"},
               {platform::AudioResult::PrioLevelNeeded, "DSERR_PRIOLEVELNEEDED"},
               {platform::AudioResult::BufferLost, "DSERR_BUFFERLOST"},
               {platform::AudioResult::OutOfMemory, nullptr},
               {platform::AudioResult::Failed, nullptr}};
  const std::string path = Level("lock.wav", 100);
  DirectSoundDevice d;
  ASSERT_EQ(InitDevice(d), 0);
  const int32_t ch = d.CreateSound(path.c_str(), 1);
  for (const auto& c : cases) {
    hl::Reset();
    Audio().mixer().failNextLock(c.r);
    EXPECT_EQ(d.SoundAt(ch)->CreateNext(&Audio()), -1);
    ASSERT_EQ(hl::MessageBoxes().size(), c.second ? 2u : 1u);
    // Compared byte for byte, so the text must keep this exact encoding.
    EXPECT_EQ(hl::MessageBoxes()[0].text, "\x83\x54\x83\x45\x83\x93\x83\x68\x83\x6F\x83\x62\x83\x74\x83\x40\x82\xCC"
                                          "\x83\x8D\x83\x62\x83\x4E\x82\xC9\x8E\xB8\x94\x73");
    EXPECT_EQ(hl::MessageBoxes()[0].caption, "");
    EXPECT_EQ(hl::MessageBoxes()[0].owner, 0u);
    if (c.second) {
      EXPECT_EQ(hl::MessageBoxes()[1].text, c.second);
    }
  }
}
