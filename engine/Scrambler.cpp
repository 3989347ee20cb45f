#include "engine/Scrambler.h"

#include <cstring>

#include "platform/Random.h"

void Scrambler::UpdateKey(uint8_t k[kKeySize], uint8_t b) {
    // Every rule adds b exactly once into one key byte, so any change of b changes the
    // next key; the other sums spread that byte. These rules are frozen: every stored
    // settings, save and compiled file depends on them.
    switch (b & 7) {
    case 0:
        k[0] = uint8_t(k[0] + b + 0x3D);
        k[7] = uint8_t(k[7] + k[0] + 0x11);
        break;
    case 1:
        k[1] = uint8_t(k[1] + k[9] + b);
        k[12] = uint8_t(k[12] + k[1] + 0x5B);
        break;
    case 2:
        k[2] = uint8_t(k[2] + b + 0xA7);
        k[6] = uint8_t(k[6] + k[14] + 0x29);
        k[10] = uint8_t(k[10] + k[2]);
        break;
    case 3:
        k[3] = uint8_t(k[3] + k[15] + b);
        k[8] = uint8_t(k[8] + k[3] + 0x7F);
        break;
    case 4:
        k[4] = uint8_t(k[4] + b + 0x13);
        k[13] = uint8_t(k[13] + k[4] + k[0]);
        break;
    case 5:
        k[5] = uint8_t(k[5] + k[11] + b + 0xC1);
        k[9] = uint8_t(k[9] + k[5]);
        break;
    case 6:
        k[6] = uint8_t(k[6] + b);
        k[14] = uint8_t(k[14] + k[6] + 0x4D);
        k[1] = uint8_t(k[1] + 0x97);
        break;
    default:
        k[15] = uint8_t(k[15] + k[7] + b + 0x65);
        k[3] = uint8_t(k[3] + k[15]);
        break;
    }
}

namespace {

// XORs n bytes with the running key, a block of 16 at a time; the key moves on after
// each whole block from its 15th plain byte (`plainOut`: the plain bytes are the output).
void Apply(const uint8_t* in, uint8_t* out, int32_t n, uint8_t key[Scrambler::kKeySize], bool plainOut) {
    constexpr int32_t kBlock = Scrambler::kKeySize;
    int32_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        uint64_t a, b, k0, k1;
        std::memcpy(&a, in + i, 8);
        std::memcpy(&b, in + i + 8, 8);
        std::memcpy(&k0, key, 8);
        std::memcpy(&k1, key + 8, 8);
        a ^= k0;
        b ^= k1;
        std::memcpy(out + i, &a, 8);
        std::memcpy(out + i + 8, &b, 8);
        Scrambler::UpdateKey(key, plainOut ? out[i + kBlock - 2] : in[i + kBlock - 2]);
    }
    for (; i < n; ++i) out[i] = uint8_t(in[i] ^ key[i % kBlock]);
}

}  // namespace

EngineError Scrambler::Encode(const void* input, int32_t n, void* output, int32_t room, int32_t* size) {
    uint8_t key[kKeySize];
    for (uint8_t& k : key) k = uint8_t(platform::Rand());
    return EncodeWithKey(input, n, output, room, size, key);
}

EngineError Scrambler::EncodeWithKey(const void* input, int32_t n, void* output, int32_t room, int32_t* size,
                                     const uint8_t startKey[kKeySize]) {
    if ((!input && n > 0) || !output || !size || !startKey) return kEngineErrorNullPointer;
    if (n < 0 || n > INT32_MAX - kHeaderSize) return kEngineErrorArgument;
    *size = EncodedSize(n);
    if (room < *size) return kEngineErrorOutputSmall;
    const auto* in = static_cast<const uint8_t*>(input);
    auto* out = static_cast<uint8_t*>(output);
    uint8_t key[kKeySize];
    std::memcpy(key, startKey, kKeySize);
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(kTypeWord >> (8 * i));
    std::memcpy(out + 4, key, kKeySize);
    out += kHeaderSize;
    Apply(in, out, n, key, false);
    return kEngineOk;
}

EngineError Scrambler::Decode(const void* block, int32_t n, void* output, int32_t room, int32_t* size) {
    if (!block || !size) return kEngineErrorNullPointer;
    // Shorter than the header: there is nothing to size an output by.
    if (n < kHeaderSize) return kEngineErrorOutputSmall;
    *size = DecodedSize(n);
    if (room < *size) return kEngineErrorOutputSmall;
    if (!output && *size > 0) return kEngineErrorNullPointer;
    const auto* in = static_cast<const uint8_t*>(block);
    const uint32_t type = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
    if (type != kTypeWord) return kEngineErrorHeader;
    uint8_t key[kKeySize];
    std::memcpy(key, in + 4, kKeySize);
    in += kHeaderSize;
    auto* out = static_cast<uint8_t*>(output);
    Apply(in, out, *size, key, true);
    return kEngineOk;
}
