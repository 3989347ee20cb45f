/*
 * Tests AppContext's voice, effect and music calls on the headless sound device and virtual clock.
 * Where several files could be picked, their lengths differ, so the duration the device reports
 * shows which one was opened. Music tests drive the clock through Run, which also services the
 * stream, and call StartQueuedMusic themselves, since a queued track waits for that call. System
 * settings, save data and the drive list are globals, so the fixture sets them before a test and
 * puts them back after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "SoundFixtures.h"
#include "app/AppContext.h"
#include "app/AppTexts.h"
#include "app/SpeakerNames.h"
#include "app/SystemData.h"
#include "engine/MemoryFile.h"
#include "engine/PackArchive.h"
#include "platform/FileSystem.h"
#include "platform/Sjis.h"
#include "platform/Volumes.h"
#include "platform/headless/Headless.h"
#include "platform/headless/HeadlessAudio.h"
#include "script/SaveData.h"
#include "sound/DirectSoundDevice.h"

namespace {

namespace fs = std::filesystem;
namespace hl = platform::headless;
using fixtures::Bytes;

// Mono 11,025 Hz, 16-bit: small files, and the length tells the files apart.
constexpr int kRate = 11025;

// The length is widened to size_t before the multiplication and rounds down: 500 ms gives 5512
// samples.
Bytes WavOf(uint32_t ms) {
    return fixtures::Wav(1, kRate, 16, fixtures::Pcm16(fixtures::Signal(size_t(kRate) * ms / 1000, 1, ms)));
}

// Each length is encoded once; later calls return a copy of the cached bytes.
Bytes OggOf(uint32_t ms) {
    static std::map<uint32_t, Bytes> cache;
    Bytes& b = cache[ms];
    if (b.empty())
        b = fixtures::Ogg(fixtures::Signal(size_t(kRate) * ms / 1000, 1, ms), 1, kRate);
    return b;
}

void Write(const fs::path& p, const Bytes& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct MediaFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(platform::UseBackend(platform::BackendKind::Headless));
        hl::Reset();
        // Some tests compare clock readings for equality or an exact difference, so polling must
        // not add steps of its own.
        hl::SetPollStep(0);
        hl::HeadlessAudio::instance().reset();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test has a folder of its own, emptied first so that an earlier run leaves nothing
        // behind.
        root = fs::path(VELM_BINARY_DIR) / "app_tmp" / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(root);
        game = root / "game";
        disc = root / "disc";
        fs::create_directories(game / "voice");
        fs::create_directories(disc / "setup");
        platform::ClearDiscsForTest();
        saved = g_SystemData.block;
        SystemDataBlock& b = g_SystemData.block;
        b.musicVolume = b.voiceVolume = b.effectVolume = 100;
        b.musicOff = b.listedSpeakersOnly = b.muteListedSpeakers = 0;
        b.globalFlags[10] = 0;
        g_SaveData.ResetCurrent();
        ctx.programFolder.Assign((game.string() + "/").c_str());
        ctx.voiceFolder.Assign((game.string() + "/voice/").c_str());
        ctx.discLabel.Assign(kDiscLabel);
        // Loose mode is the default here: sounds come from the voice folder as plain files unless
        // a test names an archive.
        ctx.looseSounds = 1;
    }
    void TearDown() override {
        // The device is shut down before the settings are restored and the backend it plays on is
        // reset.
        ctx.soundDevice->Shutdown();
        g_SystemData.block = saved;
        g_SaveData.ResetCurrent();
        platform::ClearDiscsForTest();
        hl::Reset();
    }
    // Kept apart from SetUp because a test may first need to set the archive path, the loose flag
    // or the disc.
    void StartDevice() {
        ctx.InitSoundDevice();
        ASSERT_EQ(ctx.soundDevice->IsInitialised(), 1);
    }
    // The label must equal ctx.discLabel for the drive to be taken as the game's disc.
    void UseDisc() {
        platform::DriveInfo d;
        d.letter = 'D';
        d.type = platform::DRIVE_CDROM;
        d.root = disc.string();
        d.label = kDiscLabel;
        platform::SetDiscsForTest({d});
    }
    // Virtual time with the music serviced every 60 ms, as the timer's messages do.
    void Run(uint32_t ms) {
        // Time moves in whole 60 ms steps, so Run(1100) advances the clock by 1140 ms.
        for (uint32_t t = 0; t < ms; t += 60) {
            hl::Advance(60);
            ctx.SoundTick();
        }
    }
    DirectSoundDevice& Dev() { return *ctx.soundDevice; }
    int MusicPlaying() { return Dev().IsPlaying(ctx.musicHandle); }
    uint32_t MusicLength() { return Dev().GetDurationMs(ctx.musicHandle); }
    // Channels below kFirstFreeChannel are left out, so voices and effects don't add to the count.
    // More than 1 after a track change means an old stream was not released.
    int OccupiedStreamChannels() {
        int n = 0;
        for (int32_t c = kFirstFreeChannel; c < Dev().ChannelCount(); ++c)
            n += Dev().SoundAt(c) != nullptr;
        return n;
    }
    // Durations are whole seconds apart; the Ogg's comes from its last granule.
    static bool About(uint32_t got, uint32_t want) { return got + 30 >= want && got <= want + 30; }

    AppContext ctx;
    SystemDataBlock saved{};
    fs::path root, game, disc;
};

TEST_F(MediaFixture, VolumeConversionAndPendingPitchIsSpentOnce) {
    // The scale is linear, (v - 100) * 50, so 50 gives -2500. The exception is 0, where -9999
    // replaces the -5000 the formula would give.
    const std::pair<int32_t, int32_t> volumes[] = {{0, -9999}, {1, -4950}, {50, -2500}, {99, -50}, {100, 0}};
    for (auto [v, db] : volumes)
        EXPECT_EQ(AppContext::VolumeToHundredthsDb(v), db) << v;

    StartDevice();
    Write(game / "voice" / "pitched.wav", WavOf(1000));
    // A missing track returns before the pitch: it waits for the next sound.
    ctx.pendingFrequency = 22050;
    ctx.PlayMusic(7, 1);
    EXPECT_EQ(ctx.pendingFrequency, 22050);
    // Every voice start spends it, whether or not a candidate was found.
    ctx.PlayVoice("absent", 0);
    EXPECT_EQ(ctx.pendingFrequency, -1);
    ctx.pendingFrequency = 8000;
    ctx.PlaySE("pitched", 0);
    EXPECT_EQ(ctx.pendingFrequency, -1);
    EXPECT_EQ(Dev().IsPlaying(kEffectHandle), 1);
    // An explicit frequency leaves a pending one alone.
    ctx.pendingFrequency = 9000;
    ctx.ApplyPendingPitch(kEffectHandle, 12000);
    EXPECT_EQ(ctx.pendingFrequency, -1);
}

void WriteArchive(const fs::path& p, const std::vector<std::pair<std::string, Bytes>>& entries) {
    fs::create_directories(p.parent_path());
    PackArchive pack;
    ASSERT_EQ(pack.BeginBuild(int32_t(entries.size())), 0);
    // The vector gets its full size at once, so the addresses passed to AddMemory stay valid until
    // WriteArchive. A failed ASSERT leaves only this helper; the calling test goes on.
    std::vector<MemoryFile> files(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        files[i].SetBufferSize(int32_t(entries[i].second.size()));
        std::memcpy(files[i].GetBuffer(), entries[i].second.data(), entries[i].second.size());
        ASSERT_EQ(pack.AddMemory(entries[i].first.c_str(), &files[i]), 0);
    }
    ASSERT_EQ(pack.WriteArchive(p.string().c_str()), 0);
}

// Pins the order in which PlayVoice tries its sources. Loose mode takes .wav before .eog; archive
// mode takes the entry, then the loose .eog, then the loose .wav, the reverse order for loose
// files.
TEST_F(MediaFixture, VoiceCandidatesInLooseAndArchiveMode) {
    // The archive entry lasts 1 s, the loose ".eog" 2 s, the loose ".wav" 3 s.
    struct Case {
        const char* what;
        bool archive, entry, looseEog, looseWav;
        uint32_t want;  // 0: nothing plays
    };
    const Case cases[] = {
        {"loose: .wav first", false, false, true, true, 3000},
        {"loose: .eog only", false, false, true, false, 2000},
        {"archive: the entry first", true, true, true, true, 1000},
        {"archive: loose .eog next", true, false, true, true, 2000},
        {"archive: loose .wav last", true, false, false, true, 3000},
        {"none", true, false, false, false, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new name per case keeps the loose files of earlier cases from answering.
        const std::string name = "line" + std::to_string(n++);
        // The device stops before the mode and archive path change and starts again after, so each
        // case runs under its own settings.
        ctx.soundDevice->Shutdown();
        const fs::path pack = root / ("wave" + name + ".pck");
        // Without the wanted entry the archive still holds one other sound, so the case covers a
        // missing entry and not an empty archive.
        WriteArchive(pack, c.entry ? std::vector<std::pair<std::string, Bytes>>{{name + ".eog", OggOf(1000)}}
                                   : std::vector<std::pair<std::string, Bytes>>{{"other.eog", OggOf(1000)}});
        ctx.looseSounds = c.archive ? 0 : 1;
        ctx.waveArchivePath.Assign(c.archive ? pack.string().c_str() : "");
        StartDevice();
        if (c.looseEog)
            Write(game / "voice" / (name + ".eog"), OggOf(2000));
        if (c.looseWav)
            Write(game / "voice" / (name + ".wav"), WavOf(3000));
        for (int loop : {0, 1}) {
            ctx.PlayVoice(name.c_str(), loop);
            if (c.want == 0) {
                EXPECT_EQ(ctx.IsVoicePlaying(), 0);
                continue;
            }
            EXPECT_TRUE(About(Dev().GetDurationMs(kVoiceHandle), c.want)) << Dev().GetDurationMs(kVoiceHandle);
            EXPECT_EQ(Dev().GetVolume(kVoiceHandle), 0);
            // 200 ms past the length a one-shot has ended and a loop goes on, which makes loop
            // itself the expected answer.
            hl::Advance(c.want + 200);
            EXPECT_EQ(ctx.IsVoicePlaying(), loop) << "loop " << loop;
            ctx.StopVoice();
            EXPECT_EQ(ctx.IsVoicePlaying(), 0);
            // A stopped channel reads -10000, one below the -9999 that volume 0 converts to.
            EXPECT_EQ(Dev().GetVolume(kVoiceHandle), -10000);
        }
    }
}

TEST_F(MediaFixture, EffectsUseTheirTwoChannelsAndTheEffectVolume) {
    StartDevice();
    g_SystemData.block.effectVolume = 50;
    Write(game / "voice" / "bell.wav", WavOf(500));
    ctx.PlaySE("bell", 0);
    ctx.PlaySE("bell", 1);
    EXPECT_EQ(Dev().GetVolume(kEffectHandle), -2500);
    EXPECT_EQ(Dev().GetVolume(kLoopEffectHandle), -2500);
    hl::Advance(800);
    EXPECT_EQ(Dev().IsPlaying(kEffectHandle), 0);
    EXPECT_EQ(Dev().IsPlaying(kLoopEffectHandle), 1);
    ctx.StopLoopSE();
    EXPECT_EQ(Dev().IsPlaying(kLoopEffectHandle), 0);
    // The chime takes the effect channel as it is, at full volume.
    Write(game / "voice" / "flagwindow.wav", WavOf(500));
    ctx.PlayFlagChime();
    EXPECT_EQ(Dev().IsPlaying(kEffectHandle), 1);
    // 0 is full volume, although the effect setting is still 50.
    EXPECT_EQ(Dev().GetVolume(kEffectHandle), 0);
}

TEST_F(MediaFixture, SpeakerFilter) {
    const std::string listed = platform::Sjis(kFilteredSpeakerNames[3]);
    struct Case {
        uint8_t only, mute;
        int32_t listed, other;
    };
    // Each row gives the two flags, then whether a listed and an unlisted speaker may be heard.
    // The flags combine: together they silence both.
    const Case cases[] = {{0, 0, 1, 1}, {1, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 0, 0}};
    StartDevice();
    Write(game / "voice" / "v.wav", WavOf(1000));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.only) << int(c.mute));
        g_SystemData.block.listedSpeakersOnly = c.only;
        g_SystemData.block.muteListedSpeakers = c.mute;
        EXPECT_EQ(ctx.IsVoiceAllowed(listed.c_str()), c.listed);
        EXPECT_EQ(ctx.IsVoiceAllowed("nobody"), c.other);
        // Stops the voice of the row before, so a refused voice reads as silence.
        ctx.StopVoice();
        ctx.PlayVoiceIfAllowed("v", listed.c_str(), 0);
        EXPECT_EQ(ctx.IsVoicePlaying(), c.listed);
    }
    // Every listed name is known, in its Shift-JIS form.
    g_SystemData.block.listedSpeakersOnly = 1;
    g_SystemData.block.muteListedSpeakers = 0;
    for (const char* name : kFilteredSpeakerNames)
        EXPECT_EQ(ctx.IsVoiceAllowed(platform::Sjis(name)), 1) << name;
}

TEST_F(MediaFixture, MusicTrackSearchOrder) {
    // bgm/NN.eog 1 s, the disc's NN.eog 2 s, bgm/NN.wav 3 s, the disc's NN.wav 4 s.
    struct Case {
        const char* what;
        bool bgmEog, discEog, bgmWav, discWav;
        uint32_t want;
    };
    // Each row drops one more source from the front of the order, which shows the source that
    // comes next.
    const Case cases[] = {
        {"all four", true, true, true, true, 1000},
        {"the disc's .eog before any .wav", false, true, true, true, 2000},
        {"bgm .wav", false, false, true, true, 3000},
        {"the disc's .wav", false, false, false, true, 4000},
    };
    UseDisc();
    StartDevice();
    int32_t track = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file name is the track number in two digits: 4 gives "04".
        char name[3] = {char('0' + track / 10), char('0' + track % 10), 0};
        if (c.bgmEog)
            Write(game / "bgm" / (std::string(name) + ".eog"), OggOf(1000));
        if (c.discEog)
            Write(disc / "setup" / "bgm" / (std::string(name) + ".eog"), OggOf(2000));
        if (c.bgmWav)
            Write(game / "bgm" / (std::string(name) + ".wav"), WavOf(3000));
        if (c.discWav)
            Write(disc / "setup" / "bgm" / (std::string(name) + ".wav"), WavOf(4000));
        ctx.StopMusic();
        ctx.PlayMusic(track, 1);
        EXPECT_EQ(MusicPlaying(), 1);
        EXPECT_TRUE(About(MusicLength(), c.want)) << MusicLength();
        EXPECT_EQ(g_SaveData.Current().musicTrack, track);
        ++track;
    }
    String path;
    EXPECT_EQ(ctx.FindMusicFile(path, "04.wav"), 1);
    EXPECT_STREQ(path.GetText(), "d:\\setup\\bgm\\04.wav");
    EXPECT_EQ(ctx.FindMusicFile(path, "05.wav"), 0);
    // A missing track leaves the playing one alone; so do numbers without a file name.
    const SoundHandle playing = ctx.musicHandle;
    // 50 would be a proper name but has no file; 100, -3 and 260 do not fit two digits.
    for (int32_t t : {50, 100, -3, 4 + 256}) {
        ctx.PlayMusic(t, 1);
        EXPECT_EQ(ctx.musicHandle, playing);
        EXPECT_EQ(MusicPlaying(), 1);
        EXPECT_EQ(g_SaveData.Current().musicTrack, 4);
    }
}

struct MusicQueue : MediaFixture {
    void SetUp() override {
        // Googletest calls only the most derived SetUp, so the base one has to be called here,
        // before the device starts and the tracks are written.
        MediaFixture::SetUp();
        StartDevice();
        Write(game / "bgm" / "01.wav", WavOf(3000));
        Write(game / "bgm" / "02.eog", OggOf(2000));
        Write(game / "bgm" / "03.wav", WavOf(1000));
    }
};

TEST_F(MusicQueue, ALoopingTrackStartsAfterTheOneSecondFade) {
    ctx.PlayMusic(1, 1);
    const SoundHandle first = ctx.musicHandle;
    // The channel number sits above the low 16 bits of a handle.
    EXPECT_GE(first >> 16, kFirstFreeChannel);
    Run(600);
    const uint32_t before = hl::PeekClock();
    ctx.PlayMusic(2, 1);
    EXPECT_EQ(hl::PeekClock() - before, 100u);  // the pause before a change
    EXPECT_EQ(ctx.queuedTrack, 2);
    EXPECT_EQ(ctx.musicHandle, first);
    // A newer request while the old track fades replaces the queued one.
    ctx.PlayMusic(3, 1);
    EXPECT_EQ(ctx.queuedTrack, 3);
    ctx.PlayMusic(2, 1);
    // 780 ms leaves the old track inside its one-second fade, so StartQueuedMusic must do nothing
    // yet. The 300 ms that follow take it past the end.
    Run(780);
    ctx.StartQueuedMusic();
    EXPECT_EQ(MusicPlaying(), 1);  // still fading
    EXPECT_EQ(ctx.musicHandle, first);
    EXPECT_EQ(g_SaveData.Current().musicTrack, 1);
    Run(300);
    EXPECT_EQ(MusicPlaying(), 0);
    ctx.StartQueuedMusic();
    EXPECT_EQ(MusicPlaying(), 1);
    EXPECT_TRUE(About(MusicLength(), 2000));
    EXPECT_EQ(g_SaveData.Current().musicTrack, 2);
    EXPECT_EQ(ctx.queuedTrack, -1);
    EXPECT_EQ(OccupiedStreamChannels(), 1);
    // Looping: it is still there after three lengths.
    Run(6000);
    ctx.StartQueuedMusic();
    EXPECT_EQ(MusicPlaying(), 1);
    // The same track again: no pause, nothing recreated.
    const SoundHandle second = ctx.musicHandle;
    const uint32_t at = hl::PeekClock();
    ctx.PlayMusic(2, 1);
    EXPECT_EQ(hl::PeekClock(), at);
    EXPECT_EQ(ctx.musicHandle, second);
    EXPECT_EQ(ctx.queuedTrack, -1);
}

TEST_F(MusicQueue, AOneShotTrackRequestedWhileMusicPlaysPlaysOnceAfterTheFade) {
    ctx.PlayMusic(1, 1);
    Run(300);
    ctx.PlayMusic(3, 0);
    EXPECT_EQ(ctx.queuedTrack, 3);
    EXPECT_EQ(ctx.queuedLoop, 0);
    Run(1200);
    EXPECT_EQ(ctx.queuedTrack, 3);  // the old stream is not restarted
    ctx.StartQueuedMusic();
    EXPECT_EQ(MusicPlaying(), 1);
    EXPECT_TRUE(About(MusicLength(), 1000));
    // A stream played once ends when its ring has played out (about 4 s).
    Run(5000);
    EXPECT_EQ(MusicPlaying(), 0);
    ctx.StartQueuedMusic();
    EXPECT_EQ(g_SaveData.Current().musicTrack, 0);
    EXPECT_EQ(MusicPlaying(), 0);
}

// A one-shot is not recorded as the current track, so a second request for it isn't taken as
// already playing, unlike a request for the looping track.
TEST_F(MusicQueue, OneShotWithNothingPlayingIsNotTheCurrentTrack) {
    g_SystemData.block.musicVolume = 1;
    ctx.PlayMusic(3, 0);
    EXPECT_EQ(MusicPlaying(), 1);
    EXPECT_EQ(Dev().GetVolume(ctx.musicHandle), -4950);
    EXPECT_EQ(g_SaveData.Current().musicTrack, 0);
    EXPECT_EQ(ctx.queuedTrack, -1);
    Run(5000);
    EXPECT_EQ(MusicPlaying(), 0);
    // Asked again, it plays again.
    ctx.PlayMusic(3, 0);
    EXPECT_EQ(MusicPlaying(), 1);
    EXPECT_EQ(OccupiedStreamChannels(), 1);
}

// With musicOff set, PlayMusic drops the request before it changes the queue or the save record,
// while track 0 still stops what is playing.
TEST_F(MusicQueue, MusicOffStartsNothingButTrackZeroStillStops) {
    ctx.PlayMusic(1, 1);
    g_SystemData.block.musicOff = 1;
    ctx.PlayMusic(2, 1);
    EXPECT_EQ(ctx.queuedTrack, -1);
    EXPECT_EQ(g_SaveData.Current().musicTrack, 1);
    ctx.PlayMusic(0, 1);
    EXPECT_EQ(MusicPlaying(), 0);
    EXPECT_EQ(g_SaveData.Current().musicTrack, 0);
    ctx.PlayMusic(1, 1);
    EXPECT_EQ(MusicPlaying(), 0);
    // Track 0 stops a looping current track too, and clears the queue.
    g_SystemData.block.musicOff = 0;
    ctx.PlayMusic(1, 1);
    ctx.PlayMusic(2, 1);
    ctx.PlayMusic(0, 1);
    EXPECT_EQ(MusicPlaying(), 0);
    EXPECT_EQ(ctx.queuedTrack, -1);
    // Once the device has started, FadeMusic answers 1 even with the music stopped; on a context
    // whose device was never started it answers 0.
    EXPECT_EQ(ctx.FadeMusic(1), 1);
    AppContext fresh;
    EXPECT_EQ(fresh.FadeMusic(1), 0);
}

TEST_F(MusicQueue, NoChannelLeaksOverManyChangesWithCorruptTracks) {
    Bytes junk(4096, 0x5A);
    // The bytes begin with Ogg's page marker and then hold only filler: a file that looks like Ogg
    // and can't be decoded.
    std::memcpy(junk.data(), "OggS", 4);
    Write(game / "bgm" / "04.eog", junk);
    Write(game / "bgm" / "05.wav", Bytes{'R', 'I', 'F', 'F', 1, 2, 3});
    // Broken tracks 4 and 5 sit between good ones. With i % 2 as the loop flag, ten rounds cover
    // every track both looped and played once.
    const int32_t tracks[] = {1, 4, 2, 5, 3};
    for (int i = 0; i < 200; ++i) {
        ctx.StopMusic();
        ctx.PlayMusic(tracks[i % 5], i % 2);
        ASSERT_LE(OccupiedStreamChannels(), 1) << i;
    }
    // And through the queue, behind fades.
    ctx.StopMusic();
    ctx.PlayMusic(1, 1);
    for (int i = 0; i < 10; ++i) {
        ctx.PlayMusic(tracks[(i + 1) % 5], 1);
        Run(1100);
        ctx.StartQueuedMusic();
        ASSERT_LE(OccupiedStreamChannels(), 1) << i;
        // When a corrupt track left silence, a good one is started so that the next request again
        // has a fade to wait behind.
        if (MusicPlaying() == 0) {
            ctx.StopMusic();
            ctx.PlayMusic(1, 1);
        }
    }
    ctx.StopMusic();
    ctx.PlayMusic(2, 1);
    EXPECT_EQ(MusicPlaying(), 1);
    EXPECT_EQ(OccupiedStreamChannels(), 1);
}

TEST(MediaWait, DeadlinesAcrossTheClockWrap) {
    ASSERT_TRUE(platform::UseBackend(platform::BackendKind::Headless));
    hl::Reset();
    hl::SetPollStep(0);
    AppContext ctx;
    // No wait set: not running, whatever the clock.
    for (uint32_t now : {0x10000u, 0x80000001u, 0xFFFFFFF0u}) {
        // A deadline of 0 means no wait. Taken as a time, it would lie 16 ms ahead of 0xFFFFFFF0
        // across the wrap, so the unset state must not be judged by clock difference.
        hl::SetClock(now);
        EXPECT_EQ(ctx.IsWaitTimerRunning(), 0) << now;
    }
    // The clock wraps 4096 ms into this wait, so the stored deadline is 5904.
    hl::SetClock(0xFFFFF000u);
    ctx.StartWaitTimer(10000);
    EXPECT_EQ(ctx.waitDeadline, 0xFFFFF000u + 10000u);
    EXPECT_EQ(ctx.IsWaitTimerRunning(), 1);
    hl::Advance(9999);
    EXPECT_EQ(ctx.IsWaitTimerRunning(), 1);
    hl::Advance(2);
    EXPECT_EQ(ctx.IsWaitTimerRunning(), 0);
    // The check that finds the wait over also clears the deadline.
    EXPECT_EQ(ctx.waitDeadline, 0u);
    // A deadline that lands on 0 is kept as a running wait.
    hl::SetClock(0xFFFFFF00u);
    // 0xFFFFFF00 + 0x100 wraps to 0, the value for no wait, so something else must be stored.
    ctx.StartWaitTimer(0x100);
    EXPECT_NE(ctx.waitDeadline, 0u);
    EXPECT_EQ(ctx.IsWaitTimerRunning(), 1);
    hl::Reset();
}

} // namespace
