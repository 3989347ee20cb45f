/*
 * Declares the RGB555 version of the drawing interface, covering each operation that
 * DrawingSurface leaves pure and replacing a few of its defaults. Pixel storage is not added here,
 * so LockPixels still fails unless a storage layer such as the one under DibDrawingSurface16
 * provides it.
 */
#pragma once

#include "engine/DrawingSurface.h"

// RGB555 raster operations. The first construction builds the shared blend tables.
class DrawingSurface16 : public DrawingSurface {
public:
    // Runs before any raster operation on the object can, so the operations may rely on finished
    // blend tables.
    DrawingSurface16(Presenter* owner, PixelFormat format);

    platform::Dib* GetDeviceContext() override { return GetDC(); }
    // Empty on purpose: the base declares it pure, so some body is required.
    void NoOperation() override {}

    // Colours arrive as COLORREF with red in the low byte, while RGB555 keeps red in bits 10 to
    // 14, so they need converting: pure red 0x0000FF corresponds to pixel 0x7C00.
    EngineError FillRect(uint32_t colour, const Rect* rect) override;
    EngineError FrameRect(uint32_t colour, const Rect* rect) override;
    EngineError AddColour(uint32_t colour, const Rect* rect) override;
    EngineError SubtractColour(uint32_t colour, const Rect* rect) override;
    EngineError ScreenColour(uint32_t colour, const Rect* rect) override;
    EngineError MultiplyColour(uint32_t colour, const Rect* rect) override;
    EngineError GreyAverage(const Rect* rect) override;
    EngineError GreyWeighted(const Rect* rect) override;
    EngineError Mosaic(int32_t blockSize, const Rect* rect, int32_t step, int32_t originX, int32_t originY) override;
    EngineError Blur(int32_t radius, DrawingSurface* source, const Rect* rect, int32_t step) override;
    // Replaces a working base version, as Rotate below does; removing the override would still
    // compile and silently switch to the base code.
    EngineError Sepia(const Rect* rect) override;
    EngineError Rotate(DrawingSurface* target, float angle, int32_t unused) override;
    EngineError Blit(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) override;
    EngineError BlitKeyed(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, uint32_t key) override;
    EngineError BlitKeyedCheckered(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, uint32_t key) override;
    EngineError BlitKeyedAlpha(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, uint32_t key, uint32_t alpha) override;
    EngineError BlitCheckered(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) override;
    // BlitPatternRange is not overridden, so calls to it run the base version even on this class.
    EngineError BlitPattern(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, int32_t step) override;
    EngineError BlitAdd(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) override;
    EngineError BlitSubtract(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) override;
    EngineError BlitMultiply(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) override;
    // The plain BlitAlpha stays with the base class; only this variant is specific to RGB555.
    EngineError BlitAlphaRgb(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, uint32_t alpha) override;
    EngineError BlitMasked(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY) override;
    EngineError BlitMaskedOpacity(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY, float opacity) override;
    EngineError BlitMaskedMultiply(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY) override;
    EngineError BlitMultiplyMasked(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY) override;
    EngineError BlitMaskThreshold(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY, int32_t level) override;
    // The only dodge or overlay operation overridden here; BlitDodge, BlitDodgeKeyed, DodgeColour
    // and BlitMaskedOverlay keep the base defaults.
    EngineError BlitMaskedDodge(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY) override;
};
