#pragma once
// ".eog" sound files: an Ogg Vorbis stream, either plain ("OggS" at 0) or behind an
// 8-byte "CRM" header whose bytes 4..7 announce the decoded 16-bit PCM length.
#include <cstddef>
#include <cstdint>

struct EogFormat {
  enum Form { NotEog = 0, Plain = 1, Crm = 2 };
  static constexpr size_t kCrmHeaderSize = 8;

  // Tells the form from the first bytes; for CRM also gives the announced length.
  static Form Detect(const uint8_t* data, size_t size, uint32_t* announcedPcm, size_t* oggStart) {
    if (announcedPcm) *announcedPcm = 0;
    if (oggStart) *oggStart = 0;
    if (size >= 4 && data[0] == 'O' && data[1] == 'g' && data[2] == 'g' && data[3] == 'S') return Plain;
    if (size >= kCrmHeaderSize && data[0] == 'C' && data[1] == 'R' && data[2] == 'M') {
      if (announcedPcm)
        *announcedPcm = static_cast<uint32_t>(data[4]) | static_cast<uint32_t>(data[5]) << 8 |
                        static_cast<uint32_t>(data[6]) << 16 | static_cast<uint32_t>(data[7]) << 24;
      if (oggStart) *oggStart = kCrmHeaderSize;
      return Crm;
    }
    return NotEog;
  }
};
