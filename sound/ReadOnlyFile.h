#pragma once
// A disk file opened for reading only, shared for reading and writing by others.
// A missing file is not created: opening it fails with 13.
#include <cstdint>
#include <cstdio>

class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile() { Close(); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Shift-JIS path with Windows separators. 0, or 13 when it cannot be opened.
  int Open(const char* name);
  int Close();
  bool IsOpen() const { return file_ != nullptr; }
  // Reads up to n bytes; *got receives the count (0 at the end). 12 without a file.
  int Read(void* buffer, uint32_t n, uint32_t* got);
  int Seek(uint32_t offset);
  uint32_t GetPosition() const { return position_; }
  uint32_t GetSize();

 private:
  std::FILE* file_ = nullptr;
  uint32_t position_ = 0;
};
