// Voices, sound effects, music, movies and the script's timed wait: the data-location
// rules, fixed channels, volume settings, speaker filter and music queue over the sound
// device and the movie player.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/AppContext.h"
#include "app/SpeakerNames.h"
#include "app/SystemData.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Sjis.h"
#include "script/SaveData.h"
#include "sound/DirectSoundDevice.h"
#include "sound/MoviePlayer.h"

int32_t g_MoviePaused = 0;

namespace {

constexpr int32_t kPriorityLevel = 2;  // DSSCL_PRIORITY
constexpr int32_t kSoundChannels = 100;
constexpr int32_t kMoviesSkippedFlag = 10;
// In hundredths of a decibel, DirectSound's lowest volume, one step below the -9999 that
// VolumeToHundredthsDb returns for its quietest settings.
constexpr int32_t kSilentVolume = -10000;

SaveRecord& Record() { return g_SaveData.Current(); }
SystemDataBlock& Settings() { return g_SystemData.block; }

bool MoviesSkipped() { return Settings().globalFlags[kMoviesSkippedFlag] != 0; }

std::string Join(const String& folder, const char* a, const char* b = "") {
    return std::string(folder.GetText()) + a + b;
}

// Copies text into a fixed field, cut to fit and always terminated.
void CopyBounded(char* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    if (text)
        std::strncpy(field, text, size - 1);
}

// "01".."99"; false for a number without a track file name.
bool TrackFileName(int32_t track, const char* extension, char (&out)[8]) {
    // Track 7 with ".eog" gives "07.eog", seven bytes with the terminator, which fits the eight of
    // out. Track 100 would need a third digit: its tens character would come out as a colon.
    if (track < 1 || track > 99)
        return false;
    std::snprintf(out, sizeof out, "%c%c%s", char('0' + track / 10), char('0' + track % 10), extension);
    return true;
}

} // namespace

// 100 gives 0, 80 gives -1000 and 1 gives -4950. 0 gives -5000, which the limit turns into -9999,
// so the lowest setting drops to near silence instead of following the line.
int32_t AppContext::VolumeToHundredthsDb(int32_t volume) {
    const int32_t v = (volume - 100) * 50;
    return v <= -5000 ? -9999 : v;
}

// Only makes the objects. The device is started by InitSoundDevice and the player by MovieAttach,
// both of which need mainWindow to be set.
void AppContext::CreateMediaObjects() {
    soundDevice = new DirectSoundDevice;
    moviePlayer = new MoviePlayer;
}

void AppContext::DestroyMediaObjects() {
    delete moviePlayer;
    moviePlayer = nullptr;
    delete soundDevice;
    soundDevice = nullptr;
}

void AppContext::InitSoundDevice() {
    // Loose sounds: the device opens no archive.
    const char* archive = looseSounds == 1 || waveArchivePath.GetLength() == 0 ? nullptr : waveArchivePath.GetText();
    soundDevice->Init(mainWindow, archive, 0, kSoundChannels, kPriorityLevel, 2, 44100, 16);
}

// --- volumes and pitch

void AppContext::SetChannelVolume(SoundHandle handle, int32_t volume) {
    soundDevice->SetVolumeClamped(handle, VolumeToHundredthsDb(volume));
}

// A frequency of 0 or more is used as given; a negative one means the value waiting in
// pendingFrequency, and if that is negative too, nothing changes. The waiting value is cleared
// after use, so it affects one sound only.
void AppContext::ApplyPendingPitch(SoundHandle handle, int32_t frequency) {
    if (frequency < 0)
        frequency = pendingFrequency;
    if (frequency < 0)
        return;
    soundDevice->SetFrequency(handle, frequency);
    pendingFrequency = -1;
}

// --- voices and effects

namespace {

// Loads the first candidate that reads into the handle's channel; true when one did.
bool LoadFirstCandidate(AppContext& ctx, SoundHandle handle, const char* name) {
    // For the name "a01" in archive mode the order is a01.eog as a bare name, then a01.eog and
    // a01.wav in the voice folder. In loose mode the folder's .wav comes first, so it wins over an
    // .eog beside it.
    const std::string candidates[] = {
        ctx.looseSounds == 1 ? Join(ctx.voiceFolder, name, ".wav") : std::string(name) + ".eog",
        Join(ctx.voiceFolder, name, ".eog"),
        Join(ctx.voiceFolder, name, ".wav"),
    };
    for (const std::string& c : candidates)
        if (ctx.soundDevice->LoadIntoHandleChannel(handle, c.c_str()) == 1)
            return true;
    return false;
}

} // namespace

