// The ".eog" reader: Ogg Vorbis plain or behind "CRM", decoded whole.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/SoundData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SoundData plain;
  plain.LoadOggFrom(data, size);
  // The same bytes behind a CRM header announcing a small length.
  std::vector<uint8_t> crm = {'C', 'R', 'M', 0, 0x00, 0x10, 0x00, 0x00};
  crm.insert(crm.end(), data, data + size);
  SoundData wrapped;
  wrapped.LoadOggFrom(crm.data(), crm.size());
  return 0;
}
