#pragma once

#include <cstdint>

// Result of every engine operation that can fail: 0 is success.
using EngineError = int32_t;

enum : EngineError {
    kEngineOk = 0,
    kEngineErrorPosition = 1,         // position or room failure
    kEngineErrorArgument = 2,         // bad argument value
    kEngineErrorNullPointer = 3,      // null pointer argument
    kEngineErrorMemory = 4,           // out of memory or unusable format
    kEngineErrorNothing = 5,          // nothing to work on
    kEngineErrorBufferSmall = 6,      // buffer too small
    kEngineErrorNotSupported = 7,     // not supported
    kEngineErrorRecordSize = 8,       // record size mismatch
    kEngineErrorNotReady = 9,         // not ready
    kEngineErrorHeader = 10,          // wrong header
    kEngineErrorOutputSmall = 11,     // output too small
    kEngineErrorNotOpen = 12,         // file not open
    kEngineErrorOpen = 13,            // cannot open or not found
    kEngineErrorIo = 14,              // input or output failure
    kEngineErrorNoBuffer = 15,        // a memory file without a buffer
    kEngineErrorEnd = 16,             // position clamped or end reached
    kEngineErrorArchiveState = 17,    // wrong archive state
    kEngineErrorAllWritten = 18,      // all entries written
    kEngineErrorNoSurface = 19,       // no surface
    kEngineErrorNotInitialised = 20,  // not initialised
    kEngineErrorWindowDc = 21,        // window device context not available
    kEngineErrorUnused22 = 22,
    kEngineErrorNoDc = 23,            // no device context
    kEngineErrorDibSection = 24,      // DIB section not created
    kEngineErrorNotListed = 25,       // not listed or not created
    kEngineErrorNoPixels = 26,        // no pixel storage
    kEngineErrorPixelFormat = 27,     // unsupported pixel format
    kEngineErrorEmptyRect = 28,       // empty rectangle
    kEngineErrorClippedAway = 29,     // nothing left after clipping
    kEngineErrorNotBmp = 30,          // not a BMP
    kEngineErrorBitDepth = 31,        // unsupported bit depth
    kEngineErrorPng = 32,             // PNG library failure
};
