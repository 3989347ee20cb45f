#pragma once

#include <cstdint>

#include "engine/EngineError.h"

// The program's own data files are stored scrambled: a little-endian type word, the 16
// key bytes the block was made with, then the payload, 20 bytes longer than the plain
// data. Payload byte i is plain byte i XOR key byte (i mod 16); after every run of 16
// bytes the key is updated from the 15th plain byte of the run. There is no integrity
// check: a damaged payload decodes to wrong bytes, and readers range-check what they get.
class Scrambler {
public:
    static constexpr uint32_t kTypeWord = 0x31435356;  // "VSC1"
    static constexpr int32_t kHeaderSize = 20;
    static constexpr int32_t kKeySize = 16;

    virtual ~Scrambler() = default;

    // A null input is accepted for n = 0.
    virtual EngineError Encode(const void* input, int32_t n, void* output, int32_t room, int32_t* size);
    // A block shorter than the header gives 11; a null output is accepted when the block
    // holds no payload.
    virtual EngineError Decode(const void* block, int32_t n, void* output, int32_t room, int32_t* size);
    virtual int32_t EncodedSize(int32_t n) const { return n + kHeaderSize; }
    virtual int32_t DecodedSize(int32_t n) const { return n - kHeaderSize; }

    // Encode with the given starting key in place of random bytes (fixed vectors, tools).
    EngineError EncodeWithKey(const void* input, int32_t n, void* output, int32_t room, int32_t* size,
                              const uint8_t key[kKeySize]);

    // The key-update step: one of eight rules chosen by the low three bits of b.
    static void UpdateKey(uint8_t key[kKeySize], uint8_t b);
};
