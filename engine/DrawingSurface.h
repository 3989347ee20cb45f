/*
 * Declares the raster interface that the pixel formats share. Pure virtual operations must be
 * written for each format, while the others have a base version that a format may keep or replace.
 * Pixel storage is left to derived classes, and the rectangle helpers at the end let the
 * operations treat null rectangles and clipping alike. Adding a pure virtual here leaves each
 * derived class abstract until it implements it.
 */
#pragma once

#include <cstdint>

#include "engine/Rect.h"
#include "engine/Surface.h"

// A surface with raster operations. Colours are COLORREF (0x00BBGGRR) unless an operation
// says otherwise; rectangles are {left, top, right, bottom}, null meaning the whole surface.
class DrawingSurface : public Surface {
public:
    using Surface::Surface;

    // The base has no pixel storage: last error 7, null.
    void* LockPixels() override;

    // Pure here because the base has no context of its own; DrawingSurface16 answers with GetDC().
    virtual platform::Dib* GetDeviceContext() = 0;
    virtual void NoOperation() = 0;

    // Fills, colour filters, grey, sepia, mosaic, blur, rotation.
    virtual EngineError FillRect(uint32_t colour, const Rect* rect) = 0;
    virtual EngineError FrameRect(uint32_t colour, const Rect* rect) = 0;
    // This and the next three share one signature, so calling the wrong one compiles without
    // complaint.
    virtual EngineError AddColour(uint32_t colour, const Rect* rect) = 0;
    virtual EngineError SubtractColour(uint32_t colour, const Rect* rect) = 0;
    virtual EngineError ScreenColour(uint32_t colour, const Rect* rect) = 0;
    virtual EngineError MultiplyColour(uint32_t colour, const Rect* rect) = 0;
    virtual EngineError GreyAverage(const Rect* rect) = 0;
    virtual EngineError GreyWeighted(const Rect* rect) = 0;
    // Unlike most fills and filters, this takes an origin and a step besides the rectangle, so
    // equal rectangles can still ask for different results.
    virtual EngineError Mosaic(int32_t blockSize, const Rect* rect, int32_t step, int32_t originX,
                               int32_t originY) = 0;
    // Reads from a separate source surface, whereas the filters above take only a rectangle.
    virtual EngineError Blur(int32_t radius, DrawingSurface* source, const Rect* rect, int32_t step) = 0;
    // Has a base version, so a format need not supply one; DrawingSurface16 does.
    virtual EngineError Sepia(const Rect* rect);
    // The surface being drawn to is the argument here, the reverse of the blits, which name their
    // source.
    virtual EngineError Rotate(DrawingSurface* target, float angle, int32_t unused);

    // Blits: (x, y) is where the source rectangle's top-left pixel lands.
    virtual EngineError Blit(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) = 0;
    virtual EngineError BlitKeyed(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                  uint32_t key) = 0;
    virtual EngineError BlitKeyedCheckered(int32_t x, int32_t y, DrawingSurface* source,
                                           const Rect* sourceRect, uint32_t key) = 0;
    virtual EngineError BlitKeyedAlpha(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                       uint32_t key, uint32_t alpha) = 0;
    virtual EngineError BlitCheckered(int32_t x, int32_t y, DrawingSurface* source,
                                      const Rect* sourceRect) = 0;
    // Not pure, and DrawingSurface16 keeps the base version while supplying the single-step
    // BlitPattern.
    virtual EngineError BlitPatternRange(int32_t x, int32_t y, DrawingSurface* source,
                                         const Rect* sourceRect, int32_t firstStep, int32_t endStep);
    virtual EngineError BlitPattern(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                    int32_t step) = 0;
    virtual EngineError BlitAdd(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) = 0;
    virtual EngineError BlitSubtract(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) = 0;
    virtual EngineError BlitMultiply(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect) = 0;
    // Not pure, unlike BlitAlphaRgb: DrawingSurface16 implements only the latter and inherits this
    // one.
    virtual EngineError BlitAlpha(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                  uint32_t alpha);
    virtual EngineError BlitAlphaRgb(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                     uint32_t alpha) = 0;
    // Also inherited by DrawingSurface16, so a change to the base version reaches RGB555 surfaces.
    virtual EngineError BlitHalf(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect);

