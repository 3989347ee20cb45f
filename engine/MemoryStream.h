#pragma once

#include <cstdint>

#include "engine/MemoryFile.h"

// Little-endian typed reads and writes at the buffer position, for the program's own
// record files. An access that would reach past the end of the buffer touches nothing:
// a read gives 0 (an empty string), a write is dropped, the position goes to the size,
// and the overrun flag (MemoryFile::Overran) stays set for the loader to test.
class MemoryStream : public MemoryFile {
public:
    MemoryStream& WriteBytes(const void* source, uint32_t n);
    // Stores the text and its NUL; returns length + 1.
    int32_t WriteString(const char* text);
    // Return the new buffer position.
    int32_t WriteDouble(double value);
    int32_t WriteFloat(float value);
    void WriteInt(int32_t value) { WriteUInt32(uint32_t(value)); }
    void WriteInt(uint32_t value) { WriteUInt32(value); }
    // The low 16 or 8 bits of the value, signed or not.
    void WriteShort(int32_t value);
    void WriteByte(int32_t value);

    uint8_t ReadByte();
    int8_t ReadSignedByte() { return int8_t(ReadByte()); }
    uint16_t ReadShort();
    int16_t ReadSignedShort() { return int16_t(ReadShort()); }
    uint32_t ReadInt();
    int32_t ReadSignedInt() { return int32_t(ReadInt()); }
    float ReadFloat();
    double ReadDouble();
    // Copies up to a NUL or n bytes, then writes a NUL (the target holds n + 1 bytes),
    // and advances by the bytes copied + 1.
    char* ReadString(char* target, uint32_t n);
    void* ReadBytes(void* target, uint32_t n);

private:
    void WriteUInt32(uint32_t value);
    void PutLe(uint64_t value, uint32_t width);
    uint64_t GetLe(uint32_t width);
};