// A name that cannot be loaded starts nothing and is not reported to the caller.
void AppContext::PlayVoice(const char* name, int32_t loop) {
    if (name && LoadFirstCandidate(*this, kVoiceHandle, name)) {
        if (loop != 0)
            soundDevice->PlayLoop(kVoiceHandle, 0);
        else
            soundDevice->Play(kVoiceHandle);
        // StopVoice turns this channel down to silence, so each start puts the player's volume
        // setting back.
        SetChannelVolume(kVoiceHandle, Settings().voiceVolume);
    }
    // Runs even when nothing was loaded, so a waiting pitch is used up here and does not carry
    // over to a later sound.
    ApplyPendingPitch(kVoiceHandle, -1);
}

void AppContext::PlayVoiceIfAllowed(const char* name, const char* speaker, int32_t loop) {
    if (IsVoiceAllowed(speaker) == 1)
        PlayVoice(name, loop);
}

// Muting listed speakers is tested before allowing only them. With both settings at 1 a listed
// speaker fails the first test and an unlisted one the second, so nobody is heard; with neither,
// everybody is.
int32_t AppContext::IsVoiceAllowed(const char* speaker) {
    bool listed = false;
    // The table's names are converted to Shift-JIS before the comparison, so speaker must be in
    // that encoding too.
    for (const char* n : kFilteredSpeakerNames)
        if (platform::CompareNoCase(speaker, platform::Sjis(n)) == 0)
            listed = true;
    if (Settings().muteListedSpeakers == 1 && listed)
        return 0;
    if (Settings().listedSpeakersOnly == 1)
        return listed ? 1 : 0;
    return 1;
}

// Leaves the channel at silence as well as stopped; whatever starts it again has to set the
// volume, as PlayVoice does.
void AppContext::StopVoice() {
    soundDevice->SetVolumeClamped(kVoiceHandle, kSilentVolume);
    soundDevice->Stop(kVoiceHandle);
}

int32_t AppContext::IsVoicePlaying() { return soundDevice->IsPlaying(kVoiceHandle); }

void AppContext::PlaySE(const char* name, int32_t loop) {
    // One-shot and looping effects have separate channels, so a looping sound goes on while single
    // effects play, and StopSE and StopLoopSE each end only their own kind.
    const SoundHandle handle = loop == 0 ? kEffectHandle : kLoopEffectHandle;
    if (name && LoadFirstCandidate(*this, handle, name)) {
        if (loop == 0)
            soundDevice->Play(handle);
        else
            soundDevice->PlayLoop(handle, 0);
        SetChannelVolume(handle, Settings().effectVolume);
    }
    ApplyPendingPitch(handle, -1);
}

void AppContext::StopSE() {
    soundDevice->SetVolumeClamped(kEffectHandle, kSilentVolume);
    soundDevice->Stop(kEffectHandle);
}

void AppContext::StopLoopSE() {
    soundDevice->SetVolumeClamped(kLoopEffectHandle, kSilentVolume);
    soundDevice->Stop(kLoopEffectHandle);
}

// Takes the sound straight from the voice folder, even when the other effects come from the
// archive, and plays it on the one-shot effect channel.
void AppContext::PlayFlagChime() {
    soundDevice->LoadEffect(Join(voiceFolder, "flagwindow.wav").c_str());
    soundDevice->Play(kEffectHandle);
}

// --- music

namespace {

// The track's file, ".eog" before ".wav"; false when neither exists.
bool FindTrack(AppContext& ctx, int32_t track, String& path) {
    // FindMusicFile tries the program folder and the disc for one extension before the next is
    // tried, so an .eog on the disc wins over a .wav in the program folder.
    for (const char* extension : {".eog", ".wav"}) {
        char name[8];
        if (TrackFileName(track, extension, name) && ctx.FindMusicFile(path, name) == 1)
            return true;
    }
    return false;
}

// Frees the previous music channel whatever it holds (a stream that failed to open
// reports no duration but still takes a channel), then opens the track as a new stream.
void OpenMusicStream(AppContext& ctx, const String& path) {
    DirectSoundDevice& dev = *ctx.soundDevice;
    // The channel number is the handle's upper part: 0x30000 >> 16 is 3. A handle whose channel
    // holds no sound is not freed.
    if (ctx.musicHandle != 0 && dev.SoundAt(ctx.musicHandle >> 16))
        dev.FreeChannel(ctx.musicHandle);
    const int32_t channel = dev.CreateStream(path.GetText());
    // A stream that cannot be created leaves the handle at 0, which FadeMusic reads as no music.
    ctx.musicHandle = channel < 0 ? 0 : dev.AcquireHandle(channel);
    ctx.SetChannelVolume(ctx.musicHandle, Settings().musicVolume);
}

} // namespace

