#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Text.h"

// Everything a Font draws with, in one record that callers copy whole.
struct FontDescriptor {
    uint16_t size;  // must hold kFontDescriptorSize
    platform::LogFont font;
    uint32_t textColour;    // COLORREF 0x00BBGGRR
    uint32_t shadowColour;  // COLORREF
    uint8_t shadow;         // 1: a drop shadow one pixel right and down
    uint8_t doubleDraw;     // 1: every pass again one pixel further right
};

// The record's size as stored by callers; checked against this, not sizeof.
inline constexpr uint16_t kFontDescriptorSize = 76;

static_assert(sizeof(FontDescriptor) == kFontDescriptorSize);
static_assert(offsetof(FontDescriptor, font) == 4);
static_assert(offsetof(FontDescriptor, textColour) == 64);
static_assert(offsetof(FontDescriptor, shadowColour) == 68);
static_assert(offsetof(FontDescriptor, shadow) == 72);
static_assert(offsetof(FontDescriptor, doubleDraw) == 73);
