/*
 * Pins the block format, the key handling and the failure results of the scrambler. An encoded
 * block is 20 bytes longer than its plain data: four header bytes, the 16 key bytes, then the
 * scrambled data. Local helpers make repeatable input and wrap the buffer calls with status
 * checks, so most tests just compare vectors. A fixed key gives exact bytes, drawn keys serve the
 * round trips, and single flipped bits show how the key evolves from run to run. The last test
 * covers the file versions, with their buffer positions and their cleanup after failure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/StreamScrambler.h"
#include "platform/Random.h"

namespace {

// Starts 5, 42, 79 and wraps at 256. As 37 is odd, the pattern repeats only after 256 bytes, so
// neighbouring 16-byte runs differ.
std::vector<uint8_t> Plain(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 37 + 5);
    return v;
}

// The output has exactly the needed size, plain plus 20. A new Scrambler per call keeps state from
// passing between blocks.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& plain) {
    Scrambler s;
    std::vector<uint8_t> out(plain.size() + 20);
    int32_t n = 0;
    EXPECT_EQ(s.Encode(plain.data(), int32_t(plain.size()), out.data(), int32_t(out.size()), &n), kEngineOk);
    EXPECT_EQ(n, int32_t(plain.size()) + 20);
    return out;
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& block) {
    Scrambler s;
    // The block must hold at least 20 bytes, or the unsigned subtraction wraps. The extra byte
    // keeps the output pointer non-null when a 20-byte block decodes to nothing; the resize below
    // trims to the real length.
    std::vector<uint8_t> out(block.size() - 20 + 1);
    int32_t n = 0;
    EXPECT_EQ(s.Decode(block.data(), int32_t(block.size()), out.data(), int32_t(out.size()), &n), kEngineOk);
    out.resize(size_t(n));
    return out;
}

// Frozen: stored settings, saves and compiled scripts depend on these bytes.
TEST(Scrambler, FixedKeyGivesTheFrozenBlock) {
    uint8_t key[16];
    for (int i = 0; i < 16; ++i) key[i] = uint8_t(0xA0 + i * 3);
    const std::vector<uint8_t> plain = Plain(40);
    const uint8_t expected[60] = {
        0x56, 0x53, 0x43, 0x31, 0xA0, 0xA3, 0xA6, 0xA9, 0xAC, 0xAF, 0xB2, 0xB5,
        0xB8, 0xBB, 0xBE, 0xC1, 0xC4, 0xC7, 0xCA, 0xCD, 0xA5, 0x89, 0xE9, 0xDD,
        0x35, 0x11, 0x51, 0xBD, 0x95, 0xE9, 0xC9, 0x5D, 0x05, 0x21, 0xC1, 0xFD,
        0xF5, 0xD9, 0x39, 0x45, 0x45, 0xA1, 0x81, 0xED, 0xC5, 0x19, 0x79, 0x2D,
        0xD5, 0xF1, 0x91, 0x4D, 0x05, 0x69, 0x49, 0xBD, 0x95, 0xF1, 0x31, 0x1D,
    };
    uint8_t out[60];
    int32_t n = 0;
    Scrambler s;
    ASSERT_EQ(s.EncodeWithKey(plain.data(), 40, out, 60, &n, key), kEngineOk);
    ASSERT_EQ(n, 60);
    EXPECT_EQ(std::memcmp(out, expected, 60), 0);
    // The first run is a plain XOR with the stored key.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[20 + i], uint8_t(plain[size_t(i)] ^ key[i])) << i;
    // Decode is given no key, so this also shows that the one stored in the block is enough.
    EXPECT_EQ(Decode(std::vector<uint8_t>(out, out + 60)), plain);
}

TEST(Scrambler, RoundTripsEveryLength) {
    platform::SRand(7);
    // The lengths sit on and around multiples of 16, where a run ends and the key changes, plus
    // the empty input and large ones.
    for (size_t n : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(31), size_t(32), size_t(33),
                     size_t(1000), size_t(2612800)}) {
        const std::vector<uint8_t> plain = Plain(n);
        const std::vector<uint8_t> block = Encode(plain);
        EXPECT_EQ(Decode(block), plain) << n;
    }
    // Two encodings draw different keys but decode alike.
    const std::vector<uint8_t> plain = Plain(64);
    const std::vector<uint8_t> a = Encode(plain), b = Encode(plain);
    // Bytes 4 to 19 are the stored key and the data starts at 20, so key and data are compared
    // separately.
    EXPECT_NE(std::vector<uint8_t>(a.begin() + 4, a.begin() + 20), std::vector<uint8_t>(b.begin() + 4, b.begin() + 20));
    EXPECT_NE(std::vector<uint8_t>(a.begin() + 20, a.end()), std::vector<uint8_t>(b.begin() + 20, b.end()));
    EXPECT_EQ(Decode(a), Decode(b));
}

TEST(Scrambler, KeyIsUpdatedFromThe15thPlainByteOfEachRun) {
    const std::vector<uint8_t> plain = Plain(48);
    const std::vector<uint8_t> block = Encode(plain);
    // Damages one data byte in a copy, leaving header and key intact, and returns what it decodes
    // to.
    auto flipped = [&](size_t i) {
        std::vector<uint8_t> b = block;
        b[20 + i] ^= 0x01;
        return Decode(b);
    };
    const std::vector<uint8_t> d14 = flipped(14);
    // Within its own run a flipped bit changes only its own byte. Index 14 also feeds the next
    // key, so the following run, bytes 16 to 31, comes out different as well.
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(d14[i] != plain[i], i == 14) << i;
    EXPECT_NE(std::vector<uint8_t>(d14.begin() + 16, d14.begin() + 32), std::vector<uint8_t>(plain.begin() + 16, plain.begin() + 32));
    const std::vector<uint8_t> d15 = flipped(15);
    // Index 15 is the last byte of the run and does not feed the key, so all 48 bytes but this one
    // survive.
    for (size_t i = 0; i < 48; ++i) EXPECT_EQ(d15[i] != plain[i], i == 15) << i;

    // Zero input under a zero key: later runs show the evolved key.
    uint8_t key[16] = {};
    std::vector<uint8_t> zeros(48, 0), out(68);
    int32_t n = 0;
    Scrambler().EncodeWithKey(zeros.data(), 48, out.data(), 68, &n, key);
    EXPECT_NE(std::vector<uint8_t>(out.begin() + 20, out.begin() + 36), std::vector<uint8_t>(out.begin() + 36, out.begin() + 52));
}

TEST(Scrambler, Errors) {
    Scrambler s;
    uint8_t buf[64] = {};
    int32_t n = 0;
    // Ten plain bytes need 30, one more than offered. The needed size is still stored in n, so a
    // caller can allocate and try again.
    EXPECT_EQ(s.Encode(buf, 10, buf, 29, &n), kEngineErrorOutputSmall);
    EXPECT_EQ(n, 30);
    EXPECT_EQ(s.Encode(nullptr, 10, buf, 64, &n), kEngineErrorNullPointer);
    // A block shorter than the 20 bytes of header and key gets the same code as an output buffer
    // that is too small.
    EXPECT_EQ(s.Decode(buf, 10, buf, 64, &n), kEngineErrorOutputSmall);
    std::vector<uint8_t> block = Encode(Plain(10));
    EXPECT_EQ(s.Decode(block.data(), 30, buf, 9, &n), kEngineErrorOutputSmall);
    // Byte 2 lies in the four header bytes; key and data stay intact, so only the header check can
    // refuse the block.
    block[2] ^= 0x40;
    EXPECT_EQ(s.Decode(block.data(), 30, buf, 64, &n), kEngineErrorHeader);
}

TEST(StreamScrambler, FilesKeepTheirPositionsAndFailuresLeaveNoBuffer) {
    StreamScrambler s;
    MemoryFile plain, block, back;
    plain.SetBufferSize(100);
    plain.FillBuffer('p');
    ASSERT_EQ(s.EncodeFile(&plain, &block), kEngineOk);
    EXPECT_EQ(block.GetBufferSize(), 120);
    EXPECT_EQ(block.GetBufferPosition(), 120);  // SaveToFile(name, 0) saves it whole
    ASSERT_EQ(s.DecodeFile(&block, &back), kEngineOk);
    EXPECT_EQ(back.GetBufferPosition(), 100);
    EXPECT_EQ(std::memcmp(back.GetBuffer(), plain.GetBuffer(), 100), 0);

    MemoryFile empty, emptyBlock, emptyBack;
    ASSERT_EQ(s.EncodeFile(&empty, &emptyBlock), kEngineOk);
    EXPECT_EQ(emptyBlock.GetBufferSize(), 20);
    ASSERT_EQ(s.DecodeFile(&emptyBlock, &emptyBack), kEngineOk);
    EXPECT_EQ(emptyBack.GetBufferSize(), 0);

    // At this point back still holds the 100 bytes of the successful decode, so the null buffer
    // expected below shows that a failure drops old contents too.
    block.GetBuffer()[0] ^= 1;
    EXPECT_EQ(s.DecodeFile(&block, &back), kEngineErrorHeader);
    EXPECT_EQ(back.GetBuffer(), nullptr);
    // All three sizes are below the 20-byte minimum. The output gets a buffer first, so finding
    // null afterwards proves that it was released.
    for (int32_t n : {0, 1, 19}) {
        MemoryFile shortFile, out;
        shortFile.SetBufferSize(n);
        out.SetBufferSize(8);
        EXPECT_EQ(s.DecodeFile(&shortFile, &out), kEngineErrorOutputSmall) << n;
        EXPECT_EQ(out.GetBuffer(), nullptr) << n;
    }
    EXPECT_EQ(s.EncodeFile(nullptr, &back), kEngineErrorNullPointer);
}

}  // namespace
