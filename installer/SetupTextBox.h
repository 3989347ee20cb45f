#pragma once
// A rectangle of the surface into which Shift-JIS text with "@" codes is typeset line by
// line; the background picture is restored under it first. Every byte advances the
// character width.
#include <cstdint>
#include <string_view>

class SetupSurface;
class SetupImageBuffer;

class SetupTextBox {
public:
    SetupTextBox(SetupSurface& surface, const SetupImageBuffer& background, int32_t x, int32_t y, int32_t width,
                 int32_t height);
    void SetHanging(int on) { hanging_ = on; }
    // 1 when the whole text was laid out, 0 when the box filled up first. The text ends
    // at its end or at a NUL.
    int DrawMarkup(std::string_view text);

    static bool IsHanging(std::string_view character);

    int32_t defaultWidth = 10;
    int32_t defaultHeight = 20;
    int32_t lineGap = 5;
    uint32_t defaultColour = 0xFFFFFF;
    int32_t firstMargin = 0;

private:
    SetupSurface& surface_;
    const SetupImageBuffer& background_;
    int32_t x_, y_, width_, height_;
    int hanging_ = 1;
};
