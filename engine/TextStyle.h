#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/FontDescriptor.h"

// How a TextTypesetter lays text out: font, key colour, pen, margins and line spacing.
struct TextStyle {
    uint16_t size;  // must hold kTextStyleSize
    FontDescriptor font;
    uint32_t keyColour;  // COLORREF the surface is cleared to
    int16_t penX;
    int16_t penY;  // top of the first line
    int16_t leftMargin;
    int16_t rightMargin;  // from the surface's left edge
    int16_t lineHeight;
    int16_t lineGap;
};

inline constexpr uint16_t kTextStyleSize = 96;

static_assert(sizeof(TextStyle) == kTextStyleSize);
static_assert(offsetof(TextStyle, font) == 4);
static_assert(offsetof(TextStyle, keyColour) == 80);
static_assert(offsetof(TextStyle, penX) == 84);
static_assert(offsetof(TextStyle, rightMargin) == 90);
static_assert(offsetof(TextStyle, lineGap) == 94);
