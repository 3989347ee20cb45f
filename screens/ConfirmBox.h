#pragma once
// The modal yes/no box that the game, title, configuration and save/load screens paint
// into the back buffer. One component: each owning screen holds one and opens it with
// the row of its use; the screen keeps its own state and item indexes.
#include <cstdint>
#include <string>

#include "app/HitRect.h"
#include "screens/ScreenCalls.h"

class DrawingSurface;

// One use of the box: which message, which state, which click rectangles and where.
struct ConfirmBoxUse {
    int32_t message;
    int32_t boxState;
    int32_t yesId;
    int32_t noId;
    int32_t noX;
    int32_t textX;
    int32_t lastLineIndent;
    HitRect yesRect;
    HitRect noRect;
    // The game, title and save/load screens also select the face for the message window.
    int32_t selectFace;
    // The save/load screen presents each drawing at once; the others at the end of their step.
    int32_t presentAtOnce;
    // Page keys and the wheel redraw the buttons (configuration and title).
    int32_t pageKeysRedraw;
    // The configuration screen also takes 102 as "F".
    int32_t code102IsF;
};

// The rows of the game, title, configuration and save/load screens.
extern const ConfirmBoxUse kGameTitleBox;
extern const ConfirmBoxUse kGameReplayBox;
extern const ConfirmBoxUse kGameQuitBox;
extern const ConfirmBoxUse kTitleQuitBox;
extern const ConfirmBoxUse kConfigResetBox;
extern const ConfirmBoxUse kConfigDeleteBox;
extern const ConfirmBoxUse kSaveOverwriteBox;
extern const ConfirmBoxUse kSaveDeleteBox;

// Item indexes of the owning screen (-1 none).
struct ConfirmItems {
    int32_t hover = -1;
    int32_t keyIndex = -1;
    int32_t previous = -1;
};

// The message face of the settings as a font face field holds it: at most 31 bytes;
// a stored name not terminated within its field gives the default face.
std::string BoxFontFace(const SystemDataBlock& settings);

class ConfirmBox {
public:
    static constexpr const char* kSheetName = "p_MsgBox20";
    static constexpr uint32_t kDimColour = 0x88888888;
    static constexpr uint32_t kShadowColour = 0xFF444444;
    static constexpr uint32_t kTextColour = 0xFFFFFF;
    static constexpr int32_t kBoxX = 257;
    static constexpr int32_t kBoxY = 235;
    static constexpr int32_t kButtonY = 317;
    static constexpr int32_t kYesX = 298;
    static constexpr int32_t kTextY = 264;
    static constexpr int32_t kLineStep = 20;

    ConfirmBox() = default;
    ~ConfirmBox() = default;
    ConfirmBox(const ConfirmBox&) = delete;
    ConfirmBox& operator=(const ConfirmBox&) = delete;

    // Loads the sheet and makes the text surface (DIB, opaque black) and the colour
    // surface of the screen's text size; a missing sheet leaves it empty.
    void Init(ScreenCalls& calls, int32_t textWidth, int32_t textHeight);
    void Release(ScreenCalls& calls);
    int32_t IsReady() const { return sheet != nullptr; }

    // Draws the box with the message over the back buffer and leaves only the two
    // buttons' rectangles enabled; hover becomes -1. The screen sets its state.
    void Open(ScreenCalls& calls, const ConfirmBoxUse& use, const std::string& message, const ScreenFont& font,
              ConfirmItems& items);
    // The kept box and both buttons, the hovered one lit.
    void DrawButtons(ScreenCalls& calls, int32_t hovered);
    // One frame of box input: the chosen item (the use's Yes or No id) or -1.
    int32_t HandleInput(ScreenCalls& calls, ConfirmItems& items);

    const ConfirmBoxUse* CurrentUse() const { return use; }

    DrawingSurface* sheet = nullptr;
    DrawingSurface* textSurface = nullptr;
    DrawingSurface* colourSurface = nullptr;

private:
    void DrawButton(DrawingSurface* back, int32_t x, int32_t normalTop, int32_t litTop, bool lit);
    const ConfirmBoxUse* use = nullptr;
};
