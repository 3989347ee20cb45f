#pragma once

#include <cstdint>

#include "app/Screen.h"

class DrawingSurface;

// Screen 8: the staff roll over a timed slideshow, the rising end logo, then the title.
class EndingScreen : public Screen {
public:
    static constexpr int32_t kStateStart = 0;
    static constexpr int32_t kStateRolling = 1;
    static constexpr int32_t kStateFinished = 2;
    static constexpr int32_t kStateLeaving = 3;
    static constexpr int32_t kRollLines = 230;
    static constexpr int32_t kLineHeight = 40;
    static constexpr int32_t kBlankLine = 32;
    static constexpr int32_t kRollHeight = 5160;
    static constexpr uint32_t kRollMs = 164000;
    static constexpr uint32_t kRollEndMs = 174000;
    static constexpr uint32_t kBackgroundMs = 17400;
    static constexpr int32_t kBackgroundCount = 11;
    static constexpr uint32_t kLogoRiseMs = 160000;
    static constexpr uint32_t kLogoStandMs = 167000;
    static constexpr int32_t kLogoRiseMax = 400;
    static constexpr int32_t kEndingTrack = 8;
    static constexpr int32_t kTransitionFade = 12;

    // Background name b of the slideshow.
    static const char* BackgroundName(int32_t index);
    // The slideshow index at t ms into the ending (the last one after the end).
    static int32_t BackgroundIndex(uint32_t elapsed);
    // The roll position in pixels at t ms.
    static int32_t RollPosition(uint32_t elapsed);
    // How far the logo has risen at t ms, for t within the rise.
    static int32_t LogoRise(uint32_t elapsed);

    EndingScreen() = default;
    ~EndingScreen() override;

    void Reset() override { state = kStateStart; }
    void Release() override;
    int32_t Run() override;
    void BuildRoll();
    void DrawRoll(DrawingSurface* target, uint32_t now);
    void DrawBackground(DrawingSurface* target, uint32_t now);
    void DrawEndLogo(DrawingSurface* target, uint32_t now);
    void DrawFrame();

    uint32_t startTime = 0;
    uint32_t frameTime = 0;
    int32_t roll[kRollLines] = {};
    int32_t rollHeight = kRollHeight;
    DrawingSurface* staff = nullptr;
    DrawingSurface* background = nullptr;
    DrawingSurface* logo = nullptr;
    DrawingSurface* fade = nullptr;
    int32_t state = kStateStart;
    int32_t loadedBackground = -1;

private:
    void CreateSurfaces();
};
