// Sounds looked up in the wave archive first, then as files; streams read only their
// own entry.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "SoundFixtures.h"
#include "engine/MemoryFile.h"
#include "engine/PackArchive.h"
#include "platform/headless/Headless.h"
#include "platform/headless/HeadlessAudio.h"
#include "sound/DirectSoundDevice.h"
#include "sound/StreamBuffer.h"

using fixtures::Bytes;
namespace hl = platform::headless;

namespace {

std::string WriteArchive(const std::vector<std::pair<std::string, Bytes>>& entries) {
  PackArchive pack;
  EXPECT_EQ(pack.BeginBuild(static_cast<int32_t>(entries.size())), 0);
  for (const auto& [name, bytes] : entries) {
    MemoryFile m;
    m.SetBufferSize(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(m.GetBuffer(), bytes.data(), bytes.size());
    EXPECT_EQ(pack.AddMemory(name.c_str(), &m), 0) << name;
  }
  const std::string path = fixtures::ScratchDir() + "/tovu_wave.pck";
  EXPECT_EQ(pack.WriteArchive(path.c_str()), 0);
  return path;
}

std::vector<int16_t> Level(size_t frames, int16_t v) { return std::vector<int16_t>(frames * 2, v); }

}  // namespace

TEST(SoundArchive, ArchiveFirstWithoutLetterCaseThenFiles) {
  hl::Reset();
  hl::HeadlessAudio::instance().reset();
  const std::vector<int16_t> track = fixtures::Signal(44100, 2, 77);
  const Bytes music = fixtures::Wav(2, 44100, 16, fixtures::Pcm16(track));
  const std::string archive = WriteArchive({
      {"se01.wav", fixtures::Wav(2, 44100, 16, fixtures::Pcm16(Level(4410, 1111)))},
      {"bgm01.wav", music},
      {"after.wav", Bytes(300000, 0x7F)},  // what follows the music in the archive
      {"v001.eog", fixtures::Crm(fixtures::Ogg(fixtures::Signal(8000, 1), 1, 22050), 16000)},
  });
  // A loose file of the same name as an entry is not used while the entry exists.
  fixtures::WriteFile("se01.wav", fixtures::Wav(2, 44100, 16, fixtures::Pcm16(Level(4410, 2222))));
  const std::string loose =
      fixtures::WriteFile("loose.wav", fixtures::Wav(2, 44100, 16, fixtures::Pcm16(Level(4410, 3333))));

  DirectSoundDevice d;
  ASSERT_EQ(d.Init(0, archive.c_str(), 0, 100, 2, 2, 44100, 16), 0);
  auto left = [](size_t at) { return hl::HeadlessAudio::instance().capture()[at]; };

  ASSERT_EQ(d.LoadEffect("SE01.WAV"), 1);
  d.Play(MakeSoundHandle(kEffectChannel, 0));
  size_t at = hl::HeadlessAudio::instance().capture().size();
  hl::Advance(20);
  EXPECT_EQ(left(at), 1111);

  ASSERT_EQ(d.LoadIntoChannel(kVoiceChannel, "V001.EOG"), 1);
  EXPECT_EQ(d.GetDataSize(MakeSoundHandle(kVoiceChannel, 0)), 16000u);
  EXPECT_EQ(d.GetDurationMs(MakeSoundHandle(kVoiceChannel, 0)), 362u);

  d.StopAll();
  ASSERT_EQ(d.LoadEffect(loose.c_str()), 1);
  d.Play(MakeSoundHandle(kEffectChannel, 0));
  at = hl::HeadlessAudio::instance().capture().size();
  hl::Advance(20);
  EXPECT_EQ(left(at), 3333);
  d.StopAll();

  // The music stream reads inside its entry only, once played through to silence.
  const int32_t ch = d.CreateStream("Bgm01.wav");
  const SoundHandle h = d.AcquireHandle(ch);
  EXPECT_EQ(d.GetDurationMs(h), 1000u);
  at = hl::HeadlessAudio::instance().capture().size();
  d.Play(h);
  for (int i = 0; i < 80; ++i) {
    hl::Advance(60);
    d.Service(h);
  }
  EXPECT_EQ(d.IsPlaying(h), 0);
  const auto& cap = hl::HeadlessAudio::instance().capture();
  for (size_t i = 0; i + at < cap.size(); ++i) ASSERT_EQ(cap[at + i], i < track.size() ? track[i] : 0) << i;
}

// A wave archive cut short inside its last entry: the sounds before it still come from the
// archive; the lost one is not played from what is left of it.
TEST(SoundArchive, CutArchiveServesItsIntactEntries) {
  hl::Reset();
  hl::HeadlessAudio::instance().reset();
  const std::string archive = WriteArchive({
      {"se01.wav", fixtures::Wav(2, 44100, 16, fixtures::Pcm16(Level(4410, 1111)))},
      {"se02.wav", fixtures::Wav(2, 44100, 16, fixtures::Pcm16(Level(4410, 2222)))},
  });
  std::filesystem::resize_file(archive, std::filesystem::file_size(archive) - 100);

  DirectSoundDevice d;
  ASSERT_EQ(d.Init(0, archive.c_str(), 0, 100, 2, 2, 44100, 16), 0);
  ASSERT_EQ(d.LoadEffect("SE01.wav"), 1);
  d.Play(MakeSoundHandle(kEffectChannel, 0));
  const size_t at = hl::HeadlessAudio::instance().capture().size();
  hl::Advance(20);
  EXPECT_EQ(hl::HeadlessAudio::instance().capture()[at], 1111);
  d.StopAll();
  EXPECT_EQ(d.LoadEffect("se02.wav"), 0);
}
