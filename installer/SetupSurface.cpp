/*
 * Keeps a window's picture in a pixel buffer, draws filled areas, frames and text into it, and
 * copies regions of it to the window. Initialise must come first, because the drawing and showing
 * methods do nothing while the buffer is empty. Drawing changes memory only; ShowRegion, ShowAll
 * or Paint makes it visible. Paint also converts the buffer when the desktop's depth has changed,
 * so the pixel format can differ from one Paint to the next.
 */
#include "installer/SetupSurface.h"

#include <algorithm>
#include <cstring>

#include "installer/SetupImageBuffer.h"
#include "installer/SetupTexts.h"
#include "installer/SubProg.h"

namespace {

// Keeps the top five bits of each channel and moves red from the low byte to the high bits:
// 0x0000FF becomes 0x7C00.
uint16_t To555(uint32_t colour) {
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// COLORREF 0x00BBGGRR to the 24-bit surface's word (bytes blue, green, red).
uint32_t ToBgr(uint32_t colour) {
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return (r << 16) | (g << 8) | b;
}

// Cuts the rectangle in place to width by height, and returns false when nothing is left. A
// negative origin shortens the size first, so x = -3 with w = 10 becomes x = 0 with w = 7. On
// false the arguments may already have been altered.
bool ClipRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t width, int32_t height) {
    if (x < 0) { w += x; x = 0; }
    if (y < 0) { h += y; y = 0; }
    if (x >= width || y >= height) return false;
    w = std::min(w, width - x);
    h = std::min(h, height - y);
    return w > 0 && h > 0;
}

}  // namespace

int32_t SurfaceDepthOfDesktop() {
    const int32_t bytes = platform::DesktopBitsPerPixel() / 8;
    // A 32-bit desktop gives 4 here and is reported as 3, the value for which Pitch still reserves
    // four bytes per pixel.
    return bytes == 2 ? 2 : 3;
}

SetupSurface::SetupSurface() {
    font_.height = 20;
    font_.width = 10;
    font_.weight = 400;
    font_.charSet = platform::kShiftJisCharset;
    const std::string& face = SJ("ＭＳ ゴシック");
    // The length is capped one below the array size, so the copy never writes the last byte of
    // faceName.
    std::memcpy(font_.faceName, face.data(), std::min<std::size_t>(face.size(), sizeof font_.faceName - 1));
}

void SetupSurface::Allocate(int32_t bytesPerPixel) {
    // The depth is stored before the buffer is sized because Pitch reads it. The assign also
    // zeroes the pixels, so earlier contents are lost and the picture starts black.
    bytesPerPixel_ = bytesPerPixel;
    pixels_.assign(std::size_t(Pitch()) * std::size_t(height_), 0);
}

void SetupSurface::Initialise(platform::WindowHandle window, int32_t width, int32_t height) {
    window_ = window;
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    textColour_ = 0xFFFFFF;
    Allocate(SurfaceDepthOfDesktop());
}

void SetupSurface::Release() {
    // Clearing alone would keep the memory; shrink_to_fit asks for it to be given back. The empty
    // buffer turns Ready false until the next Initialise.
    pixels_.clear();
    pixels_.shrink_to_fit();
    width_ = height_ = 0;
    window_ = 0;
}

// The result points into pixels_ and owns nothing, so it must not be used after Allocate or
// Release.
platform::Dib SetupSurface::Context() {
    platform::Dib d;
    d.pixels = pixels_.data();
    d.width = width_;
    d.height = height_;
    d.pitch = Pitch();
    d.family = bytesPerPixel_ == 2 ? platform::DibFamily::Rgb555 : platform::DibFamily::Xrgb8888;
    return d;
}

void SetupSurface::Plot(int32_t x, int32_t y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    if (bytesPerPixel_ == 2)
        Row16(y)[x] = To555(colour);
    else
        Row32(y)[x] = ToBgr(colour);
}

void SetupSurface::Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    if (!Ready() || !ClipRect(x, y, w, h, width_, height_)) return;
    for (int32_t j = y; j < y + h; ++j) {
        if (bytesPerPixel_ == 2)
            std::fill_n(Row16(j) + x, w, To555(colour));
        else
            std::fill_n(Row32(j) + x, w, ToBgr(colour));
    }
}

