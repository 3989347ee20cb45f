#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Names of the virtual-key codes without the "VK_" prefix ("RETURN", "CONTROL", "F1");
// letters and digits are their own character ("A", "7").
const char* VirtualKeyName(uint32_t virtualKey); // null when the code has no name
// Accepts a name with or without "VK_" (any letter case), a decimal number or 0x hex;
// returns 0 when it is none of these or above 0xFF.
uint32_t VirtualKeyFromName(std::string_view name);

} // namespace platform
