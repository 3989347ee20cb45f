#pragma once

#include "engine/MemoryFile.h"
#include "engine/Scrambler.h"

// Scrambles or unscrambles the whole buffer of one memory file into another. The output's
// position ends at the end of what was written, so SaveToFile(name, 0) saves it whole; a
// reader seeks to 0 before reading. A failed decode leaves the output without a buffer.
class StreamScrambler : public Scrambler {
public:
    virtual EngineError EncodeFile(const MemoryFile* input, MemoryFile* output);
    virtual EngineError DecodeFile(const MemoryFile* input, MemoryFile* output);
};
