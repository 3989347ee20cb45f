#include "sound/ReadOnlyFile.h"

#include <string>

namespace {

// Windows separators to '/', leaving Shift-JIS trail bytes (which can be 0x5C) alone.
std::string LocalPath(const char* name) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    const bool lead = (*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC);
    if (lead && p[1]) {
      out += static_cast<char>(*p);
      out += static_cast<char>(*++p);
      continue;
    }
    const char c = *p == '\\' ? '/' : static_cast<char>(*p);
    if (c == '/' && !out.empty() && out.back() == '/') continue;  // "...\\voice\\" joins
    out += c;
  }
  return out;
}

}  // namespace

int ReadOnlyFile::Open(const char* name) {
  Close();
  if (!name || !*name) return 13;
  file_ = std::fopen(LocalPath(name).c_str(), "rb");
  if (!file_) return 13;
  position_ = 0;
  return 0;
}

int ReadOnlyFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  position_ = 0;
  return 0;
}

int ReadOnlyFile::Read(void* buffer, uint32_t n, uint32_t* got) {
  if (got) *got = 0;
  if (!file_) return 12;
  if (!buffer) return 3;
  if (n == 0) return 2;
  const size_t r = std::fread(buffer, 1, n, file_);
  position_ += static_cast<uint32_t>(r);
  if (got) *got = static_cast<uint32_t>(r);
  return 0;
}

int ReadOnlyFile::Seek(uint32_t offset) {
  if (!file_) return 12;
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return 1;
  position_ = offset;
  return 0;
}

uint32_t ReadOnlyFile::GetSize() {
  if (!file_) return 0;
  const long at = std::ftell(file_);
  std::fseek(file_, 0, SEEK_END);
  const long size = std::ftell(file_);
  std::fseek(file_, at, SEEK_SET);
  return size < 0 ? 0 : static_cast<uint32_t>(size);
}
