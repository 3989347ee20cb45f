#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Rect.h"
#include "engine/TextStyle.h"
#include "engine/TextTypesetter.h"

class DrawingSurface;
class MessageWindowHost;

// The choice window: up to six choices as frames with their texts over a snapshot of
// the screen, the hovered one lit; choice i has click rectangle 11 + i.
class SelectWindow {
public:
    static constexpr int32_t kMaxChoices = 6;
    static constexpr int32_t kFirstHitRect = 11;

    struct Choice {
        int32_t x = 0;
        int32_t y = 0;
        std::optional<std::string> text;
    };

    SelectWindow() = default;
    virtual ~SelectWindow();
    SelectWindow(const SelectWindow&) = delete;
    SelectWindow& operator=(const SelectWindow&) = delete;

    // Null: the game's objects.
    void SetHost(MessageWindowHost* host);
    MessageWindowHost& Host() const;

    void Open(DrawingSurface* screen, const Rect* area, int32_t count, int32_t unused);
    void SetChoice(int32_t i, const char* text);
    void Draw(DrawingSurface* target, int32_t hover);
    void RegisterHotSpots();
    void Close();

    // The first choice's y and the step between choices for a count of 1 to 6.
    static void ChoiceRow(int32_t count, int32_t* first, int32_t* step);

    DrawingSurface* background = nullptr;
    DrawingSurface* textSurface = nullptr;
    DrawingSurface* fillSurface = nullptr;
    DrawingSurface* sheet = nullptr;
    // Sets the choice texts when anti-aliased text is off (keyed 0xff00ff).
    TextTypesetter typesetter;
    TextStyle normalStyle{};
    TextStyle litStyle{};
    Choice choices[kMaxChoices];
    int32_t count = 0;
    Rect area{0, 0, 0, 0};
    int32_t open = 0;
    int32_t lastHover = -3;
    // Drawings made (tests count redraws).
    int32_t drawCount = 0;

private:
    void ReleaseSurfaces();
    void DisableHitRects();
    void DrawText(DrawingSurface* target, const Choice& c, const TextStyle& style);
    void TypesetText(DrawingSurface* target, const Choice& c, const TextStyle& style);

    MessageWindowHost* host = nullptr;
};

extern SelectWindow g_SelectWindow;
