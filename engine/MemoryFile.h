#pragma once

#include <cstdint>

#include "engine/File.h"

// A byte buffer of a set size with its own position; loads or saves a whole disk file.
// The disk part of the object is used only while a whole file travels.
class MemoryFile : public File {
public:
    MemoryFile() = default;
    ~MemoryFile() override;

    // Taken as unsigned: a position at or past the size clamps to the size and gives 16.
    EngineError Seek(int32_t pos) override;
    // To the last byte.
    EngineError SeekEnd() override;

    // The same size keeps contents and position; otherwise a new uninitialised buffer
    // (size 0 when the allocation failed). Always 0.
    virtual EngineError SetBufferSize(int32_t n);
    virtual EngineError FreeBuffer();
    virtual EngineError FillBuffer(uint8_t value);
    // n = 0 saves up to the buffer position; nothing to save gives 2 and leaves the file
    // alone. The file is replaced whole or not at all.
    virtual EngineError SaveToFile(const char* name, uint32_t n);
    // n = 0 loads the whole file.
    virtual EngineError LoadFromFile(const char* name, uint32_t n);
    virtual int32_t GetBufferPosition() const { return bufferPosition_; }
    virtual EngineError SeekRelative(int32_t delta);
    virtual EngineError WriteBuffer(const void* source, uint32_t n, uint32_t* written);
    virtual EngineError ReadBuffer(void* target, uint32_t n, uint32_t* read);
    virtual int32_t GetBufferSize() const { return bufferSize_; }
    virtual char* GetBuffer() const { return buffer_; }

    // Set once a typed access reached past the end of the buffer (see MemoryStream).
    bool Overran() const { return overran_; }
    void ClearOverrun() { overran_ = false; }

protected:
    // Room for n bytes at the position; otherwise the position goes to the size and the
    // overrun flag is set, so a damaged file can never make an access leave the buffer.
    bool Room(uint32_t n) {
        if (buffer_ && uint64_t(uint32_t(bufferPosition_)) + n <= uint64_t(uint32_t(bufferSize_))) return true;
        bufferPosition_ = bufferSize_;
        overran_ = true;
        return false;
    }

    char* buffer_ = nullptr;
    int32_t bufferPosition_ = 0;
    int32_t bufferSize_ = 0;
    bool overran_ = false;
};