// Starts the track at once when no music is sounding; otherwise it queues the track and fades the
// old one out. Until StartQueuedMusic takes over, the save record still names the old track.
void AppContext::PlayMusic(int32_t track, int32_t loop) {
    if (track == 0) {
        StopMusic();
        ApplyPendingPitch(musicHandle, -1);
        return;
    }
    // Asking for the track already on record lets it play on without a restart; only a waiting
    // pitch is applied.
    if (track == Record().musicTrack || Settings().musicOff != 0) {
        ApplyPendingPitch(musicHandle, -1);
        return;
    }
    String path;
    // A track without a file leaves the current music, the queue and the waiting pitch as they
    // are.
    if (!FindTrack(*this, track, path))
        return;
    platform::Sleep(100);
    if (soundDevice->IsPlaying(musicHandle) == 1) {
        // The new track waits behind the fade; StartQueuedMusic starts it, looped or once.
        queuedTrack = track;
        queuedLoop = loop;
        FadeMusic(1);
    } else {
        OpenMusicStream(*this, path);
        // The cast loses nothing: FindTrack succeeds only for 1 to 99.
        Record().musicTrack = static_cast<uint8_t>(track);
        // Only 1 loops here, whereas PlayVoice and PlaySE loop on any value but 0.
        if (loop == 1) {
            if (soundDevice->IsPlaying(musicHandle) != 1)
                soundDevice->PlayLoop(musicHandle, 0);
        } else {
            // Played once, so not the current track: asking for it again restarts it.
            StopMusic();
            soundDevice->Play(musicHandle);
        }
    }
    ApplyPendingPitch(musicHandle, -1);
}

// RunScreen calls this after a screen's steps, so it must be cheap and harmless when nothing is
// queued. It waits for the fading track to stop before it opens the next.
void AppContext::StartQueuedMusic() {
    if (soundDevice->IsPlaying(musicHandle) == 1)
        return;
    // The music has ended, by a fade or by itself, so the record is cleared and a request for the
    // same track will start it again.
    Record().musicTrack = 0;
    if (queuedTrack <= 0)
        return;
    String path;
    if (!FindTrack(*this, queuedTrack, path)) {
        // Dropping the track stops the folder and disc from being searched again on every call.
        queuedTrack = -1;
        return;
    }
    OpenMusicStream(*this, path);
    // Unlike in PlayMusic, a track played once is recorded as well; the record is cleared by the
    // first call after it ends.
    Record().musicTrack = static_cast<uint8_t>(queuedTrack);
    if (queuedLoop == 1)
        soundDevice->PlayLoop(musicHandle, 0);
    else
        soundDevice->Play(musicHandle);
    ApplyPendingPitch(musicHandle, -1);
    queuedTrack = -1;
}

// The result tells only whether there is a music handle: it is 1 even when the music has already
// stopped and no fade begins.
int32_t AppContext::FadeMusic(int32_t seconds) {
    if (musicHandle == 0)
        return 0;
    if (soundDevice->IsPlaying(musicHandle) == 1)
        soundDevice->FadeOutMusic(musicHandle, seconds);
    return 1;
}

// Dropping the queue keeps StartQueuedMusic from starting a waiting track after the stop. The
// handle is kept, and OpenMusicStream frees its channel later.
void AppContext::StopMusic() {
    soundDevice->Stop(musicHandle);
    Record().musicTrack = 0;
    queuedTrack = -1;
}

void AppContext::SoundTick() { soundDevice->Service(musicHandle); }

int32_t AppContext::FindMusicFile(String& path, const char* fileName) {
    path.Assign(Join(programFolder, "\\bgm\\", fileName).c_str());
    if (platform::FileExists(path.GetText()))
        return 1;
    // The disc is looked for again on every call: it may have been inserted since.
    const std::string disc = DiscPath("bgm", fileName);
    path.Assign(disc.c_str());
    return !disc.empty() && platform::FileExists(disc) ? 1 : 0;
}

void AppContext::ClearMusicRestart() { soundDevice->SetRestartTrack(musicHandle, "", -9999, 1); }

// --- movies

int32_t AppContext::MovieAttach() { return moviePlayer->Init(mainWindow); }

int32_t AppContext::MoviePoll() { return moviePlayer->Poll(); }

