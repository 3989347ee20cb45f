/*
 * Passes whole-file reads and writes to the platform layer, using its atomic call for the writes.
 */
#include "installer/SetupFiles.h"

#include "platform/FileSystem.h"

bool SetupReadWholeFile(const char* path, std::string& bytes) { return platform::ReadWholeFile(path, &bytes); }

bool SetupWriteWholeFile(const char* path, std::string_view bytes) {
    return platform::WriteWholeFileAtomic(path, bytes.data(), bytes.size());
}
