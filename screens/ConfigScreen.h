#pragma once
// Screen 6: the settings page (display, transitions, skipping, speaker filters, text
// speed, auto wait, volumes, message face), with the reset and delete-all boxes.
#include <cstdint>
#include <string>

#include "app/Screen.h"
#include "engine/Rect.h"
#include "screens/ConfirmBox.h"

class DrawingSurface;

// The calls this screen makes that the shared screen calls do not cover. The default
// binds the game's objects; tests bind a fake.
class ConfigCalls {
public:
    virtual ~ConfigCalls() = default;
    // The installed faces (Shift-JIS names).
    virtual int32_t FontCount();
    virtual std::string FontName(int32_t i);
    // Volume 0-100 on the music handle, the two effect handles or the voice handle.
    virtual void SetMusicVolume(int32_t volume);
    virtual void SetEffectVolume(int32_t volume);
    virtual void SetVoiceVolume(int32_t volume);
    // Hundredths of a decibel on every movie slot.
    virtual void SetMovieVolume(int32_t hundredthsDb);
    // The defaults of the settings (flags, tables and bytes 9-11 kept).
    virtual void SetDefaults();
    // Every one of the 100 save slots cleared and the save file written.
    virtual void ResetAllSlots();
};

void SetConfigCalls(ConfigCalls* calls);
ConfigCalls& CurrentConfigCalls();

class ConfigScreen : public Screen {
public:
    static constexpr int32_t kStateSetUp = 0;
    static constexpr int32_t kStateLayout = 1;
    static constexpr int32_t kStateIdle = 2;
    static constexpr int32_t kStateResetBox = 4;
    static constexpr int32_t kStateDeleteBox = 6;
    static constexpr int32_t kStateDrag = 7;

    static constexpr int32_t kTextSpeed = 12;
    static constexpr int32_t kAutoWait = 13;
    static constexpr int32_t kMusic = 14;
    static constexpr int32_t kEffect = 15;
    static constexpr int32_t kVoice = 16;
    static constexpr int32_t kBack = 35;
    static constexpr int32_t kBackKeys = 36;
    static constexpr int32_t kReset = 37;
    static constexpr int32_t kDeleteAll = 38;
    static constexpr int32_t kFirstFontRow = 41;
    static constexpr int32_t kListUp = 44;
    static constexpr int32_t kListDown = 45;
    static constexpr int32_t kNo = 48;
    static constexpr int32_t kYes = 49;

    static constexpr const char* kSheetName = "p_config";
    static constexpr uint32_t kFontRowHover = 0xFF00FE;
    static constexpr float kHalf = 0.5f;

    // Slider values from the cursor x while dragging (clamped to the track).
    static int32_t DragValue(int32_t slider, int32_t x);
    // The value a click without moving gives.
    static int32_t ClickValue(int32_t slider, int32_t x, int32_t y);
    // The bar width of a value (clamped to its range first).
    static int32_t BarWidth(int32_t slider, int32_t value);
    // Movie volume of a music volume: hundredths of a decibel, -9999 for silence.
    static int32_t MovieVolume(int32_t volume);
    // The item Up (38) or Down (40) moves to from an item under the given settings.
    static int32_t VerticalTarget(int32_t current, int32_t code, const SystemDataBlock& settings);
    // The other option of a pair (Left/Right), or -1.
    static int32_t PairPartner(int32_t item);

    ConfigScreen() = default;
    ~ConfigScreen() override;

    void Reset() override { state = kStateSetUp; }
    void Release() override;
    int32_t Run() override;
    void SetMode(int32_t screen) override { returnScreen = screen; }

    void Init();
    void SetHitAreas();
    int32_t FindCurrentFont();
    void DrawPage(DrawingSurface* target, int32_t hovered);
    void DrawSliders(DrawingSurface* target, int32_t except);
    void DrawFontList(DrawingSurface* target, int32_t hovered);
    void DrawHover();
    // 1 when the page is redrawn with the hover afterwards.
    int32_t ChooseItem(int32_t item);
    void BeginSliderDrag(int32_t slider);
    void DragSlider();
    void HandleInput();
    void HandleConfirmInput();
    void Leave();

    int32_t SliderValue(int32_t slider);
    void SetSliderValue(int32_t slider, int32_t value);

    int32_t state = kStateSetUp;
    ConfirmItems items;
    int32_t returnScreen = 1;
    int32_t dragSlider = -1;
    int32_t fontTop = 0;
    int32_t frameStyleItem = 27;
    DrawingSurface* workSurface = nullptr;
    DrawingSurface* pageSheet = nullptr;
    ConfirmBox box;
    ScreenFont font{"", 18, 9};

private:
    void Layout();
    void OpenBox(const ConfirmBoxUse& use);
    void ApplyVolumes();
    void ApplySliderVolume(int32_t slider, int32_t withMovie);
    void ChooseFace(int32_t row);
    void ScrollList(int32_t delta);
    void Present();
    void DrawSlider(DrawingSurface* target, int32_t slider, int32_t active);
    void DrawText(DrawingSurface* target, const ScreenFont& f, const std::string& text, uint32_t colour,
                  const Rect& region, int32_t x, int32_t y);
};
