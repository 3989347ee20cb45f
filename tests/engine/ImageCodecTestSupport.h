/*
 * Helpers that move bytes between vectors and a MemoryFile, and build small BMP files in memory
 * with header fields stored low byte first.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/MemoryFile.h"

// The final Seek leaves the position at the start, ready for a reader.
inline void FillFile(MemoryFile& file, const std::vector<uint8_t>& bytes) {
    file.FreeBuffer();
    file.SetBufferSize(int32_t(bytes.size()));
    if (!bytes.empty()) std::memcpy(static_cast<void*>(file.GetBuffer()), bytes.data(), bytes.size());
    file.Seek(0);
}

// The count is not checked against the buffer, so the caller must keep it within the file's size.
inline std::vector<uint8_t> FileBytes(const MemoryFile& file, int64_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(static_cast<const void*>(file.GetBuffer()));
    return p ? std::vector<uint8_t>(p, p + count) : std::vector<uint8_t>();
}

// Overwrites bytes in place: the vector must already reach at + bytes, with at most 4 bytes per
// value.
inline void PutLe(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline uint32_t GetLe(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(b[at + i]) << (8 * i);
    return v;
}

// A BMP in the game's layout: rows bottom-up, unpadded. `rows` holds the file's rows in
// file order (bottom row first).
inline std::vector<uint8_t> MakeBmp(int32_t bits, int32_t width, int32_t height, const std::vector<uint8_t>& rows,
                                    uint32_t offBits = 54) {
    // Bytes between the header and offBits stay 0xCC, which exposes a reader that ignores the
    // offset field. offBits must be at least 54.
    std::vector<uint8_t> b(offBits, 0xCC);
    std::memset(b.data(), 0, 54);
    b[0] = 'B';
    b[1] = 'M';
    PutLe(b, 2, uint32_t(offBits + rows.size()), 4);
    PutLe(b, 10, offBits, 4);
    PutLe(b, 14, 40, 4);
    PutLe(b, 18, uint32_t(width), 4);
    PutLe(b, 22, uint32_t(height), 4);
    PutLe(b, 26, 1, 2);
    PutLe(b, 28, uint32_t(bits), 2);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}
