#pragma once

#include <cstdint>

#include "platform/Window.h"

// Filled by the frame for Presenter::Init. The size field must hold 28, the record's size
// in the layout it was defined with; it is compared with that constant, not with sizeof.
struct PresenterDesc {
    static constexpr int32_t kRecordSize = 28;

    int32_t size = kRecordSize;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    platform::WindowHandle window = 0;
};
