/*
 * Runs the base class's Encode and Decode over whole memory files. The output is sized from the
 * input's size first, because the codec writes straight into its buffer.
 */
#include "engine/StreamScrambler.h"

EngineError StreamScrambler::EncodeFile(const MemoryFile* input, MemoryFile* output) {
    if (!input || !output) return kEngineErrorNullPointer;
    const int32_t n = input->GetBufferSize();
    output->SetBufferSize(EncodedSize(n));
    if (!output->GetBuffer()) return kEngineErrorMemory;
    int32_t written = 0;
    const EngineError e = Encode(input->GetBuffer(), n, output->GetBuffer(), output->GetBufferSize(), &written);
    if (e) return e;
    output->Seek(written);  // the end: SaveToFile(name, 0) saves the whole block
    return kEngineOk;
}

EngineError StreamScrambler::DecodeFile(const MemoryFile* input, MemoryFile* output) {
    if (!input || !output) return kEngineErrorNullPointer;
    const int32_t n = input->GetBufferSize();
    // Too short to hold a header; the output's old contents are dropped so they cannot pass for a
    // result.
    if (n < kHeaderSize) {
        output->FreeBuffer();
        return kEngineErrorOutputSmall;
    }
    output->SetBufferSize(DecodedSize(n));
    // An input that is nothing but a header may leave the output without a buffer, which is no
    // failure; the seek below allows for that.
    if (n > kHeaderSize && !output->GetBuffer()) return kEngineErrorMemory;
    int32_t written = 0;
    const EngineError e = Decode(input->GetBuffer(), n, output->GetBuffer(), output->GetBufferSize(), &written);
    if (e) {
        // No undecoded bytes may ever be read as data.
        output->FreeBuffer();
        return e;
    }
    if (output->GetBuffer()) output->Seek(written);
    return kEngineOk;
}