namespace {

// Without a rectangle the movie goes through Play, and slot and loopInRect have no effect. Both
// play calls return 0 for success, and any other result leads to a second try from the disc, if
// one is found.
int32_t StartMovie(AppContext& ctx, const char* name, const MovieRect* rect, int32_t slot, bool loopInRect) {
    MoviePlayer& player = *ctx.moviePlayer;
    auto attempt = [&](const std::string& path) {
        if (!rect)
            return player.Play(path.c_str(), 0);
        if (loopInRect)
            player.SetLoop(1);
        return player.PlayInRect(path.c_str(), *rect, slot);
    };
    int32_t result = attempt(Join(ctx.programFolder, "\\movie\\", name));
    if (result != 0) {
        const std::string disc = ctx.DiscPath("movie", name);
        if (!disc.empty())
            result = attempt(disc);
    }
    // Movies have no volume setting of their own and follow the music's.
    player.SetVolume(AppContext::VolumeToHundredthsDb(Settings().musicVolume), -1);
    return result;
}

} // namespace

int32_t AppContext::PlayMovie(const char* name, const MovieRect* rect, int32_t slot) {
    return StartMovie(*this, name ? name : "", rect, slot, false);
}

int32_t AppContext::PlayMovieRemember(const char* name, const MovieRect* rect, int32_t slot) {
    const char* text = name ? name : "";
    // A skipped movie returns 0, the same as one that started.
    const int32_t result = MoviesSkipped() ? 0 : StartMovie(*this, text, rect, slot, true);
    // Remembered either way, so a saved game restores the looping movie.
    SaveRecord& r = Record();
    CopyBounded(r.movieName, sizeof r.movieName, text);
    // A movie without a rectangle is stored as 0, 0, 800, 600, so the record always holds a usable
    // area.
    const MovieRect whole{0, 0, kWorkWidth, kWorkHeight};
    const MovieRect& keep = rect ? *rect : whole;
    r.movieRect[0] = keep.x;
    r.movieRect[1] = keep.y;
    r.movieRect[2] = keep.width;
    r.movieRect[3] = keep.height;
    return result;
}

// value counts tenths: 10 is normal speed (1.0) and 5 is half.
void AppContext::SetMovieRate(int32_t slot, int32_t value) { moviePlayer->SetRate(value * 0.1, slot); }

void AppContext::ToggleMoviePause(int32_t) {
    if (g_MoviePaused == 0)
        moviePlayer->Pause(0);
    else
        moviePlayer->Resume(0);
    g_MoviePaused = g_MoviePaused == 0 ? 1 : 0;
}

// Acts only on a negative n; 0 or more leaves all movies running.
void AppContext::StopAllMovies(int32_t n) {
    if (n >= 0)
        return;
    for (int32_t slot = 0; slot < MoviePlayer::kSlots; ++slot)
        moviePlayer->Stop(slot);
}

void AppContext::ReleaseMovie() { moviePlayer->Shutdown(1); }

void AppContext::ReleaseMovieAndForget() {
    // An empty name in the record means no movie to restore.
    Record().movieName[0] = '\0';
    moviePlayer->Shutdown(1);
}

void AppContext::StopMovieAndClear() {
    StopAllMovies(-1);
    // ReleaseMovieAndForget would not do here: the test below still needs the movie's name in the
    // record.
    ReleaseMovie();
    // The picture is cleared only if a remembered movie can have been on it, and only when there
    // is a display to clear.
    if (MoviesSkipped() || Record().movieName[0] == '\0' || !backBuffer || !presenter)
        return;
    backBuffer->FillRect(0, nullptr);
    presenter->PresentAll();
}

// --- the script's timed wait

void AppContext::StartWaitTimer(int32_t ms) {
    // The script's wait is a 16-bit count of milliseconds.
    waitDeadline = platform::TimeGetTime() + static_cast<uint16_t>(ms);
    // 0 stands for no wait; a deadline landing on it runs a millisecond longer.
    if (waitDeadline == 0)
        waitDeadline = 1;
}

// With the deadline at 0x10 and the clock at 0xFFFFFFF0, the difference is 0x20, so 32 ms remain.
// The wait also counts as running at the exact deadline.
int32_t AppContext::IsWaitTimerRunning() {
    // The signed difference holds across the clock's wrap.
    if (waitDeadline != 0 && static_cast<int32_t>(waitDeadline - platform::TimeGetTime()) >= 0)
        return 1;
    // Without this reset an expired deadline would look like a future one once the clock had moved
    // on by more than 2^31 ms, about 25 days.
    waitDeadline = 0;
    return 0;
}
