#pragma once

#include <cstdint>

#include "engine/EngineError.h"
#include "engine/FontDescriptor.h"
#include "platform/Dib.h"

class Surface;

// Draws a Shift-JIS string into a drawing context with an optional one-pixel drop shadow
// and a second pass one pixel to the right. Holds no font between calls: each drawing
// makes the font from the descriptor and deletes it again.
class Font {
public:
    Font();
    virtual ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    virtual EngineError DrawText(platform::Dib* dc, int32_t x, int32_t y, const char* text);
    virtual EngineError DrawOnSurface(Surface* surface, int32_t x, int32_t y, const char* text);
    virtual EngineError FillDefaults(FontDescriptor* descriptor);
    virtual void Reset();
    virtual EngineError SetDescriptor(const FontDescriptor* descriptor);
    virtual void SetSize(int32_t n);
    virtual void SetCellSize(int32_t width, int32_t height);
    virtual void SetFaceName(const char* name);
    virtual void SetItalic(uint8_t value);
    virtual void SetDoubleDraw(uint8_t value);
    virtual void SetShadow(uint8_t value);
    virtual void SetTextColour(uint32_t colour);
    virtual void SetShadowColour(uint32_t colour);
    virtual FontDescriptor* GetDescriptor();

    // The face name of the defaults, "ＭＳ ゴシック" in Shift-JIS.
    static const char* DefaultFaceName();

private:
    FontDescriptor* m_descriptor;
};
