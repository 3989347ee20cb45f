/*
 * Keeps its own copy of a file name and makes each read or write at an offset a complete open,
 * seek, transfer and close cycle on the inherited file, so SetName has to succeed first.
 */
#include "engine/NamedFile.h"

#include <cstring>
#include <new>

NamedFile::~NamedFile() {
    delete[] name_;
    Close();
}

// A null name or a failed allocation leaves no name at all, not the old one.
EngineError NamedFile::SetName(const char* name) {
    delete[] name_;
    name_ = nullptr;
    if (!name) return kEngineErrorNullPointer;
    const std::size_t n = std::strlen(name) + 1;
    name_ = new (std::nothrow) char[n];
    if (!name_) return kEngineErrorMemory;
    std::memcpy(name_, name, n);
    return kEngineOk;
}

EngineError NamedFile::WriteAt(const void* buffer, int32_t offset, uint32_t n) {
    if (!name_) return kEngineErrorOpen;
    if (!buffer) return kEngineErrorNullPointer;
    if (EngineError e = CreateWrite(name_)) return e;
    EngineError e = Seek(offset);
    if (!e) e = Write(buffer, n);
    // Close runs even after a failed seek or write; the earlier error wins over its result.
    const EngineError closed = Close();
    return e ? e : closed;
}

EngineError NamedFile::ReadAt(void* buffer, int32_t offset, uint32_t n) {
    if (!name_) return kEngineErrorOpen;
    if (!buffer) return kEngineErrorNullPointer;
    if (EngineError e = OpenRead(name_)) return e;
    EngineError e = Seek(offset);
    if (!e) e = Read(buffer, n);
    const EngineError closed = Close();
    return e ? e : closed;
}
