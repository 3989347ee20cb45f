#pragma once

#include <cstdint>
#include <string>

#include "app/ScreenIndex.h"
#include "platform/Window.h"
#include "sound/MoviePlayer.h"
#include "sound/SoundHandle.h"
#include "engine/PackArchive.h"
#include "engine/String.h"

class Screen;
class Presenter;
class DrawingSurface;
class Surface;
class DirectSoundDevice;
class MoviePlayer;

inline constexpr SoundHandle kVoiceHandle = 0x10000;
inline constexpr SoundHandle kEffectHandle = 0x30000;
inline constexpr SoundHandle kLoopEffectHandle = 0x40000;

// 0 while movies run, 1 while ToggleMoviePause holds them.
extern int32_t g_MoviePaused;

// Makes the screen of a slot (0 to 8); null leaves the slot empty.
using ScreenFactory = Screen* (*)(ScreenIndex index);
// The game's nine screens (app/ScreenTable.cpp).
Screen* CreateGameScreen(ScreenIndex index);

// The application context: window, presenter and back buffer, data location, images,
// the screen table and the media operations.
class AppContext {
public:
    static constexpr int32_t kWorkWidth = 800;
    static constexpr int32_t kWorkHeight = 600;

    AppContext();
    virtual ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // --- set-up, data location and images
    int32_t Init(void* instance, void* previousInstance, const char* commandLine, int32_t showCommand);
    int32_t InitDisplay(platform::WindowHandle window, int32_t width, int32_t height);
    void CentreWindow();
    // Drive letter 'a'..'z' of the game disc, 0 when there is none.
    char FindDisc();
    // " :\setup\<folder>\" + name on the game disc; empty when there is no disc.
    std::string DiscPath(const char* folder, const char* name);
    int32_t DriveTypeIs(char letter, int32_t type);
    void OpenImageArchive();
    // Finds the wave archive (program folder, then the disc, else loose sounds), then
    // starts the sound device with it.
    void InitSound();
    void InitSoundDevice();
    int32_t ImageExists(const char* name);
    int32_t LoadImage(Surface* surface, const char* name);
    DrawingSurface* RestoreScreen();
    DrawingSurface* ComposeScreen();
    void Release();

    // --- screens
    int32_t SetScreen(ScreenIndex index);
    Screen* GetScreen(ScreenIndex index) const;
    int32_t GetScreenMode() const;
    int32_t RunScreen();
    // The frame step with the queued-music check given by the caller (tests log it).
    int32_t RunScreenSteps(void (*queuedMusicCheck)(AppContext&));
    // Tests and tools build other screen tables; null restores the game's.
    void SetScreenFactory(ScreenFactory factory);

    // --- volumes and pitch
    void SetChannelVolume(SoundHandle handle, int32_t volume);
    void ApplyPendingPitch(SoundHandle handle, int32_t frequency);
    // --- voices
    void PlayVoice(const char* name, int32_t loop);
    void PlayVoiceIfAllowed(const char* name, const char* speaker, int32_t loop);
    int32_t IsVoiceAllowed(const char* speaker);
    void StopVoice();
    int32_t IsVoicePlaying();
    // --- sound effects
    void PlaySE(const char* name, int32_t loop);
    void StopSE();
    void StopLoopSE();
    void PlayFlagChime();
    // --- music
    void PlayMusic(int32_t track, int32_t loop);
    void StartQueuedMusic();
    int32_t FadeMusic(int32_t seconds);
    void StopMusic();
    void SoundTick();
    int32_t FindMusicFile(String& path, const char* fileName);
    void ClearMusicRestart();
    // --- movies
    int32_t MovieAttach();
    int32_t MoviePoll();
    int32_t PlayMovie(const char* name, const MovieRect* rect, int32_t slot);
    int32_t PlayMovieRemember(const char* name, const MovieRect* rect, int32_t slot);
    void SetMovieRate(int32_t slot, int32_t value);
    void ToggleMoviePause(int32_t ignored);
    void StopAllMovies(int32_t n);
    void ReleaseMovie();
    void ReleaseMovieAndForget();
    void StopMovieAndClear();
    // --- the script's timed wait
    void StartWaitTimer(int32_t ms);
    int32_t IsWaitTimerRunning();

    // (v - 100) * 50 hundredths of a decibel, -9999 at or below -5000.
    static int32_t VolumeToHundredthsDb(int32_t volume);

    void* instance = nullptr;
    platform::WindowHandle mainWindow = 0;
    char* commandLine = nullptr;
    Presenter* presenter = nullptr;
    DrawingSurface* backBuffer = nullptr;
    PackArchive imageArchive;
    DrawingSurface* workSurface = nullptr;
    String caption;
    // Folder of the program file, ending with a backslash (a Shift-JIS path of
    // platform/FileSystem.h, as every data path is).
    String programFolder;
    String programFile;
    String discLabel;
    String voiceFolder;
    String imageFolder;
    int32_t looseImages = 0;
    int32_t antiAliasText = 0;
    ScreenIndex currentScreen = 0;
    Screen* screens[kScreenSlotCount] = {};
    int32_t colourDepth = 0;
    // Made by the constructor and deleted by the destructor through the media
    // operations (AppContextMedia.cpp).
    DirectSoundDevice* soundDevice = nullptr;
    int32_t looseSounds = 0;
    // Path of the wave archive; empty in loose mode.
    String waveArchivePath;
    SoundHandle musicHandle = 0;
    int32_t queuedTrack = -1;
    int32_t queuedLoop = 0;
    MoviePlayer* moviePlayer = nullptr;
    char waveArchiveName[16] = {};
    char imageArchiveName[16] = {};
    char saveFileName[32] = {};
    uint32_t waitDeadline = 0;
    uint8_t waitActive = 0;
    int32_t pendingFrequency = -1;

private:
    void CreateMediaObjects();
    void DestroyMediaObjects();
    ScreenFactory screenFactory = nullptr;
};

extern AppContext g_AppContext;
