/*
 * Stores and fetches typed values in the memory buffer in little-endian order, whatever the host's
 * byte order. Numbers pass through PutLe and GetLe, which ask Room for the full width before
 * touching a byte and then advance the position. Because an overrun yields zeros or a dropped
 * write instead of an error code, a loader can read a whole record and test the flag once at the
 * end.
 */
#include "engine/MemoryStream.h"

#include <cstring>

void MemoryStream::PutLe(uint64_t value, uint32_t width) {
    if (!Room(width)) return;
    for (uint32_t i = 0; i < width; ++i) buffer_[bufferPosition_ + int32_t(i)] = char(uint8_t(value >> (8 * i)));
    bufferPosition_ += int32_t(width);
}

uint64_t MemoryStream::GetLe(uint32_t width) {
    if (!Room(width)) return 0;
    uint64_t v = 0;
    // The uint8_t cast keeps a byte such as 0x80 from sign-extending over the higher bytes. Bytes
    // 34 12 give 0x1234.
    for (uint32_t i = 0; i < width; ++i) v |= uint64_t(uint8_t(buffer_[bufferPosition_ + int32_t(i)])) << (8 * i);
    bufferPosition_ += int32_t(width);
    return v;
}

MemoryStream& MemoryStream::WriteBytes(const void* source, uint32_t n) {
    if (!source || n == 0) return *this;
    // All or nothing, unlike WriteBuffer: 4 bytes at position 98 of 100 store none and move the
    // position to 100.
    if (!Room(n)) return *this;
    std::memcpy(buffer_ + bufferPosition_, source, n);
    bufferPosition_ += int32_t(n);
    return *this;
}

int32_t MemoryStream::WriteString(const char* text) {
    // Null is stored as an empty string, a single NUL. The returned length is the same when the
    // write was dropped, so it doesn't prove success.
    if (!text) text = "";
    const uint32_t n = uint32_t(std::strlen(text)) + 1;
    WriteBytes(text, n);
    return int32_t(n);
}

int32_t MemoryStream::WriteDouble(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    PutLe(bits, 8);
    return bufferPosition_;
}

int32_t MemoryStream::WriteFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutLe(bits, 4);
    return bufferPosition_;
}

void MemoryStream::WriteUInt32(uint32_t value) { PutLe(value, 4); }
// The cast keeps the two's complement bits: -2 is stored as FE FF, and ReadSignedShort returns -2
// again.
void MemoryStream::WriteShort(int32_t value) { PutLe(uint16_t(value), 2); }
void MemoryStream::WriteByte(int32_t value) { PutLe(uint8_t(value), 1); }

uint8_t MemoryStream::ReadByte() { return uint8_t(GetLe(1)); }
uint16_t MemoryStream::ReadShort() { return uint16_t(GetLe(2)); }
uint32_t MemoryStream::ReadInt() { return uint32_t(GetLe(4)); }

float MemoryStream::ReadFloat() {
    const uint32_t bits = uint32_t(GetLe(4));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

double MemoryStream::ReadDouble() {
    const uint64_t bits = GetLe(8);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

char* MemoryStream::ReadString(char* target, uint32_t n) {
    if (!target) return target;
    uint32_t copied = 0;
    while (copied < n) {
        // Checked for each byte, since the text's length is unknown until its NUL turns up.
        if (!buffer_ || bufferPosition_ + int32_t(copied) >= bufferSize_) {
            // The text runs past the end of the buffer: a damaged file, read as "".
            target[0] = '\0';
            bufferPosition_ = bufferSize_;
            overran_ = true;
            return target;
        }
        const char c = buffer_[bufferPosition_ + int32_t(copied)];
        if (c == '\0') break;
        target[copied++] = c;
    }
    target[copied] = '\0';
    // Past the copied bytes and one more (the NUL, or the byte after an n-byte cut).
    bufferPosition_ += int32_t(copied);
    // With "abc" and its NUL at position 0, n = 8 copies 3 bytes and ends at 4. If an n-byte cut
    // ends exactly at the buffer's end, there is no byte to skip: the flag is set, but the text
    // stays.
    if (bufferPosition_ < bufferSize_) ++bufferPosition_;
    else overran_ = true;
    return target;
}

void* MemoryStream::ReadBytes(void* target, uint32_t n) {
    if (!target || n == 0) return target;
    if (!Room(n)) {
        // Zeroed so the caller never works on uninitialised bytes after an overrun.
        std::memset(target, 0, n);
        return target;
    }
    std::memcpy(target, buffer_ + bufferPosition_, n);
    bufferPosition_ += int32_t(n);
    return target;
}
