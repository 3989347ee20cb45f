#pragma once

#include <cstdint>

#include "engine/EngineError.h"
#include "platform/FileSystem.h"

// A disk file with a tracked position and an end flag (set when a transfer moved zero
// bytes). Names are Windows-style Shift-JIS paths.
class File {
public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    virtual ~File();

    virtual EngineError Create(const char* name);      // read and write, created anew
    virtual EngineError OpenAlways(const char* name);  // read and write, created when missing
    virtual EngineError OpenRead(const char* name);    // read, must exist
    virtual EngineError CreateWrite(const char* name); // write, created anew
    virtual EngineError Close();
    virtual EngineError Read(void* buffer, uint32_t n);
    virtual EngineError Write(const void* buffer, uint32_t n);
    virtual int32_t IsEof() const { return eof_; }
    virtual int32_t GetPosition() const { return position_; }
    virtual EngineError Seek(int32_t offset);
    virtual EngineError SeekEnd();
    // The size's low 32 bits; 12 in place of a size when no file is open.
    virtual uint32_t GetSize() const;

    bool IsOpen() const { return handle_ != 0; }

private:
    EngineError Open(const char* name, platform::FileAccess access, platform::FileCreation creation);

    platform::FileHandle handle_ = 0;
    int32_t position_ = 0;
    int32_t eof_ = 0;
};
