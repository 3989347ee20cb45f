#include "engine/DrawingSurface16.h"

// Shared frame, rectangle resolution and the operations the base writes once.

void DrawingSurface::ClipRect(Rect* rect) const {}

Rect DrawingSurface::ResolveRect(const Rect* rect) const { return Rect{0, 0, 0, 0}; }

Rect DrawingSurface::ResolveSourceRect(const Rect* sourceRect, const Surface* source) { return Rect{0, 0, 0, 0}; }

void DrawingSurface::ClipBlit(int32_t* x, int32_t* y, Rect* sourceRect, const Surface* source,
                              const Surface* destination) {}

void DrawingSurface::ClipMaskedBlit(int32_t* x, int32_t* y, Rect* sourceRect, const Surface* source,
                                    const Surface* destination, int32_t* maskX, int32_t* maskY,
                                    const Surface* mask) {}

EngineError DrawingSurface::Sepia(const Rect* rect) { return 0; }

EngineError DrawingSurface::Rotate(DrawingSurface* target, float angle, int32_t unused) { return 0; }

EngineError DrawingSurface::BlitPatternRange(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, int32_t firstStep, int32_t endStep) { return 0; }

EngineError DrawingSurface::BlitAlpha(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, uint32_t alpha) { return 0; }

EngineError DrawingSurface::BlitHalf(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) { return 0; }

EngineError DrawingSurface::BlitDodge(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) { return 0; }

EngineError DrawingSurface::BlitDodgeKeyed(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, uint32_t key) { return 0; }

EngineError DrawingSurface::DodgeColour(int32_t x, int32_t y, uint32_t colour, const Rect* rect) { return 0; }

EngineError DrawingSurface::BlitMaskedDodge(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY) { return 0; }

EngineError DrawingSurface::BlitMaskedOverlay(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY) { return 0; }

// RGB555 family.

EngineError DrawingSurface16::FillRect(uint32_t colour, const Rect* rect) { return 0; }

EngineError DrawingSurface16::FrameRect(uint32_t colour, const Rect* rect) { return 0; }

EngineError DrawingSurface16::AddColour(uint32_t colour, const Rect* rect) { return 0; }

EngineError DrawingSurface16::SubtractColour(uint32_t colour, const Rect* rect) { return 0; }

EngineError DrawingSurface16::ScreenColour(uint32_t colour, const Rect* rect) { return 0; }

EngineError DrawingSurface16::MultiplyColour(uint32_t colour, const Rect* rect) { return 0; }

EngineError DrawingSurface16::GreyAverage(const Rect* rect) { return 0; }

EngineError DrawingSurface16::GreyWeighted(const Rect* rect) { return 0; }

EngineError DrawingSurface16::Mosaic(int32_t blockSize, const Rect* rect, int32_t step, int32_t originX, int32_t originY) { return 0; }

EngineError DrawingSurface16::Blur(int32_t radius, DrawingSurface* source, const Rect* rect, int32_t step) { return 0; }

EngineError DrawingSurface16::Sepia(const Rect* rect) { return 0; }

EngineError DrawingSurface16::Rotate(DrawingSurface* target, float angle, int32_t unused) { return 0; }

EngineError DrawingSurface16::Blit(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) { return 0; }

EngineError DrawingSurface16::BlitKeyed(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, uint32_t key) { return 0; }

EngineError DrawingSurface16::BlitKeyedCheckered(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, uint32_t key) { return 0; }

EngineError DrawingSurface16::BlitKeyedAlpha(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, uint32_t key, uint32_t alpha) { return 0; }

EngineError DrawingSurface16::BlitCheckered(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) { return 0; }

EngineError DrawingSurface16::BlitPattern(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, int32_t step) { return 0; }

EngineError DrawingSurface16::BlitAdd(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) { return 0; }

EngineError DrawingSurface16::BlitSubtract(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) { return 0; }

EngineError DrawingSurface16::BlitMultiply(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) { return 0; }

EngineError DrawingSurface16::BlitAlphaRgb(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, uint32_t alpha) { return 0; }

EngineError DrawingSurface16::BlitMasked(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY) { return 0; }

EngineError DrawingSurface16::BlitMaskedOpacity(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY, float opacity) { return 0; }

EngineError DrawingSurface16::BlitMaskedMultiply(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY) { return 0; }

EngineError DrawingSurface16::BlitMultiplyMasked(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY) { return 0; }

EngineError DrawingSurface16::BlitMaskThreshold(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY, int32_t level) { return 0; }

EngineError DrawingSurface16::BlitMaskedDodge(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect, DrawingSurface* mask, int32_t maskX, int32_t maskY) { return 0; }
