#pragma once
// Captures the installer's message boxes in tests.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Window.h"

struct BoxLog {
    struct Entry {
        platform::WindowHandle owner;
        std::string text;
        std::string caption;
        uint32_t flags;
    };
    std::vector<Entry> entries;
    std::vector<int> answers;  // given in order; then the first button (OK / Yes)

    void Install();
    void Remove();
};
