#pragma once
// The wave archive ("tovu_wave.pck") as the sounds use it: entries named by the sound
// name, looked up without regard to letter case.
#include <cstdint>
#include <memory>
#include <string>

struct SoundArchiveEntry {
  uint32_t offset = 0;
  uint32_t size = 0;
};

class SoundArchive {
 public:
  SoundArchive();
  ~SoundArchive();
  SoundArchive(const SoundArchive&) = delete;
  SoundArchive& operator=(const SoundArchive&) = delete;

  // 0 opened; otherwise the archive's failure (an empty path fails cleanly).
  int Open(const std::string& path);
  void Close();
  bool IsOpen() const;
  // false when not open or no entry has that name.
  bool LookUp(const char* name, SoundArchiveEntry* out) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

bool SoundArchiveLookUp(const SoundArchive* archive, const char* name, SoundArchiveEntry* out);
