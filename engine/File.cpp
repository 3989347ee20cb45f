/*
 * Keeps one platform file handle together with a position and an end flag, and answers in engine
 * error codes. The opening methods differ only in the access and creation mode they hand to Open,
 * which drops an earlier handle first. Transfers and seeks need an open handle; Close zeroes all
 * three fields, so the object can be opened again.
 */
#include "engine/File.h"

File::~File() { Close(); }

EngineError File::Open(const char* name, platform::FileAccess access, platform::FileCreation creation) {
    // Runs before the name check, so a failed open, even with a null name, leaves the object
    // closed instead of on the old file.
    Close();
    if (!name) return kEngineErrorOpen;
    handle_ = platform::OpenFile(name, access, creation);
    if (!handle_) return kEngineErrorOpen;
    position_ = 0;
    return kEngineOk;
}

EngineError File::Create(const char* name) {
    return Open(name, platform::FileAccess::ReadWrite, platform::FileCreation::CreateAlways);
}

EngineError File::OpenAlways(const char* name) {
    return Open(name, platform::FileAccess::ReadWrite, platform::FileCreation::OpenAlways);
}

EngineError File::OpenRead(const char* name) {
    return Open(name, platform::FileAccess::Read, platform::FileCreation::OpenExisting);
}

EngineError File::CreateWrite(const char* name) {
    return Open(name, platform::FileAccess::Write, platform::FileCreation::CreateAlways);
}

EngineError File::Close() {
    if (handle_) platform::CloseFile(handle_);
    handle_ = 0;
    position_ = 0;
    eof_ = 0;
    return kEngineOk;
}

EngineError File::Read(void* buffer, uint32_t n) {
    if (!handle_) return kEngineErrorNotOpen;
    if (!buffer) return kEngineErrorNullPointer;
    if (n == 0) return kEngineErrorArgument;
    uint32_t done = 0;
    if (!platform::ReadFile(handle_, buffer, n, &done)) return kEngineErrorIo;
    // A short transfer is no error and leaves the flag alone: with 10 bytes left, n = 16 moves the
    // position by 10, and only a later transfer of 0 bytes sets the flag.
    if (done == 0) eof_ = 1;
    else position_ += int32_t(done);
    return kEngineOk;
}

EngineError File::Write(const void* buffer, uint32_t n) {
    if (!handle_) return kEngineErrorNotOpen;
    if (!buffer) return kEngineErrorNullPointer;
    if (n == 0) return kEngineErrorArgument;
    uint32_t done = 0;
    if (!platform::WriteFile(handle_, buffer, n, &done)) return kEngineErrorIo;
    if (done == 0) eof_ = 1;
    else position_ += int32_t(done);
    return kEngineOk;
}

EngineError File::Seek(int32_t offset) {
    if (!handle_) return kEngineErrorNotOpen;
    // Cleared before the attempt, so a failed seek keeps the old position but not the end flag.
    eof_ = 0;
    if (!platform::SeekFile(handle_, offset, 0)) return kEngineErrorPosition;
    position_ = offset;
    return kEngineOk;
}

EngineError File::SeekEnd() {
    if (!handle_) return kEngineErrorNotOpen;
    position_ = int32_t(GetSize());
    return platform::SeekFile(handle_, 0, 2) ? kEngineOk : kEngineErrorPosition;
}

uint32_t File::GetSize() const {
    if (!handle_) return uint32_t(kEngineErrorNotOpen);
    return platform::GetFileSize(handle_);
}