// Horizontal and vertical lines only; the end point is not drawn.
void SetupSurface::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
    const int32_t dx = x1 > x0 ? 1 : (x1 < x0 ? -1 : 0);
    const int32_t dy = y1 > y0 ? 1 : (y1 < y0 ? -1 : 0);
    for (int32_t x = x0, y = y0; x != x1 || y != y1; x += dx, y += dy) Plot(x, y, colour);
}

void SetupSurface::Frame(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    if (!Ready()) return;
    // Each line leaves out its end point, which the next line draws as its start, so every corner
    // is covered once. The far edges lie on x + w and y + h: a frame at 0, 0 with w = 4 and h = 3
    // spans columns 0 to 4 and rows 0 to 3, one more each way than Fill covers.
    Line(x, y, x + w, y, colour);
    Line(x + w, y, x + w, y + h, colour);
    Line(x + w, y + h, x, y + h, colour);
    Line(x, y + h, x, y, colour);
}

void SetupSurface::ShowAll() { ShowRegion(0, 0, width_, height_); }

void SetupSurface::ShowRegion(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!Ready() || !window_ || !ClipRect(x, y, w, h, width_, height_)) return;
    platform::Picture p;
    p.pixels = pixels_.data();
    p.width = width_;
    p.height = height_;
    p.pitch = Pitch();
    p.family = bytesPerPixel_ == 2 ? platform::DibFamily::Rgb555 : platform::DibFamily::Xrgb8888;
    // The rectangle is built after clipping, as left, top, right and bottom, and its corner is
    // also the target position, so surface and window coordinates match.
    const platform::Rect r{x, y, x + w, y + h};
    platform::Present(window_, p, &r, x, y);
}

// Sizes beyond any sensible font are limited so that a damaged text cannot ask for
// giant glyphs.
void SetupSurface::SetFontSize(int32_t width, int32_t height) {
    font_.width = std::clamp(width, 0, 512);
    font_.height = std::clamp(height, 0, 512);
}

void SetupSurface::DrawText(int32_t x, int32_t y, std::string_view text, int bold) {
    if (!Ready() || text.empty()) return;
    platform::Dib dc = Context();
    // The font is made from font_ for each call and deleted at the end, so changes to size or
    // italics apply from the next text drawn.
    platform::FontHandle font = platform::CreateFontIndirect(font_);
    platform::TextOut(&dc, font, x, y, text.data(), int32_t(text.size()), textColour_);
    // Bold is a second pass one pixel to the right, which thickens the strokes without changing
    // the font's weight.
    if (bold) platform::TextOut(&dc, font, x + 1, y, text.data(), int32_t(text.size()), textColour_);
    platform::DeleteFont(font);
}

void SetupSurface::Paint(platform::WindowHandle window) {
    if (window) window_ = window;
    const int32_t depth = SurfaceDepthOfDesktop();
    if (Ready() && depth != bytesPerPixel_) {
        // The old pixels, depth and pitch must be saved before Allocate, which overwrites all
        // three.
        const std::vector<uint8_t> old = pixels_;
        const int32_t oldDepth = bytesPerPixel_;
        const int32_t oldPitch = Pitch();
        Allocate(depth);
        for (int32_t y = 0; y < height_; ++y) {
            const uint8_t* from = old.data() + std::size_t(y) * oldPitch;
            for (int32_t x = 0; x < width_; ++x) {
                if (oldDepth == 2) {
                    uint16_t v;
                    std::memcpy(&v, from + x * 2, 2);
                    // Depth is only ever 2 or 3 here, so a change from 2 means the new rows are
                    // 32-bit words, and the other branch writes 16-bit ones.
                    Row32(y)[x] = uint32_t(kExpand5To8[(v >> 10) & 31]) << 16 | uint32_t(kExpand5To8[(v >> 5) & 31]) << 8 |
                                  kExpand5To8[v & 31];
                } else {
                    uint32_t v;
                    std::memcpy(&v, from + x * 4, 4);
                    // The low three bits of each channel are dropped, so a later change back to
                    // the deeper format cannot restore the exact colours.
                    Row16(y)[x] = uint16_t((((v >> 16) & 0xFF) >> 3) << 10 | (((v >> 8) & 0xFF) >> 3) << 5 | ((v & 0xFF) >> 3));
                }
            }
        }
        DiscardInput(window_);
    }
    ShowAll();
}
