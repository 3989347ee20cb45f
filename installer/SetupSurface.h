#pragma once
// The window's picture in memory, in the desktop's depth: RGB555 words, or (24-bit
// desktops) blue, green, red bytes kept in 32-bit words so that text and presenting work
// on it directly. Pictures are copied onto it, texts drawn on it, and regions of it shown.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Dib.h"
#include "platform/Text.h"
#include "platform/Window.h"

class SetupSurface {
public:
    SetupSurface();
    ~SetupSurface() = default;
    SetupSurface(const SetupSurface&) = delete;
    SetupSurface& operator=(const SetupSurface&) = delete;

    // bytesPerPixel follows the desktop (2, else 3).
    void Initialise(platform::WindowHandle window, int32_t width, int32_t height);
    void Release();

    // Clipped to the surface.
    void Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
    void Frame(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
    void ShowAll();
    void ShowRegion(int32_t x, int32_t y, int32_t w, int32_t h);

    void SetTextColour(uint32_t colour) { textColour_ = colour; }
    void SetFontSize(int32_t width, int32_t height);
    void SetItalic(int on) { font_.italic = on ? 1 : 0; }
    void DrawText(int32_t x, int32_t y, std::string_view text, int bold);

    // Follows a changed desktop depth, then shows everything.
    void Paint(platform::WindowHandle window);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t BytesPerPixel() const { return bytesPerPixel_; }
    bool Ready() const { return !pixels_.empty(); }
    // Row y: uint16_t words (2 bytes per pixel) or uint32_t words 0x00RRGGBB (3).
    uint16_t* Row16(int32_t y) { return reinterpret_cast<uint16_t*>(pixels_.data() + std::size_t(y) * Pitch()); }
    uint32_t* Row32(int32_t y) { return reinterpret_cast<uint32_t*>(pixels_.data() + std::size_t(y) * Pitch()); }
    int32_t Pitch() const { return width_ * (bytesPerPixel_ == 2 ? 2 : 4); }
    const platform::LogFont& Font() const { return font_; }
    uint32_t TextColour() const { return textColour_; }

private:
    void Allocate(int32_t bytesPerPixel);
    platform::Dib Context();
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
    void Plot(int32_t x, int32_t y, uint32_t colour);

    platform::WindowHandle window_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bytesPerPixel_ = 2;
    std::vector<uint8_t> pixels_;
    platform::LogFont font_;
    uint32_t textColour_ = 0xFFFFFF;
};

// Desktop depth in bytes per pixel as the surface takes it: 2, or 3 for anything else.
int32_t SurfaceDepthOfDesktop();
