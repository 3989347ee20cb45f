#pragma once
#include <cstdint>

// One record of "modebug.bin": the code offset just after a mapped byte and the
// source line of that byte.
struct LineMapRecord {
    uint32_t offset;
    uint32_t line;
};
static_assert(sizeof(LineMapRecord) == 8);
