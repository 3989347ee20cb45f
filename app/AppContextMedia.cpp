// PLACEHOLDER: the media operations do nothing until the sound device and movie player
// are wired in; only the volume conversion and the timed wait are real. The sound work
// replaces this file.
#include "app/AppContext.h"
#include "platform/Clock.h"

int32_t AppContext::VolumeToHundredthsDb(int32_t volume) {
    const int32_t v = (volume - 100) * 50;
    return v <= -5000 ? -9999 : v;
}

void AppContext::CreateMediaObjects() {}
void AppContext::DestroyMediaObjects() {}

void AppContext::InitSoundDevice() {}

void AppContext::SetChannelVolume(SoundHandle, int32_t) {}
void AppContext::ApplyPendingPitch(SoundHandle, int32_t) {}
void AppContext::PlayVoice(const char*, int32_t) {}
void AppContext::PlayVoiceIfAllowed(const char*, const char*, int32_t) {}
int32_t AppContext::IsVoiceAllowed(const char*) { return 1; }
void AppContext::StopVoice() {}
int32_t AppContext::IsVoicePlaying() { return 0; }
void AppContext::PlaySE(const char*, int32_t) {}
void AppContext::StopSE() {}
void AppContext::StopLoopSE() {}
void AppContext::PlayFlagChime() {}
void AppContext::PlayMusic(int32_t, int32_t) {}
void AppContext::StartQueuedMusic() {}
int32_t AppContext::FadeMusic(int32_t) { return 0; }
void AppContext::StopMusic() {}
void AppContext::SoundTick() {}
int32_t AppContext::FindMusicFile(String&, const char*) { return 0; }
void AppContext::ClearMusicRestart() {}
int32_t AppContext::MovieAttach() { return 0; }
int32_t AppContext::MoviePoll() { return 0; }
int32_t AppContext::PlayMovie(const char*, const MovieRect*, int32_t) { return -1; }
int32_t AppContext::PlayMovieRemember(const char*, const MovieRect*, int32_t) { return -1; }
void AppContext::SetMovieRate(int32_t, int32_t) {}
void AppContext::ToggleMoviePause(int32_t) {}
void AppContext::StopAllMovies(int32_t) {}
void AppContext::ReleaseMovie() {}
void AppContext::ReleaseMovieAndForget() {}
void AppContext::StopMovieAndClear() {}
void AppContext::StartWaitTimer(int32_t ms) {
    // The script's wait is a 16-bit count of milliseconds.
    waitDeadline = platform::TimeGetTime() + static_cast<uint16_t>(ms);
}

int32_t AppContext::IsWaitTimerRunning() {
    if (waitDeadline >= platform::TimeGetTime())
        return 1;
    waitDeadline = 0;
    return 0;
}
