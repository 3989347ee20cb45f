#pragma once

#include <cstdint>

#include "effects/AnimeSlot.h"
#include "engine/Rect.h"

class DrawingSurface;
class Presenter;
class Surface;
struct AnimeRecord;
struct MepachiTiming;
struct SaveRecord;
struct SystemDataBlock;

// What the overlay asks of the windows and the stage it draws over. The defaults stand
// for a visible message window, a closed choice window and no background image; the
// game binds the real objects.
class OverlayServices {
public:
    virtual ~OverlayServices() = default;
    virtual int32_t MessageWindowVisible() { return 1; }
    virtual int32_t SelectWindowOpen() { return 0; }
    // The stage's background image (not the composed stage), or null.
    virtual DrawingSurface* BackgroundImage() { return nullptr; }
};

// The layer drawn over the stage: eye blinks, mouth sprites, full animations, the
// click-wait icon, the volume indicator and the notice area's save-under.
class Overlay {
public:
    static constexpr int32_t kBlinkSlots = 20;
    // Window timers 2 to 25 reach slots 0 to 11 only.
    static constexpr int32_t kTimedBlinkSlots = 12;
    static constexpr int32_t kMouthSlots = 20;
    static constexpr int32_t kFullSlots = 10;
    static constexpr int32_t kBlinkFrames = 5;
    static constexpr int32_t kMouthInterval = 70;
    static constexpr uint32_t kFirstBlinkTimer = 2;
    static constexpr uint32_t kLastBlinkTimer = 25;

    static constexpr int32_t kIconWidth = 21;
    static constexpr int32_t kIconHeight = 23;
    static constexpr int32_t kIconFrames = 5;
    static constexpr int32_t kIconMaskX = 105;
    static constexpr int32_t kIconFrameMs = 160;
    static constexpr int32_t kVolumeShowMs = 3000;
    static constexpr int32_t kVolumeX = 144;
    static constexpr int32_t kVolumeY = 10;
    static constexpr uint32_t kVolumeKey = 0xFF00FF;

    Overlay();
    virtual ~Overlay();
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    // --- set-up
    void Init();
    void Release();
    // Null binds the defaults.
    void SetServices(OverlayServices* s);

    // --- eye blinks
    void StartMepachi(int32_t i, const char* name, Surface* layer, int32_t layerX);
    void StopMepachi(int32_t i);
    void OnMepachiStartTimer(int32_t i);
    void OnMepachiFrameTimer(int32_t i);
    void RestartMepachi(int32_t i);
    void SetMepachiTime(const MepachiTiming& t);
    void DrawMepachi();

    // --- mouth sprites
    void StartKuti(int32_t i, const char* name, Surface* layer, int32_t layerX);
    // The same with the record already found (the definition data's group starter).
    void StartKuti(int32_t i, const AnimeRecord* record, Surface* layer, int32_t layerX);
    void StartKutiInGroup(int32_t i, const char* name, Surface* sheet, int32_t x, const char* group);
    void ResetKuti();

    // --- full animations
    void StartFullAnime(int32_t i, const char* name, Surface* sheet, int32_t x);
    void StopFullAnime();
    void DrawFullAnime();

    // --- click-wait icon
    void SetWaitIconPos(int32_t x, int32_t y);
    void ShowWaitIcon(DrawingSurface* surface);
    void RestartWaitIcon();
    void DrawWaitIcon();
    void ForgetWaitIcon();
    void HideWaitIcon(DrawingSurface* surface);

    // --- volume indicator and notice area
    void SaveVolumeArea(DrawingSurface* surface);
    void ShowVolume();
    void HideVolume();
    int32_t DrawVolume();
    // Filled length of a volume bar (0..100 -> 0..400 pixels).
    static int32_t VolumeBarLength(int32_t volume);
    void SaveNoticeArea(DrawingSurface* surface);
    void HideNotice();

    // --- colour filter
    void ApplyColorModeToRect(const SaveRecord* record, const Rect* rect);

    // Sprite state; public for the screens and tests.
    AnimeSlot blink[kBlinkSlots];
    int32_t blinkActive[kBlinkSlots] = {};
    int32_t blinkSequence[kBlinkFrames] = {0, 1, 2, 1, 0};
    MepachiTiming* timing = nullptr;

    DrawingSurface* iconImage = nullptr;
    DrawingSurface* iconSaveUnder = nullptr;
    int32_t iconX = 0, iconY = 0;
    uint32_t iconNextFrame = 0;
    int32_t iconFrame = 0;
    int32_t iconShown = 0;

    DrawingSurface* volumeImage = nullptr;
    DrawingSurface* volumeSaveUnder = nullptr;
    uint32_t volumeHideTime = 0;
    int32_t volumeShown = 0;

    DrawingSurface* noticeSaveUnder = nullptr;

    AnimeSlot mouth[kMouthSlots];
    int32_t mouthActive[kMouthSlots] = {};
    int32_t mouthInterval = kMouthInterval;
    uint32_t mouthNextFrame[kMouthSlots] = {};

    AnimeSlot full[kFullSlots];
    int32_t fullActive[kFullSlots] = {};
    uint32_t fullNextFrame[kFullSlots] = {};

private:
    // Fills a blink or mouth slot from its record, the mask in the layer's right half.
    void FillLayerSlot(AnimeSlot& slot, const AnimeRecord& r, DrawingSurface* sheet, int32_t layerX);
    // Frame `frame` of the slot at its screen place, the mask `maskDy` rows down.
    void DrawSlotFrame(const AnimeSlot& slot, int32_t frame, int32_t maskDy);
    Rect ScreenRect(const AnimeSlot& slot) const;
    void ApplyColorMode(const Rect& rect);
    DrawingSurface* MakeSurface(int32_t width, int32_t height);
    void Give(DrawingSurface*& surface);

    OverlayServices defaultServices;
    OverlayServices* services = &defaultServices;
    Presenter* owner = nullptr;  // the presenter the surfaces came from
};

extern Overlay g_Overlay;
