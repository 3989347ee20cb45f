/*
 * Holds a byte buffer with its own position, separate from the position of the disk file in the
 * base class. Seeks and transfers here work on memory; the base class is used to read a whole file
 * in, while saving goes through a platform call that needs no open handle. A buffer exists exactly
 * when its size is above 0, and the methods rely on that pairing.
 */
#include "engine/MemoryFile.h"

#include <cstring>
#include <new>

MemoryFile::~MemoryFile() { FreeBuffer(); }

EngineError MemoryFile::SetBufferSize(int32_t n) {
    if (n == bufferSize_) return kEngineOk;
    // The old buffer goes first, so its contents are lost even if the new allocation fails.
    // Callers must look at the buffer, not at the return value.
    FreeBuffer();
    if (n > 0) {
        buffer_ = new (std::nothrow) char[size_t(n)];
        bufferSize_ = buffer_ ? n : 0;
    }
    return kEngineOk;
}

EngineError MemoryFile::FreeBuffer() {
    delete[] buffer_;
    buffer_ = nullptr;
    bufferPosition_ = 0;
    bufferSize_ = 0;
    return kEngineOk;
}

EngineError MemoryFile::FillBuffer(uint8_t value) {
    if (!buffer_) return kEngineErrorNoBuffer;
    std::memset(buffer_, value, size_t(bufferSize_));
    return kEngineOk;
}

EngineError MemoryFile::SaveToFile(const char* name, uint32_t n) {
    if (!buffer_) return kEngineErrorNoBuffer;
    if (!name) return kEngineErrorOpen;
    if (n == 0) n = uint32_t(bufferPosition_);
    // An n beyond the buffer is cut, not refused: 150 from a 100-byte buffer saves 100.
    if (n > uint32_t(bufferSize_)) n = uint32_t(bufferSize_);
    // Nothing to write is the zero-count write error; the old file stays as it was.
    if (n == 0) return kEngineErrorArgument;
    // Written beside the target and renamed over it, so a failure never leaves a
    // half-written file in place of the old one.
    platform::WriteFailure why = platform::WriteFailure::None;
    if (platform::WriteWholeFileAtomicWithReason(name, buffer_, n, &why)) return kEngineOk;
    return why == platform::WriteFailure::Create ? kEngineErrorOpen : kEngineErrorIo;
}

EngineError MemoryFile::LoadFromFile(const char* name, uint32_t n) {
    if (EngineError e = OpenRead(name)) return e;
    if (n == 0) n = GetSize();
    // Buffer sizes are signed 32-bit. With n = 0 no buffer exists, so the read below returns its
    // null pointer error; an empty file ends the same way.
    if (n > uint32_t(INT32_MAX)) n = 0;
    SetBufferSize(int32_t(n));
    if (n > 0 && !buffer_) {
        Close();
        return kEngineErrorMemory;
    }
    // The qualifier matters: a plain Seek would run the override and move the buffer position
    // instead of the disk position.
    File::Seek(0);
    EngineError e = File::Read(buffer_, n);
    // A whole-file load that comes up short must not pass for the file.
    if (!e && uint32_t(File::GetPosition()) != n) e = kEngineErrorIo;
    const EngineError closed = Close();
    return e ? e : closed;
}

EngineError MemoryFile::Seek(int32_t pos) {
    if (!buffer_) return kEngineErrorNoBuffer;
    if (uint32_t(pos) < uint32_t(bufferSize_)) {
        bufferPosition_ = pos;
        return kEngineOk;
    }
    bufferPosition_ = bufferSize_;
    return kEngineErrorEnd;
}

EngineError MemoryFile::SeekEnd() {
    if (!buffer_) return kEngineErrorNoBuffer;
    // Can't go below 0, because an existing buffer has at least one byte.
    bufferPosition_ = bufferSize_ - 1;
    return kEngineOk;
}

EngineError MemoryFile::SeekRelative(int32_t delta) {
    if (!buffer_) return kEngineErrorNoBuffer;
    if (delta == 0) return kEngineOk;
    // Summed in 64 bits so a large delta can't overflow. Reaching the size already counts as the
    // end: at position 90 of 100, +9 succeeds, while +10 moves to 100 and returns the error.
    if (delta > 0 && int64_t(bufferPosition_) + delta >= bufferSize_) {
        bufferPosition_ = bufferSize_;
        return kEngineErrorEnd;
    }
    // Stepping back exactly to 0 is allowed: from position 5, -5 succeeds and -6 stops at 0 with
    // the error. The negation is 64-bit because -INT32_MIN doesn't fit in 32.
    if (delta < 0 && -int64_t(delta) > bufferPosition_) {
        bufferPosition_ = 0;
        return kEngineErrorEnd;
    }
    bufferPosition_ += delta;
    return kEngineOk;
}

EngineError MemoryFile::WriteBuffer(const void* source, uint32_t n, uint32_t* written) {
    if (!buffer_) return kEngineErrorNoBuffer;
    if (!source) return kEngineErrorNullPointer;
    if (n == 0) return kEngineErrorArgument;
    const uint32_t left = bufferPosition_ < bufferSize_ ? uint32_t(bufferSize_ - bufferPosition_) : 0;
    // Cuts the transfer to what fits and still returns success: 16 bytes at position 90 of 100
    // store 10. Only the written count reveals the cut.
    if (n >= left) n = left;
    std::memcpy(buffer_ + bufferPosition_, source, n);
    bufferPosition_ += int32_t(n);
    if (written) *written = n;
    return kEngineOk;
}

EngineError MemoryFile::ReadBuffer(void* target, uint32_t n, uint32_t* read) {
    if (!buffer_) return kEngineErrorNoBuffer;
    if (!target) return kEngineErrorNullPointer;
    if (n == 0) return kEngineErrorArgument;
    const uint32_t left = bufferPosition_ < bufferSize_ ? uint32_t(bufferSize_ - bufferPosition_) : 0;
    // At the end this leaves 0 bytes and still returns success, so a reading loop must test the
    // count.
    if (n >= left) n = left;
    std::memcpy(target, buffer_ + bufferPosition_, n);
    bufferPosition_ += int32_t(n);
    if (read) *read = n;
    return kEngineOk;
}
