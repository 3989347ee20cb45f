#pragma once

#include <cstdint>

// One index record of a pack archive, stored as three little-endian 32-bit words.
struct PackEntry {
    uint32_t id = 0;      // any value; 0 for entries added without one
    uint32_t offset = 0;  // of the data, from the start of the file
    uint32_t size = 0;    // bytes of data
};
