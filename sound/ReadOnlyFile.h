#pragma once
// A disk file opened for reading only (shared for reading and writing by others).
// A missing file is not created: opening it fails with 13, so a missing voice never
// leaves an empty file behind.
#include <cstdint>

#include "engine/File.h"

class ReadOnlyFile : public File {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile() override { Close(); }

  // Shift-JIS path with Windows separators. 0, or 13 when it cannot be opened.
  EngineError Open(const char* name);
  // Reads up to n bytes; *got receives the count actually read (0 at the end).
  EngineError Read(void* buffer, uint32_t n, uint32_t* got);
  using File::Read;
};