    // Masked blits: the mask pixel (maskX, maskY) lies under the source rectangle's top-left.
    virtual EngineError BlitMasked(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                   DrawingSurface* mask, int32_t maskX, int32_t maskY) = 0;
    // Mask alignment, for this and the other masked blits: with a source rectangle starting at
    // column 10 and maskX = 3, source column 12 is governed by mask column 5. Opacity is a float
    // here, while the alpha of the other blits is an integer.
    virtual EngineError BlitMaskedOpacity(int32_t x, int32_t y, DrawingSurface* source,
                                          const Rect* sourceRect, DrawingSurface* mask, int32_t maskX,
                                          int32_t maskY, float opacity) = 0;
    virtual EngineError BlitMaskedMultiply(int32_t x, int32_t y, DrawingSurface* source,
                                           const Rect* sourceRect, DrawingSurface* mask, int32_t maskX,
                                           int32_t maskY) = 0;
    // Same parameters as BlitMaskedMultiply but a separate virtual; the compiler cannot tell a
    // mix-up of the two names.
    virtual EngineError BlitMultiplyMasked(int32_t x, int32_t y, DrawingSurface* source,
                                           const Rect* sourceRect, DrawingSurface* mask, int32_t maskX,
                                           int32_t maskY) = 0;
    virtual EngineError BlitMaskThreshold(int32_t x, int32_t y, DrawingSurface* source,
                                          const Rect* sourceRect, DrawingSurface* mask, int32_t maskX,
                                          int32_t maskY, int32_t level) = 0;

    // Dodge and overlay: defaults do nothing and return 0.
    virtual EngineError BlitDodge(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect);
    // A return of 0 from this group does not prove that anything was drawn. DrawingSurface16
    // overrides only BlitMaskedDodge, so the other four keep their defaults there.
    virtual EngineError BlitDodgeKeyed(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                       uint32_t key);
    // Only the width and height of rect are used.
    virtual EngineError DodgeColour(int32_t x, int32_t y, uint32_t colour, const Rect* rect);
    virtual EngineError BlitMaskedDodge(int32_t x, int32_t y, DrawingSurface* source, const Rect* sourceRect,
                                        DrawingSurface* mask, int32_t maskX, int32_t maskY);
    virtual EngineError BlitMaskedOverlay(int32_t x, int32_t y, DrawingSurface* source,
                                          const Rect* sourceRect, DrawingSurface* mask, int32_t maskX,
                                          int32_t maskY);

    // Rectangle resolution shared by the raster operations.
    void ClipRect(Rect* rect) const;
    // Returns a copy and takes a const pointer, so the caller's rectangle stays unchanged.
    Rect ResolveRect(const Rect* rect) const;
    // Static with an explicit source, because a null rectangle here stands for the whole source
    // and not for the destination.
    static Rect ResolveSourceRect(const Rect* sourceRect, const Surface* source);
    // Position and rectangle are both passed by pointer because they must move together: for a
    // blit at x = -5, dropping the 5 hidden columns means raising x and the source's left edge by
    // 5 each, or the picture would shift.
    static void ClipBlit(int32_t* x, int32_t* y, Rect* sourceRect, const Surface* source,
                         const Surface* destination);
    // The mask origin has to follow the same trimming; if 5 columns go on the left, maskX must
    // grow by 5 to stay under the same source pixels.
    static void ClipMaskedBlit(int32_t* x, int32_t* y, Rect* sourceRect, const Surface* source,
                               const Surface* destination, int32_t* maskX, int32_t* maskY,
                               const Surface* mask);
};
