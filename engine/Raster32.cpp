#include "engine/DrawingSurface32.h"

// 0x00RRGGBB family.

EngineError DrawingSurface32::FillRect(uint32_t colour, const Rect* rect) { return 0; }

EngineError DrawingSurface32::FrameRect(uint32_t colour, const Rect* rect) { return 0; }

EngineError DrawingSurface32::AddColour(uint32_t colour, const Rect* rect) { return 0; }

EngineError DrawingSurface32::SubtractColour(uint32_t colour, const Rect* rect) { return 0; }

EngineError DrawingSurface32::ScreenColour(uint32_t colour, const Rect* rect) { return 0; }

EngineError DrawingSurface32::MultiplyColour(uint32_t colour, const Rect* rect) { return 0; }

EngineError DrawingSurface32::GreyAverage(const Rect* rect) { return 0; }

EngineError DrawingSurface32::GreyWeighted(const Rect* rect) { return 0; }

EngineError DrawingSurface32::Mosaic(int32_t blockSize, const Rect* rect, int32_t step, int32_t originX, int32_t originY) { return 0; }

EngineError DrawingSurface32::Blur(int32_t radius, DrawingSurface* source, const Rect* rect, int32_t step) { return 0; }

EngineError DrawingSurface32::Sepia(const Rect* rect) { return 0; }

EngineError DrawingSurface32::Rotate(DrawingSurface* target, float angle, int32_t unused) { return 0; }

EngineError DrawingSurface32::Blit(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) { return 0; }

EngineError DrawingSurface32::BlitKeyed(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, uint32_t key) { return 0; }

EngineError DrawingSurface32::BlitKeyedCheckered(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, uint32_t key) { return 0; }

EngineError DrawingSurface32::BlitKeyedAlpha(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, uint32_t key, uint32_t alpha) { return 0; }

EngineError DrawingSurface32::BlitCheckered(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) { return 0; }

EngineError DrawingSurface32::BlitPattern(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, int32_t step) { return 0; }

EngineError DrawingSurface32::BlitAdd(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) { return 0; }

EngineError DrawingSurface32::BlitSubtract(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) { return 0; }

EngineError DrawingSurface32::BlitMultiply(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) { return 0; }

EngineError DrawingSurface32::BlitAlphaRgb(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, uint32_t alpha) { return 0; }

EngineError DrawingSurface32::BlitMasked(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY) { return 0; }

EngineError DrawingSurface32::BlitMaskedOpacity(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY, float opacity) { return 0; }

EngineError DrawingSurface32::BlitMaskedMultiply(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY) { return 0; }

EngineError DrawingSurface32::BlitMultiplyMasked(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY) { return 0; }

EngineError DrawingSurface32::BlitMaskThreshold(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY, int32_t level) { return 0; }

EngineError DrawingSurface32::BlitDodge(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) { return 0; }

EngineError DrawingSurface32::BlitDodgeKeyed(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, uint32_t key) { return 0; }

EngineError DrawingSurface32::DodgeColour(int32_t x, int32_t y, uint32_t colour, const Rect* rect) { return 0; }

EngineError DrawingSurface32::BlitMaskedDodge(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY) { return 0; }

EngineError DrawingSurface32::BlitMaskedOverlay(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY) { return 0; }
