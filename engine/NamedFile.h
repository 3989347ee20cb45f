#pragma once

#include "engine/File.h"

// A file that keeps its name and does one-shot positioned reads and writes.
class NamedFile : public File {
public:
    ~NamedFile() override;

    virtual EngineError SetName(const char* name);
    // Creates the file anew (or truncates it), then writes n bytes at offset.
    virtual EngineError WriteAt(const void* buffer, int32_t offset, uint32_t n);
    virtual EngineError ReadAt(void* buffer, int32_t offset, uint32_t n);

    const char* GetName() const { return name_; }

private:
    char* name_ = nullptr;
};
